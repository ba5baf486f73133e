// Writers of the records that map, item, creature and outfit messages share, each field present exactly when
// its version and feature conditions hold: the item, the creature (new, known or turned), the outfit, the
// creature icons and the paperdoll description.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "bytes.h"
#include "profile.h"
#include "world.h"

namespace gameserver {

// Fields of an item that its type and the message do not fix.
struct ItemDetails
{
    int count { -1 }; // -1: the type's own count
    uint32_t duration { 3600 };
    uint32_t charges { 50 };
    uint8_t tier { 1 };
    uint8_t containerKind { 0 }; // with feature 106
    std::string shader;
    std::string text;
};

void writeItem(
    ByteWriter& out, const Profile& profile, const ItemType& type, bool withId, const ItemDetails& details = {});
void writeOutfit(ByteWriter& out, const Profile& profile, const Outfit& outfit, bool withMount);
void writeIcons(ByteWriter& out, const std::vector<Icon>& icons);
void writePaperdoll(ByteWriter& out, uint16_t id);

enum class CreatureMarker : uint16_t
{
    New = 0x61,
    Known = 0x62,
    Turn = 0x63
};

// The marker and the record after it. A new creature names the one it replaces (0 for none).
void writeCreature(
    ByteWriter& out, const Profile& profile, const Creature& creature, CreatureMarker marker, uint32_t removeId = 0);

} // namespace gameserver
