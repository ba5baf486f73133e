// The parsers of the player's own numbers and state: basic data, statistics, skills and combat
// statistics, blessings, death, balances, cooldowns, states, fight modes, virtues, weapon proficiency,
// prices, item information and the inventory's counts. Each reads exactly its fields, whose widths move
// with the client version and the game features, and hands them to the local player, the session or
// straight to Lua on g_game.
#include <map>
#include <tuple>

#include <client/core/gamefeatures.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/objectluavaluecasts.h>
#include <client/things/thingtypemanager.h>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/inputmessage.h>

#include "game.h"
#include "itemtypes.h"
#include "protocolgame.h"
#include "recordfields.h"

namespace {

using recordfields::reserveFor;
using recordfields::skipRestOfMessage;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

uint16_t clientVersion()
{
    return g_gameFeatures.getClientVersion();
}

uint16_t protocolVersion()
{
    return g_gameFeatures.getProtocolVersion();
}

// Health, mana and mana shield all pass through here, so the one feature widens them together. A
// wrong width here shifts every later field of the message.
uint32_t readHealthValue(InputMessage& message)
{
    return feature(Qrv::GameDoubleHealth) ? message.getU32() : message.getU16();
}

// Both widths come back as 16 bits, so the spell list of the basic data and the spell cooldown
// share one type whatever the wire carries.
uint16_t readSpellId(InputMessage& message)
{
    return feature(Qrv::GameDoubleSpellId) ? message.getU16() : message.getU8();
}

// Resources whose balance is a 32-bit number; every other resource carries 64 bits.
bool isU32Resource(const uint8_t type)
{
    // The width has to be known before the balance is read. A type listed on the wrong side would
    // leave the reader four bytes off for whatever follows in the message.
    switch (type) {
        case 30:
        case 31:
        case 32:
        case 33:
        case 86:
        case 87:
            return true;
        default:
            return false;
    }
}

// The amount of an inventory entry from protocol 1500 on: one byte below 0x40, two bytes below 0x80
// (less 0x4000), else four bytes of which the first only marks the form.
uint32_t readInventoryAmount(InputMessage& message)
{
    // The first byte alone decides the length. 0x05 is 5; 0x41 0x2C is 0x412C less 0x4000, so 300;
    // 0x80 0x01 0x86 0xA0 is 0x0186A0, so 100000.
    const uint8_t b = message.getU8();
    if (b < 0x40)
        return b;
    const uint8_t c = message.getU8();
    // The test above has already returned for values below 0x40, so a clear top bit here means
    // 0x40 to 0x7F. The two-byte form therefore covers 0 (0x40 0x00) to 16383 (0x7F 0xFF).
    if ((b & 0x80) == 0)
        return ((uint32_t { b } << 8) + c) - 0x4000;
    const uint8_t d = message.getU8();
    const uint8_t e = message.getU8();
    // The marker byte is left out of the sum, so this form holds at most 24 bits, 16777215.
    return (uint32_t { c } << 16) | (uint32_t { d } << 8) | e;
}

// The largest entry count parsePlayerInventory accepts; a message that claims more is dropped
// whole.
constexpr uint16_t MaxInventoryEntries = 10000;
// The category handed to Lua when the item id is 0, the type is not found or its market name is
// empty.
constexpr uint16_t DefaultWeaponCategory = 32;

} // namespace

// Gives the parsers a player to write to in every case, so they need no null check. Without a
// session player they write to a detached one, and what they store there does not reach
// m_localPlayer through this method. Parsers that must not do that test m_localPlayer themselves,
// as parsePlayerInventory does.
LocalPlayer& ProtocolGame::player()
{
    if (m_localPlayer)
        return *m_localPlayer;
    // Made on first need and then kept, so the values of several messages gather on the same
    // object.
    if (!m_detachedPlayer)
        m_detachedPlayer = std::make_shared<LocalPlayer>();
    return *m_detachedPlayer;
}

// Reads the whole body into locals before it touches the player. Should a read throw, none of the
// three setters has run.
void ProtocolGame::parsePlayerBasicData(const InputMessagePtr& message)
{
    const bool premium = message->getU8() != 0;
    // Read and dropped: the field has no use here, but its four bytes must be consumed for the
    // vocation to be read from the right place.
    if (feature(Qrv::GamePremiumExpiration))
        message->getU32();
    const uint8_t vocation = message->getU8();
    if (feature(Qrv::GameBasicDataExtraByte))
        message->getU8();
    const uint16_t count = message->getU16();
    std::vector<uint16_t> spells;
    // The last argument is the size of one entry on the wire and has to agree with readSpellId:
    // two bytes with the feature, one without.
    reserveFor(spells, count, *message, feature(Qrv::GameDoubleSpellId) ? 2 : 1);
    for (uint16_t i = 0; i < count; ++i)
        spells.push_back(readSpellId(*message));
    if (clientVersion() >= 1281)
        message->getU8();

    player().setPremium(premium);
    player().setVocation(vocation);
    player().setSpells(spells);
}

// Reads fields whose presence and width depend on version and features. Experience rates, magic
// level and store boost time are set while reading; the others wait in locals for the block of
// setters at the end. Optional fields that are absent reach their setters as 0.
void ProtocolGame::parsePlayerStats(const InputMessagePtr& message)
{
    const uint32_t health = readHealthValue(*message);
    const uint32_t maxHealth = readHealthValue(*message);
    uint32_t freeCapacity = feature(Qrv::GameDoubleFreeCapacity) ? message->getU32() : message->getU16();
    // From client 773 the wire counts hundredths. The division drops the fraction: 40050 becomes
    // 400.
    if (clientVersion() >= 773)
        freeCapacity /= 100;
    uint32_t totalCapacity = 0;
    // Sent here only with the feature and below client 1281. parsePlayerSkills has its own reads
    // of a total capacity, under two other features.
    if (feature(Qrv::GameTotalCapacity) && clientVersion() < 1281)
        totalCapacity = static_cast<uint32_t>(message->getU32() / 100.0);
    const uint64_t experience = feature(Qrv::GameDoubleExperience) ? message->getU64() : message->getU32();
    const uint16_t level = feature(Qrv::GameDoubleLevel) ? message->getU16() : message->getU8();
    // Handed on undivided, unlike the skill percents in parsePlayerSkills. With the feature the
    // player therefore gets the wire's larger unit, and its readers have to know that.
    const uint16_t levelPercent = feature(Qrv::GameLevelPercentHundredths) ? message->getU16() : message->getU8();

    if (feature(Qrv::GameExperienceBonus)) {
        // The old form is a single floating-point factor, scaled to a whole percentage: 1.5
        // becomes 150 under index 0.
        if (clientVersion() < 1097) {
            player().setExperienceRate(0, static_cast<uint16_t>(message->getDouble() * 100));
        } else {
            player().setExperienceRate(0, message->getU16());
            // Index 1 drops out of the wire from client 1281, so five values are read before that
            // version and four from it on. The indices of the later ones stay the same either way.
            if (clientVersion() < 1281)
                player().setExperienceRate(1, message->getU16());
            player().setExperienceRate(2, message->getU16());
            player().setExperienceRate(3, message->getU16());
            player().setExperienceRate(4, message->getU16());
        }
    }

    const uint32_t mana = readHealthValue(*message);
    const uint32_t maxMana = readHealthValue(*message);
    // From client 1281 the magic level is no longer part of this message and parsePlayerSkills
    // reads it instead.
    if (clientVersion() < 1281) {
        const uint8_t magicLevel = message->getU8();
        // Without a base value on the wire the base equals the current level, so the two do not
        // appear to differ by a bonus.
        const uint8_t baseMagicLevel = feature(Qrv::GameSkillsBase) ? message->getU8() : magicLevel;
        const uint8_t magicLevelPercent = message->getU8();
        player().setMagicLevel(magicLevel, magicLevelPercent);
        player().setBaseMagicLevel(baseMagicLevel);
    }
    const uint8_t soul = feature(Qrv::GamePlayerSoul) ? message->getU8() : 0;
    const uint16_t stamina = feature(Qrv::GamePlayerStamina) ? message->getU16() : 0;
    const uint16_t baseSpeed = feature(Qrv::GameSkillsBase) ? message->getU16() : 0;
    const uint16_t regeneration = feature(Qrv::GamePlayerRegenerationTime) ? message->getU16() : 0;
    const uint16_t training = feature(Qrv::GameOfflineTrainingTime) ? message->getU16() : 0;
    uint32_t manaShield = 0;
    uint32_t maxManaShield = 0;
    // This tail exists from client 1097: the boost time, one dropped byte and, from 1281, the two
    // mana shield values. Older clients pass 0 for both shield values below.
    if (clientVersion() >= 1097) {
        player().setStoreExpBoostTime(message->getU16());
        message->getU8();
        if (clientVersion() >= 1281) {
            manaShield = readHealthValue(*message);
            maxManaShield = readHealthValue(*message);
        }
    }

    // The setters run in this order whatever the order on the wire, so scripts see one order.
    player().setHealth(health, maxHealth);
    player().setFreeCapacity(freeCapacity);
    player().setTotalCapacity(totalCapacity);
    player().setExperience(experience);
    player().setLevel(level, levelPercent);
    player().setMana(mana, maxMana);
    player().setManaShield(manaShield, maxManaShield);
    player().setStamina(stamina);
    player().setSoul(soul);
    player().setBaseSpeed(baseSpeed);
    player().setRegenerationTime(regeneration);
    player().setOfflineTrainingTime(training);
}

// Reads the skills in wire order: magic level (from client 1281), skills 0 to 6, the additional
// skills, the extra skills and last the combat statistics. Nothing on the wire names a skill, so
// its place alone decides the index it is stored under, and a block read under the wrong feature
// misplaces all that follow.
void ProtocolGame::parsePlayerSkills(const InputMessagePtr& message)
{
    if (clientVersion() >= 1281) {
        const uint16_t magicLevel = message->getU16();
        const uint16_t baseMagicLevel = message->getU16();
        message->getU16();
        const uint16_t percent = message->getU16();
        // The percent arrives in hundredths: 4567 becomes 45.
        player().setMagicLevel(magicLevel, percent / 100);
        player().setBaseMagicLevel(baseMagicLevel);
    }

    for (uint8_t skill = 0; skill <= 6; ++skill) {
        const uint16_t level = feature(Qrv::GameDoubleSkills) ? message->getU16() : message->getU8();
        // Stands for the base level when the feature sends none, so setBaseSkill gets a usable
        // value in both cases.
        uint16_t baseLevel = level;
        if (feature(Qrv::GameSkillsBase))
            baseLevel = feature(Qrv::GameBaseSkillU16) ? message->getU16() : message->getU8();
        uint16_t percent = 0;
        if (clientVersion() < 1281) {
            percent = message->getU8();
        } else {
            // From client 1281 a 16-bit value comes before the percent. It is dropped, but must be
            // read to reach the percent, which is in hundredths here and a plain byte in older
            // clients.
            message->getU16();
            percent = message->getU16() / 100;
        }
        player().setSkill(skill, level, percent);
        player().setBaseSkill(skill, baseLevel);
    }

    // The form shared by the additional and the extra skills: level and base level at 16 bits each
    // and no percent on the wire, so the percent is set to 0.
    const auto readWideSkill = [&](const uint8_t skill) {
        const uint16_t level = message->getU16();
        const uint16_t baseLevel = message->getU16();
        player().setSkill(skill, level, 0);
        player().setBaseSkill(skill, baseLevel);
    };
    if (feature(Qrv::GameAdditionalSkills)) {
        // Without this feature skills 10 and 12 are missing from the wire, not sent as 0. The loop
        // then reads 7, 8, 9 and 11, 16 bytes, instead of six skills in 24 bytes.
        const bool tenthAndTwelfth = feature(Qrv::GameTenthAndTwelfthSkills);
        for (uint8_t skill = 7; skill <= 12; ++skill)
            if ((skill != 10 && skill != 12) || tenthAndTwelfth)
                readWideSkill(skill);
    }
    if (feature(Qrv::GameSkillsExtraByte))
        message->getU8();
    if (feature(Qrv::GameExtraSkills)) {
        // Skills 13 to 15 are three entries; from client 1332 a fourth, 16, follows them.
        const uint8_t last = clientVersion() >= 1332 ? 16 : 15;
        for (uint8_t skill = 13; skill <= last; ++skill)
            readWideSkill(skill);
        player().setTotalCapacity(message->getU32());
        message->getU32();
    }

    // The combat statistics close the message, so without the feature there is nothing left to
    // read.
    if (!feature(Qrv::GameCombatStatistics))
        return;
    const uint32_t totalCapacity = message->getU32();
    const uint32_t baseCapacity = message->getU32();
    // Both capacities arrive in hundredths and lose their fraction: 47050 becomes 470.
    player().setBaseCapacity(baseCapacity / 100);
    player().setTotalCapacity(totalCapacity / 100);
    player().setFlatDamageHealing(message->getU16());
    // The first value is read in a statement of its own because C++ does not fix the order in
    // which arguments are evaluated. Two reads inside one call could swap the fields. The same
    // holds for the converted damage, the imbuements and the forge bonuses below.
    const uint16_t attack = message->getU16();
    player().setAttackInfo(attack, message->getU8());
    const double converted = message->getDouble();
    player().setConvertedDamage(converted, message->getU8());
    const double i1 = message->getDouble();
    const double i2 = message->getDouble();
    const double i3 = message->getDouble();
    const double i4 = message->getDouble();
    const double i5 = message->getDouble();
    player().setImbuements(i1, i2, i3, i4, i5);
    LocalPlayer::DefenseInfo defense;
    defense.a = message->getU16();
    defense.b = message->getU16();
    // This field sits between its neighbours on the wire only with the feature; without it the
    // value is 0 and no bytes are consumed.
    defense.c = feature(Qrv::GameHarmony) ? message->getU16() : 0;
    defense.d = message->getDouble();
    defense.e = message->getDouble();
    defense.f = message->getU16();
    player().setDefenseInfo(defense);
    const uint8_t count = message->getU8();
    std::map<uint8_t, double> absorbs;
    for (uint8_t i = 0; i < count; ++i) {
        const uint8_t element = message->getU8();
        // Keyed by element, so if an element is repeated its last value stays.
        absorbs[element] = message->getDouble();
    }
    player().setCombatAbsorbValues(absorbs);
    const double f1 = message->getDouble();
    const double f2 = message->getDouble();
    const double f3 = message->getDouble();
    player().setForgeBonuses(f1, f2, f3);
}

void ProtocolGame::parseBlessings(const InputMessagePtr& message)
{
    const uint16_t blessings = message->getU16();
    // Clients below 1200 get no status byte, and the player is told 0.
    const uint8_t status = clientVersion() >= 1200 ? message->getU8() : 0;
    player().setBlessings(blessings, status);
}

// Passes the kind of death and the penalty to the session; the local player is not touched here.
void ProtocolGame::parseDeath(const InputMessagePtr& message)
{
    const uint8_t type = feature(Qrv::GameDeathType) ? message->getU8() : 0;
    // The penalty byte exists only for type 0, which is also the type assumed without
    // GameDeathType. In the other cases 100 is passed and no byte is read.
    const uint8_t penalty = type == 0 && feature(Qrv::GamePenaltyOnDeath) ? message->getU8() : 100;
    if (clientVersion() >= 1281)
        message->getU8();
    g_game.processDeath(type, penalty);
}

void ProtocolGame::parseLocalPlayerFlag2A(const InputMessagePtr& message)
{
    const bool available = message->getU8() != 0;
    // This test goes by the protocol version, not by the client version that most optional bytes
    // here depend on.
    if (protocolVersion() >= 1220)
        message->getU8();
    player().setSupplyStashAvailable(available);
}

// The type comes first because it decides the width of the value. 32-bit balances are widened, so
// the player stores one kind of number.
void ProtocolGame::parseResourceBalance(const InputMessagePtr& message)
{
    const uint8_t type = message->getU8();
    const uint64_t value = isU32Resource(type) ? message->getU32() : message->getU64();
    player().setResourceBalance(type, value);
}

// The message has no body to read; its arrival is the whole signal.
void ProtocolGame::parseMultiOfflineTrainingDialog(const InputMessagePtr&)
{
    player().onMultiOfflineTrainingDialog();
}

void ProtocolGame::parsePlayerCancelAttack(const InputMessagePtr& message)
{
    // Without the feature the wire has no sequence and the session is told 0. sendAttack and
    // sendFollow write their sequence under the same feature.
    const uint32_t sequence = feature(Qrv::GameAttackSequence) ? message->getU32() : 0;
    g_game.processAttackCancel(sequence);
}

void ProtocolGame::parseCancelWalk(const InputMessagePtr& message)
{
    const auto direction = static_cast<Qrv::Direction>(message->getU8());
    g_game.processWalkCancel(direction);
}

void ProtocolGame::parseWalkWait(const InputMessagePtr& message)
{
    const uint16_t millis = message->getU16();
    player().lockWalk(millis);
}

// Cooldowns are not stored on the player here: they go straight to the Lua callback, so a script
// has to keep what it wants to show later.
void ProtocolGame::parseSpellCooldown(const InputMessagePtr& message)
{
    const uint16_t spellId = readSpellId(*message);
    const uint32_t time = message->getU32();
    g_lua.callGlobalField("g_game", "onSpellCooldown", spellId, time);
}

void ProtocolGame::parseSpellGroupCooldown(const InputMessagePtr& message)
{
    const uint8_t group = message->getU8();
    const uint32_t time = message->getU32();
    g_lua.callGlobalField("g_game", "onSpellGroupCooldown", group, time);
}

void ProtocolGame::parseMultiUseCooldown(const InputMessagePtr& message)
{
    g_lua.callGlobalField("g_game", "onMultiUseCooldown", message->getU32());
}

void ProtocolGame::parsePlayerState(const InputMessagePtr& message)
{
    // The bit set grows with the client: 8 or 16 bits below 1281, 32 bits up to 1404 and 64 bits
    // from 1405. Narrower forms are zero-extended, so a bit keeps its place in the 64-bit value.
    uint64_t states = 0;
    if (clientVersion() < 1281)
        states = feature(Qrv::GamePlayerStateU16) ? message->getU16() : message->getU8();
    else
        states = clientVersion() < 1405 ? message->getU32() : message->getU64();
    if (clientVersion() >= 1281 && feature(Qrv::GamePlayerStateExtraByte))
        message->getU8();
    player().setStates(states);
}

// Reads the counterpart of what sendChangeFightModes writes, under the same feature tests. A
// change to the layout has to be made in both.
void ProtocolGame::parsePlayerModes(const InputMessagePtr& message)
{
    // Starts from the session's current mode, so that a message without the fight mode passes it
    // on unchanged and does not reset it.
    Qrv::FightModes fightMode = g_game.getFightMode();
    if (!feature(Qrv::GameFightModesWithoutFight))
        fightMode = static_cast<Qrv::FightModes>(message->getU8());
    const auto chaseMode = static_cast<Qrv::ChaseModes>(message->getU8());
    const bool safeFight = message->getU8() != 0;
    auto pvpMode = static_cast<Qrv::PVPModes>(0);
    if (feature(Qrv::GameFightModesWithoutFight) || feature(Qrv::GamePVPMode))
        pvpMode = static_cast<Qrv::PVPModes>(message->getU8());
    g_game.processPlayerModes(fightMode, chaseMode, safeFight, pvpMode);
}

void ProtocolGame::parseRestingAreaState(const InputMessagePtr& message)
{
    const uint8_t first = message->getU8();
    const uint8_t second = message->getU8();
    const std::string text = message->getString();
    g_lua.callGlobalField("g_game", "onRestingAreaState", first, second, text);
}

// The first byte chooses the body: one byte for kinds 0 and 1, a counted list of 16-bit values for
// kind 2.
void ProtocolGame::parseVirtueData(const InputMessagePtr& message)
{
    const uint8_t kind = message->getU8();
    switch (kind) {
        case 0:
            player().setHarmony(message->getU8());
            break;
        case 1:
            player().setSerene(message->getU8() != 0);
            break;
        case 2: {
            const uint8_t count = message->getU8();
            // The reads sit inside the arguments of the log call. Removing that call as mere
            // logging would leave the values unread and shift the rest of the message.
            for (uint8_t i = 0; i < count; ++i)
                g_logger.debug("Unused virtue {} TO-DO L4381", message->getU16());
            break;
        }
        default:
            g_logger.warning(
                "ProtocolGame::parseVirtueData: unknown virtue kind {}, rest of the message skipped", kind);
            // The length of an unknown kind cannot be told, so what follows it in the message is
            // given up too.
            skipRestOfMessage(*message);
            break;
    }
}

void ProtocolGame::parseWeaponProficiency(const InputMessagePtr& message)
{
    const uint16_t itemId = message->getU16();
    const uint32_t experience = message->getU32();
    const uint8_t count = message->getU8();
    std::vector<std::tuple<uint8_t, uint8_t>> perks;
    reserveFor(perks, count, *message, 2);
    for (uint8_t i = 0; i < count; ++i) {
        // Named first, so that the pair keeps its wire order; as two reads in one call the order
        // would be up to the compiler.
        const uint8_t first = message->getU8();
        perks.emplace_back(first, message->getU8());
    }
    uint16_t category = DefaultWeaponCategory;
    // Item id 0 is not looked up at all, and a type that is not found leaves the default category
    // in place.
    const ThingType* type = itemId != 0 ? itemtypes::find(itemId) : nullptr;
    if (type && !type->getMarketData().name.empty())
        category = type->getMarketData().category;
    g_lua.callGlobalField("g_game", "onWeaponProficiency", itemId, experience, perks, category);
}

// Keeps none of the prices. The entries are walked through to leave the message at its next
// opcode.
void ProtocolGame::parseItemsPrices(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        if (clientVersion() <= 1280) {
            message->getU32();
            continue;
        }
        // The tier byte is present only for classified items, so the right length depends on the
        // item types known here: an entry takes 11 bytes with the tier and 10 without.
        if (itemtypes::isClassified(itemId))
            message->getU8();
        message->getU64();
    }
}

void ProtocolGame::parseItemInfo(const InputMessagePtr& message)
{
    const uint8_t count = message->getU8();
    std::vector<std::tuple<ItemPtr, std::string>> list;
    // Five bytes are the least an entry can take: two for the id, one for the count and two for
    // the length of an empty text.
    reserveFor(list, count, *message, 5);
    for (uint8_t i = 0; i < count; ++i) {
        ItemPtr item = Item::create(message->getU16());
        item->setCount(feature(Qrv::GameCountU16) ? message->getU16() : message->getU8());
        list.emplace_back(std::move(item), message->getString());
    }
    g_lua.callGlobalField("g_game", "onItemInfo", list);
}

// Sums the counts per item and tier, then replaces the player's counts in one step and tells Lua.
void ProtocolGame::parsePlayerInventory(const InputMessagePtr& message)
{
    const uint16_t count = message->getU16();
    if (count > MaxInventoryEntries) {
        g_logger.warning("[game_actionBar][parsePlayerInventory]: inventory size {} exceeds maximum allowed {}", count,
            MaxInventoryEntries);
        // The entries cannot be skipped by size, and taking them for opcodes would run them as such.
        skipRestOfMessage(*message);
        return;
    }
    std::map<LocalPlayer::InventoryCountKey, uint32_t> counts;
    for (uint16_t i = 0; i < count; ++i) {
        const uint16_t itemId = message->getU16();
        const uint8_t tier = message->getU8();
        const uint32_t amount = protocolVersion() >= 1500 ? readInventoryAmount(*message) : message->getU16();
        // The tier tells entries apart only for items that have tiers.
        uint32_t& sum = counts[{ itemId, itemtypes::isClassified(itemId) ? tier : uint8_t { 0 } }];
        // Adds without wrapping around. With a sum of 4294967000 there is room for 295 more, so an
        // amount of 500 gives 4294967295 and not a small number.
        sum = amount > UINT32_MAX - sum ? UINT32_MAX : sum + amount;
    }
    // Checked only after the entries are consumed, so the message stays aligned. The detached
    // player is not used here, and Lua is not told of counts that no session player holds.
    if (!m_localPlayer)
        return;
    // Stored before the callback runs, so a script that asks for counts inside it sees the new
    // ones.
    m_localPlayer->setInventoryCounts(std::move(counts));
    g_lua.callGlobalField("g_game", "updateInventoryItems");
}
