/*
 * Appends item, outfit, icon, paperdoll and creature records to a ByteWriter, choosing fields by
 * client version, feature number and the values being written. The records carry no field tags, so
 * the order of the writes is the format, and a field left out or added shifts everything after it.
 * The creature writer calls the outfit, icon and paperdoll writers in the middle of its own
 * record; the item writer stands alone. Nothing is kept between calls.
 */
#include "records.h"

namespace gameserver {

// With withId false the record starts after the id, and the reader must already know the type,
// because the type's flags decide which fields follow.
void writeItem(
    ByteWriter& out, const Profile& profile, const ItemType& type, const bool withId, const ItemDetails& details)
{
    const uint16_t v = profile.clientVersion;
    auto f = [&](const int n) { return profile.feature(n); };
    if (withId)
        out.addU16(type.id);
    // The 1281 profile and those built on it also set feature 41, so the version test is what
    // keeps this byte out of their items.
    if (v <= 1280 && f(41))
        out.addU8(0); // mark
    if (type.hasCount()) {
        // A negative count in the details selects the type's own; zero is a real count and is sent
        // as 0.
        const int count = details.count >= 0 ? details.count : type.count;
        if (f(104))
            out.addU16(static_cast<uint16_t>(count));
        else
            out.addU8(static_cast<uint8_t>(count));
    }
    if (f(15) && type.phases >= 2)
        out.addU8(0); // animation phase
    if (type.container) {
        if (f(106)) {
            // The kind byte tells the reader how many 32-bit values follow, so each case must keep
            // its number of writes. Kind 11 takes 13 bytes with the kind itself above version 1331
            // and 9 bytes up to it; a kind without a case is the byte alone.
            out.addU8(details.containerKind);
            switch (details.containerKind) {
                case 1:
                case 2:
                case 8:
                    out.addU32(1);
                    break;
                case 3:
                    out.addU32(1);
                    out.addU32(2);
                    break;
                case 9:
                    out.addU32(1);
                    if (v > 1331)
                        out.addU32(2);
                    break;
                case 11:
                    out.addU32(1);
                    out.addU32(2);
                    if (v > 1331)
                        out.addU32(3);
                    break;
                default:
                    break;
            }
        } else {
            if (f(83))
                out.addU8(0); // no quick-loot flags
            if (f(84))
                out.addU8(0); // no quiver ammunition
        }
    }
    // An empty podium still fills its whole layout: 6 bytes in the 1281 profile, 8 in 1340, where
    // feature 89 adds the item look.
    if (f(85) && type.podium) {
        out.addU16(0); // no look type
        if (f(89))
            out.addU16(0); // no item look
        out.addU16(0); // no mount
        out.addU8(2); // direction
        out.addU8(1); // visible
    }
    if (f(86) && profile.usesAssets() && type.classification != 0)
        out.addU8(details.tier);
    // Any one of the three flags brings the duration, and it is written once even if several are
    // set.
    if (f(88) && (type.clockExpire || type.expire || type.expireStop)) {
        out.addU32(details.duration);
        out.addU8(0);
    }
    if (f(87) && type.wearOut) {
        out.addU32(details.charges);
        out.addU8(0);
    }
    if (f(112) && type.extraField)
        out.addU16(0);
    // Shader and text depend on the profile alone, so an item without them still sends an empty
    // string for each.
    if (f(101))
        out.addString(details.shader);
    if (f(117))
        out.addString(details.text);
}

void writeOutfit(ByteWriter& out, const Profile& profile, const Outfit& outfit, const bool withMount)
{
    if (profile.feature(42))
        out.addU16(outfit.lookType);
    else
        out.addU8(outfit.lookType);
    // Look type 0 means the creature looks like an item: lookTypeEx takes the place of the colours
    // and addons.
    if (outfit.lookType != 0) {
        out.addU8(outfit.head);
        out.addU8(outfit.body);
        out.addU8(outfit.legs);
        out.addU8(outfit.feet);
        if (profile.feature(44))
            out.addU8(outfit.addons);
    } else {
        out.addU16(outfit.lookTypeEx);
    }
    // The mount's colours follow only a non-zero mount above version 1280: in the 1281 profile
    // mount 0 takes 2 bytes and any other mount 6.
    if (withMount && profile.feature(12)) {
        out.addU16(outfit.mount);
        if (outfit.mount != 0 && profile.clientVersion > 1280) {
            out.addU8(outfit.mountHead);
            out.addU8(outfit.mountBody);
            out.addU8(outfit.mountLegs);
            out.addU8(outfit.mountFeet);
        }
    }
    // These fields hang on withMount but not on feature 12, so a profile with 118 alone would
    // still send them.
    if (withMount && profile.feature(118)) {
        out.addU16(outfit.wings);
        out.addU16(outfit.aura);
        out.addU16(outfit.effect);
        out.addString(outfit.shader);
    }
}

void writeIcons(ByteWriter& out, const std::vector<Icon>& icons)
{
    // The count is a single byte, so a list may hold at most 255 icons; each one adds 4 bytes.
    out.addU8(icons.size());
    for (const Icon& icon : icons) {
        out.addU8(icon.first);
        out.addU8(icon.second);
        out.addU16(icon.third);
    }
}

void writePaperdoll(ByteWriter& out, const uint16_t id)
{
    out.addU16(id);
    out.addU8(255); // keep the registered first value
    out.addU8(0); // keep the colours
    for (int i = 0; i < 4; ++i)
        out.addU8(0);
    out.addString(""); // keep the shader
}

// New sends the full record, Known leaves out the replaced id, the name, the first kind field and
// the emblem, and Turn sends only the id, direction and passability. removeId is used for New
// alone.
void writeCreature(ByteWriter& out, const Profile& profile, const Creature& creature, const CreatureMarker marker,
    const uint32_t removeId)
{
    const uint16_t v = profile.clientVersion;
    auto f = [&](const int n) { return profile.feature(n); };
    // On the wire a summon is kind 3 whoever its master is; the client tells its own from the master id.
    const int kind = creature.kind == 4 ? 3 : creature.kind;
    out.addU16(static_cast<uint16_t>(marker));
    if (marker == CreatureMarker::Turn) {
        out.addU32(creature.id);
        out.addU8(creature.direction);
        // The turn record gains this byte later than the full record below, which has it from 854:
        // a version 860 client gets it there but not here.
        if (v > 952)
            out.addU8(creature.unpassable ? 1 : 0);
        return;
    }
    if (marker == CreatureMarker::New) {
        out.addU32(removeId);
        out.addU32(creature.id);
        if (v >= 910) {
            out.addU8(kind);
            if (kind == 3 && v > 1280)
                out.addU32(creature.master);
        }
        out.addString(creature.name);
    } else {
        out.addU32(creature.id);
    }
    out.addU8(creature.health);
    out.addU8(creature.direction);
    writeOutfit(out, profile, creature.outfit, true);
    out.addU8(creature.lightIntensity);
    out.addU8(creature.lightColour);
    out.addU16(creature.speed);
    if (v > 1280)
        writeIcons(out, creature.icons);
    out.addU8(creature.skull);
    out.addU8(creature.shield);
    if (marker == CreatureMarker::New && f(14))
        out.addU8(creature.emblem);
    // Above version 1280 a new summon carries its kind and master twice, near the name and again
    // here; for a known creature this is the only place. Kind 0 is followed by a zero byte instead
    // of a master, and other kinds by nothing.
    if (f(41)) {
        out.addU8(kind);
        if (v > 1280) {
            if (kind == 0)
                out.addU8(0);
            else if (kind == 3)
                out.addU32(creature.master);
        }
    }
    if (f(54))
        out.addU8(creature.icon);
    if (f(41)) {
        out.addU8(creature.mark);
        if (v <= 1280)
            out.addU16(0);
    }
    if (v > 1280)
        out.addU8(0);
    if (v >= 854)
        out.addU8(creature.unpassable ? 1 : 0);
    if (f(128)) {
        out.addU8(creature.paperdolls.size());
        for (const uint16_t paperdoll : creature.paperdolls)
            writePaperdoll(out, paperdoll);
    }
    if (f(102))
        out.addString(creature.shader);
    if (f(103)) {
        // As with the paperdolls, the count byte is sent even for an empty list, since the reader
        // needs the 0 to know that no ids follow.
        out.addU8(creature.attachedEffects.size());
        for (const uint16_t effect : creature.attachedEffects)
            out.addU16(effect);
    }
}

} // namespace gameserver
