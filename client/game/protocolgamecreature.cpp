// The creature record of a thing record and the small records creature messages share (outfit, icon
// list, paperdoll description, character inspection), and the messages that change one known creature.
// Every record is read to its last byte whether or not the creature it names is known, so that the
// message stays in step.
#include <optional>

#include <fmt/format.h>

#include <client/core/gamefeatures.h>
#include <client/map/map.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/attachedeffectmanager.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/paperdoll.h>
#include <client/objects/paperdollmanager.h>
#include <client/things/outfit.h>
#include <client/things/thingtypemanager.h>

#include <framework/core/logger.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "game.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

// Creature kinds on the wire.
enum CreatureKind : uint8_t
{
    KindPlayer = 0,
    KindMonster = 1,
    KindNpc = 2,
    KindSummonOwn = 3,
    KindSummonOther = 4,
    // The highest kind getCreature accepts: 6 and above mark the record invalid, while 5 itself
    // passes and is built as a Monster.
    KindLast = 5,
};

// Below 910 the kind is not sent: it follows from the id's range.
uint8_t kindOfId(const uint32_t id)
{
    // The ranges are tested from the top down, because an id such as 0x40000001 would also pass
    // the second test. Ids from 0x10000000 to 0x3FFFFFFF are players, and whatever lies below is
    // an NPC.
    if (id >= 0x40000000u)
        return KindMonster;
    if (id >= 0x10000000u)
        return KindPlayer;
    return KindNpc;
}

// Player and NPC have their own classes; the other kinds, both summon kinds included, become a
// Monster. The caller has already refused kinds above KindLast, so the fall-through does not hide
// an unknown kind.
CreaturePtr makeCreature(const uint8_t kind)
{
    if (kind == KindPlayer)
        return std::make_shared<Player>();
    if (kind == KindNpc)
        return std::make_shared<Npc>();
    return std::make_shared<Monster>();
}

bool isTypeId(const uint16_t id, const ThingCategory category)
{
    // Ids index the category's type table, so the first id out of range equals the table's size.
    return id < g_things.getThingTypes(category).size();
}

// The colour of a mark byte: the 6 × 6 × 6 colour cube below 216 (its last colour, white, is no mark
// either), the default colour, a plain white that marks nothing, for the others; 255 is no mark.
Color markColor(const uint8_t mark)
{
    if (mark >= 216)
        return Color::white;
    // The mark is a base-6 number whose three digits are red, green and blue, each scaled by 51 to
    // reach 0 to 255. Mark 180 has the digits 5, 0, 0 and gives (255, 0, 0); mark 30 has 0, 5, 0
    // and gives (0, 255, 0).
    return Color::from8bit(static_cast<uint8_t>(mark / 36 * 51), static_cast<uint8_t>(mark / 6 % 6 * 51),
        static_cast<uint8_t>(mark % 6 * 51));
}

std::vector<CreatureIcon> readIcons(InputMessage& message)
{
    const uint8_t count = message.getU8();
    std::vector<CreatureIcon> icons;
    // Four is the size of one entry on the wire: two single bytes and a u16.
    recordfields::reserveFor(icons, count, message, 4);
    for (int i = 0; i < count; ++i) {
        CreatureIcon icon;
        icon.icon = message.getU8();
        icon.category = message.getU8();
        icon.count = message.getU16();
        icons.push_back(icon);
    }
    return icons;
}

// The creature a message names; null, with the parser's debug line, when the map does not know it.
CreaturePtr knownCreature(const uint32_t id, const char* const parser)
{
    // Callers must read their fields whatever this returns: a null means there is nothing to
    // change, not that the rest of the message may be left unread.
    CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature)
        g_logger.traceDebug("ProtocolGame::{}: could not get creature with id {}", parser, id);
    return creature;
}

// What the common body of a creature record carries, read whole before anything is applied.
struct CreatureBody
{
    uint8_t health { 0 };
    Qrv::Direction direction { Qrv::South };
    Outfit outfit;
    Light light;
    uint16_t speed { 0 };
    std::vector<CreatureIcon> icons;
    bool hasIcons { false };
    uint8_t skull { 0 };
    uint8_t shield { 0 };
    // The optional fields tell "not sent" from a sent zero. An empty one makes getCreature skip
    // its setter, so the creature keeps the value it had; a sent zero is applied.
    std::optional<uint8_t> emblem;
    std::optional<uint8_t> kind;
    std::optional<uint8_t> vocation;
    std::optional<uint32_t> masterId;
    std::optional<uint8_t> icon;
    std::optional<uint8_t> mark;
    bool passable { false };
    std::vector<PaperdollPtr> paperdolls;
    std::optional<std::string> shader;
    std::optional<std::vector<uint16_t>> attachedEffects;
};

} // namespace

// Reads an outfit in wire order. A nonzero looktype is followed by four colours and perhaps
// addons, a zero one by a u16 item look instead. Pass withMount as false where the message has no
// mount at this point; that also leaves the wing, aura, effect and shader fields to the caller, as
// getInspectionRecord does.
Outfit ProtocolGame::getOutfit(const InputMessagePtr& message, const bool withMount)
{
    Outfit outfit;
    uint16_t lookType = feature(Qrv::GameLooktypeU16) ? message->getU16() : message->getU8();
    if (lookType != 0) {
        // A looktype outside the table is replaced by 0, yet the colours are still read below: the
        // layout follows the value that was sent, not the corrected one. Testing lookType again
        // after this point would take the wrong branch.
        if (!isTypeId(lookType, ThingCategoryCreature)) {
            g_logger.error("invalid outfit looktype {}", lookType);
            lookType = 0;
        }
        outfit.setCategory(ThingCategoryCreature);
        outfit.setId(lookType);
        outfit.setHead(message->getU8());
        outfit.setBody(message->getU8());
        outfit.setLegs(message->getU8());
        outfit.setFeet(message->getU8());
        if (feature(Qrv::GamePlayerAddons))
            outfit.setAddons(message->getU8());
    } else {
        const uint16_t itemLook = message->getU16();
        // With both looks zero the outfit is drawn from the effect category instead of a creature
        // or an item.
        if (itemLook == 0) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(13);
        } else {
            outfit.setCategory(ThingCategoryItem);
            if (isTypeId(itemLook, ThingCategoryItem)) {
                outfit.setAuxId(itemLook);
            } else {
                // The category stays item here, with 0 standing in for the id that has no type.
                g_logger.error("invalid outfit looktypeex {}", itemLook);
                outfit.setAuxId(0);
            }
        }
    }
    if (withMount && feature(Qrv::GamePlayerMounts)) {
        // The mount id is always sent once the feature is on, but its four colour bytes follow a
        // nonzero mount alone, so skipping them for mount 0 would eat into the next field.
        const uint16_t mount = message->getU16();
        outfit.setMount(mount);
        // The mount's own colours are not kept.
        if (mount != 0 && g_gameFeatures.getClientVersion() > 1280)
            message->skipBytes(4);
    }
    if (withMount && feature(Qrv::GameWingsAurasEffectsShader)) {
        outfit.setWing(message->getU16());
        outfit.setAura(message->getU16());
        outfit.setEffect(message->getU16());
        outfit.setShader(message->getString());
    }
    return outfit;
}

void ProtocolGame::addCreatureIcon(const InputMessagePtr& message, const uint32_t creatureId)
{
    // The list is taken off the message before the lookup, so an unknown creature costs a debug
    // line and not the position in the message.
    const std::vector<CreatureIcon> icons = readIcons(*message);
    const CreaturePtr creature = g_map.getCreatureById(creatureId);
    if (!creature) {
        g_logger.traceDebug("ProtocolGame::addCreatureIcon: could not get creature with id {}", creatureId);
        return;
    }
    creature->setIcons(icons);
}

// Reads one paperdoll description and builds a paperdoll from the registered template with that
// id. It returns null when the id is not registered, but by then all fields have been read, so a
// caller looping over several can simply drop the null and go on.
PaperdollPtr ProtocolGame::getPaperdoll(const InputMessagePtr& message)
{
    const uint16_t id = message->getU16();
    const uint8_t priority = message->getU8();
    const uint8_t common = message->getU8();
    uint8_t colors[4];
    for (uint8_t& color : colors)
        color = message->getU8();
    const std::string shader = message->getString();

    const PaperdollPtr registered = g_paperdolls.getById(id);
    if (!registered)
        return nullptr;
    // The overrides go onto a clone, so that one creature's colours or shader do not change the
    // registered template others are built from.
    PaperdollPtr paperdoll = registered->clone();
    // 255 and 0 keep what the template says.
    if (priority != 255)
        paperdoll->setPriority(priority);
    if (common != 0)
        paperdoll->setColor(common);
    if (colors[0] != 0)
        paperdoll->setHeadColor(colors[0]);
    if (colors[1] != 0)
        paperdoll->setBodyColor(colors[1]);
    if (colors[2] != 0)
        paperdoll->setLegsColor(colors[2]);
    if (colors[3] != 0)
        paperdoll->setFeetColor(colors[3]);
    if (!shader.empty())
        paperdoll->setShader(shader);
    return paperdoll;
}

// Appends to what the vector already holds, which is why the reservation adds its present size: 3
// pairs held and 5 announced ask for room for 8.
void ProtocolGame::getDescriptionPairs(
    const InputMessagePtr& message, const uint8_t count, std::vector<DescriptionPair>& pairs)
{
    // A pair is two strings, at least their two lengths.
    recordfields::reserveFor(pairs, pairs.size() + count, *message, 4);
    for (int i = 0; i < count; ++i) {
        DescriptionPair pair;
        pair.first = message->getString();
        pair.second = message->getString();
        pairs.push_back(std::move(pair));
    }
}

// The caller has already read the item count and passes it in; reading starts at the first item's
// slot. The record is built whole and returned, and nothing is applied to a creature on the map.
CharacterInspection ProtocolGame::getInspectionRecord(
    const InputMessagePtr& message, const uint8_t itemCount, const uint32_t creatureId)
{
    CharacterInspection record;
    record.inspectionType = 3;
    record.creatureId = creatureId;
    // Seven bytes is the least an entry can take: the slot (1), the length of the name (2), the
    // item's id (2), the imbuement count (1) and the description count (1).
    recordfields::reserveFor(record.inventoryItems, itemCount, *message, 7);
    for (int i = 0; i < itemCount; ++i) {
        InspectedInventoryItem entry;
        entry.slot = message->getU8();
        entry.name = message->getString();
        entry.item = getItem(message, 0);
        const uint8_t imbuements = message->getU8();
        recordfields::reserveFor(entry.imbuements, imbuements, *message, 2);
        for (int j = 0; j < imbuements; ++j)
            entry.imbuements.push_back(message->getU16());
        // The count byte is read while the arguments are evaluated, so it leaves the message
        // before the first pair does.
        getDescriptionPairs(message, message->getU8(), entry.descriptions);
        record.inventoryItems.push_back(std::move(entry));
    }
    record.playerName = message->getString();
    // No mount is read here, and since passing false also turns off the wing, aura, effect and
    // shader fields, the block below reads them under the same feature and in the same order as
    // getOutfit.
    record.outfit = getOutfit(message, false);
    if (feature(Qrv::GameWingsAurasEffectsShader)) {
        record.outfit.setWing(message->getU16());
        record.outfit.setAura(message->getU16());
        record.outfit.setEffect(message->getU16());
        record.outfit.setShader(message->getString());
    }
    getDescriptionPairs(message, message->getU8(), record.playerDescriptions);
    return record;
}

// Reads one creature record, whose layout the marker selects: 0x61 introduces a creature with its
// id, kind and name, 0x62 updates a known one, and 0x63 carries little more than a new direction.
// Another marker throws, since its length cannot be known. The result is null when the creature is
// unknown or its kind invalid, so callers must check it before use.
CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& message, const uint16_t marker)
{
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    if (marker == 0x63) {
        const uint32_t id = message->getU32();
        const auto direction = static_cast<Qrv::Direction>(message->getU8());
        // The byte says whether the creature blocks, so 0 means passable. Up to 952 it is not
        // sent, and the check below then leaves the creature's own flag untouched instead of
        // writing this false.
        const bool passable = clientVersion > 952 ? message->getU8() == 0 : false;
        CreaturePtr creature = g_map.getCreatureById(id);
        if (!creature) {
            g_logger.error("ProtocolGame::getCreature: invalid creature");
            return nullptr;
        }
        creature->setDirection(direction);
        if (clientVersion > 952)
            creature->setPassable(passable);
        return creature;
    }
    if (marker != 0x61 && marker != 0x62)
        throw stdext::exception("ProtocolGame::getCreature: invalid creature opcode");

    const bool isNew = marker == 0x61;
    // Zero stands for "no local player, or one without an id yet". The lambda below tests for it,
    // as otherwise a master of 0 would match and the summon would count as the player's own.
    const uint32_t localId = m_localPlayer ? m_localPlayer->getId() : 0;
    // A summon's kind on the wire is 3; whose it is follows from its master.
    const auto summonKind = [localId](const uint32_t master) {
        return master == localId && localId != 0 ? KindSummonOwn : KindSummonOther;
    };
    CreaturePtr creature;
    uint32_t id = 0;
    std::optional<uint8_t> recordKind;
    std::optional<uint32_t> recordMaster;
    // Cleared instead of returning early, so that the body is still consumed; the null return
    // waits until the last field has been read.
    bool valid = true;
    if (isNew) {
        const uint32_t removeId = message->getU32();
        id = message->getU32();
        // The id's range gives the kind until a sent byte replaces it. Below 910 recordKind stays
        // empty, so the guess decides which class is built but is not passed to setType from here.
        uint8_t kind = kindOfId(id);
        if (clientVersion >= 910) {
            kind = message->getU8();
            if (kind == KindSummonOwn && clientVersion > 1280) {
                // The master is sent for kind 3 and must be read before the name. If the local
                // player's id is 0x10000005, that master leaves the kind at 3, and another master
                // turns it into 4.
                recordMaster = message->getU32();
                kind = summonKind(*recordMaster);
            }
            recordKind = kind;
        }
        const std::string name = message->getString();
        if (kind > KindLast) {
            // The rest of the record is read all the same, so that the message stays in step.
            g_logger.error("ProtocolGame::getCreature: creature type is invalid");
            valid = false;
        } else {
            // The server names a creature to forget in exchange for the new one. When both ids are
            // equal the removal is skipped, since it would drop the very creature the lookup below
            // is meant to find again.
            if (removeId != id)
                g_map.removeCreatureById(removeId);
            creature = g_map.getCreatureById(id);
            // The local player's object is reused instead of making a second one for the same
            // person. It is matched by id, or by name while it has no id yet; setId below then
            // gives it one, and later records match by id.
            if (!creature && m_localPlayer
                && (localId == id || (kind == KindPlayer && localId == 0 && m_localPlayer->getName() == name)))
                creature = m_localPlayer;
            if (!creature) {
                creature = makeCreature(kind);
                creature->onCreate();
            }
            creature->setId(id);
            creature->setName(name);
            // A reused creature may still hold an old master, so a record without one resets it to
            // 0. A master in the body further down overrides this again.
            creature->setMasterId(recordMaster.value_or(0));
            g_map.addCreature(creature);
        }
    } else {
        // A known creature sends its id alone before the body: no id to remove, no kind and no
        // name, so those keep their earlier values.
        id = message->getU32();
        creature = g_map.getCreatureById(id);
        if (!creature) {
            g_logger.error("ProtocolGame::getCreature: server said that a creature is known, but it's not");
            valid = false;
        }
    }

    // From here both markers share one layout. The reads must stay in this order, each under its
    // own feature or version test, because one field too many or too few shifts all that follow.
    CreatureBody body;
    body.health = message->getU8();
    body.direction = static_cast<Qrv::Direction>(message->getU8());
    body.outfit = getOutfit(message, true);
    body.light.intensity = message->getU8();
    body.light.color = message->getU8();
    body.speed = message->getU16();
    if (clientVersion > 1280) {
        body.icons = readIcons(*message);
        // Remembers that a list was sent, so that an empty one still reaches setIcons and is not
        // mistaken for a client version without icon lists.
        body.hasIcons = true;
    }
    body.skull = message->getU8();
    body.shield = message->getU8();
    // Where features 14, 41 and 54 meet, the fields come in the order they are listed here.
    if (isNew && feature(Qrv::GameCreatureEmblems))
        body.emblem = message->getU8();
    if (feature(Qrv::GameThingMarks)) {
        // The kind comes again in the body, also for a known creature, whose header has none.
        // Above 1280 kind 0 is followed by a vocation byte and kind 3 by the master's id; other
        // kinds add nothing.
        uint8_t kind = message->getU8();
        if (clientVersion > 1280) {
            if (kind == KindPlayer) {
                body.vocation = message->getU8();
            } else if (kind == KindSummonOwn) {
                body.masterId = message->getU32();
                kind = summonKind(*body.masterId);
            }
        }
        body.kind = kind;
    }
    if (feature(Qrv::GameCreatureIcons))
        body.icon = message->getU8();
    if (feature(Qrv::GameThingMarks)) {
        body.mark = message->getU8();
        if (clientVersion <= 1280)
            message->getU16(); // not kept
    }
    if (clientVersion > 1280)
        message->getU8(); // not kept
    // As in the short record, 0 means passable. Below 854 the byte is not sent and the creature is
    // set as blocking.
    body.passable = clientVersion >= 854 ? message->getU8() == 0 : false;
    if (feature(Qrv::GameCreaturePaperdolls)) {
        const uint8_t count = message->getU8();
        // A description with an unregistered id gives null and is left out, but its bytes have
        // been read, so the next one starts in the right place.
        for (int i = 0; i < count; ++i)
            if (PaperdollPtr paperdoll = getPaperdoll(message))
                body.paperdolls.push_back(std::move(paperdoll));
    }
    if (feature(Qrv::GameCreatureShader))
        body.shader = message->getString();
    if (feature(Qrv::GameCreatureAttachedEffects)) {
        const uint8_t count = message->getU8();
        std::vector<uint16_t> effects;
        recordfields::reserveFor(effects, count, *message, 2);
        for (int i = 0; i < count; ++i)
            effects.push_back(message->getU16());
        // Set even when the count is 0: an empty list must still clear the old effects below,
        // while an absent one leaves them alone.
        body.attachedEffects = std::move(effects);
    }

    // The message now stands behind the record, so giving up here does not disturb whatever is
    // read next.
    if (!valid)
        return nullptr;
    // Scripts hear the changes in this order; what the order leaves out follows it as read.
    creature->setHealthPercent(body.health);
    creature->setDirection(body.direction);
    creature->setOutfit(body.outfit);
    creature->setSpeed(body.speed);
    creature->setSkull(body.skull);
    creature->setShield(body.shield);
    creature->setPassable(body.passable);
    creature->setLight(body.light);
    // The body's master is newer in the record and wins over the one in the header. With neither
    // sent, the master is left as it is.
    if (const std::optional<uint32_t> master = body.masterId ? body.masterId : recordMaster)
        creature->setMasterId(*master);
    if (body.shader)
        creature->setShader(*body.shader);
    if (body.attachedEffects) {
        // The list replaces the temporary effects instead of adding to them, so the old ones go
        // first. Ids without a registered effect are passed over.
        creature->clearTemporaryAttachedEffects();
        for (const uint16_t effectId : *body.attachedEffects)
            if (const AttachedEffectPtr effect = g_attachedEffects.getById(effectId))
                creature->attachEffect(effect);
    }
    if (body.emblem)
        creature->setEmblem(*body.emblem);
    // The body's kind takes precedence, and the header's serves when the feature that puts it in
    // the body is off. Both have already been through summonKind where a master was sent.
    if (const std::optional<uint8_t> kind = body.kind ? body.kind : recordKind)
        creature->setType(*kind);
    if (body.vocation)
        creature->setVocation(*body.vocation);
    if (body.icon)
        creature->setIcon(*body.icon);
    if (body.hasIcons)
        creature->setIcons(body.icons);
    if (body.mark)
        creature->setMarked(markColor(*body.mark));
    // Paperdolls are only added here: one whose id the creature already has is skipped, so a
    // repeated record does not attach it twice, and those the record does not name stay attached.
    for (const PaperdollPtr& paperdoll : body.paperdolls)
        if (!creature->hasPaperdollById(paperdoll->getId()))
            creature->attachPaperdoll(paperdoll);
    return creature;
}

void ProtocolGame::parseCreatureHealth(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t percent = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureHealth"))
        creature->setHealthPercent(percent);
}

void ProtocolGame::parseCreatureLight(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    Light light;
    light.intensity = message->getU8();
    light.color = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureLight"))
        creature->setLight(light);
}

void ProtocolGame::parseCreatureOutfit(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // A change of outfit uses the same layout as the body of a creature record, mount and wing
    // fields included.
    const Outfit outfit = getOutfit(message, true);
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureOutfit"))
        creature->setOutfit(outfit);
}

void ProtocolGame::parseCreatureSpeed(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // From 1059 the base speed comes before the current speed. Zero doubles as "not sent", so
    // below that version, or when the server sends 0, the base speed is left unchanged.
    const uint16_t baseSpeed = g_gameFeatures.getClientVersion() >= 1059 ? message->getU16() : 0;
    const uint16_t speed = message->getU16();
    const CreaturePtr creature = knownCreature(id, "parseCreatureSpeed");
    if (!creature)
        return;
    creature->setSpeed(speed);
    if (baseSpeed != 0)
        creature->setBaseSpeed(baseSpeed);
}

void ProtocolGame::parseCreatureSkulls(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t skull = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureSkulls"))
        creature->setSkull(skull);
}

void ProtocolGame::parseCreatureShields(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t shield = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureShields"))
        creature->setShield(shield);
}

void ProtocolGame::parseCreatureUnpass(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // The wire states that the creature blocks, the creature stores that it can be passed, hence
    // the negation: 1 becomes setPassable(false).
    const bool unpassable = message->getU8() != 0;
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureUnpass"))
        creature->setPassable(!unpassable);
}

void ProtocolGame::parseCreatureType(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t type = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureType"))
        creature->setType(type);
}

void ProtocolGame::parsePlayerHelpers(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t helpers = message->getU16();
    // The creature serves as a check alone: the session receives the count without an id, and
    // nothing is reported for an unknown one.
    if (knownCreature(id, "parsePlayerHelpers"))
        g_game.processPlayerHelpers(helpers);
}

void ProtocolGame::parseCreatureTyping(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const bool typing = message->getU8() != 0;
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureTyping"))
        creature->setTyping(typing);
}

void ProtocolGame::parseCreatureShader(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const std::string shader = message->getString();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureShader"))
        creature->setShader(shader);
}

void ProtocolGame::parseAttachedEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    const CreaturePtr creature = knownCreature(id, "parseAttachedEffect");
    if (!creature)
        return;
    // Adds one effect beside those already attached, unlike a creature record, which clears the
    // temporary ones first. An unregistered effect id changes nothing.
    if (const AttachedEffectPtr effect = g_attachedEffects.getById(effectId))
        creature->attachEffect(effect);
}

void ProtocolGame::parseDetachEffect(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint16_t effectId = message->getU16();
    if (const CreaturePtr creature = knownCreature(id, "parseDetachEffect"))
        creature->detachEffectById(effectId);
}

void ProtocolGame::parseCreatureMark(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // This byte goes to the timed square as it was sent; it does not pass through markColor, which
    // serves the mark in a creature record.
    const uint8_t color = message->getU8();
    if (const CreaturePtr creature = knownCreature(id, "parseCreatureMark"))
        creature->addTimedSquare(color);
}

void ProtocolGame::parseTrappers(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    // A count above 8 is logged but not cut down, because the ids are in the message all the same
    // and stopping at 8 would leave the others to be read as the next fields.
    if (count > 8)
        g_logger.error("ProtocolGame::parseTrappers: too many trappers");
    // Known trappers change nothing; the ids are read to stay in step.
    for (int i = 0; i < count; ++i)
        knownCreature(message->getU32(), "parseTrappers");
}

void ProtocolGame::parseCreaturesMark(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Below 1076 no kind is sent, and the 1 leads to the last branch below, the timed square.
    uint8_t kind = 1;
    if (g_gameFeatures.getClientVersion() >= 1076)
        kind = message->getU8();
    // The value is read for kind 0 too, where it is not used, since the byte is part of the
    // message whatever the kind.
    const uint8_t value = message->getU8();
    const CreaturePtr creature = knownCreature(id, "parseCreaturesMark");
    if (!creature)
        return;
    if (kind == 2) {
        // The static square takes a finished colour, so the index is converted here; the timed
        // square below is given the raw index.
        creature->showStaticSquare(Creature::colorFromIndex(value));
    } else if (kind == 0) {
        // Hiding covers both squares, since kind 0 does not say which of the two was shown.
        creature->hideStaticSquare();
        creature->hideTimedSquare();
    } else {
        creature->addTimedSquare(value);
    }
}

void ProtocolGame::parseCreatureData(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    const uint8_t type = message->getU8();
    const CreaturePtr creature = knownCreature(id, "parseCreatureData");
    switch (type) {
        case 11:
        case 12:
        case 13: {
            const uint8_t vocation = message->getU8();
            if (creature)
                creature->setVocation(vocation);
            break;
        }
        case 14:
            // The icon list is read and the creature looked up again by id inside, so this works
            // the same whether or not the lookup above found it.
            addCreatureIcon(message, id);
            break;
        case 0:
            // A whole creature record follows, led by its u16 marker. getCreature applies the
            // record to the creature itself, so the pointer it returns is not needed.
            getCreature(message, message->getU16());
            break;
        default:
            break;
    }
}

void ProtocolGame::parseAttachPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // Read before the lookup, so that the description is consumed even if the creature is unknown.
    // A null means an unregistered id and attaches nothing.
    const PaperdollPtr paperdoll = getPaperdoll(message);
    const CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature) {
        g_logger.traceError("ProtocolGame::parseAttachPaperdoll: could not get creature with id {}", id);
        return;
    }
    if (paperdoll && !creature->hasPaperdollById(paperdoll->getId()))
        creature->attachPaperdoll(paperdoll);
}

void ProtocolGame::parseDetachPaperdoll(const InputMessagePtr& message)
{
    const uint32_t id = message->getU32();
    // The flag decides how the u16 after it is understood, as a slot or as a paperdoll id. Its
    // width is the same either way, so both fields can be read before the creature is looked up.
    const bool bySlot = message->getU8() != 0;
    const uint16_t value = message->getU16();
    const CreaturePtr creature = g_map.getCreatureById(id);
    if (!creature) {
        g_logger.traceError("ProtocolGame::parseDetachPaperdoll: could not get creature with id {}", id);
        return;
    }
    // A slot is narrowed to the low byte of the value, while an id uses all 16 bits.
    if (bySlot)
        creature->detachPaperdollBySlot(static_cast<uint8_t>(value));
    else
        creature->detachPaperdollById(value);
}
