// A profile: the two version numbers and the game features a client runs with, which together decide every
// layout on the wire. The named profiles are the ones the stand-in's catalogue and the end-to-end runs use.
#pragma once

#include <bitset>
#include <cstdint>
#include <initializer_list>
#include <string>
#include <vector>

namespace gameserver {

constexpr int FeatureCount = 138;

struct Profile
{
    std::string name;
    uint16_t clientVersion { 0 };
    uint16_t protocolVersion { 0 };
    std::bitset<FeatureCount> features;

    bool feature(const int number) const { return number >= 0 && number < FeatureCount && features.test(number); }
    // Thing types come as an asset folder from here on, as classic files below.
    bool usesAssets() const { return clientVersion >= 1281; }
    std::vector<int> featureList() const;

    static Profile make(
        std::string name, uint16_t clientVersion, uint16_t protocolVersion, std::initializer_list<int> features);
    // The profiles 860, 1098, 1281, 1340 and 1510.
    static const std::vector<Profile>& named();
    // A named profile; throws std::invalid_argument for another name.
    static const Profile& byName(const std::string& name);
};

} // namespace gameserver
