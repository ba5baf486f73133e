// An anchored window with a vertical box holding a horizontal box, loaded from markup and drawn under
// the X server: every pixel is the background of the widget whose hand-computed rectangle holds it.
// The widgets' own drawing is not what is checked here, so each widget's rect is filled with its
// background colour in tree order, parents first.
#include <framework/app/graphicalapplication.h>
#include <framework/graphics/texture.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "../graphics/glfixture.h"
#include "../graphics/imagefixtures.h"

namespace {

class LayoutScreenTest : public GraphicsTest
{
protected:
    void SetUp() override
    {
        GraphicsTest::SetUp();
        if (IsSkipped() || HasFatalFailure())
            return;
        g_dispatcher.init(2);
        g_lua.init();
        g_app.registerLuaFunctions();
        g_ui.init();
        g_ui.resize(Target);
        m_uiUp = true;
    }

    void TearDown() override
    {
        if (m_uiUp) {
            g_ui.terminate();
            g_lua.terminate();
            g_dispatcher.shutdown();
        }
        GraphicsTest::TearDown();
    }

    static void drawTree(const UIWidgetPtr& widget)
    {
        if (!widget->isVisible())
            return;
        if (widget->getBackgroundColor().a8() > 0)
            fillRect(widget->getRect(), widget->getBackgroundColor());
        for (const UIWidgetPtr& child : widget->getChildren())
            drawTree(child);
    }

    bool m_uiUp { false };
};

const char* const Markup = R"(Cell < UIWidget
  width: 5

UIWidget
  id: window
  size: 40 30
  padding: 2
  background-color: #ff0000
  anchors.centerIn: parent
  layout:
    type: verticalBox
    spacing: 2
  UIWidget
    id: header
    height: 6
    background-color: #00ff00
  UIWidget
    id: row
    height: 10
    background-color: #0000ff
    layout:
      type: horizontalBox
      spacing: 1
    Cell
      background-color: #ffff00
    Cell
      width: 7
      background-color: #ffffff
    Cell
      visible: false
      background-color: #ff00ff
)";

TEST_F(LayoutScreenTest, NestedLayoutsLandOnTheirHandComputedPixels)
{
    g_ui.getRootWidget()->setLayout(std::make_shared<UIAnchorLayout>(g_ui.getRootWidget()));
    const UIWidgetPtr window = g_ui.loadUIFromString(Markup, g_ui.getRootWidget());
    ASSERT_TRUE(window);
    g_dispatcher.poll();

    // The root is 64 x 48: centred, the window's 40 x 30 starts at 31 - 19 and 23 - 14. Inside its
    // padding of 2 the header is 36 wide, the row starts 6 + 2 lower, and its cells sit side by side
    // one pixel apart, as tall as the row.
    struct Expected
    {
        Rect rect;
        uint32_t rgba;
    };
    const std::vector<Expected> expected {
        { Rect(12, 9, 40, 30), Color::from8bit(255, 0, 0).rgba() },
        { Rect(14, 11, 36, 6), Color::from8bit(0, 255, 0).rgba() },
        { Rect(14, 19, 36, 10), Color::from8bit(0, 0, 255).rgba() },
        { Rect(14, 19, 5, 10), Color::from8bit(255, 255, 0).rgba() },
        { Rect(20, 19, 7, 10), Color::from8bit(255, 255, 255).rgba() },
    };

    g_painter->clear(Color::black);
    drawTree(g_ui.getRootWidget());
    const std::vector<uint32_t> screen = pixels();
    int wrong = 0;
    for (int y = 0; y < Target.height(); ++y) {
        for (int x = 0; x < Target.width(); ++x) {
            uint32_t want = Color::black.rgba();
            for (const Expected& e : expected) {
                if (e.rect.contains(Point(x, y)))
                    want = e.rgba;
            }
            // The window's buffer may have no alpha channel to clear: the colours are compared.
            const uint32_t got = screen[static_cast<size_t>(y) * Target.width() + x] & 0xffffff;
            want &= 0xffffff;
            if (got != want && ++wrong <= 5)
                ADD_FAILURE() << "pixel " << x << "," << y << " is " << std::hex << got << ", not " << want;
        }
    }
    EXPECT_EQ(wrong, 0);
}

TEST_F(LayoutScreenTest, IconsLoadAtTheNextPollAndTakeTheirTexturesSize)
{
    makeFile("data/images/knob.png", imagefixtures::encodePng(3, 2, imagefixtures::solid(3, 2, 0xFF0000FF)));
    ASSERT_TRUE(m_resources.addSearchPath((m_root / "data").string()));
    const UIWidgetPtr widget = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(widget);
    QVMLNodePtr style = QVMLNode::create("Knob");
    QVMLNodePtr icon = QVMLNode::create("icon", "knob.png");
    icon->setSource("/images/knob.qvui:2");
    style->addChild(icon);
    widget->applyStyle(style);
    EXPECT_FALSE(widget->getIcon()) << "the texture waits for the dispatcher";
    g_dispatcher.poll();
    ASSERT_TRUE(widget->getIcon());
    EXPECT_EQ(widget->getIconPath(), "/images/knob.png") << "resolved against the style's folder";
    EXPECT_EQ(widget->getIconClip(), Rect(0, 0, 3, 2));

    widget->setIconClip(Rect(1, 0, 1, 1));
    widget->setIcon("/images/missing.png");
    g_dispatcher.poll();
    EXPECT_FALSE(widget->getIcon());
    EXPECT_EQ(widget->getIconClip(), Rect(1, 0, 1, 1));
}

} // namespace
