// The image keys of a style and setImageSource: where the file is looked for, Base64 data, removal,
// the size a widget takes from its texture and the smoothing read before the source.
#include <framework/graphics/texture.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/base64.h>

#include "uiwidgetdrawfixture.h"

namespace {

using WidgetImageTest = WidgetDrawTest;

// Gives widgets image keys through applyStyle, or calls setImageSource directly, and checks the
// path, texture, size and fields they end up with. styleOf builds the style, one child per pair in
// the given order, and marks the style and its children with one source path, which decides where
// relative image names are looked for. The pictures are one-colour PNG files written to the
// virtual file system before a widget asks for them.
QVMLNodePtr styleOf(const std::vector<std::pair<std::string, std::string>>& keys)
{
    // Relative names start from the folder of this path: "s.png" is read from /modules/ui/s.png.
    const std::string source = "/modules/ui/x.qvui:3";
    QVMLNodePtr style = QVMLNode::create("Test");
    style->setSource(source);
    for (const auto& [key, value] : keys) {
        QVMLNodePtr node = QVMLNode::create(key, value);
        node->setSource(source);
        style->addChild(node);
    }
    return style;
}

TEST_F(WidgetImageTest, SourcesResolveAgainstTheStyleFolderOrComeFromBase64)
{
    // Each picture has its own width, so the texture width alone tells which one was loaded.
    writePng("/modules/ui/images/button.png", 4, 3);
    writePng("/abs/a.png", 5, 2);
    writePng("/images/a.png", 6, 1);
    struct Case
    {
        const char* value;
        const char* path;
        int width;
    };
    const std::string base64 = "base64:" + stdext::base64_encode(pngBytes(7, 7));
    // The rows run in order on one widget and depend on it. Base64 data leaves the stored path
    // alone, so that row expects the path of the row before. The second "/abs/a.png" gives the
    // empty value something to clear.
    const Case cases[] = {
        { "images/button.png", "/modules/ui/images/button.png", 4 },
        { "/abs/a.png", "/abs/a.png", 5 },
        { "file:/images/a.png", "/images/a.png", 6 },
        { base64.c_str(), "/images/a.png", 7 },
        { "none", "", 0 },
        { "/abs/a.png", "/abs/a.png", 5 },
        { "", "", 0 },
    };
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 10, 10));
    for (const Case& c : cases) {
        widget->applyStyle(styleOf({ { "image-source", c.value } }));
        EXPECT_EQ(widget->getImageSource(), c.path) << c.value;
        EXPECT_EQ(widget->getImageTextureWidth(), c.width) << c.value;
    }
}

TEST_F(WidgetImageTest, AWidgetTakesTheTextureSizeWhenItHasNoneOrAutoResizes)
{
    writePng("/images/tex.png", 24, 12);
    struct Case
    {
        const char* name;
        Size size;
        bool autoResize;
        Size expected;
    };
    // Only a missing dimension is filled from the 24 x 12 texture: 30 x 0 becomes 30 x 12.
    // Auto-resize replaces both.
    const Case cases[] = {
        { "no size", Size(0, 0), false, Size(24, 12) },
        { "no height", Size(30, 0), false, Size(30, 12) },
        { "a size of its own", Size(30, 40), false, Size(30, 40) },
        { "auto-resize", Size(30, 40), true, Size(24, 12) },
    };
    for (const Case& c : cases) {
        auto widget = make();
        // The rect and the auto-resize flag come before the source, because the size is taken
        // while the source is being set.
        widget->setRect(Rect(5, 6, c.size.width(), c.size.height()));
        widget->setImageAutoResize(c.autoResize);
        widget->setImageSource("/images/tex.png");
        EXPECT_EQ(widget->getSize(), c.expected) << c.name;
        // Taking the texture size keeps the top-left corner in place.
        EXPECT_EQ(widget->getPosition(), Point(5, 6)) << c.name;
        widget->destroy();
    }

    // A file that cannot be read leaves the texture null and the size alone, with an error.
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 0, 0));
    widget->setImageSource("/images/missing.png");
    EXPECT_EQ(widget->getImageTextureWidth(), 0);
    EXPECT_FALSE(widget->getRect().isValid());
    EXPECT_TRUE(logged("/images/missing.png"));
    // Bad Base64 text reaches the style loader as an error.
    EXPECT_THROW(widget->setImageSource("@@@", true), std::exception);
}

TEST_F(WidgetImageTest, SmoothnessAppliesWhateverTheKeyOrderAndKeysStoreTheirFields)
{
    writePng("/modules/ui/s.png", 8, 8);
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 10, 10));
    // image-smooth stands after image-source here, yet the texture must come out smooth.
    widget->applyStyle(styleOf({
        { "image-source", "s.png" },
        { "image-smooth", "true" },
        { "image-rect", "1 2 3 4" },
        { "image-offset-x", "5" },
        { "image-clip", "0 0 4 4" },
        { "image-color", "#ff000080" },
        { "image-fixed-ratio", "true" },
        { "image-border-left", "2" },
        { "image-auto-resize", "true" },
    }));
    // The texture is dereferenced next, so a null one has to end the test here.
    ASSERT_NE(widget->getImageTexture(), nullptr);
    EXPECT_TRUE(widget->getImageTexture()->isSmooth());
    EXPECT_TRUE(widget->isImageSmooth());
    // The rect key covers x 1 to 3 and y 2 to 5. The offset key, read after it, replaces the left
    // edge 1 with 5, and the right edge stays at 3.
    EXPECT_EQ(widget->getImageRect(), Rect(Point(5, 2), Point(3, 5))) << "the offset moves the left edge only";
    EXPECT_EQ(widget->getImageClip(), Rect(0, 0, 4, 4));
    // The last two hex digits are the alpha: 80 is 128 of 255.
    EXPECT_EQ(widget->getImageColor(), Color(1.0f, 0.0f, 0.0f, 128 / 255.0f));
    EXPECT_TRUE(widget->isImageFixedRatio());
    EXPECT_EQ(widget->getImageBorderLeft(), 2);
    // One border side is enough to mark the image as bordered.
    EXPECT_TRUE(widget->hasProp(UIWidget::PropImageBordered));
    EXPECT_TRUE(widget->isImageAutoResize());

    // A value that does not convert raises a markup error; keys read before it stay.
    try {
        // Keys are applied one by one and not rolled back: the width 7 is stored before "tall"
        // fails to convert.
        widget->applyStyle(styleOf({ { "image-width", "7" }, { "image-height", "tall" } }));
        FAIL() << "no error raised";
    } catch (const QVMLException& e) {
        EXPECT_NE(std::string(e.what()).find("failed to cast"), std::string::npos) << e.what();
    }
    EXPECT_EQ(widget->getImageWidth(), 7);
}

} // namespace
