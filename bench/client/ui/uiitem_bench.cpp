// A container window of 500 item widgets with counts, drawn as the frame loop draws the interface
// (g_ui.render): once unchanged, and once after a script gave every widget a new count with
// `w:setItemCount(n)`. The limit in the same run is the same items and count texts drawn straight
// into the pool, each item through its own frame buffer into its slot, as any item slot must at
// least; the ratio says what the widgets add (a limit of 2 is the aim). The items, sprites and font
// come from files the fixture maker writes; the pools run without GL.
#include <filesystem>
#include <fstream>
#include <memory>
#include <string>
#include <vector>

#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/objects/item.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtypemanager.h>
#include <client/ui/uiitem.h>

#include <tools/fixturemaker/fixtureset.h>
#include <tools/fixturemaker/fontwriter.h>

#include "../../framework/ui/interfacefixture.h"
#include "../things/benchthings.h"

namespace {

constexpr int Slots = 500;
constexpr int Columns = 20;
constexpr int SlotSize = 34;
constexpr int TypeCount = 20;
constexpr uint16_t FirstId = 100;

// The window of item widgets, made by a script as a module would, over generated files.
class ContainerScene
{
public:
    ContainerScene()
    {
        m_folder = benchthings::folder("itemwidgets");
        benchthings::enterGame();
        // Stackable types of 4 x 2 patterns, so that every count picks its own frame.
        const fixtures::DatSpec dat = benchthings::commonItems(TypeCount, [](int, fixtures::ThingSpec& thing) {
            fixtures::FrameGroupSpec& group = thing.groups.front();
            group.width = group.height = 1;
            group.patternX = 4;
            group.patternY = 2;
            thing.attrs = { { ThingAttrStackable, {}, {} } };
        });
        fixtures::writeFixtureSet(m_folder, "items", dat);
        const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
        const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
        std::ofstream(m_folder / "sheet.png", std::ios::binary)
            .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
        std::ofstream(m_folder / "count.qvfont") << fixtures::fontMarkup("count", "sheet.png", sheet);

        ensureInterfaceCore();
        g_lua.getGlobalField("UIItem", "create");
        const bool bound = g_lua.isFunction();
        g_lua.pop();
        if (!bound) {
            g_app.registerLuaFunctions();
            g_client.registerLuaFunctions();
        }
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_textures.init();
        g_things.init();
        if (!g_things.loadDat("/items.dat") || !g_sprites.loadSpr("/items") || !g_fonts.importFont("/count"))
            return;
        m_font = g_fonts.getFont("count");
        g_drawPool.init(0);

        g_lua.runBuffer(R"lua(
local ok, err = pcall(function()
WINDOW = g_ui.createWidget('UIWidget', g_ui.getRootWidget())
WINDOW:setRect({ x = 0, y = 0, width = 20 * 34, height = 25 * 34 })
SLOTS = {}
for i = 1, 500 do
  local slot = UIItem.create()
  WINDOW:addChild(slot)
  slot:setFont('count')
  slot:setRect({ x = (i - 1) % 20 * 34, y = math.floor((i - 1) / 20) * 34, width = 34, height = 34 })
  slot:setItemId(100 + (i - 1) % 20)
  slot:setItemCount(2 + (i - 1) * 37)
  SLOTS[i] = slot
end
end)
if not ok then print('SETUP ' .. tostring(err)) end
function recount(base)
  for i, slot in ipairs(SLOTS) do slot:setItemCount(base + i) end
end
)lua",
            "uiitem_bench");
        g_dispatcher.poll();
        for (int i = 0; i < Slots; ++i) {
            const ItemPtr item = Item::create(FirstId + i % TypeCount);
            item->setCount(2 + i * 37);
            m_items.push_back(item);
        }
        m_ready = m_font != nullptr;
    }

    ~ContainerScene()
    {
        g_lua.runBuffer("WINDOW:destroy() WINDOW = nil SLOTS = nil recount = nil collectgarbage()", "uiitem_bench");
        g_dispatcher.poll();
        m_items.clear();
        m_font = nullptr;
        benchthings::leaveScene(m_folder);
    }

    bool ready() const { return m_ready; }

    // The limit's frame: each item into its slot through a frame buffer, and its count text.
    void drawStraight() const
    {
        const int sprite = g_gameConfig.getSpriteSize();
        for (int i = 0; i < Slots; ++i) {
            const ItemPtr& item = m_items[static_cast<size_t>(i)];
            const Rect slot((i % Columns) * SlotSize, (i / Columns) * SlotSize, SlotSize, SlotSize);
            g_drawPool.bindFrameBuffer(Size(sprite, sprite));
            item->draw(Point(0, 0), true, nullptr);
            g_drawPool.releaseFrameBuffer(slot);
            m_font->drawText(UIItem::formatCount(item->getCountOrSubType()), slot, Color::white, Fw::AlignBottomRight);
        }
    }
    void recountStraight(const int base)
    {
        for (int i = 0; i < Slots; ++i)
            m_items[static_cast<size_t>(i)]->setCount(base + i + 1);
    }

private:
    std::filesystem::path m_folder;
    std::vector<ItemPtr> m_items;
    BitmapFontPtr m_font;
    bool m_ready { false };
};

void runContainer(benchmark::State& state, const bool changeCounts)
{
    ContainerScene scene;
    if (!scene.ready()) {
        state.SkipWithError("the generated item and font files did not load");
        return;
    }
    DrawPool* pool = g_drawPool.get(FOREGROUND);
    const auto frame = [pool](const auto& build) {
        build();
        pool->takeFrame();
    };
    // Warm: every pattern's texture and every glyph is made before the timing starts. The two
    // frames differ, so each is handed over and its records can be counted: the widgets' frame
    // must hold at least what the limit's does, or the comparison says nothing.
    size_t widgetRecords = 0, limitRecords = 0;
    for (int i = 0; i < 2; ++i) {
        frame([] { g_ui.render(FOREGROUND); });
        widgetRecords = pool->getRenderedRecordCount();
        frame([&] { g_drawPool.preDraw(FOREGROUND, [&] { scene.drawStraight(); }); });
        limitRecords = pool->getRenderedRecordCount();
    }
    if (widgetRecords < limitRecords || limitRecords < static_cast<size_t>(Slots)) {
        state.SkipWithError("the widgets' frame draws less than the items and texts it shows");
        return;
    }
    const auto widgetFrame = [&frame] { frame([] { g_ui.render(FOREGROUND); }); };
    const auto limitFrame
        = [&frame, &scene] { frame([&scene] { g_drawPool.preDraw(FOREGROUND, [&scene] { scene.drawStraight(); }); }); };
    // Each side's frame follows one of the other side's, whichever went first, so that neither
    // finds its own frame in the pool to compare with.
    bench::AlternatingPair pair;
    int base = 0;
    for (auto _ : state) {
        base = (base + 7) % 9000;
        pair.round(
            [&] {
                limitFrame();
                return bench::secondsOf([&] {
                    if (changeCounts) {
                        g_lua.getGlobal("recount");
                        g_lua.pushInteger(base);
                        g_lua.call(1, 0);
                    }
                    widgetFrame();
                });
            },
            [&] {
                widgetFrame();
                return bench::secondsOf([&] {
                    if (changeCounts)
                        scene.recountStraight(base);
                    limitFrame();
                });
            });
    }
    const auto iterations = static_cast<double>(pair.rounds());
    pair.report(state, "us_per_frame", "limit_us", 1e6, iterations);
    state.counters["records"] = static_cast<double>(widgetRecords);
    state.counters["limit_records"] = static_cast<double>(limitRecords);
    state.SetItemsProcessed(static_cast<int64_t>(iterations * Slots));
}

void BM_ContainerOf500ItemWidgetsUnchanged(benchmark::State& state)
{
    runContainer(state, false);
}
BENCHMARK(BM_ContainerOf500ItemWidgetsUnchanged)->Unit(benchmark::kMicrosecond);

void BM_ContainerOf500ItemWidgetsEveryCountChanged(benchmark::State& state)
{
    runContainer(state, true);
}
BENCHMARK(BM_ContainerOf500ItemWidgetsEveryCountChanged)->Unit(benchmark::kMicrosecond);

} // namespace
