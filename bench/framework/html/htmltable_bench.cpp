// The grid and column passes of table layout on a 200 x 20 table with spans and on a hostile table
// of 100 cells with colspan 1000, each beside its limit in the same run: the same number of cells
// given a row and column by a plain loop over a grid. Once for the integer core alone, once on the
// path a page takes: the table widget's box update over row and cell widgets whose spans are read
// from their nodes, beside the same cell widgets set to their grid rects by a plain loop.
#include <chrono>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/events/eventdispatcher.h>
#include <framework/html/htmlbox.h>
#include <framework/html/htmllayout.h>
#include <framework/html/htmlmanager.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmltable.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "../ui/interfacefixture.h"

namespace {

using Rows = std::vector<std::vector<htmltable::CellInput>>;

double seconds(const std::chrono::steady_clock::time_point start)
{
    return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

Rows spannedTable()
{
    Rows rows(200);
    for (size_t r = 0; r < rows.size(); ++r) {
        for (int c = 0; c < 20; ++c) {
            const uint32_t colspan = (r + c) % 7 == 0 ? 2 : 1;
            const uint32_t rowspan = (r * 3 + c) % 11 == 0 ? 3 : 1;
            rows[r].push_back({ colspan, rowspan, 20 + (c * 13) % 50, c % 5 == 0, 16 });
        }
    }
    return rows;
}

Rows hostileTable()
{
    // One row, so the column count reaches 100,000: the most the span limit lets 100 cells ask for.
    Rows rows(1);
    for (int c = 0; c < 100; ++c)
        rows[0].push_back({ htmltable::clampSpan(1000), 1, 30, false, 16 });
    return rows;
}

double timeTable(const Rows& rows)
{
    const auto start = std::chrono::steady_clock::now();
    const htmltable::Grid grid = htmltable::placeCells(rows);
    htmltable::Columns columns = htmltable::columnWidths(grid, rows, 1200);
    htmltable::shrinkColumns(columns, 800);
    const double elapsed = seconds(start);
    benchmark::DoNotOptimize(columns.widths.data());
    return elapsed;
}

// The limit: each cell gets the next grid position and its width is kept per column.
double timePlainGrid(const Rows& rows)
{
    const auto start = std::chrono::steady_clock::now();
    std::vector<int> widths;
    std::vector<htmltable::GridCell> cells;
    for (size_t r = 0; r < rows.size(); ++r) {
        for (size_t c = 0; c < rows[r].size(); ++c) {
            if (widths.size() <= c)
                widths.resize(c + 1, 0);
            widths[c] = std::max(widths[c], rows[r][c].minWidth);
            cells.push_back({ r, c, c, 1, 1 });
        }
    }
    const double elapsed = seconds(start);
    benchmark::DoNotOptimize(widths.data());
    benchmark::DoNotOptimize(cells.data());
    return elapsed;
}

void runTable(benchmark::State& state, const Rows& rows)
{
    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round([&rows] { return timeTable(rows); }, [&rows] { return timePlainGrid(rows); });
    pair.report(state, "us_per_run", "limit_us", 1e6, static_cast<double>(pair.rounds()));
}

void BM_TableWithSpans(benchmark::State& state)
{
    runTable(state, spannedTable());
}
BENCHMARK(BM_TableWithSpans)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HostileTableOfWideSpans(benchmark::State& state)
{
    runTable(state, hostileTable());
}
BENCHMARK(BM_HostileTableOfWideSpans)->Unit(benchmark::kMicrosecond)->UseRealTime();

UIWidgetPtr htmlBox(const UIWidgetPtr& parent, const UIWidget::DisplayType display, const char* tag)
{
    auto widget = std::make_shared<UIWidget>();
    setHtmlNode(*widget, HtmlNode::create(HtmlNodeType::Element, tag));
    parent->addChild(widget);
    widget->setDisplay(display);
    return widget;
}

// The table of the rows' spans as widgets: a px-wide table, content-sized rows and cells.
UIWidgetPtr makeTableWidgets(const Rows& rows)
{
    const UIWidgetPtr table = htmlBox(g_ui.getRootWidget(), UIWidget::DisplayTable, "table");
    table->applyDimension(true, HtmlLength::Px, 1200);
    table->applyDimension(false, HtmlLength::FitContent, 0);
    for (const auto& cells : rows) {
        const UIWidgetPtr row = htmlBox(table, UIWidget::DisplayTableRow, "tr");
        row->applyDimension(true, HtmlLength::Auto, 0);
        row->applyDimension(false, HtmlLength::FitContent, 0);
        for (const htmltable::CellInput& input : cells) {
            const UIWidgetPtr cell = htmlBox(row, UIWidget::DisplayTableCell, "td");
            htmlNodeOf(*cell)->setAttr("colspan", std::to_string(input.colspan));
            htmlNodeOf(*cell)->setAttr("rowspan", std::to_string(input.rowspan));
            cell->setRect(Rect(0, 0, input.minWidth, input.height));
            cell->applyDimension(true, HtmlLength::Auto, 0);
            cell->applyDimension(false, HtmlLength::FitContent, 0);
        }
    }
    return table;
}

double timeTableWidgets(const UIWidgetPtr& table)
{
    const auto start = std::chrono::steady_clock::now();
    table->layoutHtmlInline();
    return seconds(start);
}

// The limit: every cell widget set to its place in a plain grid.
double timePlainWidgetGrid(const UIWidgetPtr& table)
{
    const auto start = std::chrono::steady_clock::now();
    int y = 0;
    for (const UIWidgetPtr& row : table->getChildren()) {
        int x = 0;
        for (const UIWidgetPtr& cell : row->getChildren()) {
            cell->setRect(Rect(x, y, 40, 16));
            x += 40;
        }
        y += 16;
    }
    return seconds(start);
}

void runTableWidgets(benchmark::State& state, const Rows& rows)
{
    ensureInterfaceCore();
    g_html.init();
    const UIWidgetPtr table = makeTableWidgets(rows);
    timeTableWidgets(table);
    bench::AlternatingPair pair;
    for (auto _ : state)
        pair.round([&table] { return timeTableWidgets(table); }, [&table] { return timePlainWidgetGrid(table); });
    if (table->getHeight() <= 0)
        state.SkipWithError("the table was not laid out");
    table->destroy();
    HtmlLayout::clearUpdates();
    g_dispatcher.poll();
    g_html.terminate();
    pair.report(state, "us_per_run", "limit_us", 1e6, static_cast<double>(pair.rounds()));
}

void BM_TableWidgetsWithSpans(benchmark::State& state)
{
    runTableWidgets(state, spannedTable());
}
BENCHMARK(BM_TableWidgetsWithSpans)->Unit(benchmark::kMicrosecond)->UseRealTime();

void BM_HostileTableWidgetsOfWideSpans(benchmark::State& state)
{
    runTableWidgets(state, hostileTable());
}
BENCHMARK(BM_HostileTableWidgetsOfWideSpans)->Unit(benchmark::kMicrosecond)->UseRealTime();

} // namespace
