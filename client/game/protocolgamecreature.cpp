// The creature record of a thing record: the creature found or made by its marker, registered with
// the map, and the plain fields of its record applied to it. Icons, paperdolls, shaders and attached
// effects of the record are read to their last byte and not applied yet.
#include <client/core/gamefeatures.h>
#include <client/map/map.h>
#include <client/objects/creature.h>
#include <client/objects/localplayer.h>
#include <client/things/outfit.h>

#include <framework/core/logger.h>
#include <framework/net/inputmessage.h>
#include <framework/stdext/exception.h>

#include "protocolgame.h"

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
    KindLast = 5,
};

// Below 910 the kind is not sent: it follows from the id's range.
uint8_t kindOfId(const uint32_t id)
{
    if (id >= 0x40000000u)
        return KindMonster;
    if (id >= 0x10000000u)
        return KindPlayer;
    return KindNpc;
}

CreaturePtr makeCreature(const uint8_t kind)
{
    if (kind == KindPlayer)
        return std::make_shared<Player>();
    if (kind == KindNpc)
        return std::make_shared<Npc>();
    return std::make_shared<Monster>();
}

void skipIcons(InputMessage& message)
{
    const uint8_t count = message.getU8();
    for (int i = 0; i < count; ++i) {
        message.getU8();
        message.getU8();
        message.getU16();
    }
}

void skipPaperdoll(InputMessage& message)
{
    message.getU16();
    for (int i = 0; i < 6; ++i)
        message.getU8();
    message.getString();
}

} // namespace

Outfit ProtocolGame::getOutfit(const InputMessagePtr& message, const bool withMount)
{
    Outfit outfit;
    const uint16_t lookType = feature(Qrv::GameLooktypeU16) ? message->getU16() : message->getU8();
    if (lookType != 0) {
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
        if (itemLook == 0) {
            outfit.setCategory(ThingCategoryEffect);
            outfit.setAuxId(13);
        } else {
            outfit.setCategory(ThingCategoryItem);
            outfit.setAuxId(itemLook);
        }
    }
    if (withMount && feature(Qrv::GamePlayerMounts)) {
        const uint16_t mount = message->getU16();
        outfit.setMount(mount);
        if (mount != 0 && g_gameFeatures.getClientVersion() > 1280) {
            for (int i = 0; i < 4; ++i)
                message->getU8(); // mount colours
        }
    }
    if (withMount && feature(Qrv::GameWingsAurasEffectsShader)) {
        outfit.setWing(message->getU16());
        outfit.setAura(message->getU16());
        outfit.setEffect(message->getU16());
        outfit.setShader(message->getString());
    }
    return outfit;
}

CreaturePtr ProtocolGame::getCreature(const InputMessagePtr& message, const uint16_t marker)
{
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    if (marker == 0x63) {
        const uint32_t id = message->getU32();
        const auto direction = static_cast<Qrv::Direction>(message->getU8());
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
    CreaturePtr creature;
    bool valid = true;
    if (isNew) {
        const uint32_t removeId = message->getU32();
        const uint32_t id = message->getU32();
        uint8_t kind = kindOfId(id);
        uint32_t masterId = 0;
        if (clientVersion >= 910) {
            kind = message->getU8();
            if (kind == KindSummonOwn && clientVersion > 1280) {
                masterId = message->getU32();
                if (!m_localPlayer || masterId != m_localPlayer->getId())
                    kind = KindSummonOther;
            }
        }
        const std::string name = message->getString();
        if (kind > KindLast) {
            g_logger.error("ProtocolGame::getCreature: creature type is invalid");
            valid = false;
        } else {
            if (removeId != id)
                g_map.removeCreatureById(removeId);
            creature = g_map.getCreatureById(id);
            if (!creature && m_localPlayer
                && (m_localPlayer->getId() == id
                    || (kind == KindPlayer && m_localPlayer->getId() == 0 && m_localPlayer->getName() == name)))
                creature = m_localPlayer;
            if (!creature) {
                creature = makeCreature(kind);
                creature->onCreate();
            }
            creature->setId(id);
            creature->setName(name);
            creature->setMasterId(masterId);
            g_map.addCreature(creature);
        }
    } else {
        const uint32_t id = message->getU32();
        creature = g_map.getCreatureById(id);
        if (!creature) {
            g_logger.error("ProtocolGame::getCreature: server said that a creature is known, but it's not");
            valid = false;
        }
    }

    const uint8_t health = message->getU8();
    const auto direction = static_cast<Qrv::Direction>(message->getU8());
    const Outfit outfit = getOutfit(message, true);
    Light light;
    light.intensity = message->getU8();
    light.color = message->getU8();
    const uint16_t speed = message->getU16();
    if (clientVersion > 1280)
        skipIcons(*message);
    const uint8_t skull = message->getU8();
    const uint8_t shield = message->getU8();
    if (isNew && feature(Qrv::GameCreatureEmblems))
        message->getU8();
    if (feature(Qrv::GameThingMarks)) {
        const uint8_t kind = message->getU8();
        if (clientVersion > 1280) {
            if (kind == KindPlayer)
                message->getU8();
            else if (kind == KindSummonOwn)
                message->getU32();
        }
    }
    if (feature(Qrv::GameCreatureIcons))
        message->getU8();
    if (feature(Qrv::GameThingMarks)) {
        message->getU8();
        if (clientVersion <= 1280)
            message->getU16();
    }
    if (clientVersion > 1280)
        message->getU8();
    const bool passable = clientVersion >= 854 ? message->getU8() == 0 : false;
    if (feature(Qrv::GameCreaturePaperdolls)) {
        const uint8_t count = message->getU8();
        for (int i = 0; i < count; ++i)
            skipPaperdoll(*message);
    }
    if (feature(Qrv::GameCreatureShader))
        message->getString();
    if (feature(Qrv::GameCreatureAttachedEffects)) {
        const uint8_t count = message->getU8();
        for (int i = 0; i < count; ++i)
            message->getU16();
    }

    if (!valid)
        return nullptr;
    creature->setHealthPercent(health);
    creature->setDirection(direction);
    creature->setOutfit(outfit);
    creature->setSpeed(speed);
    creature->setSkull(skull);
    creature->setShield(shield);
    creature->setPassable(passable);
    creature->setLight(light);
    return creature;
}
