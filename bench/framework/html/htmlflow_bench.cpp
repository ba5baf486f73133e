// The inline flow of HTML widgets on the path a page takes: one parent with n inline children
// anchored one after another and placed by one anchor pass, beside its limit in the same run: the
// same boxes moved left to right with line breaks by a plain loop of setRect calls. Run at 500 and
// 2,000 children, so the growth shows whether a long line stays linear.
#include <chrono>
#include <memory>
#include <string>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/html/htmlbox.h>
#include <framework/html/htmllayout.h>
#include <framework/html/htmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "../ui/interfacefixture.h"

namespace {

constexpr int PageWidth = 800;

double seconds(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

UIWidgetPtr makeLine(const int children)
{
    auto parent = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(parent);
    parent->setRect(Rect(0, 0, PageWidth, 1000));
    setHtmlNode(*parent, HtmlNode::create(HtmlNodeType::Element, "div"));
    parent->setDisplay(UIWidget::DisplayBlock);
    parent->setTextAlign(Fw::AlignLeft);
    parent->setLayout(std::make_shared<UIAnchorLayout>(parent));
    for (int i = 0; i < children; ++i) {
        auto child = std::make_shared<UIWidget>();
        child->setId("s" + std::to_string(i));
        setHtmlNode(*child, HtmlNode::create(HtmlNodeType::Element, "span"));
        child->setDisplay(UIWidget::DisplayInline);
        parent->addChild(child);
        child->setRect(Rect(0, 0, 20 + (i * 7) % 40, 10 + (i * 3) % 8));
    }
    return parent;
}

// Breaks every anchor and anchors the children again, with one pass once all are anchored.
double timeFlow(const UIWidgetPtr& parent)
{
    const auto layout = std::static_pointer_cast<UIAnchorLayout>(parent->getLayout());
    const auto start = std::chrono::steady_clock::now();
    layout->disableUpdates();
    for (const UIWidgetPtr& child : parent->getChildren())
        layout->removeAnchors(child);
    for (const UIWidgetPtr& child : parent->getChildren())
        HtmlLayout::anchor(*child);
    layout->enableUpdates();
    layout->update();
    g_dispatcher.poll();
    return seconds(start);
}

// The limit: the same boxes placed in lines by hand.
double timePlainLoop(const UIWidgetPtr& parent)
{
    const auto layout = parent->getLayout();
    const auto start = std::chrono::steady_clock::now();
    layout->disableUpdates();
    int x = 0;
    int y = 0;
    int lineHeight = 0;
    for (const UIWidgetPtr& child : parent->getChildren()) {
        const Size size = child->getSize();
        if (x > 0 && x + size.width() > PageWidth) {
            x = 0;
            y += lineHeight;
            lineHeight = 0;
        }
        child->setRect(Rect(Point(x, y), size));
        x += size.width();
        lineHeight = std::max(lineHeight, size.height());
    }
    layout->enableUpdates();
    g_dispatcher.poll();
    return seconds(start);
}

void BM_InlineFlowOfOneParent(benchmark::State& state)
{
    ensureInterfaceCore();
    const UIWidgetPtr parent = makeLine(static_cast<int>(state.range(0)));
    timeFlow(parent);
    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round([&parent] { return timeFlow(parent); }, [&parent] { return timePlainLoop(parent); });
    const Rect last = parent->getLastChild()->getRect();
    if (last.top() <= 0)
        state.SkipWithError("the children were not laid out in lines");
    parent->destroy();
    g_dispatcher.poll();
    pair.report(state, "us_per_run", "limit_us", 1e6, static_cast<double>(pair.rounds()));
    state.SetItemsProcessed(pair.rounds() * state.range(0));
}
BENCHMARK(BM_InlineFlowOfOneParent)->Arg(500)->Arg(2000)->Unit(benchmark::kMillisecond)->UseRealTime();

} // namespace
