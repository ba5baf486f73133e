// Shaders, shader programs and the shader manager under Xvfb with Mesa: compile and link failures
// and their messages, linking on demand, the registry's names and ids, the extra textures of a
// program, and a program that a frame still draws with after the registry let go of it.
#include <framework/app/graphicalapplication.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/paintershaders.h>
#include <framework/graphics/shader.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luainterface.h>

#include "glfixture.h"
#include "imagefixtures.h"
#include "testsupport.h"

namespace {

// A fragment shader that paints one colour whatever the painter's colour is.
constexpr std::string_view YellowFragment = "void main() { gl_FragColor = vec4(1.0, 1.0, 0.0, 1.0); }";

// The picture is opaque white, 0xFFFFFFFF in every pixel; the tests need a file that decodes to a
// texture and do not look at its colours.
std::string pngOf(const uint32_t width, const uint32_t height)
{
    return imagefixtures::encodePng(width, height, imagefixtures::solid(width, height, 0xFFFFFFFF));
}

} // namespace

TEST_F(GraphicsTest, ShadersCompileWithTheirPrecisionDefinesAndReportTheirErrors)
{
    // Precision qualifiers without a version line compile: the defines take them away.
    Shader shader(GL_FRAGMENT_SHADER);
    EXPECT_TRUE(shader.compileSourceCode("uniform lowp vec4 c; void main() { gl_FragColor = c; }"));
    EXPECT_EQ(shader.getShaderType(), static_cast<uint32_t>(GL_FRAGMENT_SHADER));

    PainterShaderProgram program;
    // The capture has to exist before the bad source is compiled, since the message of that very
    // call is looked for below.
    const LogCapture capture;
    EXPECT_FALSE(program.addShaderFromSourceCode(GL_FRAGMENT_SHADER, "void main() { this is not glsl; }"));
    ASSERT_TRUE(capture.contains("Failed to compile shader: "));
    // The compiler's own words follow the text.
    const std::string message = capture.last();
    // The driver words its errors in its own way, so only the length is checked: a message that
    // ended with the prefix would carry no compiler text.
    EXPECT_GT(message.size(), std::string_view("Failed to compile shader: ").size());
    // A shader that fails to compile is not attached. The two good shaders added next are
    // therefore the whole program, which the later count of 2 relies on.
    EXPECT_TRUE(program.getShaders().empty());

    // The program goes on: a good pair links on the next bind.
    using namespace PainterShaders;
    ASSERT_TRUE(program.addShaderFromSourceCode(GL_VERTEX_SHADER, join(MainWithTexCoordsVertex, PositionVertex)));
    // The hash is set as soon as one shader is attached, before any link, and goes back to 0 below
    // when a shader is removed.
    EXPECT_NE(program.getHash(), 0u);
    ASSERT_TRUE(program.addShaderFromSourceCode(GL_FRAGMENT_SHADER, YellowFragment));
    EXPECT_FALSE(program.isLinked());
    // With no program current beforehand, the current id compared below can only come from this
    // bind, which also has to do the link.
    ShaderProgram::release();
    EXPECT_TRUE(program.bind());
    EXPECT_TRUE(program.isLinked());
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), program.getProgramId());
    // GL answers -1 for a uniform that is not active in the linked program, so any other value
    // shows that the slot was looked up after the link.
    EXPECT_NE(program.getUniformLocation(PainterShaderProgram::ProjectionMatrixUniform), -1);

    // Removing a shader that is not attached changes nothing; removing one unlinks.
    const ShaderPtr stranger = std::make_shared<Shader>(GL_VERTEX_SHADER);
    program.removeShader(stranger);
    EXPECT_TRUE(program.isLinked());
    EXPECT_EQ(program.getShaders().size(), 2u);
    // Taking out one of the two shaders is enough to drop the linked state and the hash, even
    // though the other is still attached.
    program.removeShader(program.getShaders().front());
    EXPECT_FALSE(program.isLinked());
    EXPECT_EQ(program.getHash(), 0u);
    program.removeAllShaders();
    EXPECT_TRUE(program.getShaders().empty());
    // The program is a local, so it is unbound here and its id does not stay current after the
    // test.
    ShaderProgram::release();
}

TEST_F(GraphicsTest, ProgramThatDoesNotLinkLeavesThePreviousOneCurrent)
{
    const auto& good = g_painter->getSolidColorProgram();
    ShaderProgram::release();
    ASSERT_TRUE(good->bind());

    // A fragment shader that calls a function no shader defines compiles but does not link.
    PainterShaderProgram broken;
    // The prototype of missing() satisfies the compiler, and its body is only looked for at link
    // time. Adding the shader must therefore succeed, and the failure shows up in bind().
    ASSERT_TRUE(broken.addShaderFromSourceCode(
        GL_FRAGMENT_SHADER, "vec4 missing(); void main() { gl_FragColor = missing(); }"));
    // Started after the compile, so what it holds comes from the failed bind; the last message
    // must be a warning and not an error.
    const LogCapture capture;
    EXPECT_FALSE(broken.bind());
    EXPECT_FALSE(broken.isLinked());
    ASSERT_FALSE(capture.messages().empty());
    EXPECT_EQ(capture.messages().back().level, Fw::LogWarning);
    // A failed bind leaves the current program alone, so drawing after it still has a program that
    // works.
    EXPECT_EQ(ShaderProgram::getCurrentProgram(), good->getProgramId());
    ShaderProgram::release();
}

TEST_F(GraphicsTest, ShaderManagerRegistersByNameWithIdsThatNeverAlias)
{
    const LogCapture capture;
    g_shaders.createFragmentShaderFromCode("yellow", std::string(YellowFragment), false);
    // The name is taken, so this call changes nothing: the first program stays, seen below by its
    // framebuffer flag still being false. Neither this call nor the broken one uses up an id, as
    // "empty" gets 2 right after "yellow" with 1.
    g_shaders.createFragmentShaderFromCode("yellow", "void main() { gl_FragColor = vec4(0.0); }", true);
    g_shaders.createFragmentShaderFromCode("broken", "void main() { nope }", false);
    g_shaders.createShader("empty", true);
    pollRenderThread();

    const auto yellow = g_shaders.getShader("yellow");
    ASSERT_TRUE(yellow);
    EXPECT_EQ(yellow->getId(), 1u);
    EXPECT_FALSE(yellow->isUsingFramebuffer());
    EXPECT_TRUE(capture.contains("Unable to load fragment shader 'broken'"));
    EXPECT_EQ(g_shaders.getShader("broken"), nullptr);
    const auto empty = g_shaders.getShader("empty");
    ASSERT_TRUE(empty);
    EXPECT_EQ(empty->getId(), 2u);
    EXPECT_TRUE(empty->isUsingFramebuffer());
    EXPECT_EQ(g_shaders.getShaderById(2), empty);
    // 0 stands for "no id" and 3 has not been given out yet; both must give null and not some
    // other program.
    EXPECT_EQ(g_shaders.getShaderById(0), nullptr);
    EXPECT_EQ(g_shaders.getShaderById(3), nullptr);

    // From a file, found with ".frag" added.
    makeFile("data/shaders/tint.frag", std::string(YellowFragment));
    // The data directory becomes the root of the search, so "/shaders/tint" is
    // data/shaders/tint.frag on disk.
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    g_shaders.createFragmentShader("tint", "/shaders/tint", false);
    g_shaders.createFragmentShader("nofile", "/shaders/none", false);
    pollRenderThread();
    ASSERT_TRUE(g_shaders.getShader("tint"));
    EXPECT_TRUE(logged("Unable to load fragment shader 'nofile' from source file '/shaders/none.frag'", Fw::LogError));

    // Ids are 8 bits: past the 255th a program is known by name only, never by another's id.
    for (int i = 4; i <= 300; ++i)
        g_shaders.registerShader("s" + std::to_string(i), std::make_shared<PainterShaderProgram>());
    // "yellow", "empty" and "tint" hold 1 to 3, so the loop starts at 4 and each name up to "s255"
    // gets its own number as its id.
    EXPECT_EQ(g_shaders.getShader("s255")->getId(), 255u);
    EXPECT_EQ(g_shaders.getShader("s256")->getId(), 0u);
    // Cut to 8 bits, 257 would be 1, the id of "yellow". It has to be 0 instead, and looking up id
    // 1 must still find "yellow".
    EXPECT_EQ(g_shaders.getShader("s257")->getId(), 0u);
    EXPECT_EQ(g_shaders.getShaderById(1), yellow);
    EXPECT_TRUE(logged("gets no id", Fw::LogError));

    // The screen shader: a known name, then none for the empty and for an unknown name.
    g_shaders.setScreenShader("yellow");
    pollRenderThread();
    EXPECT_EQ(g_drawPool.getScreenShader(), yellow);
    g_shaders.setScreenShader("");
    pollRenderThread();
    EXPECT_EQ(g_drawPool.getScreenShader(), nullptr);
    g_shaders.setScreenShader("yellow");
    // Both names are set before one poll. The unknown name comes last and clears the screen
    // shader, so the "yellow" set just before must not remain.
    g_shaders.setScreenShader("unknown");
    pollRenderThread();
    EXPECT_EQ(g_drawPool.getScreenShader(), nullptr);

    // The game's uniforms get their slots.
    g_shaders.createFragmentShaderFromCode("outfit",
        "uniform float u_OutfitId; uniform vec2 u_Offset; void main() { gl_FragColor = vec4(u_OutfitId, u_Offset, "
        "1.0); }",
        false);
    // Two set-ups are applied to one program and each adds its own uniform slots; the unknown name
    // given to the third must pass without harm.
    g_shaders.setupOutfitShader("outfit");
    g_shaders.setupTextShader("outfit");
    g_shaders.setupMapShader("unknown");
    pollRenderThread();
    const auto outfit = g_shaders.getShader("outfit");
    ASSERT_TRUE(outfit);
    // Both uniforms feed gl_FragColor, because a GLSL compiler may drop an unused one and its
    // location would then be -1. The text centre is not in the source, so its slot stays at -1.
    EXPECT_NE(outfit->getUniformLocation(PainterShaderProgram::OutfitIdUniform), -1);
    EXPECT_NE(outfit->getUniformLocation(PainterShaderProgram::TextOffsetUniform), -1);
    EXPECT_EQ(outfit->getUniformLocation(PainterShaderProgram::TextCenterUniform), -1);
}

TEST_F(GraphicsTest, ProgramTakesAtMostThreeExtraTextures)
{
    // Four real files are made, so that the fourth texture is turned down for the limit and not
    // for a missing file.
    for (int i = 0; i < 4; ++i)
        makeFile("data/extra" + std::to_string(i) + ".png", pngOf(2, 2));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    g_shaders.createFragmentShaderFromCode("multi", std::string(YellowFragment), false);
    pollRenderThread();
    const LogCapture capture;
    for (int i = 0; i < 4; ++i)
        g_shaders.addMultiTexture("multi", "/extra" + std::to_string(i));
    // An unknown program name must be harmless and must not add to the count of "multi".
    g_shaders.addMultiTexture("unknown", "/extra0");
    pollRenderThread();
    const auto program = g_shaders.getShader("multi");
    ASSERT_TRUE(program);
    EXPECT_EQ(program->getMultiTextureCount(), 3u);
    EXPECT_TRUE(capture.contains("Cannot add more multi textures to shader, the max is 3"));
}

TEST_F(GraphicsTest, ProgramClearedFromTheRegistryIsStillDrawnWithByWhoHoldsIt)
{
    g_shaders.createFragmentShaderFromCode("yellow", std::string(YellowFragment), false);
    pollRenderThread();
    // As a published frame does, the painter holds the program it is to draw with.
    g_painter->setShaderProgram(g_shaders.getShader("yellow"));
    // The registry gives up its reference here; the one handed to the painter above is what keeps
    // the program alive for the draw.
    g_shaders.clear();
    pollRenderThread();
    EXPECT_EQ(g_shaders.getShader("yellow"), nullptr);

    g_painter->clear(Color::black);
    CoordsBuffer buffer;
    // The rectangle starts at 2,2 and is 4 by 4, so it covers pixels 2 to 5 each way and 3,3 lies
    // inside it.
    buffer.addRect(Rect(2, 2, 4, 4));
    g_painter->drawCoords(buffer);
    // The mask drops the alpha byte. The target was cleared to black and the shader ignores the
    // painter's colour, so yellow can only come from the cleared program.
    EXPECT_EQ(pixelAt(3, 3) & 0x00FFFFFF, Color::yellow.rgba() & 0x00FFFFFF);
    // The painter lets go of the program, and the poll then runs what that leaves for the render
    // thread before the test ends.
    g_painter->setShaderProgram(nullptr);
    pollRenderThread();
}

TEST_F(GraphicsTest, ScriptsReachGraphicsTexturesAndShadersThroughTheirTables)
{
    makeFile("data/extra.png", pngOf(2, 2));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    g_dispatcher.init(2);
    // The Lua state has to be there before the application registers its tables in it, and the
    // tables before the script runs. The end of the test takes things down in reverse order.
    g_lua.init();
    g_app.registerLuaFunctions();
    try {
        // The shader source goes inside a single-quoted Lua string, so it may hold no single quote
        // or line break. "vendor" and "viewport" are left global so that they can be fetched after
        // the script has ended.
        g_lua.runBuffer(std::string("g_shaders.createFragmentShaderFromCode('lua', '") + std::string(YellowFragment)
                + "', false)\n"
                  "local shader = g_shaders.getShader('lua')\n"
                  "assert(shader, 'no shader')\n"
                  "shader:addMultiTexture('/extra')\n"
                  "assert(g_shaders.getShader('none') == nil)\n"
                  "g_textures.preload('/extra', true)\n"
                  "vendor = g_graphics.getVendor()\n"
                  "local size = g_graphics.getViewportSize()\n"
                  "viewport = size.width .. 'x' .. size.height\n",
            "test");
    } catch (const std::exception& e) {
        ADD_FAILURE() << e.what();
    }
    pollRenderThread();
    const auto shader = g_shaders.getShader("lua");
    ASSERT_TRUE(shader);
    EXPECT_EQ(shader->getMultiTextureCount(), 1u);
    // The script names the same file twice, once for the shader and once for the preload, and both
    // share one cache entry.
    EXPECT_EQ(g_textures.getCachedTextureCount(), 1u);
    // getGlobal pushes the value, -1 reads it from the top of the stack, and each pop keeps the
    // stack level for the next one.
    g_lua.getGlobal("vendor");
    EXPECT_EQ(g_lua.toString(-1), g_graphics.getVendor());
    g_lua.pop();
    g_lua.getGlobal("viewport");
    const Size viewport = g_graphics.getViewportSize();
    EXPECT_EQ(g_lua.toString(-1), std::to_string(viewport.width()) + "x" + std::to_string(viewport.height()));
    g_lua.pop();
    g_lua.terminate();
    g_dispatcher.shutdown();
}
