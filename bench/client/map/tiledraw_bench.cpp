// Building the map pool from a dense scene as the map view draws it (Tile::draw on every tile: the
// ground, the items from the top of the stack down, the creatures, the effects and on-top items,
// the elevation, the draw orders), for a 15 x 11 and a 121 x 121 view with 60 % of the tiles
// filled, three things a tile and 30 creatures; beside its limit, the same things drawn with
// ThingType::draw at the same points in a plain loop. The pools run without GL: the builder's side
// needs none.
#include <benchmark/benchmark.h>

#include <filesystem>
#include <random>
#include <vector>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <client/map/map.h>
#include <client/map/mapview.h>
#include <client/map/tile.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/datwriter.h>
#include <tools/fixturemaker/fixtureset.h>

#include "../things/benchthings.h"

namespace {

// Two benchmarks draw one generated scene through the same frame loop, one by way of the tiles and
// one from a flat list of types and points. TileScene writes the files, loads them, starts the
// pools and the map, places the things and then asks for their textures, and each step needs the
// one before it. A benchmark checks ready() first, then hands frames() a lambda that draws
// everything for a given frame number. Both divide by the number of things the tiles hold, so
// their times per thing can be compared.
constexpr uint16_t GroundId = 100;
constexpr uint16_t CommonId = 101;
constexpr uint16_t OtherCommonId = 102;
constexpr int Creatures = 30;

class TileScene
{
public:
    explicit TileScene(const int width, const int height)
    {
        m_folder = benchthings::folder("tiles");
        benchthings::enterGame();
        fixtures::DatSpec dat;
        dat.format = fixtures::DatFormat::forVersion(1098);
        // The loader goes by these features, so they must match the format the file is written in
        // and be set before loadDat.
        g_game.setFeature(Qrv::GameIdleAnimations, dat.format.idleAnimations);
        g_game.setFeature(Qrv::GameEnhancedAnimations, dat.format.enhancedAnimations);
        fixtures::FrameGroupSpec frames;
        fixtures::ThingSpec ground;
        ground.attrs = { { ThingAttrGround, { 150 }, {} } };
        ground.groups = { frames };
        fixtures::ThingSpec common;
        common.groups = { frames };
        // The place in the list decides the id: items count from 100, which gives GroundId,
        // CommonId and OtherCommonId in this order, and creatures from 1, the outfit id used
        // below.
        dat.categories[ThingCategoryItem] = { ground, common, common };
        dat.categories[ThingCategoryCreature] = { common };
        fixtures::writeFixtureSet(m_folder, "tiles", dat);

        g_resources.init(nullptr);
        g_resources.addSearchPath(m_folder.string());
        g_things.init();
        // On a failed load m_ready stays false and m_view null, so view() may be called only once
        // ready() has returned true.
        if (!g_things.loadDat("/tiles.dat") || !g_sprites.loadSpr("/tiles"))
            return;
        g_drawPool.init(0);
        g_map.init();
        m_view = std::make_shared<MapView>();

        // The fixed seed gives both benchmarks the same filled tiles for the same size.
        std::mt19937 random(75);
        std::uniform_int_distribution<int> percent(0, 99);
        const Position origin(1000, 1000, 7);
        for (int y = 0; y < height; ++y) {
            for (int x = 0; x < width; ++x) {
                if (percent(random) >= 60)
                    continue;
                const Position position(origin.x + x, origin.y + y, origin.z);
                const TilePtr& tile = g_map.getOrCreateTile(position);
                for (const uint16_t id : { GroundId, CommonId, OtherCommonId })
                    tile->addThing(Item::create(id), Tile::PlaceByPriority);
                m_tiles.push_back({ tile, Point(x * 32, y * 32) });
            }
        }
        for (int i = 0; i < Creatures && !m_tiles.empty(); ++i) {
            auto creature = std::make_shared<Monster>();
            creature->setId(0x40000000 + i);
            Outfit outfit;
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(1);
            creature->setOutfit(outfit, false);
            creature->setHealthPercent(100);
            // Spreads the creatures evenly: with 99 filled tiles creature 10 goes to tile 33 and
            // creature 29 to tile 95. With fewer than 30 tiles some share one.
            m_tiles[static_cast<size_t>(i) * m_tiles.size() / Creatures].tile->addThing(
                creature, Tile::PlaceByPriority);
        }
        for (const ScenePlace& place : m_tiles)
            place.tile->prepareDraw();
        m_ready = true;
        // Asking for each texture here keeps its building out of the timed frames; a single
        // missing one leaves the scene not ready.
        for (const ScenePlace& place : m_tiles)
            for (const ThingPtr& thing : place.tile->getThings())
                m_ready = m_ready && thing->getThingType()->getTexture(0)->texture != nullptr;
    }

    // The scene's own hold on tiles and view goes first, then the map's, before leaveScene ends
    // the types, sprites and pools.
    ~TileScene()
    {
        m_tiles.clear();
        m_view.reset();
        g_map.clean();
        g_map.terminate();
        benchthings::leaveScene(m_folder);
    }

    struct ScenePlace
    {
        TilePtr tile;
        Point dest;
    };

    bool ready() const { return m_ready; }
    const std::vector<ScenePlace>& tiles() const { return m_tiles; }
    const MapView& view() const { return *m_view; }
    size_t thingCount() const
    {
        size_t count = 0;
        for (const ScenePlace& place : m_tiles)
            count += place.tile->getThings().size();
        return count;
    }

private:
    std::filesystem::path m_folder;
    std::vector<ScenePlace> m_tiles;
    MapViewPtr m_view;
    bool m_ready { false };
};

// Needs a live TileScene, whose constructor starts the pools. Taking the finished frame is part of
// the measured time.
template <typename DrawAll> void frames(benchmark::State& state, const size_t things, DrawAll drawAll)
{
    DrawPool& pool = *g_drawPool.get(MAP);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        g_drawPool.preDraw(MAP, [&] { drawAll(frame); });
        pool.takeFrame();
    }
    // The inverted rate is time over things: 1,000 frames of 327 things in 32.7 ms give 100 ns.
    state.counters["ns_per_thing"] = benchmark::Counter(static_cast<double>(state.iterations()) * things,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

void BM_TileDraw(benchmark::State& state)
{
    const TileScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!scene.ready()) {
        state.SkipWithError("the generated files did not load");
        return;
    }
    // The shift makes each frame differ from the last: frames 31, 32 and 33 move by 31, 0 and 1
    // pixels.
    frames(state, scene.thingCount(), [&](const int frame) {
        for (const TileScene::ScenePlace& place : scene.tiles())
            place.tile->draw(scene.view(), place.dest + Point(frame % 32, 0), Tile::DrawThings);
    });
}
BENCHMARK(BM_TileDraw)->Args({ 15, 11 })->Args({ 121, 121 })->Unit(benchmark::kMicrosecond);

// The limit: every thing's type drawn at its tile's point, in stack order.
void BM_TileDrawThingTypeLimit(benchmark::State& state)
{
    const TileScene scene(static_cast<int>(state.range(0)), static_cast<int>(state.range(1)));
    if (!scene.ready()) {
        state.SkipWithError("the generated files did not load");
        return;
    }
    struct Draw
    {
        // Does not keep the type alive; the scene, declared before the list, outlives it.
        ThingType* type;
        Point dest;
    };
    std::vector<Draw> draws;
    for (const TileScene::ScenePlace& place : scene.tiles())
        for (const ThingPtr& thing : place.tile->getThings())
            draws.push_back({ thing->getThingType().get(), place.dest });
    frames(state, draws.size(), [&](const int frame) {
        for (const Draw& draw : draws)
            draw.type->draw(draw.dest + Point(frame % 32, 0), 0, 0, 0, 0, 0, Color::white);
    });
}
BENCHMARK(BM_TileDrawThingTypeLimit)->Args({ 15, 11 })->Args({ 121, 121 })->Unit(benchmark::kMicrosecond);

} // namespace
