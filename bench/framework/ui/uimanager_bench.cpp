// The widget toolkit's hot paths as scripts and the window drive them, each beside its limit in
// the same run: as many plain std::make_shared allocations (and releases) of an object of a
// widget's size. Creating 10,000 widgets of one style from Lua and destroying them; one change of
// the hovered widget among 1,000 siblings with the dispatcher poll that follows it.
#include <array>
#include <chrono>
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "interfacefixture.h"

namespace {

using WidgetSizedBlock = std::array<char, sizeof(UIWidget)>;

// BenchButton is the small style that createMany uses, while BenchStyled carries many keys and
// four state blocks for the style benchmark. The order of keys matters there: border sets every
// side to 1 and the later border-width-left raises the left side to 2, which that benchmark checks
// at its end. Change both together.
const char* const BenchStyles = R"(BenchButton < UIWidget
  color: white
  size: 80 20
  $hover:
    color: yellow
  $pressed:
    color: red
  $disabled:
    color: grey

BenchStyled < UIWidget
  size: 80 20
  color: white
  background-color: #202020
  opacity: 0.9
  margin: 1 2 3 4
  padding: 2 3
  border: 1px solid red
  border-color-top: blue
  border-width-left: 2
  icon-color: yellow
  icon-offset: 2 2
  icon-size: 8 8
  icon-align: left
  background-offset: 1 1
  background-size: 70 18
  rotation: 0
  focusable: false
  phantom: false
  clipping: true
  min-width: 10
  max-width: 300
  min-height: 10
  max-height: 200
  flex: 1 1 0
  gap: 4
  order: 2
  display: block
  text-draw-order: 2
  auto-focus: none
  visibility: visible
  $hover:
    color: yellow
    opacity: 1
  $pressed:
    color: red
    margin-top: 2
  $disabled:
    color: grey
    opacity: 0.5
  $on:
    border: 2 solid green
    background-color: #404040
)";

// The interface with the styles and Lua helpers of these benchmarks, made once.
void ensureInterface()
{
    // Each benchmark calls this first, and they share one process and one interface, so only the
    // first call loads the styles and defines the Lua functions.
    static bool ready = false;
    if (ready)
        return;
    ready = true;
    ensureInterfaceCore();
    g_ui.loadUIFromString(BenchStyles, nullptr);
    // These become Lua globals, which the benchmarks look up by name. createMany needs
    // BenchButton, so the styles are loaded before any of them can be called.
    g_lua.runBuffer(R"(
        function createMany(parent, n) for i = 1, n do g_ui.createWidget('BenchButton', parent) end end
        function destroyAll(parent) parent:destroyChildren() end
        function styleAll(parent, name) for _, w in ipairs(parent:getChildren()) do w:setStyle(name) end end
    )",
        "=bench");
}

double seconds(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

// The limit: n objects of a widget's size made and released through std::make_shared.
double timeAllocations(const int n)
{
    std::vector<std::shared_ptr<WidgetSizedBlock>> blocks;
    // The room is reserved before the clock starts, so growth of the vector is not charged to the
    // limit.
    blocks.reserve(static_cast<size_t>(n));
    const auto start = std::chrono::steady_clock::now();
    for (int i = 0; i < n; ++i)
        blocks.push_back(std::make_shared<WidgetSizedBlock>());
    // Releasing the blocks is part of the limit, as the widgets are also let go of, so clear()
    // comes before the time is read.
    blocks.clear();
    const double elapsed = seconds(start);
    benchmark::DoNotOptimize(blocks.data());
    return elapsed;
}

void reportRatio(benchmark::State& state, const bench::AlternatingPair& pair, const double items)
{
    // The factor 1e6 turns seconds into microseconds. No manual time is registered for these
    // benchmarks, so the library's own time spans both sides of a round; the two sides are told
    // apart by us_per_run and limit_us.
    pair.report(state, "us_per_run", "limit_us", 1e6, static_cast<double>(pair.rounds()));
    state.SetItemsProcessed(static_cast<int64_t>(items));
}

// Calls a global Lua function with the parent and, when n is not negative, a count. The default of
// -1 means no second argument, while 0 is still passed on. The function is pushed before its
// arguments, and results are dropped.
void callLua(const char* function, const UIWidgetPtr& parent, const int n = -1)
{
    g_lua.getGlobal(function);
    g_lua.pushObject(parent);
    int args = 1;
    if (n >= 0) {
        g_lua.pushInteger(n);
        ++args;
    }
    g_lua.call(args, 0);
}

void BM_CreateAndDestroyWidgetsOfOneStyle(benchmark::State& state)
{
    ensureInterface();
    constexpr int Widgets = 10000;
    const UIWidgetPtr parent = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                callLua("createMany", parent, Widgets);
                // The deferred work the creation asked for (index states, geometry) belongs to its cost.
                g_dispatcher.poll();
                callLua("destroyAll", parent);
                g_dispatcher.poll();
            },
            [] { return timeAllocations(Widgets); });
    }
    if (parent->getChildCount() != 0)
        state.SkipWithError("the widgets were not destroyed");
    // Teardown and the full garbage collection stand after the loop, so neither counts towards a
    // round.
    parent->destroy();
    g_lua.collectGarbage();
    g_dispatcher.poll();
    // Items are totals over the run: 3 rounds of 10,000 widgets give 30,000.
    reportRatio(state, pair, static_cast<double>(pair.rounds()) * Widgets);
}

void BM_HoverChangeOverManyWidgets(benchmark::State& state)
{
    ensureInterface();
    constexpr int Widgets = 1000;
    const UIWidgetPtr parent = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
    // The buttons fill this square exactly: 40 x 25 across and 25 x 40 down. The last one, i =
    // 999, is in column 39 and row 24, so it starts at (975, 960).
    parent->setRect(Rect(0, 0, 1000, 1000));
    callLua("createMany", parent, Widgets);
    // Forty columns of twenty-five rows of 25 x 40 buttons, so every widget has its own spot.
    for (int i = 0; i < Widgets; ++i)
        parent->getChildByIndex(i + 1)->setRect(Rect((i % 40) * 25, (i / 40) * 40, 25, 40));
    // Runs the work left over from the setup now, so that the first round does not pay for it.
    g_dispatcher.poll();

    InputEvent move;
    move.reset(Fw::MouseMoveInputEvent);
    int target = 0;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        // 377 shares no factor with 1,000, so the target differs from the one before and all
        // buttons are visited before one repeats. The first target, 377, is in column 17 and row
        // 9, and the pointer goes to (437, 380), inside that button.
        target = (target + 377) % Widgets;
        move.mousePos = Point((target % 40) * 25 + 12, (target / 40) * 40 + 20);
        pair.round(
            [&] {
                g_ui.inputEvent(move);
                g_dispatcher.poll();
            },
            [] { return timeAllocations(Widgets); });
    }
    if (!g_ui.getHoveredWidget() || g_ui.getHoveredWidget()->getParent() != parent)
        state.SkipWithError("the pointer hovers no button");
    parent->destroy();
    g_lua.collectGarbage();
    g_dispatcher.poll();
    // One item is one hover change, although its limit is 1,000 allocations, one for each sibling.
    reportRatio(state, pair, static_cast<double>(pair.rounds()));
}

void BM_StyleOfThirtyKeysOnManyWidgets(benchmark::State& state)
{
    ensureInterface();
    constexpr int Widgets = 10000;
    const UIWidgetPtr parent = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
    for (int i = 0; i < Widgets; ++i)
        parent->addChild(std::make_shared<UIWidget>());
    g_dispatcher.poll();
    // The limit: the copy of the style that every widget takes and later lets go of.
    const QVMLNodePtr style = g_ui.getStyle("BenchStyled");
    // Like timeAllocations, this reserves first and times both the making and the release of the
    // copies.
    const auto timeCopies = [&style] {
        std::vector<QVMLNodePtr> copies;
        copies.reserve(Widgets);
        const auto start = std::chrono::steady_clock::now();
        for (int i = 0; i < Widgets; ++i)
            copies.push_back(style->clone());
        copies.clear();
        return seconds(start);
    };
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                // callLua can only add an integer, so the style's name is pushed by hand. From the
                // second round on the widgets already carry BenchStyled, and the round measures
                // setting it again.
                g_lua.getGlobal("styleAll");
                g_lua.pushObject(parent);
                g_lua.pushString("BenchStyled");
                g_lua.call(2, 0);
                g_dispatcher.poll();
            },
            timeCopies);
    }
    // A left border of 2 shows that border-width-left was applied over the 1 from border. Only the
    // first child is looked at.
    if (parent->getFirstChild()->getBorderWidth(UIWidget::SideLeft) != 2)
        state.SkipWithError("the style was not applied");
    parent->destroy();
    g_lua.collectGarbage();
    g_dispatcher.poll();
    reportRatio(state, pair, static_cast<double>(pair.rounds()) * Widgets);
}

// A hundred columns side by side, each with 99 rows stacked from its bottom: every one of the
// 10,000 widgets is anchored, and a change of the root's height moves all of them.
void BM_AnchoredTreeAfterRootResize(benchmark::State& state)
{
    ensureInterface();
    constexpr int Columns = 100;
    constexpr int Rows = 99;
    const UIWidgetPtr root = g_ui.createWidget("UIWidget", g_ui.getRootWidget());
    // This root is a panel of the benchmark, not the interface's root widget. The 100 columns of
    // width 12 take 1,200 of its 1,280.
    root->setRect(Rect(0, 0, 1280, 1000));
    root->setLayout(std::make_shared<UIAnchorLayout>(root));
    g_lua.runBuffer("LAYOUT_PASSES = 0 function countPass() LAYOUT_PASSES = LAYOUT_PASSES + 1 end", "=bench");
    std::vector<UIWidgetPtr> containers { root };
    for (int c = 0; c < Columns; ++c) {
        const UIWidgetPtr column = std::make_shared<UIWidget>();
        root->addChild(column);
        column->setRect(Rect(0, 0, 12, 10));
        column->addAnchor(Fw::AnchorTop, "parent", Fw::AnchorTop);
        column->addAnchor(Fw::AnchorBottom, "parent", Fw::AnchorBottom);
        // The first column has no earlier sibling, so it holds to the parent's left edge; the
        // others chain to the column before. Top and bottom anchors make the height follow the
        // root.
        column->addAnchor(Fw::AnchorLeft, c == 0 ? "parent" : "prev", c == 0 ? Fw::AnchorLeft : Fw::AnchorRight);
        column->setLayout(std::make_shared<UIAnchorLayout>(column));
        for (int r = 0; r < Rows; ++r) {
            const UIWidgetPtr cell = std::make_shared<UIWidget>();
            column->addChild(cell);
            cell->setRect(Rect(0, 0, 12, 8));
            cell->addAnchor(Fw::AnchorLeft, "parent", Fw::AnchorLeft);
            cell->addAnchor(Fw::AnchorRight, "parent", Fw::AnchorRight);
            // Row 0 stands on the column's bottom and each later row on the one below it, so a new
            // height moves the whole chain. The 99 rows of 8 need 792, which fits into 1,000.
            cell->addAnchor(Fw::AnchorBottom, r == 0 ? "parent" : "prev", r == 0 ? Fw::AnchorBottom : Fw::AnchorTop);
        }
        containers.push_back(column);
    }
    g_dispatcher.poll();
    // The hooks go in after the poll that settles the first layout, and the counter is then set
    // back to zero, so setup passes stay out of the count.
    for (const UIWidgetPtr& container : containers) {
        g_lua.getGlobal("countPass");
        container->luaSetField("onLayoutUpdate");
    }
    g_lua.runBuffer("LAYOUT_PASSES = 0", "=bench");

    bool tall = false;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        // The height alternates between 1024 and 1000, so each round is a real change.
        tall = !tall;
        pair.round(
            [&] {
                root->setRect(Rect(0, 0, 1280, tall ? 1024 : 1000));
                g_dispatcher.poll();
            },
            [] { return timeAllocations(Columns * (Rows + 1)); });
    }
    const UIWidgetPtr lastCell = root->getLastChild()->getLastChild();
    // Checks both ends of the chain: the first column's lowest cell must touch the root's bottom,
    // and the last column's top cell must not rise above 0.
    if (root->getFirstChild()->getFirstChild()->getRect().bottom() != root->getRect().bottom() || lastCell->getY() < 0)
        state.SkipWithError("the cells were not laid out");
    // Read before the teardown, so that nothing destroy() sets off is counted. With 101 containers
    // and 10 rounds, 1,010 calls of onLayoutUpdate give 1 pass per container per cycle.
    g_lua.getGlobal("LAYOUT_PASSES");
    const double passes = g_lua.popNumber();
    state.counters["passes_per_container_per_cycle"]
        = passes / static_cast<double>(containers.size()) / static_cast<double>(pair.rounds());
    root->destroy();
    g_lua.collectGarbage();
    g_dispatcher.poll();
    reportRatio(state, pair, static_cast<double>(pair.rounds()) * Columns * (Rows + 1));
}

} // namespace

BENCHMARK(BM_StyleOfThirtyKeysOnManyWidgets)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_AnchoredTreeAfterRootResize)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_CreateAndDestroyWidgetsOfOneStyle)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_HoverChangeOverManyWidgets)->Unit(benchmark::kMicrosecond);
