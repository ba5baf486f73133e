#include "profile.h"

#include <algorithm>
#include <stdexcept>

namespace gameserver {

namespace {

std::vector<int> joined(std::vector<int> base, std::initializer_list<int> removed, std::initializer_list<int> added)
{
    std::erase_if(base, [&](const int n) { return std::find(removed.begin(), removed.end(), n) != removed.end(); });
    base.insert(base.end(), added);
    std::sort(base.begin(), base.end());
    return base;
}

Profile fromList(std::string name, const uint16_t version, const std::vector<int>& features)
{
    Profile profile;
    profile.name = std::move(name);
    profile.clientVersion = version;
    profile.protocolVersion = version;
    for (const int n : features)
        profile.features.set(static_cast<size_t>(n));
    return profile;
}

std::vector<Profile> makeNamed()
{
    // An older server: checksums and RSA with XTEA, the account as a number, no challenge and no pings from
    // the client, the oldest widths everywhere else.
    const std::vector<int> v860 { 1, 4, 22, 43, 44, 46, 47, 63, 79 };
    // The account as text with a challenge, token and content revision at login; 16- and 32-bit fields for
    // health, skills, capacity and experience; mounts, client pings, the pending-game state, paged containers,
    // the store and the classic files with 32-bit sprites, animators and creature frame groups.
    const std::vector<int> v1098 { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 14, 15, 16, 18, 20, 22, 24, 28, 29, 32, 35,
        36, 38, 39, 40, 42, 43, 44, 45, 46, 47, 48, 49, 50, 51, 52, 53, 54, 57, 58, 59, 61, 63, 64, 65, 66, 67, 68, 70,
        71, 73, 74, 75, 76, 78, 79, 82, 98 };
    // The asset-folder generation: the creature record's kind and mark fields, the item record's quick-loot,
    // podium, tier, charges and duration fields, 16-bit missile and spell ids, the forge, VIP groups and the
    // market detail's sixteenth attribute; the classic-file switches and the pre-1281 widths dropped.
    const std::vector<int> v1281
        = joined(v1098, { 16, 18, 61, 71, 98 }, { 41, 77, 83, 84, 85, 86, 87, 88, 90, 91, 93, 94, 96, 110 });
    // Tile environment values, the aware-range request, a leading zero byte at login, podium look items, the
    // extra resource, 16-bit effect ids, the container kind block, the extra player-state byte, skills 10 and
    // 12 and 13 on, combat statistics, convergence, familiars and open-container extras.
    const std::vector<int> v1340
        = joined(v1281, { 83, 84 }, { 13, 30, 62, 89, 92, 105, 106, 108, 109, 111, 113, 119, 123, 126, 127 });
    // The block frames' generation with the session-key login, base positions in map moves, the short 0x85
    // record, 16-bit counts, stack positions in added things, and the fields of wings, auras, shaders,
    // paperdolls, attached effects, item texts, harmony, soulseals and the fight-mode message without its
    // first byte.
    const std::vector<int> v1510
        = joined(v1340, {}, { 31, 69, 95, 97, 101, 102, 103, 104, 112, 117, 118, 124, 128, 130, 131, 132, 134, 136 });
    return { fromList("860", 860, v860), fromList("1098", 1098, v1098), fromList("1281", 1281, v1281),
        fromList("1340", 1340, v1340), fromList("1510", 1510, v1510) };
}

} // namespace

std::vector<int> Profile::featureList() const
{
    std::vector<int> out;
    for (int n = 0; n < FeatureCount; ++n)
        if (features.test(static_cast<size_t>(n)))
            out.push_back(n);
    return out;
}

Profile Profile::make(std::string name, const uint16_t clientVersion, const uint16_t protocolVersion,
    const std::initializer_list<int> features)
{
    Profile profile = fromList(std::move(name), clientVersion, std::vector<int>(features));
    profile.protocolVersion = protocolVersion;
    return profile;
}

const std::vector<Profile>& Profile::named()
{
    static const std::vector<Profile> profiles = makeNamed();
    return profiles;
}

const Profile& Profile::byName(const std::string& name)
{
    for (const Profile& profile : named())
        if (profile.name == name)
            return profile;
    throw std::invalid_argument("no profile named " + name);
}

} // namespace gameserver
