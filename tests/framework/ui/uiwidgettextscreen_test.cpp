// A label in a TrueType font drawn by the interface's own frame under the X server: its ink lies in
// the text box its alignment places inside the widget, reaches that box's aligned edges, and
// nothing else on the screen is lit.
#include <fstream>
#include <iterator>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>
#include <framework/ui/uiwidget.h>

#include "uiscreenfixture.h"

namespace {

class TextScreenTest : public WidgetScreenTest
{
protected:
    void SetUp() override
    {
        WidgetScreenTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        std::ifstream face("/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf", std::ios::binary);
        const std::string bytes { std::istreambuf_iterator<char>(face), std::istreambuf_iterator<char>() };
        ASSERT_FALSE(bytes.empty());
        makeFile("data/fonts/DejaVuSans.ttf", bytes);
        g_fonts.init();
    }

    void TearDown() override
    {
        g_fonts.terminate();
        WidgetScreenTest::TearDown();
    }
};

TEST_F(TextScreenTest, ATrueTypeLabelHasInkWhereItsAlignmentPutsItAndNoneElsewhere)
{
    const UIWidgetPtr label = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(label);
    const Rect area(3, 4, 58, 40);
    label->setRect(area);
    label->setTTFFont("/fonts/DejaVuSans.ttf", 16, 0, Color::black);
    ASSERT_EQ(label->getFontName(), "DejaVuSans_16");
    label->setText("Hi");
    const Size box = label->getTextSize();
    ASSERT_GT(box.width(), 8);
    ASSERT_LT(box.width(), area.width() / 2);

    struct Case
    {
        Fw::AlignmentFlag align;
        Point boxTopLeft;
    };
    const int right = area.right() - box.width() + 1;
    const int bottom = area.bottom() - box.height() + 1;
    const int centreX = area.left() + (area.width() - box.width()) / 2;
    const int centreY = area.top() + (area.height() - box.height()) / 2;
    const Case cases[] = {
        { Fw::AlignTopLeft, area.topLeft() },
        { Fw::AlignCenter, Point(centreX, centreY) },
        { Fw::AlignBottomRight, Point(right, bottom) },
        { Fw::AlignRightCenter, Point(right, centreY) },
    };
    for (const Case& c : cases) {
        label->setTextAlign(c.align);
        const Rect expected(c.boxTopLeft, box);
        // The second frame draws the glyphs from the interface's atlas, where the first put them.
        for (const int frame : { 1, 2 }) {
            g_drawPool.repaint(FOREGROUND);
            g_ui.render(FOREGROUND);
            g_painter->clear(Color::black);
            g_drawPool.draw();
            const std::vector<uint32_t> screen = pixels();
            int inside = 0;
            int outside = 0;
            int left = Target.width();
            int rightmost = -1;
            for (int y = 0; y < Target.height(); ++y) {
                for (int x = 0; x < Target.width(); ++x) {
                    if ((screen[y * Target.width() + x] & 0xFFFFFFu) == 0)
                        continue;
                    if (!expected.contains(Point(x, y))) {
                        ++outside;
                        continue;
                    }
                    ++inside;
                    left = std::min(left, x);
                    rightmost = std::max(rightmost, x);
                }
            }
            SCOPED_TRACE(testing::Message() << "alignment " << c.align << ", frame " << frame);
            EXPECT_EQ(outside, 0);
            EXPECT_GT(inside, 20);
            // The glyphs reach the box's sides but for their bearings.
            EXPECT_LE(left - expected.left(), 3);
            EXPECT_LE(expected.right() - rightmost, 3);
        }
    }
}

} // namespace
