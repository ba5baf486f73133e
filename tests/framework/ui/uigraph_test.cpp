// The graph widget's data: the window of newest samples, the thinning of small ones, the value
// labels, the vertices in the padding rect, the warnings for a bad graph index, the style keys and
// the hover boxes held apart.
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uigraph.h>

#include "uiwidgetdrawfixture.h"

namespace {

// The game layer binds the class for scripts; here the widget only needs its Lua class to exist.
class GraphTest : public UITest
{
protected:
    void SetUp() override
    {
        UITest::SetUp();
        g_lua.registerClass<UIGraph, UIWidget>();
    }
};

std::shared_ptr<UIGraph> makeGraph(const Rect& rect = Rect(10, 20, 100, 50))
{
    auto graph = std::make_shared<UIGraph>();
    g_ui.getRootWidget()->addChild(graph);
    graph->setRect(rect);
    return graph;
}

std::vector<int32_t> valuesOf(const UIGraph& graph, const size_t index)
{
    const auto& values = graph.getGraph(index)->values;
    return { values.begin(), values.end() };
}

TEST_F(GraphTest, CapacityKeepsTheNewestSamples)
{
    auto graph = makeGraph();
    graph->setId("g");
    EXPECT_EQ(graph->createGraph(), 1u);
    graph->setCapacity(3);
    for (const int value : { 1, 2, 3, 4 })
        graph->addValue(1, value);
    EXPECT_EQ(valuesOf(*graph, 1), (std::vector<int32_t> { 2, 3, 4 }));

    // A negative capacity would keep everything: it is refused and the old one stays.
    graph->setCapacity(-1);
    EXPECT_EQ(graph->getCapacity(), 3u);
    EXPECT_TRUE(logged("[UIGraph::setCapacity (g)] A capacity of -1 is refused; it stays 3."));
    graph->setCapacity(1);
    EXPECT_EQ(valuesOf(*graph, 1).size(), 3u);
    graph->addValue(1, 5);
    EXPECT_EQ(valuesOf(*graph, 1), (std::vector<int32_t> { 5 }));
}

TEST_F(GraphTest, RunsOfSmallSamplesAreThinned)
{
    auto graph = makeGraph();
    graph->createGraph();
    graph->addValue(1, 1, true);
    // Ten small samples after a small newest one are dropped, the eleventh is kept.
    for (int i = 0; i < 10; ++i)
        graph->addValue(1, i % 2 == 0 ? 2 : 0, true);
    EXPECT_EQ(valuesOf(*graph, 1), (std::vector<int32_t> { 1 }));
    graph->addValue(1, -5, true);
    EXPECT_EQ(valuesOf(*graph, 1), (std::vector<int32_t> { 1, -5 }));
    // The count starts again after the kept one; a large sample ends a run and is always kept.
    graph->addValue(1, 2, true);
    graph->addValue(1, 3, true);
    graph->addValue(1, 2, true);
    graph->addValue(1, 2, true);
    // Without the flag nothing is dropped.
    graph->addValue(1, 1, false);
    EXPECT_EQ(valuesOf(*graph, 1), (std::vector<int32_t> { 1, -5, 3, 2, 1 }));
}

TEST_F(GraphTest, ValueLabels)
{
    const std::pair<int64_t, const char*> cases[] = {
        { 0, "0" },
        { 999, "999" },
        { -999, "-999" },
        { 1000, "1K" },
        { 1500, "1.5K" },
        { -2000, "-2K" },
        { 999999, "1000.0K" },
        { 1000000, "1KK" },
        { 2500000, "2.5KK" },
        { 150000000, "150KK" },
        { 2147483647, "2147KK" },
        { -2147483648LL, "-2147KK" },
    };
    for (const auto& [value, text] : cases)
        EXPECT_EQ(UIGraph::formatValue(value), text) << value;
}

TEST_F(GraphTest, VerticesSpanThePaddingRectEachGraphOnItsOwnScale)
{
    auto graph = makeGraph();
    graph->setPadding(5);
    // Padding rect: x 15 .. 104 (W 90), y 25 .. 64 (H 40). The geometry change asks for the first
    // update, which finds no graph.
    EXPECT_FALSE(graph->needsUpdate());
    poll();
    ASSERT_TRUE(graph->needsUpdate());
    graph->updateGraph();
    EXPECT_EQ(graph->getMinLabel(), "0");
    EXPECT_EQ(graph->getMaxLabel(), "1");

    graph->createGraph();
    graph->createGraph();
    graph->createGraph();
    for (const int value : { 0, 10, 5 })
        graph->addValue(1, value);
    for (const int value : { 7, 7, 7, 7 })
        graph->addValue(2, value);
    for (const int value : { -2000, 1500000 })
        graph->addValue(3, value);
    ASSERT_TRUE(graph->needsUpdate());
    graph->updateGraph();
    EXPECT_FALSE(graph->needsUpdate());
    EXPECT_EQ(graph->getGraph(1)->vertices, (std::vector<Point> { { 15, 65 }, { 60, 25 }, { 105, 45 } }));
    // All equal: a flat line at the bottom, range 1.
    EXPECT_EQ(graph->getGraph(2)->vertices, (std::vector<Point> { { 15, 65 }, { 45, 65 }, { 75, 65 }, { 105, 65 } }));
    // Two samples step the whole width.
    EXPECT_EQ(graph->getGraph(3)->vertices, (std::vector<Point> { { 15, 65 }, { 105, 25 } }));
    // The labels come from the last graph that has samples.
    EXPECT_EQ(graph->getMinLabel(), "-2K");
    EXPECT_EQ(graph->getMaxLabel(), "1.5KK");

    // The full 32-bit range does not overflow the scale.
    graph->clear();
    graph->createGraph();
    graph->addValue(1, std::numeric_limits<int32_t>::min());
    graph->addValue(1, std::numeric_limits<int32_t>::max());
    graph->updateGraph();
    EXPECT_EQ(graph->getGraph(1)->vertices, (std::vector<Point> { { 15, 65 }, { 105, 25 } }));
}

TEST_F(GraphTest, ABadIndexLogsItsWarningAndChangesNothing)
{
    auto graph = makeGraph();
    graph->setId("stats");
    graph->createGraph();
    graph->addValue(0, 5);
    graph->addValue(2, 5);
    const std::string use = " out of bounds. Use:\n"
                            "    if graph:getGraphsCount() == 0 then\n"
                            "        graph:createGraph()\n"
                            "        graph:setLineWidth(1, 1)\n"
                            "        graph:setLineColor(1, \"#FF0000\")\n"
                            "    end\n"
                            "    graph:addValue(1,value)";
    EXPECT_EQ(countLogged("[UIGraph::addValue (stats)] Graph of index 0" + use), 1u);
    EXPECT_EQ(countLogged("[UIGraph::addValue (stats)] Graph of index 2" + use), 1u);
    EXPECT_TRUE(graph->getGraph(1)->values.empty());

    graph->setLineWidth(2, 3);
    graph->setLineColor(2, Color::red);
    graph->setInfoText(0, "x");
    graph->setInfoLineColor(5, Color::red);
    graph->setTextBackground(2, Color::red);
    graph->setGraphVisible(2, false);
    for (const char* message : { "[UIGraph::setLineWidth (stats)] Graph of index 2 out of bounds.",
             "[UIGraph::setLineColor (stats)] Graph of index 2 out of bounds.",
             "[UIGraph::setInfoText (stats)] Graph of index 0 out of bounds.",
             "[UIGraph::setInfoLineColor (stats)] Graph of index 5 out of bounds.",
             "[UIGraph::setTextBackground (stats)] Graph of index 2 out of bounds.",
             "[UIGraph::setGraphVisible (stats)] Graph of index 2 out of bounds." })
        EXPECT_EQ(countLogged(message), 1u) << message;
    const UIGraph::Graph& first = *graph->getGraph(1);
    EXPECT_EQ(first.width, 1);
    EXPECT_EQ(first.infoText, "Value: ");
    EXPECT_TRUE(first.visible);
    EXPECT_EQ(first.textBackground, Color::from8bit(0, 0, 0, 100));
}

TEST_F(GraphTest, StyleKeysAndVisibility)
{
    auto graph = makeGraph();
    QVMLNodePtr style = QVMLNode::create("Graph");
    style->addChild(QVMLNode::create("capacity", "7"));
    style->addChild(QVMLNode::create("title", "Ping"));
    style->addChild(QVMLNode::create("show-labels", "false"));
    style->addChild(QVMLNode::create("show-info", "false"));
    graph->applyStyle(style);
    EXPECT_EQ(graph->getCapacity(), 7u);
    EXPECT_EQ(graph->getTitle(), "Ping");
    EXPECT_FALSE(graph->isShowingLabels());
    EXPECT_FALSE(graph->isShowingInfo());

    // A hidden graph stops recomputing; shown again it recomputes.
    graph->hide();
    EXPECT_FALSE(graph->needsUpdate());
    graph->show();
    EXPECT_TRUE(graph->needsUpdate());
}

TEST_F(GraphTest, HoverBoxesFollowTheNearestSampleAndKeepApart)
{
    auto graph = makeGraph(Rect(0, 0, 101, 51));
    // x 0 .. 100 (W 101), y 0 .. 50 (H 51); without a font the text has no size, so a box is 24 x 8.
    graph->createGraph();
    graph->createGraph();
    for (const int value : { 0, 10, 10 }) {
        graph->addValue(1, value);
        graph->addValue(2, value);
    }
    graph->updateGraph();
    ASSERT_TRUE(graph->updateHover(20));
    const UIGraph::Graph& first = *graph->getGraph(1);
    const UIGraph::Graph& second = *graph->getGraph(2);
    EXPECT_EQ(first.infoIndex, 0);
    EXPECT_EQ(first.infoValue, "Value:  0");
    EXPECT_EQ(first.infoLine[0], Point(0, 0));
    EXPECT_EQ(first.infoLine[1], Point(0, 50));
    // Right of the line (the left half), centred on the sample's height 51.
    EXPECT_EQ(first.originalInfoRect, Rect(Point(10, 47), Point(33, 54)));
    EXPECT_EQ(first.infoPointInner, Rect(-3, 48, 5, 5));
    EXPECT_EQ(first.infoPointOuter, Rect(-4, 47, 7, 7));
    // Both graphs put their box at the same place: they end up apart.
    const Rect& a = first.infoRect;
    const Rect& b = second.infoRect;
    EXPECT_FALSE(a.intersects(b)) << a << " " << b;
    EXPECT_EQ(a.size(), Size(24, 8));
    EXPECT_EQ(b.size(), Size(24, 8));
    EXPECT_GE(std::abs(a.top() - b.top()), 10);

    // The sample nearest the mouse, past the middle: the box goes left of the line.
    graph->updateHover(80);
    EXPECT_EQ(first.infoIndex, 2);
    EXPECT_EQ(first.originalInfoRect.right(), 101 - 10);
    EXPECT_EQ(first.infoRect.width(), 24);

    // New data under the same index places the hover again.
    graph->setCapacity(3);
    graph->addValue(1, -10);
    graph->updateGraph();
    graph->updateHover(80);
    EXPECT_EQ(first.infoValue, "Value:  -10");
}

} // namespace
