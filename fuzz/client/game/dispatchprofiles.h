// The profiles the dispatcher's fuzz target and its seeds run at: the versions and the game features
// that change how the login-phase, cyclopedia, store, forge and container messages read.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <vector>

#include <client/game/game.h>

namespace dispatchfuzz {

struct Profile
{
    uint16_t version;
    std::vector<int> features;
};

inline const std::vector<Profile>& profiles()
{
    static const std::vector<Profile> list {
        { 860, { 1, 63 } },
        { 1098, { 1, 2, 3, 24, 35, 36, 38, 61, 63, 73, 74 } },
        { 1281, { 1, 2, 3, 24, 35, 36, 63, 73, 74, 90, 92, 93 } },
        { 1340, { 1, 2, 3, 25, 36, 63, 74, 90, 92, 93, 111, 119 } },
        { 1510, { 1, 2, 3, 24, 35, 36, 38, 63, 69, 74, 90, 92, 95, 111, 119, 134 } },
        // Paged containers with the open message's extras and the container kind block.
        { 1340, { 1, 2, 3, 25, 36, 40, 63, 74, 90, 92, 93, 106, 111, 113, 119 } },
    };
    return list;
}

inline void apply(const Profile& profile)
{
    g_game.setClientVersion(profile.version);
    g_game.setProtocolVersion(profile.version);
    for (int f = 0; f < Qrv::LastGameFeature; ++f)
        g_game.setFeature(static_cast<Qrv::GameFeature>(f), false);
    for (const int f : profile.features)
        g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
}

} // namespace dispatchfuzz
