// Textures, animated textures, the texture manager and the graphics set-up under Xvfb with Mesa:
// what reaches GL and reads back, the flags, the animation rules on a set clock, loading by name
// from files made here, the release of unused textures, live reload and the thread that makes
// the GL calls.
#include <atomic>
#include <cstring>
#include <thread>

#include <framework/core/clock.h>
#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/apngdecoder.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/stdext/hash.h>
#include <framework/stdext/threadid.h>

#include "drawpoolfixture.h"
#include "glcallcounter.h"
#include "glfixture.h"
#include "imagefixtures.h"
#include "testsupport.h"

namespace {

using namespace imagefixtures;

// Colours are packed with red in the lowest byte and alpha in the highest: 0xFF0000FF is FF 00 00
// FF in memory on a little-endian machine. That is the byte order GL_RGBA reads back, so the
// values compare directly.
constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;
constexpr uint32_t White = 0xFFFFFFFF;

// The pixels are given row by row and must number at least width times height. In a picture 3
// wide, index 4 is x 1, y 1.
ImagePtr imageOf(const int width, const int height, const std::vector<uint32_t>& rgba)
{
    auto image = std::make_shared<Image>(Size(width, height));
    for (int i = 0; i < width * height; ++i)
        image->setPixel(i % width, i / width, rgba[i]);
    return image;
}

ImagePtr solidImage(const int width, const int height, const uint32_t rgba)
{
    return imageOf(width, height, std::vector<uint32_t>(static_cast<size_t>(width) * height, rgba));
}

// The texture's level as RGBA, rows from the first uploaded one.
std::vector<uint32_t> readBack(const Texture& texture, const int level = 0)
{
    // Bound straight through GL and not through the painter, which is why the end of the function
    // has to put the painter's texture back.
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    GLint width = 0, height = 0;
    // The size is asked of GL for the wanted level and not of the Texture, as levels shrink: level
    // 2 of a 4x4 texture is 1x1.
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, level, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint32_t> pixels(static_cast<size_t>(width) * height);
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, level, GL_RGBA, GL_UNSIGNED_BYTE, pixels.data());
    // The painter keeps a record of the texture it bound. Without this line the record and GL
    // would disagree, and a later draw could use the wrong texture.
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return pixels;
}

// A grey texture's level 0 as grey and alpha bytes.
std::vector<uint8_t> readBackGrey(const Texture& texture)
{
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    GLint width = 0, height = 0;
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_WIDTH, &width);
    glGetTexLevelParameteriv(GL_TEXTURE_2D, 0, GL_TEXTURE_HEIGHT, &height);
    std::vector<uint8_t> bytes(static_cast<size_t>(width) * height * 2);
    // Two bytes a pixel make a row of 6 bytes at width 3. With GL's default alignment of 4 the
    // second row would start at byte 8 and end at 14, past the 12 bytes of the vector.
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_LUMINANCE_ALPHA, GL_UNSIGNED_BYTE, bytes.data());
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return bytes;
}

// Asks GL for the value it holds, so a flag that was changed in the Texture but never sent shows
// up as a difference.
GLint parameter(const Texture& texture, const GLenum name)
{
    glBindTexture(GL_TEXTURE_2D, texture.getId());
    GLint value = 0;
    glGetTexParameteriv(GL_TEXTURE_2D, name, &value);
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    return value;
}

void setMillis(const int64_t millis)
{
    // The clock is set in microseconds while the tests count in milliseconds: 100 ms become
    // 100,000.
    g_clock.set(millis * 1000);
}

std::string pngOf(const uint32_t width, const uint32_t height, const uint32_t rgba)
{
    return encodePng(width, height, solid(width, height, rgba));
}

// An animated PNG whose default picture is not part of the animation, announcing more frames than
// it carries (as a file cut short, or made so, does).
std::string apngWithHiddenDefault(const std::vector<uint32_t>& frameColours, const uint32_t announced)
{
    std::string out("\x89PNG\r\n\x1a\n", 8);
    std::string header, idat;
    // An ordinary PNG is taken apart for its header and compressed data, which spares the helper
    // an encoder of its own.
    splitPng(pngOf(2, 2, White), header, idat);
    appendChunk(out, "IHDR", header);
    std::string actl;
    appendU32(actl, announced);
    // A play count of 0 means that the animation repeats without end.
    appendU32(actl, 0);
    appendChunk(out, "acTL", actl);
    // No fcTL chunk comes before this IDAT, and that is what keeps the default picture out of the
    // animation. It is white, so it would stand out among the frame colours.
    appendChunk(out, "IDAT", idat);
    // fcTL and fdAT chunks share one running number: the first frame takes 0 and 1, the second 2
    // and 3. A gap or a repeat would make the file invalid for another reason than the one tested.
    uint32_t sequence = 0;
    for (const uint32_t colour : frameColours) {
        std::string frameHeader, frameData;
        splitPng(pngOf(2, 2, colour), frameHeader, frameData);
        std::string fctl;
        appendU32(fctl, sequence++);
        appendU32(fctl, 2);
        appendU32(fctl, 2);
        appendU32(fctl, 0);
        appendU32(fctl, 0);
        // The delay is a fraction of a second, here 5/100, so 50 ms a frame.
        appendU16(fctl, 5);
        appendU16(fctl, 100);
        // The two zero bytes are the dispose and blend modes: leave the frame in place, and
        // overwrite instead of blending.
        fctl += '\0';
        fctl += '\0';
        appendChunk(out, "fcTL", fctl);
        std::string fdat;
        // An fdAT chunk is a sequence number followed by the same compressed data an IDAT would
        // hold, so a still picture's data can be used as it is.
        appendU32(fdat, sequence++);
        fdat += frameData;
        appendChunk(out, "fdAT", fdat);
    }
    appendChunk(out, "IEND", "");
    return out;
}

RgbaFrame frameOf(const uint32_t colour, const uint16_t delayMillis)
{
    // The delay is written as milliseconds over 1000, so 100 becomes 100/1000 of a second.
    return { 2, 2, solid(2, 2, colour), 0, 0, delayMillis, 1000 };
}

} // namespace

TEST_F(GraphicsTest, SetUpReportsTheDriverHoldsTheLimitsAndRefusesWhatCannotRunThePainter)
{
    EXPECT_TRUE(g_graphics.isOk());
    EXPECT_NE(g_painter, nullptr);
    EXPECT_FALSE(g_graphics.getVendor().empty());
    EXPECT_TRUE(logged("GPU " + g_graphics.getRenderer(), Fw::LogInfo));
    EXPECT_TRUE(logged("OpenGL " + g_graphics.getVersion(), Fw::LogInfo));
    EXPECT_EQ(g_graphics.getAlphaBits(), 8);
    const int driverMax = g_graphics.getMaxTextureSize();
    // The checks below lower the limit to 4096 and need a driver limit above that, or they could
    // not tell the two apart.
    ASSERT_GE(driverMax, 8192);

    // The limit only goes down, also when GL is brought up again.
    g_graphics.limitMaxTextureSize(4096);
    g_graphics.init();
    EXPECT_EQ(g_graphics.getMaxTextureSize(), 4096);
    // The map size of 0 comes out as 4096, the lowered texture limit, and not as the 8192 passed
    // last; the 2048 for the foreground fits and is kept.
    g_graphics.setAtlasSizes(0, 2048, 8192);
    EXPECT_EQ(g_graphics.getMapAtlasSize(), 4096);
    EXPECT_EQ(g_graphics.getForegroundAtlasSize(), 2048);
    g_graphics.setAtlasSizes(1024, 3000, 2048);
    EXPECT_EQ(g_graphics.getMapAtlasSize(), 1024);
    EXPECT_EQ(g_graphics.getForegroundAtlasSize(), 2048);
    g_graphics.terminate();
    EXPECT_FALSE(g_graphics.isOk());
    EXPECT_EQ(g_painter, nullptr);
    // A second init() alone kept the 4096, but terminate() forgets it, so this init() starts from
    // the driver's own limit again.
    g_graphics.init();
    EXPECT_EQ(g_graphics.getMaxTextureSize(), driverMax);

    EXPECT_TRUE(Graphics::missingRequirements().empty());
    const auto blendFuncSeparate = __glewBlendFuncSeparate;
    // GLEW calls GL through pointers like this one, so a null pointer looks like a driver without
    // the function. It is put back right after the one call, before anything can draw through it.
    __glewBlendFuncSeparate = nullptr;
    const auto missing = Graphics::missingRequirements();
    __glewBlendFuncSeparate = blendFuncSeparate;
    EXPECT_EQ(missing, std::vector<std::string_view> { "glBlendFuncSeparate" });

    EXPECT_EQ(Graphics::refusalText("1.4 Mesa", "llvmpipe"),
        "OpenGL 2.0 or newer is required; use the DirectX build.\n\nDetected: OpenGL 1.4 Mesa (llvmpipe)");
    EXPECT_EQ(Graphics::refusalText("", ""),
        "OpenGL 2.0 or newer is required; use the DirectX build.\n\nDetected: OpenGL unknown (unknown renderer)");
}

TEST_F(GraphicsTest, UploadedPixelsReadBackEqual)
{
    // Most of these pixels tell their channels apart: 0x80402010 has four different bytes, and the
    // size of 3x2 would show swapped rows and columns. The last pixel is fully transparent.
    const std::vector<uint32_t> rgba { Red, Green, Blue, White, 0x80402010, 0x00000000 };
    const auto texture = std::make_shared<Texture>(imageOf(3, 2, rgba));
    // Constructing a texture makes nothing in GL; its id is 0 until create(). The hash follows
    // along, from the unique id before and from the GL id after, so a hash taken before create()
    // must not be kept.
    EXPECT_EQ(texture->getId(), 0u);
    EXPECT_EQ(texture->getHash(), stdext::hash_mix(texture->getUniqueId()));
    EXPECT_EQ(texture->getSize(), Size(3, 2));
    texture->create();
    ASSERT_NE(texture->getId(), 0u);
    EXPECT_EQ(texture->getHash(), stdext::hash_mix(texture->getId()));
    // Equality covers the half-transparent pixel too, so colours are stored as given and not
    // multiplied by their alpha.
    EXPECT_EQ(readBack(*texture), rgba);

    // Grey pictures stay grey, with their alpha.
    const uint8_t grey[] = { 10, 200, 30, 40, 50, 60 };
    const uint8_t greyAlpha[] = { 10, 255, 200, 0, 30, 128, 40, 7, 50, 9, 60, 11 };
    // A row is 3 bytes with one channel and 6 with two. Neither is a multiple of 4, GL's default
    // row alignment, so the upload is only right if rows are taken as tightly packed.
    const auto one = std::make_shared<Texture>(std::make_shared<Image>(Size(3, 2), 1, grey));
    const auto two = std::make_shared<Texture>(std::make_shared<Image>(Size(3, 2), 2, greyAlpha));
    one->create();
    two->create();
    // GL reads a grey texture back into the red channel alone, so the grey values are read as
    // they are kept: one byte of grey, then (for the second) one of alpha.
    EXPECT_EQ(readBackGrey(*one), std::vector<uint8_t>({ 10, 255, 200, 255, 30, 255, 40, 255, 50, 255, 60, 255 }));
    EXPECT_EQ(readBackGrey(*two), std::vector<uint8_t>(std::begin(greyAlpha), std::end(greyAlpha)));
}

TEST_F(GraphicsTest, TextureFlagsReachGlOnlyWhenTheyChange)
{
    const auto texture = std::make_shared<Texture>(solidImage(4, 4, Red));
    texture->create();
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_S), GL_CLAMP_TO_EDGE);
    {
        // The counter lives for this block alone, which keeps the GL calls of the parameter()
        // helper out of its numbers.
        glcalls::GlCallCounter counter;
        texture->setSmooth(false);
        texture->setRepeat(false);
        // Both flags already have these values, so setting them again must cost no GL call.
        EXPECT_EQ(counter.total(), 0u);
        texture->setSmooth(true);
        texture->setRepeat(true);
        // Smoothing sets the minifying and magnifying filters and repeating sets the wrap in S and
        // T: 2 + 2 calls.
        EXPECT_EQ(counter.count(glcalls::TexParameteri), 4u);
    }
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MAG_FILTER), GL_LINEAR);
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_WRAP_T), GL_REPEAT);

    // An atlas-eligible texture filters as it did; the atlas alone follows the flag.
    texture->allowAtlasCache();
    EXPECT_TRUE(texture->canCacheInAtlas());
    EXPECT_TRUE(texture->isSmooth());
    {
        glcalls::GlCallCounter counter;
        texture->setSmooth(false);
        // The poll belongs inside the counted block: a filter call put off to the render thread
        // would be counted as well.
        pollRenderThread();
        EXPECT_EQ(counter.count(glcalls::TexParameteri), 0u);
    }
    EXPECT_EQ(parameter(*texture, GL_TEXTURE_MIN_FILTER), GL_NEAREST);

    // The whole chain from the picture, and the filters that use it.
    const auto mipmapped = std::make_shared<Texture>(solidImage(4, 2, Green), true);
    mipmapped->create();
    EXPECT_TRUE(mipmapped->hasMipmaps());
    // The chain of a 4x2 picture is 4x2, 2x1, 1x1, so level 2 is the last one and holds a single
    // pixel.
    EXPECT_EQ(readBack(*mipmapped, 2), std::vector<uint32_t> { Green });
    EXPECT_EQ(parameter(*mipmapped, GL_TEXTURE_MIN_FILTER), GL_NEAREST_MIPMAP_NEAREST);
    const auto generated = std::make_shared<Texture>(solidImage(4, 4, Blue));
    generated->create();
    // The levels are generated from level 0, so create() has to upload that first.
    generated->buildHardwareMipmaps();
    EXPECT_TRUE(generated->hasMipmaps());
    EXPECT_EQ(readBack(*generated, 2), std::vector<uint32_t> { Blue });

    // Equal sizes share one matrix; the flipped one is another.
    const auto other = std::make_shared<Texture>(solidImage(4, 4, Blue));
    // This texture has not been created in GL; the matrix depends on the size and the flip alone,
    // so sharing works before any upload.
    EXPECT_EQ(other->getMatrixIndex(), texture->getMatrixIndex());
    other->setUpsideDown(true);
    EXPECT_NE(other->getMatrixIndex(), texture->getMatrixIndex());
    const Matrix3* upright = g_textures.getMatrix(texture->getMatrixIndex());
    const Matrix3* flipped = g_textures.getMatrix(other->getMatrixIndex());
    ASSERT_TRUE(upright && flipped);
    // The matrix scales pixels to texture coordinates, 1/4 = 0.25 for each. The flipped one gives
    // 1 - 0.25y: y 0 becomes 1 and y 4 becomes 0, with the offset of 1 in the last row.
    EXPECT_EQ(*upright, Matrix3(0.25f, 0, 0, 0, 0.25f, 0, 0, 0, 1));
    EXPECT_EQ(*flipped, Matrix3(0.25f, 0, 0, 0, -0.25f, 0, 0, 1, 1));
    EXPECT_EQ(g_textures.getMatrix(60000), nullptr);
}

TEST_F(GraphicsTest, TextureLargerThanTheDriverAllowsStaysBlank)
{
    // Lowering the limit makes a 4096x1 picture too large on any driver. It is over in width
    // alone, which is enough to be refused.
    g_graphics.limitMaxTextureSize(2048);
    const std::string message = "Loading texture with size 4096x1 failed, the maximum size allowed by the graphics "
                                "card is 2048x2048, to prevent crashes the texture will be displayed as a blank "
                                "texture";
    const LogCapture capture;
    const auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(4096, 1)));
    EXPECT_TRUE(capture.contains(message));
    EXPECT_EQ(texture->getSize(), Size(-1, -1));
    texture->create();
    // create() on a refused texture makes no GL object, so the id stays 0 and drawing has nothing
    // to bind.
    EXPECT_EQ(texture->getId(), 0u);
    // The message is logged once by the constructor and once more by create().
    EXPECT_EQ(capture.count(message), 2u);
}

TEST_F(GraphicsTest, AnimationAdvancesByItsDurationsAndStopsAfterItsPlays)
{
    // The animation asks its pool for a repaint when its frame changes, so the pools have to exist
    // before it is updated.
    const ScopedDrawPools pools;
    // A new pool asks for its first frame; what follows is the animation's own asking.
    g_drawPool.get(FOREGROUND)->takeRepaintRequest();
    // The clock is set before the animation is made, because the time of the first frame counts
    // from that moment.
    setMillis(10'000);
    const auto animation = std::make_shared<AnimatedTexture>(Size(2, 2),
        std::vector<ImagePtr> { solidImage(2, 2, Red), solidImage(2, 2, Green), solidImage(2, 2, Blue) },
        std::vector<uint16_t> { 100, 200, 300 }, 2);
    ASSERT_EQ(animation->getFramesCount(), 3u);

    // Before the frames exist the animation waits on its first frame.
    animation->update();
    // Ten seconds pass next, far more than the 100 ms of the first frame, and the index still has
    // to stay at 0 until create() has run.
    EXPECT_EQ(animation->getId(), 0u);
    setMillis(20'000);
    animation->update();
    EXPECT_EQ(animation->getCurrentFrameIndex(), 0u);

    animation->create();
    setMillis(30'000);
    animation->update();
    // The animation goes by the GL id of the frame it shows, so whoever draws it gets the right
    // picture without knowing that it is animated.
    EXPECT_EQ(animation->getId(), animation->getCurrentFrame()->getId());
    EXPECT_TRUE(g_drawPool.get(FOREGROUND)->takeRepaintRequest());

    // The first frame's time counts from when the animation was made: it is over at once here.
    animation->update();
    EXPECT_EQ(animation->getCurrentFrameIndex(), 1u);

    // From here each frame is shown for its own time: 1 2 | 0 1 2 | 0, and there it stays.
    const int durations[] = { 100, 200, 300 };
    // This is the time at which the current frame began. Each step checks 1 ms before its end and
    // then the end itself: frame 1 is still there at 30,199 and gives way to frame 2 at 30,200.
    int64_t now = 30'000;
    uint32_t frame = 1;
    for (int step = 0; step < 5; ++step) {
        setMillis(now + durations[frame] - 1);
        animation->update();
        EXPECT_EQ(animation->getCurrentFrameIndex(), frame) << step;
        now += durations[frame];
        frame = (frame + 1) % 3;
        setMillis(now);
        animation->update();
        EXPECT_EQ(animation->getCurrentFrameIndex(), frame) << step;
        EXPECT_EQ(animation->getId(), animation->getCurrentFrame()->getId());
    }
    EXPECT_FALSE(animation->isPlaying());
    // Ten seconds are many rounds of 600 ms, so an animation that had not really stopped would
    // have been free to move on.
    setMillis(now + 10'000);
    animation->update();
    EXPECT_EQ(animation->getCurrentFrameIndex(), 0u);

    // The map's pool is asked to repaint for a texture on the map.
    const auto onMap = std::make_shared<AnimatedTexture>(Size(2, 2),
        std::vector<ImagePtr> { solidImage(2, 2, Red), solidImage(2, 2, Green) }, std::vector<uint16_t> { 10, 10 }, 0);
    onMap->setOnMap(true);
    onMap->create();
    // Takes away a request that the pool may already have, so that the one found after the update
    // comes from this animation.
    g_drawPool.get(MAP)->takeRepaintRequest();
    onMap->update();
    EXPECT_TRUE(g_drawPool.get(MAP)->takeRepaintRequest());

    // An animation of the caller's own: its index and timer move on, the texture's do not.
    uint32_t index = 0;
    Timer timer;
    EXPECT_EQ(onMap->get(index, timer), onMap->getCurrentFrame());
    // The caller's timer was started at now + 10,000, so exactly the 10 ms of frame 0 have passed.
    // The index moves to 1 and the timer starts over, hence 0 ticks.
    setMillis(now + 10'010);
    onMap->get(index, timer);
    EXPECT_EQ(index, 1u);
    EXPECT_EQ(timer.ticksElapsed(), 0);
}

TEST_F(GraphicsTest, TexturesLoadByNameAndAnimateFromTheirFiles)
{
    makeFile("data/images/plain.png", pngOf(3, 2, Red));
    makeFile("data/images/moving.png", buildApng({ frameOf(Red, 100), frameOf(Green, 200), frameOf(Blue, 300) }, 0));
    makeFile("data/images/still.png", buildApng({ frameOf(Green, 100) }, 0));
    // GIF delays are in hundredths of a second: 10 and 20 are 100 and 200 ms, in step with the
    // first two frames of the PNG animation.
    makeFile("data/images/moving.gif",
        buildGif(2, 2, { 0x0000FF, 0x00FF00 }, { { 0, 0, 0, 0 }, { 1, 1, 1, 1 } }, { 10, 20 }, 3));
    // The signature is right and the rest is not, so the file passes for a PNG and fails only when
    // it is decoded.
    makeFile("data/images/broken.png", "\x89PNG\r\n\x1a\n not really");
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));

    setMillis(1'000);
    const TexturePtr plain = g_textures.getTexture("/images/plain");
    ASSERT_TRUE(plain);
    EXPECT_FALSE(plain->isAnimatedTexture());
    EXPECT_TRUE(plain->canCacheInAtlas());
    // The load time is wall-clock time in seconds and does not follow the clock set here, so it is
    // compared with a margin of 2 seconds.
    EXPECT_NEAR(static_cast<double>(plain->getTime()), static_cast<double>(stdext::time()), 2.0);
    setMillis(5'000);
    EXPECT_EQ(plain->getLastUseElapsed(), 4'000);
    // Asking by name finds the cached object and counts as a use, which takes the elapsed time
    // from 4,000 back to 0.
    EXPECT_EQ(g_textures.getTexture("/images/plain"), plain);
    EXPECT_EQ(plain->getLastUseElapsed(), 0);
    plain->create();
    EXPECT_EQ(readBack(*plain), std::vector<uint32_t>(6, Red));

    const auto moving = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/images/moving.png"));
    const auto gif = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.getTexture("/images/moving.gif"));
    ASSERT_TRUE(moving && gif);
    EXPECT_EQ(moving->getFramesCount(), 3u);
    EXPECT_EQ(gif->getFramesCount(), 2u);
    // This file has the animation chunks but a single frame, so it loads as a plain texture and is
    // not among the two animated ones counted next.
    EXPECT_FALSE(g_textures.getTexture("/images/still.png")->isAnimatedTexture());
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 2u);

    // The poll advances animations by their delays, at most once in 16 ms.
    moving->create();
    gif->create();
    setMillis(6'000);
    g_textures.poll();
    EXPECT_EQ(readBack(*moving), std::vector<uint32_t>(4, Red));
    setMillis(6'100);
    g_textures.poll();
    // Only 10 ms after the last poll, less than the 16 ms between two advances, so this poll has
    // nothing to do.
    setMillis(6'110);
    g_textures.poll();
    EXPECT_EQ(moving->getCurrentFrameIndex(), 1u);
    EXPECT_EQ(gif->getCurrentFrameIndex(), 1u);
    EXPECT_EQ(readBack(*moving), std::vector<uint32_t>(4, Green));
    EXPECT_EQ(readBack(*gif), std::vector<uint32_t>(4, 0xFF00FF00));
    // 16 ms before the frame's end, so that the poll at its end is not too close to this one.
    setMillis(6'284);
    g_textures.poll();
    EXPECT_EQ(moving->getCurrentFrameIndex(), 1u);
    // Frame 1 began at 6,100 and lasts 200 ms in both files. The PNG goes on to its third frame,
    // while the GIF has two and starts again at 0.
    setMillis(6'300);
    g_textures.poll();
    EXPECT_EQ(moving->getCurrentFrameIndex(), 2u);
    EXPECT_EQ(gif->getCurrentFrameIndex(), 0u);

    // A missing file is the resource manager's error; a broken one is logged and not kept.
    EXPECT_NE(
        errorOf([] { g_textures.getTexture("/images/none.png"); }).find("unable to open file"), std::string::npos);
    // Counted after the missing file and before the broken one, so a failed load that left an
    // entry behind would show.
    const size_t cached = g_textures.getCachedTextureCount();
    EXPECT_EQ(g_textures.getTexture("/images/broken.png"), nullptr);
    EXPECT_TRUE(logged("unable to load texture '/images/broken.png'", Fw::LogError));
    EXPECT_EQ(g_textures.getCachedTextureCount(), cached);

    // Finished downloads are served under /downloads/ and never cached.
    const std::string download = pngOf(1, 1, Blue);
    // The lookup is given the name without "/downloads/" and answers nothing for names it does not
    // know. It refers to the local string above, so it has to be taken away before the test ends.
    g_resources.setDownloadLookup([&](const std::string_view name) -> std::optional<std::string> {
        return name == "pic.png" ? std::optional<std::string>(download) : std::nullopt;
    });
    const TexturePtr downloaded = g_textures.getTexture("/downloads/pic.png");
    ASSERT_TRUE(downloaded);
    // Asking twice gives two different objects, which together with the unchanged count shows that
    // nothing was cached.
    EXPECT_NE(g_textures.getTexture("/downloads/pic.png"), downloaded);
    EXPECT_EQ(g_textures.getCachedTextureCount(), cached);
    g_resources.setDownloadLookup(nullptr);
}

TEST_F(GraphicsTest, AnAnimationCutShortKeepsTheFramesItHas)
{
    // The file announces 5 frames and carries 3.
    const std::string file = apngWithHiddenDefault({ Red, Green, Blue }, 5);
    std::string error;
    ApngDecoder::Result strict;
    // The decoder by itself refuses the file; it is loadTexture() that settles for the frames that
    // are there.
    EXPECT_FALSE(ApngDecoder::decode(file, strict, error));

    const auto texture = std::dynamic_pointer_cast<AnimatedTexture>(g_textures.loadTexture(file, "cut.png"));
    ASSERT_TRUE(texture);
    ASSERT_EQ(texture->getFramesCount(), 3u);
    texture->create();
    // The frames in order; the default picture of such a file is none of them.
    const uint32_t colours[] = { Red, Green, Blue };
    for (uint32_t index = 0; index < 3; ++index) {
        // A new timer has no time on it, so get() returns the frame asked for and does not move
        // on. The index is passed as a copy because get() may change it, and the loop counts with
        // the original.
        Timer fresh;
        uint32_t asked = index;
        EXPECT_EQ(readBack(*texture->get(asked, fresh)), std::vector<uint32_t>(4, colours[index]));
    }

    // One frame is no animation.
    const TexturePtr single = g_textures.loadTexture(apngWithHiddenDefault({ Green }, 4), "single.png");
    ASSERT_TRUE(single);
    EXPECT_FALSE(single->isAnimatedTexture());
}

TEST_F(GraphicsTest, UnusedTexturesAreReleasedPastTheirTime)
{
    for (const char* name : { "a", "b", "c" })
        makeFile(std::string("data/") + name + ".png", pngOf(1, 1, Red));
    makeFile("data/d.png", buildApng({ frameOf(Red, 100), frameOf(Green, 100) }, 0));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    // The counts below are absolute, so the cache has to start empty.
    g_textures.clearCache();

    setMillis(100'000);
    g_textures.getTexture("/a.png");
    g_textures.getTexture("/d.png");
    TexturePtr held = g_textures.getTexture("/b.png");
    // c is asked for 1 ms after the others, which puts it exactly on the limit while they are just
    // past it.
    setMillis(100'001);
    g_textures.getTexture("/c.png");
    ASSERT_EQ(g_textures.getCachedTextureCount(), 4u);
    ASSERT_EQ(g_textures.getAnimatedTextureCount(), 1u);

    // a, b and d are 1,500,001 ms unused, c exactly 1,500,000 ms: only a and d go (b is held).
    setMillis(100'001 + TextureManager::UnusedTextureMillis);
    g_textures.releaseUnusedTextures();
    EXPECT_EQ(g_textures.getCachedTextureCount(), 2u);
    // The animated textures are counted in a list of their own, so d has to leave that one as well
    // as the cache.
    EXPECT_EQ(g_textures.getAnimatedTextureCount(), 0u);
    // From here the cache is the only owner of b, so the next release may take it.
    held.reset();
    const uint64_t destroyed = Texture::getDestroyedCount();
    // One millisecond later c is 1,500,001 ms unused and past the limit too. The destroyed count
    // going up by 2 shows that b and c are really gone and not just out of the cache.
    setMillis(100'002 + TextureManager::UnusedTextureMillis);
    g_textures.releaseUnusedTextures();
    EXPECT_EQ(g_textures.getCachedTextureCount(), 0u);
    EXPECT_EQ(Texture::getDestroyedCount(), destroyed + 2);
}

TEST_F(GraphicsTest, LiveReloadUploadsAFileThatChanged)
{
    makeFile("data/live.png", pngOf(2, 1, Red));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    setMillis(50'000);
    const TexturePtr texture = g_textures.getTexture("/live");
    texture->create();
    // The id is kept to show that a reload fills the same GL texture, so whoever holds the id or
    // the pointer sees the new picture.
    const uint32_t id = texture->getId();

    g_textures.liveReload();
    // Not changed since it was loaded: nothing happens.
    setMillis(51'001);
    pollRenderThread();
    EXPECT_EQ(readBack(*texture), std::vector<uint32_t>(2, Red));

    makeFile("data/live.png", pngOf(2, 1, Green));
    // Load and rewrite can fall within the same second, and the file would then not look newer.
    // Moving the texture's time back by 10 seconds makes the difference certain.
    texture->setTime(texture->getTime() - 10);
    setMillis(52'002);
    pollRenderThread();
    EXPECT_EQ(texture->getId(), id);
    EXPECT_EQ(readBack(*texture), std::vector<uint32_t>(2, Green));
    // The reload also renews the texture's time; otherwise the file would look newer at each check
    // and be uploaded over and over.
    EXPECT_NEAR(static_cast<double>(texture->getTime()), static_cast<double>(stdext::time()), 2.0);
}

TEST_F(GraphicsTest, TexturesAskedForOnOtherThreadsGetTheirGlWorkOnTheRenderThread)
{
    constexpr int Files = 8;
    for (int i = 0; i < Files; ++i)
        makeFile("data/t" + std::to_string(i) + ".png", pngOf(4, 4, Red + static_cast<uint32_t>(i)));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));

    // Made before the threads start, so that a GL call from any of them would be recorded with its
    // thread.
    glcalls::GlCallCounter counter;
    std::atomic<int> running { 3 };
    std::vector<std::thread> askers;
    for (int t = 0; t < 3; ++t) {
        askers.emplace_back([t, &running] {
            for (int round = 0; round < 300; ++round) {
                // The threads are one file apart and go round the 8 files, so they keep meeting on
                // the same cache entries. The smooth flag changes from round to round, which makes
                // GL work that an asker cannot do itself.
                const TexturePtr texture = g_textures.getTexture("/t" + std::to_string((round + t) % Files), round % 2);
                texture->setRepeat(round % 3 == 0);
                texture->restartLastUse();
            }
            running.fetch_sub(1);
        });
    }
    int created = 0;
    // The loop goes on while askers run, since their work is carried out by the polls here. The
    // second condition covers askers that finish first: all 8 textures still have to be created.
    while (running.load() > 0 || created < Files) {
        for (int i = 0; i < Files; ++i) {
            const TexturePtr texture = g_textures.getTexture("/t" + std::to_string(i));
            // Id 0 means not created yet, so each texture is created and counted once and the
            // count can reach 8.
            if (texture->getId() == 0) {
                texture->create();
                ++created;
            }
        }
        pollRenderThread();
        g_textures.poll();
    }
    for (auto& asker : askers)
        asker.join();
    // An asker may have left work after the last poll of the loop. With all threads joined nothing
    // new can come, so this poll runs the rest before the counts are read.
    pollRenderThread();

    EXPECT_GT(counter.count(glcalls::TexImage2D), 0u);
    // The set must hold this thread's id and no other; a single GL call from an asker would add a
    // second one.
    EXPECT_EQ(counter.threads(), std::set<int16_t> { stdext::getThreadId() });
}
