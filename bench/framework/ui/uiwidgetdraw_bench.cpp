// Building the interface's frame from the widget tree, as the frame loop does through g_ui.render:
// 10,000 widgets with backgrounds, borders and images, half of them in hidden subtrees. Its limit
// in the same run is the same frame of the visible half alone, so the ratio says what the hidden
// half costs; the number of frames handed to the render thread says what an unchanged tree costs
// there (nothing once the first frame is out).
#include <memory>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/core/clock.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/stdext/base64.h>
#include <framework/ui/uiwidget.h>

#include <tools/fixturemaker/imagewriter.h>

#include "interfacefixture.h"

namespace {

constexpr int Rows = 100;
constexpr int Columns = 100;

// A 4 x 4 picture as Base64 PNG.
std::string pictureData()
{
    std::vector<uint8_t> rgba;
    for (int i = 0; i < 16; ++i)
        rgba.insert(rgba.end(), { static_cast<uint8_t>(i * 15), 40, 200, 255 });
    const std::vector<uint8_t> png = fixtures::encodePng(4, 4, rgba);
    return stdext::base64_encode(std::string_view(reinterpret_cast<const char*>(png.data()), png.size()));
}

// Rows of widgets under the parent; with skipHidden the odd rows, which the full tree hides, are
// left out altogether.
void buildRows(const UIWidgetPtr& parent, const bool hideOddRows, const bool skipOddRows, const std::string& picture)
{
    for (int row = 0; row < Rows; ++row) {
        if (skipOddRows && row % 2 == 1)
            continue;
        auto line = std::make_shared<UIWidget>();
        parent->addChild(line);
        line->setRect(Rect(0, row * 10, Columns * 12, 10));
        for (int column = 0; column < Columns; ++column) {
            auto widget = std::make_shared<UIWidget>();
            line->addChild(widget);
            widget->setRect(Rect(column * 12, row * 10, 12, 10));
            widget->setBackgroundColor(Color::from8bit(20, 20, static_cast<uint8_t>(column * 2)));
            widget->setBorderWidth(1);
            widget->setBorderColor(Color::from8bit(200, 200, 200));
            widget->setImageSource(picture, true);
            if (column % 3 == 0)
                widget->setImageBorder(1);
        }
        if (hideOddRows && row % 2 == 1)
            line->hide();
    }
}

void BM_ForegroundPoolOfTenThousandWidgetsHalfHidden(benchmark::State& state)
{
    ensureInterfaceCore();
    g_drawPool.init(0);
    DrawPool* pool = g_drawPool.get(FOREGROUND);
    const std::string picture = pictureData();

    const UIWidgetPtr full = std::make_shared<UIWidget>();
    g_ui.getRootWidget()->addChild(full);
    full->setRect(g_ui.getRootWidget()->getRect());
    buildRows(full, true, false, picture);
    // The limit's tree stands apart from the interface: the visible half only.
    const UIWidgetPtr visibleHalf = std::make_shared<UIWidget>();
    visibleHalf->setRect(g_ui.getRootWidget()->getRect());
    buildRows(visibleHalf, false, true, picture);
    g_dispatcher.poll();

    // The clock stands still, as within one frame: only a change may hand a frame over.
    g_clock.set(g_clock.realMicros());
    const auto frame = [pool](const auto& build) {
        build();
        // What the render thread does with a published frame.
        pool->takeFrame();
    };
    const auto interfaceFrame = [&frame] { frame([] { g_ui.render(FOREGROUND); }); };
    interfaceFrame();
    const uint64_t publishedBefore = pool->getPublishedFrames();

    // Each side's frame follows one of the interface's, whichever went first, as in a frame loop
    // drawing only the interface: the interface compares with its own frame, the limit with one
    // that differs.
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                interfaceFrame();
                return bench::secondsOf(interfaceFrame);
            },
            [&] {
                interfaceFrame();
                return bench::secondsOf([&] {
                    frame([&visibleHalf] {
                        g_drawPool.preDraw(
                            FOREGROUND, [&visibleHalf] { visibleHalf->draw(visibleHalf->getRect(), FOREGROUND); });
                    });
                });
            });
    }
    // The last round may have ended on the limit's frame; the unchanged tree's count starts from one
    // of its own.
    interfaceFrame();
    // Each pair above hands over two frames that differ; the unchanged tree's own frames are the
    // ones counted here.
    const uint64_t publishedDuringPairs = pool->getPublishedFrames() - publishedBefore;
    const uint64_t beforeUnchanged = pool->getPublishedFrames();
    for (int i = 0; i < 10; ++i)
        interfaceFrame();
    const uint64_t republished = pool->getPublishedFrames() - beforeUnchanged;

    const size_t records = pool->getRenderedRecordCount();
    full->destroy();
    visibleHalf->destroy();
    g_dispatcher.poll();
    g_drawPool.terminate();
    g_clock.update();

    const auto iterations = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_frame", "limit_us", 1e6, iterations);
    state.counters["unchanged_republished"] = static_cast<double>(republished);
    state.counters["pair_frames"] = static_cast<double>(publishedDuringPairs);
    state.counters["records"] = static_cast<double>(records);
    state.SetItemsProcessed(static_cast<int64_t>(iterations * Rows * Columns));
    if (republished != 0)
        state.SkipWithError("an unchanged tree handed frames over again");
}

} // namespace

BENCHMARK(BM_ForegroundPoolOfTenThousandWidgetsHalfHidden)->Unit(benchmark::kMillisecond);
