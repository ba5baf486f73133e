// Frame buffers under Xvfb with Mesa: a picture drawn through one reaches the screen upright and
// equal to the direct draw, binds nest and give the painter back its size and projection, the
// clear on bind, a frame buffer the driver refused, and the screenshot file.
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/framebuffer.h>
#include <framework/graphics/framebufferapi.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texture.h>

#include "glfixture.h"
#include "testsupport.h"

namespace {

constexpr uint32_t Rgb = 0x00FFFFFF;

// Something that shows a flip or a mirror: three colours in one corner, a triangle in another.
void drawPattern()
{
    fillRect(Rect(2, 3, 10, 4), Color::red);
    fillRect(Rect(40, 30, 5, 12), Color::green);
    CoordsBuffer triangle;
    triangle.addTriangle(Point(50, 2), Point(62, 2), Point(50, 20));
    g_painter->setColor(Color::blue);
    g_painter->drawCoords(triangle);
}

std::vector<uint32_t> rgbOf(std::vector<uint32_t> pixels)
{
    for (auto& pixel : pixels)
        pixel &= Rgb;
    return pixels;
}

// The frame buffer's texture as RGBA, rows from the top of the picture drawn into it.
std::vector<uint32_t> contentOf(const FrameBuffer& frameBuffer)
{
    const Size size = frameBuffer.getSize();
    std::vector<uint32_t> rows(static_cast<size_t>(size.area()));
    glBindTexture(GL_TEXTURE_2D, frameBuffer.getTexture()->getId());
    glPixelStorei(GL_PACK_ALIGNMENT, 1);
    glGetTexImage(GL_TEXTURE_2D, 0, GL_RGBA, GL_UNSIGNED_BYTE, rows.data());
    glBindTexture(GL_TEXTURE_2D, g_painter->getTextureId());
    // GL keeps the bottom row first.
    std::vector<uint32_t> top(rows.size());
    for (int y = 0; y < size.height(); ++y)
        std::copy_n(rows.begin() + static_cast<ptrdiff_t>(size.height() - 1 - y) * size.width(), size.width(),
            top.begin() + static_cast<ptrdiff_t>(y) * size.width());
    return top;
}

GLint boundFrameBuffer()
{
    GLint name = -1;
    glGetIntegerv(GL_FRAMEBUFFER_BINDING, &name);
    return name;
}

} // namespace

TEST_F(GraphicsTest, FrameBufferDrawnToTheScreenIsUprightAndEqualToADirectDraw)
{
    g_painter->clear(Color::black);
    drawPattern();
    const auto direct = rgbOf(pixels());

    FrameBuffer frameBuffer;
    ASSERT_TRUE(frameBuffer.isValid());
    EXPECT_TRUE(frameBuffer.resize(Target));
    EXPECT_TRUE(frameBuffer.getTexture()->isUpsideDown());
    frameBuffer.bind();
    drawPattern();
    frameBuffer.release();

    g_painter->clear(Color::black);
    frameBuffer.prepare(Rect(), Rect());
    ASSERT_TRUE(frameBuffer.canDraw());
    frameBuffer.draw();
    EXPECT_EQ(rgbOf(pixels()), direct);

    // Mirrored left to right: the first column shows the last one.
    g_painter->clear(Color::black);
    frameBuffer.prepare(Rect(), Rect(), Color::white, 1);
    frameBuffer.draw();
    const auto mirrored = rgbOf(pixels());
    for (int y = 0; y < Target.height(); ++y)
        for (int x = 0; x < Target.width(); ++x)
            ASSERT_EQ(mirrored[y * Target.width() + x], direct[y * Target.width() + Target.width() - 1 - x])
                << x << "," << y;
}

TEST_F(GraphicsTest, NestedFrameBuffersGiveTheOuterOneBackWithItsProjection)
{
    FrameBuffer outer;
    FrameBuffer inner;
    outer.resize(Size(32, 16));
    inner.resize(Size(8, 8));
    const Matrix3 screenProjection = g_painter->getProjectionMatrix();

    outer.bind();
    EXPECT_EQ(g_painter->getResolution(), Size(32, 16));
    inner.bind();
    EXPECT_EQ(g_painter->getResolution(), Size(8, 8));
    EXPECT_EQ(g_painter->getProjectionMatrix(), Matrix3::projection(Size(8, 8)));
    fillRect(Rect(0, 0, 8, 8), Color::blue);
    inner.release();

    EXPECT_EQ(boundFrameBuffer(), static_cast<GLint>(FrameBuffer::getCurrentBinding()));
    EXPECT_NE(FrameBuffer::getCurrentBinding(), 0u);
    EXPECT_EQ(g_painter->getResolution(), Size(32, 16));
    EXPECT_EQ(g_painter->getProjectionMatrix(), Matrix3::projection(Size(32, 16)));
    // What is drawn now lands in the outer one, where the painter puts it.
    fillRect(Rect(1, 2, 3, 1), Color::red);
    outer.release();
    EXPECT_EQ(boundFrameBuffer(), 0);
    EXPECT_EQ(g_painter->getResolution(), Target);
    EXPECT_EQ(g_painter->getProjectionMatrix(), screenProjection);

    const auto content = contentOf(outer);
    for (int y = 0; y < 16; ++y)
        for (int x = 0; x < 32; ++x)
            EXPECT_EQ(content[y * 32 + x], (y == 2 && x >= 1 && x <= 3) ? Color::red.rgba() : 0u) << x << "," << y;
    EXPECT_EQ(contentOf(inner), std::vector<uint32_t>(64, Color::blue.rgba()));
}

TEST_F(GraphicsTest, FrameBufferClearsOnBindAsItsSwitchesSay)
{
    FrameBuffer frameBuffer;
    const Size size(4, 4);
    EXPECT_TRUE(frameBuffer.resize(size));
    const TexturePtr first = frameBuffer.getTexture();
    // The same size keeps the texture; another one replaces it.
    EXPECT_FALSE(frameBuffer.resize(size));
    EXPECT_EQ(frameBuffer.getTexture(), first);
    EXPECT_TRUE(frameBuffer.resize(Size(4, 2)));
    EXPECT_NE(frameBuffer.getTexture(), first);
    EXPECT_TRUE(frameBuffer.resize(size));

    frameBuffer.bind();
    fillRect(Rect(0, 0, 2, 2), Color::red);
    frameBuffer.release();
    // Without the clear the content stays.
    frameBuffer.setClearOnBind(false);
    frameBuffer.bind();
    frameBuffer.release();
    EXPECT_EQ(contentOf(frameBuffer)[0], Color::red.rgba());

    // A transparent clear colour clears to nothing; another one paints the whole texture.
    frameBuffer.setClearOnBind(true);
    frameBuffer.bind();
    frameBuffer.release();
    EXPECT_EQ(contentOf(frameBuffer), std::vector<uint32_t>(16, 0u));
    frameBuffer.setClearColor(Color::green);
    frameBuffer.bind();
    frameBuffer.release();
    EXPECT_EQ(contentOf(frameBuffer), std::vector<uint32_t>(16, Color::green.rgba()));
}

TEST_F(GraphicsTest, FrameBufferTheDriverRefusedBindsTheWindow)
{
    const auto generate = FramebufferApi::genFramebuffers;
    FramebufferApi::genFramebuffers = [](GLsizei count, GLuint* names) { std::fill_n(names, count, 0u); };
    const LogCapture capture;
    FrameBuffer refused;
    FramebufferApi::genFramebuffers = generate;
    EXPECT_TRUE(capture.contains("Unable to create framebuffer object"));
    EXPECT_FALSE(refused.isValid());

    EXPECT_TRUE(refused.resize(Size(8, 8)));
    refused.bind();
    EXPECT_EQ(boundFrameBuffer(), 0);
    EXPECT_EQ(g_painter->getResolution(), Size(8, 8));
    refused.release();
    EXPECT_EQ(g_painter->getResolution(), Target);
}

TEST_F(GraphicsTest, FrameBufferScreenshotIsSavedUprightWithoutItsBorder)
{
    useWriteDir();
    FrameBuffer frameBuffer;
    frameBuffer.resize(Size(6, 4));
    frameBuffer.bind();
    fillRect(Rect(1, 1, 1, 1), Color::red);
    fillRect(Rect(4, 2, 1, 1), Color::blue);
    frameBuffer.release();
    EXPECT_FALSE(frameBuffer.doScreenshot("").valid());
    auto saved = frameBuffer.doScreenshot("shot.png", 1, 1);
    ASSERT_TRUE(saved.valid());
    saved.get();
    const ImagePtr image = Image::loadFromMemory(readRealFile(m_root / "write" / "shot.png"), "shot.png");
    ASSERT_TRUE(image);
    ASSERT_EQ(image->getSize(), Size(4, 2));
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 4; ++x) {
            const uint32_t expected = (x == 0 && y == 0) ? Color::red.rgba()
                : (x == 3 && y == 1)                     ? Color::blue.rgba()
                                                         : Color::black.rgba();
            EXPECT_EQ(image->getPixel(x, y), expected) << x << "," << y;
        }
}
