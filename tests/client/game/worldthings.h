// Thing types for the stand-in's world: one item type a world item (ids from 100, with the flags the
// item record depends on), outfits, and a few spare effects and missiles, written by the fixture
// maker and loaded by client id. Shared by the map tests, the readers' fuzz target and benchmark.
#pragma once

#include <string_view>
#include <utility>
#include <vector>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/thingtypemanager.h>
#include <framework/core/filestream.h>
#include <tools/fixturemaker/datwriter.h>
#include <tools/gameserver/world.h>

namespace worldthings {

constexpr int EffectCount = 8;
constexpr int MissileCount = 4;

inline fixtures::DatSpec spec()
{
    auto group = [](const int phases) {
        fixtures::FrameGroupSpec frames;
        frames.phases = static_cast<uint8_t>(phases);
        frames.sprites.assign(static_cast<size_t>(phases), 1);
        return frames;
    };
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    spec.format.enhancedAnimations = false;
    const gameserver::World world = gameserver::World::standard();
    for (const gameserver::ItemType& type : world.itemTypes()) {
        fixtures::ThingSpec thing;
        auto add = [&](const int code, std::vector<int> values = {}) {
            thing.attrs.push_back({ code, std::move(values), {} });
        };
        if (type.groundSpeed >= 0)
            add(0, { type.groundSpeed });
        const std::pair<bool, int> flags[] = { { type.border, 1 }, { type.bottom, 2 }, { type.top, 3 },
            { type.container, 4 }, { type.stackable, 5 }, { type.fluid, 10 }, { type.splash, 11 },
            { type.blocking, 12 }, { type.pickupable, 16 }, { type.wearOut, 39 }, { type.clockExpire, 40 },
            { type.expire, 41 }, { type.expireStop, 42 }, { type.podium, 43 } };
        for (const auto& [on, code] : flags)
            if (on)
                add(code);
        if (type.writable > 0)
            add(8, { type.writable });
        if (type.light)
            add(21, { type.light->first, type.light->second });
        thing.groups = { group(type.phases) };
        spec.categories[0].push_back(thing);
    }
    spec.categories[1].assign(3, fixtures::ThingSpec {});
    spec.categories[2].assign(EffectCount, fixtures::ThingSpec {});
    spec.categories[3].assign(MissileCount, fixtures::ThingSpec {});
    return spec;
}

// Loads the types with the client version of their file format; true when the file was read.
inline bool load(const fixtures::DatSpec& described = spec())
{
    g_gameConfig.setLastSupportedVersion(1600);
    g_game.setClientVersion(described.format.clientVersion);
    // The file's layout follows these four switches alone; whatever else a session left on goes.
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), false);
    g_game.setFeature(Qrv::GameSpritesU32, described.format.spritesU32);
    g_game.setFeature(Qrv::GameEnhancedAnimations, described.format.enhancedAnimations);
    g_game.setFeature(Qrv::GameIdleAnimations, described.format.idleAnimations);
    g_game.setFeature(Qrv::GameNegativeOffset, described.format.negativeOffset);
    const std::vector<uint8_t> bytes = fixtures::writeDat(described).bytes;
    FileStream stream("world.dat", std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return g_things.loadDat(stream);
}

} // namespace worldthings
