// One widget with a background, a border, a nine-slice image and an icon, drawn by the interface's
// own frame under the X server: each part lands on its hand-computed pixels; so do a graph's lines and
// hover markers.
#include <algorithm>

#include <framework/app/graphicalapplication.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/inputevent.h>
#include <framework/stdext/base64.h>
#include <framework/ui/uigraph.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "../graphics/imagefixtures.h"
#include "uiscreenfixture.h"

namespace {

constexpr uint32_t Red = 0xFF0000FF;
constexpr uint32_t Green = 0xFF00FF00;
constexpr uint32_t Blue = 0xFFFF0000;
constexpr uint32_t Yellow = 0xFF00FFFF;
constexpr uint32_t White = 0xFFFFFFFF;
constexpr uint32_t Magenta = 0xFFFF00FF;

uint32_t rgb(const uint32_t pixel)
{
    return pixel & 0xFFFFFF;
}

// A 6 x 6 picture cut in nine by borders of 2: yellow corners, blue edges, a white centre.
std::string ninePatch()
{
    std::vector<uint8_t> pixels;
    for (int y = 0; y < 6; ++y) {
        for (int x = 0; x < 6; ++x) {
            const bool edgeX = x < 2 || x > 3;
            const bool edgeY = y < 2 || y > 3;
            const uint32_t color = edgeX && edgeY ? Yellow : (edgeX || edgeY ? Blue : White);
            for (int byte = 0; byte < 4; ++byte)
                pixels.push_back(static_cast<uint8_t>(color >> (8 * byte)));
        }
    }
    return imagefixtures::encodePng(6, 6, pixels);
}

TEST_F(WidgetScreenTest, BackgroundBorderNineSliceImageAndIconLandOnTheirPixels)
{
    makeFile("data/images/icon.png", imagefixtures::encodePng(4, 4, imagefixtures::solid(4, 4, Magenta)));
    const UIWidgetPtr widget = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(widget);
    // x 4 .. 43, y 4 .. 33.
    widget->setRect(Rect(4, 4, 40, 30));
    widget->setBackgroundColor(Color::red);
    widget->setBorderWidth(1);
    widget->setBorderColor(Color::green);
    // The image goes 2 pixels in, 12 x 10: x 6 .. 17, y 6 .. 15.
    widget->setImageSource(stdext::base64_encode(ninePatch()), true);
    widget->setImageRect(Rect(2, 2, 12, 10));
    widget->setImageBorder(2);
    // Centred: x (4 + 43) / 2 - 2 = 21 .. 24, y (4 + 33) / 2 - 2 = 16 .. 19.
    widget->setIcon("/images/icon.png");
    g_dispatcher.poll();
    ASSERT_TRUE(widget->getIcon());

    struct Expected
    {
        Point at;
        uint32_t rgba;
        const char* what;
    };
    const Expected expected[] = {
        { Point(4, 4), Green, "border top-left" },
        { Point(43, 33), Green, "border bottom-right" },
        { Point(20, 4), Green, "border top" },
        { Point(4, 20), Green, "border left" },
        { Point(5, 5), Red, "background inside the border" },
        { Point(30, 25), Red, "background" },
        { Point(6, 6), Yellow, "top-left corner" },
        { Point(7, 7), Yellow, "top-left corner" },
        { Point(8, 6), Blue, "top edge" },
        { Point(15, 7), Blue, "top edge, tiled" },
        { Point(16, 6), Yellow, "top-right corner" },
        { Point(6, 10), Blue, "left edge" },
        { Point(8, 8), White, "centre" },
        { Point(15, 13), White, "centre, tiled" },
        { Point(17, 15), Yellow, "bottom-right corner" },
        { Point(18, 15), Red, "right of the image" },
        { Point(21, 16), Magenta, "icon top-left" },
        { Point(24, 19), Magenta, "icon bottom-right" },
        { Point(20, 16), Red, "left of the icon" },
        { Point(25, 19), Red, "right of the icon" },
        { Point(50, 40), 0, "outside the widget" },
    };
    // The second frame draws the textures from the interface's atlas, where the first put them.
    for (const int frame : { 1, 2 }) {
        g_drawPool.repaint(FOREGROUND);
        g_ui.render(FOREGROUND);
        g_painter->clear(Color::black);
        g_drawPool.draw();
        for (const Expected& e : expected)
            EXPECT_EQ(rgb(pixelAt(e.at.x, e.at.y)), rgb(e.rgba))
                << e.what << " at " << e.at.x << "," << e.at.y << " in frame " << frame;
    }
    EXPECT_EQ(g_drawPool.get(FOREGROUND)->getPublishedFrames(), 2u);
}

TEST_F(WidgetScreenTest, GraphLinesAndHoverMarkersReachTheScreenThroughTheInterfacePool)
{
    // The game layer binds the class for scripts; here the widget only needs its Lua class to exist.
    g_lua.registerClass<UIGraph, UIWidget>();
    const auto graph = std::make_shared<UIGraph>();
    g_ui.getRootWidget()->addChild(graph);
    // Padding rect x 4 .. 43 (W 40), y 4 .. 33 (H 30); samples 0, 10, 10 step 20 pixels: the line
    // rises from (4, 34) to (24, 4) and runs flat to (44, 4).
    graph->setRect(Rect(4, 4, 40, 30));
    graph->setShowLabels(false);
    graph->createGraph();
    graph->createGraph();
    graph->setLineColor(1, Color::red);
    graph->setLineWidth(1, 2);
    graph->setLineColor(2, Color::green);
    graph->setGraphVisible(2, false);
    for (const int value : { 0, 10, 10 }) {
        graph->addValue(1, value);
        graph->addValue(2, value);
    }

    g_drawPool.repaint(FOREGROUND);
    g_ui.render(FOREGROUND);
    g_painter->clear(Color::black);
    g_drawPool.draw();
    // Two pixels thick about y 4: the rows 3 and 4.
    for (const int x : { 26, 35, 43 }) {
        EXPECT_EQ(rgb(pixelAt(x, 3)), rgb(Red)) << x;
        EXPECT_EQ(rgb(pixelAt(x, 4)), rgb(Red)) << x;
        EXPECT_EQ(rgb(pixelAt(x, 5)), 0u) << x;
    }
    EXPECT_EQ(rgb(pixelAt(45, 4)), 0u);
    // The hidden graph draws nothing.
    const std::vector<uint32_t> all = pixels();
    EXPECT_EQ(std::count_if(all.begin(), all.end(), [](const uint32_t p) { return rgb(p) == rgb(Green); }), 0);

    // Under the mouse at x 26 the nearest sample is the middle one, at (24, 4): a 5 x 5 marker in the
    // line's colour from (21, 1), inside a white 7 x 7 one from (20, 0).
    InputEvent move;
    move.reset(Fw::MouseMoveInputEvent);
    move.mousePos = Point(26, 20);
    g_ui.inputEvent(move);
    g_dispatcher.poll();
    ASSERT_TRUE(graph->isHovered());
    g_drawPool.repaint(FOREGROUND);
    g_ui.render(FOREGROUND);
    g_painter->clear(Color::black);
    g_drawPool.draw();
    EXPECT_EQ(graph->getGraph(1)->infoIndex, 1);
    EXPECT_EQ(rgb(pixelAt(21, 1)), rgb(Red));
    EXPECT_EQ(rgb(pixelAt(25, 5)), rgb(Red));
    EXPECT_EQ(rgb(pixelAt(20, 0)), rgb(White));
    EXPECT_EQ(rgb(pixelAt(26, 6)), rgb(White));
    EXPECT_EQ(rgb(pixelAt(27, 7)), 0u);
}

} // namespace
