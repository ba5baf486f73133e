// A map frame of 10,000 items of 100 types drawn as the map draws them (Item::draw: the hidden and
// drawable checks, the attached effects below and above, the shader, the pattern and phase), beside
// its limit: ThingType::draw of the same types, patterns, phases and points, which is what an item
// adds its work to. The types come from files the fixture maker writes; the pools run without GL,
// as the builder's side needs none.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/objects/item.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/datwriter.h>
#include <tools/fixturemaker/fixtureset.h>

#include "../things/benchthings.h"

namespace {

constexpr int TypeCount = 100;
constexpr int Items = 10'000;
constexpr uint16_t FirstId = 100;

// The files and the loaded types for one benchmark run; the services go with it, as other
// benchmarks load their own.
class ItemScene
{
public:
    ItemScene()
    {
        m_folder = benchthings::folder("items");
        benchthings::enterGame();
        // Items of the common kinds, with some stacks of 4 x 2 patterns and walls of 2 x 2
        // patterns by position among them.
        const fixtures::DatSpec dat = benchthings::commonItems(TypeCount, [](const int i, fixtures::ThingSpec& thing) {
            fixtures::FrameGroupSpec& group = thing.groups.front();
            if (i % 10 == 3) {
                group.patternX = 4;
                group.patternY = 2;
                thing.attrs = { { ThingAttrStackable, {}, {} } };
            } else if (i % 10 == 7) {
                group.patternX = 2;
                group.patternY = 2;
            }
        });
        fixtures::writeFixtureSet(m_folder, "items", dat);

        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_things.init();
        if (!g_things.loadDat("/items.dat") || !g_sprites.loadSpr("/items"))
            return;
        g_drawPool.init(0);
        for (int i = 0; i < Items; ++i) {
            const ItemPtr item = Item::create(FirstId + i % TypeCount);
            item->setPosition({ 1000 + i % 100, 1000 + i / 100, 7 });
            item->setCount(1 + i % 60);
            m_items.push_back(item);
        }
        // Warm: every pattern's texture is built before the timing starts.
        m_ready = std::all_of(m_items.begin(), m_items.end(), [](const ItemPtr& item) {
            return item->getThingType()->getTexture(item->calculateAnimationPhase())->texture != nullptr;
        });
    }

    ~ItemScene()
    {
        m_items.clear();
        benchthings::leaveScene(m_folder);
    }

    bool ready() const { return m_ready; }
    const std::vector<ItemPtr>& items() const { return m_items; }

    static Point tile(const int i, const int frame) { return benchthings::tile(i, frame); }

private:
    std::filesystem::path m_folder;
    std::vector<ItemPtr> m_items;
    bool m_ready { false };
};

void BM_ItemDraw(benchmark::State& state)
{
    const ItemScene scene;
    if (!scene.ready()) {
        state.SkipWithError("the generated item files did not load");
        return;
    }
    benchthings::drawFrames(state, Items,
        [&](const int i, const int frame) { scene.items()[static_cast<size_t>(i)]->draw(ItemScene::tile(i, frame)); });
}
BENCHMARK(BM_ItemDraw)->Unit(benchmark::kMicrosecond);

// The limit: the items' thing types drawn straight with the patterns and phases the items chose.
void BM_ItemDrawThingTypeLimit(benchmark::State& state)
{
    const ItemScene scene;
    if (!scene.ready()) {
        state.SkipWithError("the generated item files did not load");
        return;
    }
    struct Draw
    {
        ThingTypePtr type;
        int x, y, z, phase;
    };
    std::vector<Draw> draws;
    draws.reserve(Items);
    for (const ItemPtr& item : scene.items()) {
        draws.push_back({ item->getThingType(), item->getPatternX(), item->getPatternY(), item->getPatternZ(),
            item->calculateAnimationPhase() });
    }
    benchthings::drawFrames(state, Items, [&](const int i, const int frame) {
        const Draw& d = draws[static_cast<size_t>(i)];
        d.type->draw(ItemScene::tile(i, frame), 0, d.x, d.y, d.z, d.phase, Color::white);
    });
}
BENCHMARK(BM_ItemDrawThingTypeLimit)->Unit(benchmark::kMicrosecond);

} // namespace
