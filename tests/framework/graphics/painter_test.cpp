// The painter under Xvfb with Mesa, read back from the back buffer: the pixels a rectangle covers,
// the six composition modes over a known background, scissor clipping, the row-vector transforms,
// and the GL calls its record of the GL state saves.
#include <algorithm>
#include <cmath>
#include <numbers>

#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/image.h>
#include <framework/graphics/matrix3.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/texture.h>

#include "glcallcounter.h"
#include "glfixture.h"
#include "testsupport.h"

namespace {

constexpr uint32_t Rgb = 0x00FFFFFF;

// The pixels of the target that hold the colour (red, green and blue compared).
std::vector<Point> pixelsOf(const std::vector<uint32_t>& pixels, const Color& color, const Size& size)
{
    std::vector<Point> found;
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if ((pixels[static_cast<size_t>(y) * size.width() + x] & Rgb) == (color.rgba() & Rgb))
                found.emplace_back(x, y);
    return found;
}

std::vector<Point> pixelsIn(const Rect& rect)
{
    std::vector<Point> points;
    for (int y = rect.top(); y <= rect.bottom(); ++y)
        for (int x = rect.left(); x <= rect.right(); ++x)
            points.emplace_back(x, y);
    return points;
}

} // namespace

TEST_F(GraphicsTest, FilledRectangleCoversExactlyItsPixels)
{
    g_painter->clear(Color::black);
    fillRect(Rect(10, 5, 11, 4), Color::red);
    EXPECT_EQ(pixelsOf(pixels(), Color::red, Target), pixelsIn(Rect(10, 5, 11, 4)));

    // A textured draw with no texture set draws nothing; so does an empty buffer.
    g_painter->clear(Color::black);
    g_painter->setTexture(nullptr);
    CoordsBuffer textured;
    textured.addRect(Rect(0, 0, 8, 8), Rect(0, 0, 8, 8));
    g_painter->setColor(Color::red);
    {
        glcalls::GlCallCounter counter;
        g_painter->drawCoords(textured);
        g_painter->drawCoords(CoordsBuffer());
        EXPECT_EQ(counter.total(), 0u);
    }
    EXPECT_TRUE(pixelsOf(pixels(), Color::red, Target).empty());
}

TEST_F(GraphicsTest, LinesCoverTheirWidthAlongEverySegmentAndKeepThePainterColour)
{
    g_painter->clear(Color::black);
    g_painter->setColor(Color::blue);
    // Pixel centres at .5: a line 2 wide along y 10 covers the rows 9 and 10.
    const std::vector<PointF> points { PointF(4, 10), PointF(30, 10), PointF(30, 40) };
    g_painter->drawLine(points, 2, Color::red);
    const std::vector<uint32_t> drawn = pixels();
    std::vector<Point> expected = pixelsIn(Rect(Point(4, 9), Point(30, 10)));
    for (const Point& point : pixelsIn(Rect(Point(29, 11), Point(30, 39))))
        expected.push_back(point);
    std::sort(expected.begin(), expected.end(),
        [](const Point& a, const Point& b) { return a.y != b.y ? a.y < b.y : a.x < b.x; });
    EXPECT_EQ(pixelsOf(drawn, Color::red, Target), expected);
    EXPECT_EQ(g_painter->getColor(), Color::blue);
}

TEST_F(GraphicsTest, CompositionModesBlendAsTheirFunctionsSay)
{
    struct Rgba
    {
        float r, g, b, a;
    };
    const Rgba dst { 100 / 255.0f, 150 / 255.0f, 50 / 255.0f, 128 / 255.0f };
    const Rgba src { 200 / 255.0f, 40 / 255.0f, 100 / 255.0f, 64 / 255.0f };
    // Each channel as source x source factor + destination x destination factor.
    const auto blend = [&](auto sourceFactor, auto destinationFactor) {
        const auto channel = [&](const float s, const float d, const int i) {
            return std::min(1.0f, s * sourceFactor(i) + d * destinationFactor(i));
        };
        return Rgba { channel(src.r, dst.r, 0), channel(src.g, dst.g, 1), channel(src.b, dst.b, 2),
            channel(src.a, dst.a, 3) };
    };
    const float s[] = { src.r, src.g, src.b, src.a };
    const float d[] = { dst.r, dst.g, dst.b, dst.a };
    const auto one = [](int) { return 1.0f; };
    const auto zero = [](int) { return 0.0f; };
    struct Case
    {
        int mode;
        Rgba expected;
    };
    const Case cases[] = {
        { Painter::CompositionModeNormal,
            blend([&](int i) { return i < 3 ? src.a : 1.0f; }, [&](int i) { return i < 3 ? 1 - src.a : 1.0f; }) },
        { Painter::CompositionModeMultiply, blend([&](int i) { return d[i]; }, [&](int) { return 1 - src.a; }) },
        { Painter::CompositionModeAdd, blend([&](int i) { return 1 - s[i]; }, [&](int i) { return 1 - s[i]; }) },
        { Painter::CompositionModeReplace, blend(one, zero) },
        // An unknown mode applies nothing: the blend of the mode before it stays.
        { 9, blend(one, zero) },
        { Painter::CompositionModeDestBlending, blend([&](int) { return 1 - dst.a; }, [&](int) { return dst.a; }) },
        { Painter::CompositionModeLight, blend(zero, [&](int i) { return s[i]; }) },
    };

    g_painter->setAlphaWriting(true);
    for (const Case& c : cases) {
        g_painter->setCompositionMode(Painter::CompositionModeReplace);
        fillRect(Rect(0, 0, Target.width(), Target.height()), Color(dst.r, dst.g, dst.b, dst.a));
        g_painter->setCompositionMode(c.mode);
        fillRect(Rect(4, 4, 8, 8), Color(src.r, src.g, src.b, src.a));
        const Color got(pixelAt(6, 6));
        const float expected[] = { c.expected.r, c.expected.g, c.expected.b, c.expected.a };
        const float read[] = { got.r(), got.g(), got.b(), got.a() };
        for (int i = 0; i < 4; ++i)
            EXPECT_NEAR(read[i] * 255, expected[i] * 255, 1.01) << "mode " << c.mode << " channel " << i;
        // Outside the drawn rectangle the background stays.
        EXPECT_EQ(pixelAt(20, 20), Color(dst.r, dst.g, dst.b, dst.a).rgba()) << c.mode;
    }
    g_painter->setCompositionMode(Painter::CompositionModeNormal);
}

TEST_F(GraphicsTest, TheGlobalOpacityFadesEveryLaterDrawing)
{
    g_painter->clear(Color::black);
    Painter::setGlobalOpacity(0.5f);
    fillRect(Rect(0, 0, 8, 8), Color::white);
    Painter::setGlobalOpacity(1.0f);
    fillRect(Rect(8, 0, 8, 8), Color::white);
    EXPECT_NEAR(Color(pixelAt(4, 4)).r() * 255, 127.5, 1.01);
    EXPECT_EQ(Color(pixelAt(12, 4)).r(), 1.0f);
}

TEST_F(GraphicsTest, ScissorKeepsDrawingToTheClipRectangle)
{
    g_painter->clear(Color::black);
    const Rect clip(5, 6, 10, 4);
    g_painter->setClipRect(clip);
    GLint box[4] = {};
    glGetIntegerv(GL_SCISSOR_BOX, box);
    // GL counts rows from the bottom: x1, h - y2 - 1, width, height.
    EXPECT_EQ(std::vector<GLint>(box, box + 4), std::vector<GLint>({ 5, Target.height() - 9 - 1, 10, 4 }));
    EXPECT_TRUE(glIsEnabled(GL_SCISSOR_TEST));
    fillRect(Rect(0, 0, Target.width(), Target.height()), Color::green);
    EXPECT_EQ(pixelsOf(pixels(), Color::green, Target), pixelsIn(clip));

    // No clipping again: the whole target.
    g_painter->setClipRect(Rect());
    EXPECT_FALSE(glIsEnabled(GL_SCISSOR_TEST));
    fillRect(Rect(0, 0, Target.width(), Target.height()), Color::green);
    EXPECT_EQ(pixelsOf(pixels(), Color::green, Target).size(), static_cast<size_t>(Target.area()));

    // clearRect clears the rectangle alone and leaves the clip rectangle set to it.
    g_painter->clearRect(Color::blue, Rect(1, 2, 3, 4));
    EXPECT_EQ(g_painter->getClipRect(), Rect(1, 2, 3, 4));
    EXPECT_EQ(pixelsOf(pixels(), Color::blue, Target), pixelsIn(Rect(1, 2, 3, 4)));
    g_painter->setClipRect(Rect());
}

TEST_F(GraphicsTest, TransformsFollowTheRowVectorConvention)
{
    const Rect bar(20, 10, 4, 2);
    struct Case
    {
        const char* name;
        Matrix3 transform;
        Rect expected;
    };
    const float quarter = std::numbers::pi_v<float> / 2;
    const Case cases[] = {
        { "translation", Matrix3::translation(5, 3), Rect(25, 13, 4, 2) },
        // A quarter turn clockwise about the bar's top-left corner: it then hangs down to the left.
        { "rotation about a point", Matrix3::rotation(20, 10, quarter), Rect(18, 10, 2, 4) },
        // M x T: the rotation first, then the translation.
        { "rotation, then translation", Matrix3::rotation(20, 10, quarter) * Matrix3::translation(5, 3),
            Rect(23, 13, 2, 4) },
        { "scale", Matrix3::scale(2), Rect(40, 20, 8, 4) },
    };
    for (const Case& c : cases) {
        g_painter->clear(Color::black);
        g_painter->setTransformMatrix(c.transform);
        fillRect(bar, Color::red);
        EXPECT_EQ(pixelsOf(pixels(), Color::red, Target), pixelsIn(c.expected)) << c.name;
    }
    g_painter->setTransformMatrix(Matrix3());
}

TEST_F(GraphicsTest, PainterCallsGlOnlyWhenItsStateChanges)
{
    const auto& program = g_painter->getSolidColorProgram();
    ShaderProgram::release();
    {
        glcalls::GlCallCounter counter;
        EXPECT_TRUE(program->bind());
        EXPECT_FALSE(program->bind());
        EXPECT_EQ(counter.count(glcalls::UseProgram), 1u);
    }
    {
        glcalls::GlCallCounter counter;
        g_painter->setCompositionMode(Painter::CompositionModeAdd);
        g_painter->setCompositionMode(Painter::CompositionModeAdd);
        EXPECT_EQ(counter.count(glcalls::BlendFunc), 1u);
        g_painter->setCompositionMode(Painter::CompositionModeNormal);
        g_painter->setCompositionMode(Painter::CompositionModeNormal);
        EXPECT_EQ(counter.count(glcalls::BlendFuncSeparate), 1u);
        g_painter->setBlendEquation(GL_FUNC_ADD);
        g_painter->setAlphaWriting(g_painter->isAlphaWriting());
        g_painter->setClipRect(g_painter->getClipRect());
        EXPECT_EQ(counter.count(glcalls::BlendEquation) + counter.count(glcalls::ColorMask)
                + counter.count(glcalls::Scissor) + counter.count(glcalls::Enable) + counter.count(glcalls::Disable),
            0u);
    }

    // A second draw with the same state issues the attribute pointers and the draw alone.
    CoordsBuffer buffer;
    buffer.addRect(Rect(1, 1, 4, 4));
    g_painter->setColor(Color::red);
    g_painter->drawCoords(buffer);
    {
        glcalls::GlCallCounter counter;
        g_painter->drawCoords(buffer);
        EXPECT_EQ(counter.count(glcalls::DrawArrays), 1u);
        EXPECT_EQ(counter.count(glcalls::VertexAttribPointer), 1u);
        EXPECT_EQ(counter.count(glcalls::UseProgram) + counter.count(glcalls::UniformMatrix3fv)
                + counter.count(glcalls::Uniform4f) + counter.count(glcalls::Uniform2f),
            0u);
        // An untextured draw turns the texture-coordinate array off for its draw only.
        EXPECT_EQ(counter.count(glcalls::DisableVertexAttribArray), 1u);
        EXPECT_EQ(counter.count(glcalls::EnableVertexAttribArray), 1u);
        // A new colour is one upload.
        g_painter->setColor(Color::green);
        g_painter->drawCoords(buffer);
        EXPECT_EQ(counter.count(glcalls::Uniform4f), 1u);
    }

    // Binding the texture that is bound already calls nothing.
    const auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(2, 2)));
    g_painter->setTexture(texture);
    {
        glcalls::GlCallCounter counter;
        g_painter->setTexture(texture);
        EXPECT_EQ(counter.count(glcalls::BindTexture), 0u);
    }
    g_painter->setTexture(nullptr);
    EXPECT_EQ(g_painter->getTextureId(), 0u);
}

TEST_F(GraphicsTest, ResolutionSetsTheViewportAndTheProjectionOnce)
{
    const Matrix3 own = Matrix3::projection(Target);
    EXPECT_EQ(g_painter->getProjectionMatrix(), own);
    EXPECT_EQ(own, Matrix3(2.0f / 64, 0, 0, 0, -2.0f / 48, 0, -1, 1, 1));
    // The same size keeps the projection, whatever projection is given.
    g_painter->setResolution(Target, Matrix3::scale(3));
    EXPECT_EQ(g_painter->getProjectionMatrix(), own);

    g_painter->setResolution(Size(32, 16), Matrix3::scale(3));
    EXPECT_EQ(g_painter->getProjectionMatrix(), Matrix3::scale(3));
    GLint viewport[4] = {};
    glGetIntegerv(GL_VIEWPORT, viewport);
    EXPECT_EQ(std::vector<GLint>(viewport, viewport + 4), std::vector<GLint>({ 0, 0, 32, 16 }));
    g_painter->setResolution(Target);
    EXPECT_EQ(g_painter->getProjectionMatrix(), own);

    // resetState puts the defaults back and keeps the texture.
    const auto texture = std::make_shared<Texture>(std::make_shared<Image>(Size(2, 2)));
    g_painter->setTexture(texture);
    g_painter->setColor(Color::red);
    g_painter->setOpacity(0.5f);
    g_painter->setCompositionMode(Painter::CompositionModeLight);
    g_painter->setClipRect(Rect(1, 1, 2, 2));
    g_painter->setAlphaWriting(true);
    g_painter->setTransformMatrix(Matrix3::scale(2));
    g_painter->resetState();
    EXPECT_EQ(g_painter->getColor(), Color::white);
    EXPECT_EQ(g_painter->getOpacity(), 1.0f);
    EXPECT_EQ(g_painter->getCompositionMode(), Painter::CompositionModeNormal);
    EXPECT_FALSE(g_painter->getClipRect().isValid());
    EXPECT_FALSE(g_painter->isAlphaWriting());
    EXPECT_TRUE(g_painter->getTransformMatrix().isIdentity());
    EXPECT_EQ(g_painter->getTextureId(), texture->getId());
    g_painter->setTexture(nullptr);
}
