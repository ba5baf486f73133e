// A text editor drawn by the interface's own frame under the X server: its glyphs, its placeholder
// and its selection band start at its text offset inside the border, and leave the border alone.
#include <functional>

#include <framework/graphics/fontmanager.h>
#include <framework/ui/uitextedit.h>

#include <tools/fixturemaker/fontwriter.h>

#include "uiscreenfixture.h"

namespace {

constexpr uint32_t BorderColor = 0xFF306090;
constexpr uint32_t BandColor = 0xFFFF0000;

class TextEditScreenTest : public WidgetScreenTest
{
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        // Glyphs measured from the sheet ('A' has ink in its first five columns, every row), one
        // pixel between glyphs.
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        makeFile("data/fonts/sheet.png", std::string(png.begin(), png.end()));
        makeFile("data/fonts/edit.qvfont", fixtures::fontMarkup("edit", "sheet.png", sheet, { "spacing: 1 0" }));
        g_fonts.init();
        ASSERT_TRUE(g_fonts.importFont("/fonts/edit"));
    }

    void TearDown() override
    {
        g_fonts.terminate();
        WidgetScreenTest::TearDown();
    }

    static std::vector<uint32_t> frame()
    {
        // The second frame draws the glyphs from the interface's atlas, where the first put them.
        std::vector<uint32_t> screen;
        for (int frame = 0; frame < 2; ++frame) {
            g_drawPool.repaint(FOREGROUND);
            g_ui.render(FOREGROUND);
            g_painter->clear(Color::black);
            g_drawPool.draw();
            screen = pixels();
        }
        return screen;
    }

    // The smallest rect holding every pixel inside the area that passes the test.
    static Rect boundsOf(
        const std::vector<uint32_t>& screen, const Rect& area, const std::function<bool(uint32_t)>& test)
    {
        Rect bounds;
        for (int y = area.top(); y <= area.bottom(); ++y) {
            for (int x = area.left(); x <= area.right(); ++x) {
                if (!test(screen[y * Target.width() + x]))
                    continue;
                const Rect pixel(x, y, 1, 1);
                bounds = bounds.isValid() ? bounds.united(pixel) : pixel;
            }
        }
        return bounds;
    }

    // Whether every pixel of the widget's one-pixel frame still shows the border.
    static bool borderIntact(const std::vector<uint32_t>& screen, const Rect& rect)
    {
        for (int x = rect.left(); x <= rect.right(); ++x) {
            for (const int y : { rect.top(), rect.bottom() }) {
                if (screen[y * Target.width() + x] != BorderColor)
                    return false;
            }
        }
        for (int y = rect.top(); y <= rect.bottom(); ++y) {
            for (const int x : { rect.left(), rect.right() }) {
                if (screen[y * Target.width() + x] != BorderColor)
                    return false;
            }
        }
        return true;
    }
};

TEST_F(TextEditScreenTest, GlyphsPlaceholderAndSelectionStartAtTheTextOffset)
{
    // The placeholder is drawn in the default font.
    g_fonts.setDefaultFont(g_fonts.getFont("edit"));
    const auto edit = std::make_shared<UITextEdit>();
    g_ui.getRootWidget()->addChild(edit);
    const Rect rect(6, 5, 50, 30);
    edit->setRect(rect);
    edit->setFont("edit");
    edit->setColor(Color::white);
    edit->setBorderWidth(1);
    edit->setBorderColor(Color(BorderColor));
    edit->setSelectionBackgroundColor(Color(BandColor));
    const auto ink
        = [](const uint32_t pixel) { return (pixel & 0xFFFFFF) != 0 && pixel != BorderColor && pixel != BandColor; };

    struct Case
    {
        Point offset;
        int padding;
    };
    for (const Case& c : { Case { Point(4, 4), 0 }, Case { Point(3, 2), 2 }, Case { Point(0, 0), 1 } }) {
        SCOPED_TRACE(testing::Message() << "offset " << c.offset << ", padding " << c.padding);
        edit->setPadding(c.padding);
        edit->setTextOffset(c.offset);
        const Point start = rect.topLeft() + c.offset + Point(c.padding, c.padding);

        // The placeholder, top-left aligned: its first glyph starts where the text would.
        edit->setPlaceholder("A");
        edit->setPlaceholderColor(Color::white);
        edit->setPlaceholderAlign(Fw::AlignTopLeft);
        edit->setText("");
        std::vector<uint32_t> screen = frame();
        EXPECT_EQ(boundsOf(screen, rect, ink), Rect(start, Size(5, 10))) << "placeholder";
        EXPECT_TRUE(borderIntact(screen, rect));

        // "AB": 'A' five columns, a pixel of spacing, 'B' six.
        edit->setText("AB");
        screen = frame();
        EXPECT_EQ(boundsOf(screen, rect, ink), Rect(start, Size(12, 10))) << "glyphs";
        EXPECT_TRUE(borderIntact(screen, rect));

        // The band behind the selected glyphs (seen where they have no ink) and the glyphs drawn
        // over it cover the text's box from its first glyph on, and stay off the border.
        edit->selectAll();
        screen = frame();
        const Rect band = boundsOf(screen, rect, [](const uint32_t pixel) { return pixel == BandColor; });
        ASSERT_TRUE(band.isValid());
        EXPECT_EQ(band.united(boundsOf(screen, rect, ink)), Rect(start, Size(12, 10))) << "selection";
        EXPECT_TRUE(borderIntact(screen, rect));
        edit->clearSelection();
    }
}

} // namespace
