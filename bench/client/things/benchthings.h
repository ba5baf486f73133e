// What the thing and item drawing benchmarks share: the game set up for client 1098 files, and
// the frames of 100 item types of the common kinds.
#pragma once

#include <filesystem>
#include <functional>
#include <string>
#include <unistd.h>

#include <benchmark/benchmark.h>

#include <framework/core/resourcemanager.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/util/point.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/declarations.h>
#include <client/things/spritemanager.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/datwriter.h>

namespace benchthings {

inline void enterGame()
{
    g_gameConfig.setLastSupportedVersion(2000);
    g_gameConfig.setSpriteSize(32);
    g_game.setClientVersion(1098);
    g_game.setProtocolVersion(1098);
    g_game.enableFeature(Qrv::GameSpritesU32);
    g_game.enableFeature(Qrv::GameEnhancedAnimations);
}

// Item type i: most one tile, every tenth 2 x 1 and every twentieth 2 x 2, those with a
// displacement.
inline fixtures::ThingSpec commonItem(const int i)
{
    fixtures::ThingSpec thing;
    fixtures::FrameGroupSpec group;
    group.width = i % 10 == 0 ? 2 : 1;
    group.height = i % 20 == 0 ? 2 : 1;
    group.exactSize = 64;
    if (group.width > 1)
        thing.attrs = { { ThingAttrDisplacement, { 8, 8 }, {} } };
    thing.groups = { group };
    return thing;
}

// The frames of count item types of the common kinds, each as adjust leaves it.
inline fixtures::DatSpec commonItems(const int count, const std::function<void(int, fixtures::ThingSpec&)>& adjust = {})
{
    fixtures::DatSpec dat;
    dat.format = fixtures::DatFormat::forVersion(1098);
    for (int i = 0; i < count; ++i) {
        fixtures::ThingSpec thing = commonItem(i);
        if (adjust)
            adjust(i, thing);
        dat.categories[ThingCategoryItem].push_back(std::move(thing));
    }
    return dat;
}

// A folder of this process for one benchmark's files.
inline std::filesystem::path folder(const std::string& name)
{
    return std::filesystem::temp_directory_path() / ("quarvel_bench_" + name + "_" + std::to_string(getpid()));
}

// Ends a drawing scene: the draw pools, sprites, thing types and file system it started, and its
// folder.
inline void leaveScene(const std::filesystem::path& sceneFolder)
{
    g_drawPool.terminate();
    g_sprites.terminate();
    g_things.terminate();
    g_resources.terminate();
    std::error_code error;
    std::filesystem::remove_all(sceneFolder, error);
}

// Thing i of a frame: on a 100 x 100 tile grid, moved by the frame number so that every frame is a
// new one.
inline Point tile(const int i, const int frame)
{
    return { (i % 100) * 32 + frame % 32, (i / 100) * 32 };
}

// Times frames of the map pool, each made by drawThing(i, frame) for every one of count things,
// and reports the time per thing.
template <typename DrawThing> void drawFrames(benchmark::State& state, const int count, DrawThing drawThing)
{
    DrawPool& pool = *g_drawPool.get(MAP);
    int frame = 0;
    for (auto _ : state) {
        ++frame;
        g_drawPool.preDraw(MAP, [&] {
            for (int i = 0; i < count; ++i)
                drawThing(i, frame);
        });
        pool.takeFrame();
    }
    state.counters["ns_per_thing"] = benchmark::Counter(static_cast<double>(state.iterations()) * count,
        benchmark::Counter::kIsRate | benchmark::Counter::kInvert, benchmark::Counter::OneK::kIs1000);
}

} // namespace benchthings
