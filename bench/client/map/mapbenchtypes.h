// The thing types of the map benchmarks: a ground of speed 150 and two common items, loaded once
// for the whole run whichever benchmark comes first.
#pragma once

#include <cstdint>
#include <string_view>

#include <benchmark/benchmark.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/filestream.h>

#include <tools/fixturemaker/datwriter.h>

namespace mapbench {

constexpr uint16_t GroundId = 100;
constexpr uint16_t CommonId = 101;
constexpr uint16_t OtherCommonId = 102;

// Writes the three types (a ground of speed 150 and two common items) and loads them; true when they
// loaded.
inline bool writeAndLoadTypes()
{
    g_gameConfig.setLastSupportedVersion(2000);
    g_game.setClientVersion(1098);
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    spec.format.enhancedAnimations = false;
    g_game.setFeature(Qrv::GameSpritesU32, spec.format.spritesU32);
    g_game.setFeature(Qrv::GameIdleAnimations, spec.format.idleAnimations);
    fixtures::FrameGroupSpec frames;
    frames.sprites = { 1 };
    fixtures::ThingSpec ground;
    ground.attrs = { { 0, { 150 }, {} } };
    ground.groups = { frames };
    fixtures::ThingSpec common;
    common.groups = { frames };
    spec.categories[0] = { ground, common, common };
    const auto bytes = fixtures::writeDat(spec).bytes;
    FileStream stream("bench.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    g_things.init();
    return g_things.loadDat(stream);
}

inline void loadTypes()
{
    static const bool loaded = writeAndLoadTypes();
    benchmark::DoNotOptimize(loaded);
}

} // namespace mapbench
