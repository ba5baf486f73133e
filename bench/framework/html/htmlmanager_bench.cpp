// The HTML manager on the paths users take, each beside its limit measured in the same iteration:
// - a page of 2,000 elements and 100 rules from its file to a settled layout, beside making the same
//   widgets directly with one ready style node each and laying them out alike;
// - appending 500 rows one at a time to a page of 100 rules, beside making the same row widgets
//   directly; the cost of the last 50 appends beside that of the first 50 shows whether an append
//   grows with the page.
#include <filesystem>
#include <fstream>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/html/htmlmanager.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include "../ui/interfacefixture.h"

namespace {

// Gives each of the 100 rules its own colour, as the first part, twice the rule number, never
// repeats below 128. Rule 10 gives 20, 235 and 370 % 256 = 114, so "#14eb72".
std::string ruleColor(const int rule)
{
    // Seven characters and the closing zero fill the buffer exactly; the remainders keep each part
    // at two digits.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", (rule * 2) % 256, 255 - (rule * 2) % 256, (rule * 37) % 256);
    return text;
}

// The prefix is joined to the class without a space. An empty one gives ".c5", while ".row" gives
// ".row.c5", which matches only elements with both classes.
std::string rules(const std::string& prefix)
{
    std::string text = "<style>\n";
    for (int rule = 0; rule < 100; ++rule)
        text += prefix + ".c" + std::to_string(rule)
            + " { width: 12px; height: 12px; background-color: " + ruleColor(rule) + " }\n";
    return text + "</style>\n";
}

// Sets up the global managers and a temporary folder with both pages, and undoes this on
// destruction, except for the interface, which stays up for the next benchmark. As the managers
// are global, only one object may live at a time.
class HtmlBenchFolder
{
public:
    HtmlBenchFolder()
    {
        ensureInterfaceCore();
        if (!g_ui.getRootWidget()) {
            g_ui.init();
            g_ui.resize(Size(1280, 1024));
        }
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-html-bench-XXXXXX").string();
        // mkdtemp writes the unique name over the X characters, so it needs the string's own
        // buffer.
        if (mkdtemp(pattern.data()))
            m_root = pattern;
        g_resources.init(nullptr);
        // The search path must be in place before a benchmark loads a page, since both pages lie
        // under this folder.
        g_resources.addSearchPath(m_root.string());
        g_html.init();
        std::filesystem::create_directories(m_root / "modules" / "bench");
        std::string page = rules("")
            + "<html><div id=page style=\"display: flex; flex-wrap: wrap; width: 640px; "
              "height: 480px\">\n";
        // With the container this makes 2,000 elements. Classes c0 to c98 occur 20 times each and
        // c99 occurs 19 times.
        for (int i = 0; i < 1999; ++i)
            page += "<div class=\"box c" + std::to_string(i % 100) + "\"></div>";
        // The unnamed stream closes at the end of the statement, so the file is complete before it
        // is loaded.
        std::ofstream(m_root / "modules" / "bench" / "page.html") << page << "</div></html>\n";
        std::ofstream(m_root / "modules" / "bench" / "list.html") << rules(
            ".row") << "<html><div id=list style=\"display: flex; flex-wrap: wrap; width: 640px\"></div></html>\n";
    }
    ~HtmlBenchFolder()
    {
        g_html.terminate();
        g_resources.terminate();
        // With an error code remove_all reports a failure instead of throwing, which would end the
        // program from a destructor.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

private:
    std::filesystem::path m_root;
};

// Polls a fixed four times, so that work queued during one poll gets a turn in a later one.
void settle()
{
    for (int i = 0; i < 4; ++i)
        g_dispatcher.poll();
}

void BM_HtmlPageToSettledLayout(benchmark::State& state)
{
    const HtmlBenchFolder folder;
    const UIWidgetPtr& root = g_ui.getRootWidget();
    bool made = true;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                uint32_t id = 0;
                const double elapsed = bench::secondsOf([&] {
                    id = g_html.load("bench", "page.html", root);
                    const UIWidgetPtr page = g_html.getRootWidget(id);
                    if (!page) {
                        // This return leaves only the timed callable, so the flag carries the
                        // failure out to the check after the round.
                        made = false;
                        return;
                    }
                    // Layout and the queued work after it belong to the measured time; the limit
                    // below ends with the same two steps.
                    page->layoutFlex();
                    settle();
                });
                // Removed after the clock stops and before the other side runs, so neither side
                // works beside the other's widgets.
                g_html.destroy(id);
                settle();
                return elapsed;
            },
            [&] {
                // The same boxes made directly, each merging a style node made beforehand.
                std::vector<QVMLNodePtr> styles;
                // The style nodes are made outside the timed part, so the limit pays only for
                // creating widgets, merging and layout.
                for (int rule = 0; rule < 100; ++rule) {
                    const QVMLNodePtr style = QVMLNode::create("UIWidget");
                    style->addChild(QVMLNode::create("width", "12px"));
                    style->addChild(QVMLNode::create("height", "12px"));
                    style->addChild(QVMLNode::create("background-color", ruleColor(rule)));
                    styles.push_back(style);
                }
                UIWidgetPtr direct;
                const double elapsed = bench::secondsOf([&] {
                    direct = g_ui.createWidget("UIWidget", root);
                    direct->setDisplay(UIWidget::DisplayFlex);
                    direct->setFlexWrap(1);
                    // The size, wrapping and choice of style by i % 100 mirror page.html; change
                    // both sides together.
                    direct->resize(640, 480);
                    for (int i = 0; i < 1999; ++i)
                        g_ui.createWidget("UIWidget", direct)->mergeStyle(styles[i % 100]);
                    direct->layoutFlex();
                    settle();
                });
                direct->destroy();
                settle();
                return elapsed;
            });
        if (!made) {
            state.SkipWithError("the page made no widget");
            return;
        }
    }
    pair.report(state, "ms", "limit_ms", 1e3, static_cast<double>(pair.rounds()));
}
BENCHMARK(BM_HtmlPageToSettledLayout)->Unit(benchmark::kMillisecond);

void BM_HtmlAppendRows(benchmark::State& state)
{
    const HtmlBenchFolder folder;
    const UIWidgetPtr& root = g_ui.getRootWidget();
    constexpr int Rows = 500;
    constexpr int Window = 50;
    // Both sums run over all rounds and are not reset.
    double early = 0;
    double late = 0;
    bool made = true;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                const uint32_t id = g_html.load("bench", "list.html", root);
                const UIWidgetPtr list = g_html.getRootWidget(id);
                if (!list) {
                    made = false;
                    // Must be a double, as all returns of the lambda have to deduce the same type.
                    return 0.0;
                }
                double elapsed = 0;
                for (int i = 0; i < Rows; ++i) {
                    // The text is built before the clock starts. Row 107 gets "row c7" and so
                    // matches the rule ".row.c7".
                    const std::string row = "<div class=\"row c" + std::to_string(i % 100) + "\"><span class=\"cell\">"
                        + std::to_string(i) + "</span></div>";
                    const double took = bench::secondsOf([&] { list->append(row); });
                    elapsed += took;
                    // Rows 0 to 49 count as early and rows 450 to 499 as late; the two do not
                    // overlap while Rows is at least twice Window.
                    if (i < Window)
                        early += took;
                    else if (i >= Rows - Window)
                        late += took;
                }
                g_html.destroy(id);
                settle();
                return elapsed;
            },
            [&] {
                const QVMLNodePtr style = QVMLNode::create("UIWidget");
                style->addChild(QVMLNode::create("width", "12px"));
                style->addChild(QVMLNode::create("height", "12px"));
                style->addChild(QVMLNode::create("background-color", "#336699"));
                const UIWidgetPtr direct = g_ui.createWidget("UIWidget", root);
                const double elapsed = bench::secondsOf([&] {
                    for (int i = 0; i < Rows; ++i) {
                        const UIWidgetPtr row = g_ui.createWidget("UIWidget", direct);
                        row->mergeStyle(style);
                        // Both widgets are children of the row, so 500 rows make 1,500 widgets.
                        g_ui.createWidget("UIWidget", row);
                        g_ui.createWidget("UIWidget", row);
                    }
                });
                direct->destroy();
                settle();
                return elapsed;
            });
        if (!made) {
            state.SkipWithError("the page made no widget");
            return;
        }
    }
    pair.report(state, "ms", "limit_ms", 1e3, static_cast<double>(pair.rounds()));
    // Near 1 means an append costs the same on a long page. Sums of 0.05 s early and 0.10 s late
    // give 2. The test avoids a division by zero.
    state.counters["last50_over_first50"] = early > 0 ? late / early : 0;
}
BENCHMARK(BM_HtmlAppendRows)->Unit(benchmark::kMillisecond);

} // namespace
