// The creature reader and the small records it shares with the creature messages (outfit, icons,
// paperdoll description, character inspection), and the creature messages through the dispatcher:
// records of the stand-in's writers, hand-made bodies, and the stand-in's catalogue bodies at every
// profile, over thing types made from the stand-in's world.
#include <gtest/gtest.h>

#include <array>
#include <functional>

#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/objects/attachedeffect.h>
#include <client/objects/attachedeffectmanager.h>
#include <client/objects/creature.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/paperdoll.h>
#include <client/objects/paperdollmanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/exception.h>
#include <tools/gameserver/profile.h>
#include <tools/gameserver/records.h>
#include <tools/gameserver/world.h>

#include "client/game/gameeventtest.h"
#include "client/game/worldthings.h"

namespace {

// In hex this is 0x40000001, one above the first monster id that the id-range test below checks.
constexpr uint32_t RatId = 1073741825;

// Gives two lowercase digits for each byte with no separator, so 0x0a and 0x01 become "0a01". The
// result can be joined to the hand-made bodies, where spaces are optional.
std::string hexOf(const gameserver::Bytes& bytes)
{
    std::string text;
    for (const uint8_t byte : bytes)
        text += fmt::format("{:02x}", byte);
    return text;
}

// Goes through the ByteWriter so that an id in a hand-made body has the same byte order as one in
// a written record: RatId becomes "01000040".
std::string u32(const uint32_t value)
{
    gameserver::ByteWriter out;
    out.addU32(value);
    return hexOf(out.bytes());
}

// Holds one profile for both sides of a test: record() writes by m_profile, and the client reads
// by the version and features set from it. A test has to call useProfile or useVersion before it
// uses m_protocol, known() or read(), since m_protocol is empty until then.
class ProtocolGameCreatureTest : public WorldEventTest
{
protected:
    // The event name handed to the base is the one the helpers test reads back through events().
    ProtocolGameCreatureTest()
        : WorldEventTest({ "onPlayerHelpersUpdate" })
    { }

    // Both managers are globals, so a paperdoll or effect left registered would be found by the
    // next test. Several tests rely on an id such as 9 being unknown.
    void TearDown() override
    {
        g_paperdolls.clear();
        g_attachedEffects.clear();
        WorldEventTest::TearDown();
    }

    // May be called repeatedly within one test. Each call replaces the protocol, so whatever was
    // set on the old one, such as the local player, has to be set again; creatures on the map stay
    // until g_map.clean().
    void useProfile(const std::string& name)
    {
        m_profile = gameserver::Profile::byName(name);
        setVersion(m_profile.clientVersion, m_profile.featureList());
        m_protocol = ProtocolGame::create();
    }

    // A version with no feature on.
    void useVersion(const uint16_t version)
    {
        // The empty feature list here and the one given to setVersion must stay the same, or
        // record() would write fields the reader doesn't expect, or leave out ones it does.
        m_profile = gameserver::Profile::make(std::to_string(version), version, version, {});
        setVersion(version, {});
        m_protocol = ProtocolGame::create();
    }

    // Returns a copy, so a test can change any field and still start from the plain rat at the
    // next call.
    static gameserver::Creature rat() { return gameserver::World::standard().creature(RatId); }

    // The bytes begin with the marker itself, which read() takes off again. The layout follows
    // m_profile, so a record made before a change of profile must not be read after it.
    gameserver::Bytes record(const gameserver::Creature& creature, const gameserver::CreatureMarker marker) const
    {
        gameserver::ByteWriter out;
        gameserver::writeCreature(out, m_profile, creature, marker);
        return out.take();
    }

    // The creature the record gives, and whether the record was read to its last byte.
    std::pair<CreaturePtr, bool> read(const gameserver::Bytes& bytes) const
    {
        const auto input = message(bytes);
        // getCreature takes the marker as an argument and expects the input to stand just behind
        // it, so it is read here first.
        const uint16_t marker = input->getU16();
        CreaturePtr creature = m_protocol->getCreature(input, marker);
        // A null creature is a valid result: the second value still tells whether the reader
        // skipped the rejected record to its end.
        return { creature, input->getUnreadSize() == 0 };
    }

    // A creature of that id on the map, made by its own record.
    CreaturePtr known(const uint32_t id = RatId)
    {
        // Everything but the id stays the rat's. The New marker makes the reader create the
        // creature and put it on the map, where later messages find it by id.
        gameserver::Creature creature = rat();
        creature.id = id;
        return read(record(creature, gameserver::CreatureMarker::New)).first;
    }

    // Kept after useProfile because tests also ask it for the version and features when they
    // decide which cases and bytes apply.
    gameserver::Profile m_profile;
    ProtocolGamePtr m_protocol;
};

TEST_F(ProtocolGameCreatureTest, BelowVersion910TheIdRangeGivesTheKind)
{
    useProfile("860");
    // The ids sit on the edges of the ranges: 0x10000000 and 0x3FFFFFFF are the first and last
    // player ids, 0x40000000 is the first monster id, and 0x0FFFFFFF, just below the players,
    // gives an NPC.
    const std::pair<uint32_t, std::function<bool(const Creature&)>> cases[] = {
        { 0x10000000, [](const Creature& c) { return c.isPlayer(); } },
        { 0x3FFFFFFF, [](const Creature& c) { return c.isPlayer(); } },
        { 0x40000000, [](const Creature& c) { return c.isMonster(); } },
        { 0x0FFFFFFF, [](const Creature& c) { return c.isNpc(); } },
    };
    for (const auto& [id, isKind] : cases) {
        gameserver::Creature creature = rat();
        // The rat's own kind field is left alone, so a player or NPC can come from nothing but the
        // id.
        creature.id = id;
        const auto [made, whole] = read(record(creature, gameserver::CreatureMarker::New));
        ASSERT_TRUE(made) << id;
        EXPECT_TRUE(whole) << id;
        EXPECT_TRUE(isKind(*made)) << id;
        EXPECT_EQ(g_map.getCreatureById(id), made);
        EXPECT_EQ(made->getName(), "Rat");
    }
    EXPECT_TRUE(m_log.messages().empty());
}

// The full record at the newest profile: every field lands where the reader applies it, and a
// known-creature record attaches no second copy of a paperdoll the creature has.
TEST_F(ProtocolGameCreatureTest, EveryFieldOfTheRecordIsApplied)
{
    useProfile("1510");
    // Registration has to come before the read, because the reader looks the ids up while it
    // parses. Paperdoll 4 is registered and 9 is not, which gives one hit and one miss in the same
    // list.
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(4, 1));
    ASSERT_TRUE(g_attachedEffects.registerByThing(6, "glow", 1, ThingCategoryEffect));
    gameserver::Creature creature = rat();
    creature.health = 40;
    creature.direction = 3;
    creature.speed = 310;
    creature.lightIntensity = 5;
    creature.lightColour = 200;
    creature.skull = 2;
    creature.shield = 3;
    creature.emblem = 1;
    creature.icon = 7;
    creature.mark = 1;
    // The record carries the opposite of what the creature reports: unpassable false has to come
    // out as isPassable() true.
    creature.unpassable = false;
    // The 300 doesn't fit in one byte, so it shows that the third value of an icon is read as two.
    creature.icons = { { 1, 2, 300 }, { 4, 5, 6 } };
    creature.paperdolls = { 4, 9 };
    creature.attachedEffects = { 6 };
    const auto [made, whole] = read(record(creature, gameserver::CreatureMarker::New));
    ASSERT_TRUE(made);
    EXPECT_TRUE(whole);
    EXPECT_EQ(made->getHealthPercent(), 40);
    EXPECT_EQ(made->getDirection(), Qrv::West);
    EXPECT_EQ(made->getOutfit().getId(), 2);
    EXPECT_EQ(made->getSpeed(), 310);
    EXPECT_EQ(made->getSkull(), 2);
    EXPECT_EQ(made->getShield(), 3);
    EXPECT_EQ(made->getEmblem(), 1);
    EXPECT_EQ(made->getIcon(), 7);
    EXPECT_EQ(made->getType(), 1);
    EXPECT_TRUE(made->isPassable());
    EXPECT_EQ(made->getIcons(), (std::vector<CreatureIcon> { { 1, 2, 300 }, { 4, 5, 6 } }));
    EXPECT_TRUE(made->isMarked());
    // Mark 1 is the first step of blue in the cube, one fifth of the full value, hence 0.2.
    EXPECT_FLOAT_EQ(made->getMarkedColor().b(), 0.2f);
    ASSERT_EQ(made->getPaperdolls().size(), 1u) << "the unknown paperdoll 9 is read and left out";
    EXPECT_EQ(made->getPaperdolls()[0]->getId(), 4);
    ASSERT_EQ(made->getAttachedEffects().size(), 1u);
    EXPECT_EQ(made->getAttachedEffects()[0]->getId(), 6);
    EXPECT_TRUE(m_log.contains("PaperdollManager::getById(9): not found."));

    // The changed health proves that the second record was applied to the same object, while the
    // paperdoll and effect counts must stay at one.
    creature.health = 30;
    const auto [again, wholeAgain] = read(record(creature, gameserver::CreatureMarker::Known));
    EXPECT_EQ(again, made);
    EXPECT_TRUE(wholeAgain);
    EXPECT_EQ(made->getHealthPercent(), 30);
    EXPECT_EQ(made->getPaperdolls().size(), 1u);
    EXPECT_EQ(made->getAttachedEffects().size(), 1u) << "the listed effects replace the temporary ones";
}

// Scripts hear a record's changes in one fixed order: health, outfit, speed, skull, shield, then
// emblem, kind and icon, and the icon list after them.
TEST_F(ProtocolGameCreatureTest, ARecordsChangesReachScriptsInTheirOrder)
{
    useProfile("1510");
    // The creature has to exist before the second record, as the handlers below are set on this
    // very object.
    const CreaturePtr made = known();
    ASSERT_TRUE(made);
    push_luavalue(made);
    g_lua.setGlobal("C");
    // Each handler appends its name when it is called, and the names are listed here in another
    // order than the expected one, so the result can come only from the order of the calls.
    run(R"lua(
        ORDER = {}
        for _, name in ipairs({ 'onHealthPercentChange', 'onSpeedChange', 'onTypeChange', 'onIconChange',
                                'onSkullChange', 'onShieldChange', 'onEmblemChange', 'onIconsChange',
                                'onOutfitChange' }) do
            C[name] = function() ORDER[#ORDER + 1] = name end
        end
    )lua");
    gameserver::Creature creature = rat();
    // Every value has to differ from the creature's present one for its change to be reported. The
    // rat of known() has a health of 90, so this picks 40; a rat already at 40 would get 30.
    creature.health = made->getHealthPercent() == 40 ? 30 : 40;
    creature.outfit.lookType = static_cast<uint16_t>(made->getOutfit().getId() + 1);
    creature.speed = static_cast<uint16_t>(made->getSpeed() + 10);
    creature.skull = 2;
    creature.shield = 3;
    creature.emblem = 1;
    creature.kind = 2;
    creature.icon = 7;
    creature.icons = { { 1, 2, 300 } };
    // A New record for an id the map already has must update that creature. A fresh object would
    // have no handlers and ORDER would stay empty.
    const auto [again, whole] = read(record(creature, gameserver::CreatureMarker::New));
    ASSERT_EQ(again, made);
    EXPECT_TRUE(whole);
    // The expression leaves its result on the Lua stack, and popString below takes it off again.
    g_lua.evaluateExpression("table.concat(ORDER, ',')");
    EXPECT_EQ(g_lua.popString(),
        "onHealthPercentChange,onOutfitChange,onSpeedChange,onSkullChange,onShieldChange,onEmblemChange,"
        "onTypeChange,onIconChange,onIconsChange");
    // Clears the globals so that Lua's state doesn't keep the creature and its handlers beyond
    // this test.
    run("C = nil ORDER = nil");
}

// Mark 255 is none; below 216 the colour cube (red from mark / 36, green, then blue from mark mod 6),
// whose last colour is white, no mark either; the marks between take the default colour, white too.
TEST_F(ProtocolGameCreatureTest, MarkBytesGiveCubeColoursTheDefaultOrNone)
{
    useProfile("1281");
    struct Case
    {
        int mark;
        bool marked;
        float red;
        float blue;
    };
    // For mark 36, red is 36 / 36 = 1 step of 0.2 and blue is 36 mod 6 = 0. For mark 5, red is 0
    // and blue is 5 steps, so 1.0. For 215 both come to 5 steps, which is white and therefore
    // counts as no mark.
    const Case cases[]
        = { { 1, true, 0.0f, 0.2f }, { 5, true, 0.0f, 1.0f }, { 36, true, 0.2f, 0.0f }, { 215, false, 1.0f, 1.0f },
              { 216, false, 1.0f, 1.0f }, { 254, false, 1.0f, 1.0f }, { 255, false, 1.0f, 1.0f } };
    // The map is not cleaned between cases, so each record meets the rat as the one before left
    // it: 215 follows 36 and must not leave its mark standing.
    for (const Case& c : cases) {
        gameserver::Creature creature = rat();
        creature.mark = c.mark;
        const auto [made, whole] = read(record(creature, gameserver::CreatureMarker::New));
        ASSERT_TRUE(made && whole) << c.mark;
        EXPECT_EQ(made->isMarked(), c.marked) << c.mark;
        EXPECT_FLOAT_EQ(made->getMarkedColor().b(), c.blue) << c.mark;
        EXPECT_FLOAT_EQ(made->getMarkedColor().r(), c.red) << c.mark;
    }
}

TEST_F(ProtocolGameCreatureTest, ASummonsKindFollowsItsMaster)
{
    useProfile("1510");
    const auto player = std::make_shared<LocalPlayer>();
    // This id is what the reader compares the master with, so the player needs it before the
    // records are read.
    player->setId(0x10000005);
    m_protocol->setLocalPlayer(player);
    // Both records say kind 3. It stays 3 when the master is the local player, 0x10000005, and
    // becomes 4 for any other master, here 0x10000009.
    const std::pair<uint32_t, uint8_t> cases[] = { { 0x10000005, 3 }, { 0x10000009, 4 } };
    for (const auto& [master, kind] : cases) {
        gameserver::Creature creature = rat();
        creature.kind = 3;
        creature.master = master;
        const auto [made, whole] = read(record(creature, gameserver::CreatureMarker::New));
        ASSERT_TRUE(made && whole) << master;
        EXPECT_EQ(made->getMasterId(), master);
        EXPECT_EQ(made->getType(), kind);
    }
}

// The local player stands for its own id, and before it has one for a player record of its name.
TEST_F(ProtocolGameCreatureTest, TheLocalPlayerIsReusedByIdAndBeforeItHasOneByName)
{
    useProfile("1098");
    const auto player = std::make_shared<LocalPlayer>();
    player->setName("Hero");
    m_protocol->setLocalPlayer(player);
    // This is id 0x10000001. The player has no id yet, so the first read can match it by the name
    // "Hero" alone, and the player then takes over the record's id.
    gameserver::Creature hero = gameserver::World::standard().creature(268435457);
    EXPECT_EQ(read(record(hero, gameserver::CreatureMarker::New)).first, player);
    EXPECT_EQ(player->getId(), hero.id);
    // With the map empty the second read can't find the player there, so the match has to come
    // from the id it was given by the first.
    g_map.clean();
    EXPECT_EQ(read(record(hero, gameserver::CreatureMarker::New)).first, player);
    // Now neither the id nor the name fits the local player, so the record has to give another
    // creature.
    hero.id = 0x10000077;
    hero.name = "Other";
    EXPECT_NE(read(record(hero, gameserver::CreatureMarker::New)).first, player);
}

// Records that name no creature the reader may change are read whole and change nothing, so the
// next opcode of the message parses.
TEST_F(ProtocolGameCreatureTest, RecordsWithoutACreatureAreReadWholeAndChangeNothing)
{
    for (const std::string profile : { "860", "1098", "1281", "1510" }) {
        SCOPED_TRACE(profile);
        useProfile(profile);
        // Removes the rat of the previous profile, so that known() starts again from a health of
        // 90.
        g_map.clean();
        const CreaturePtr existing = known(RatId);
        ASSERT_TRUE(existing);
        gameserver::Creature invalid = rat();
        // No creature kind has the value 6. The health of 10 would show on the existing rat, which
        // has the same id, if the record were applied before the kind is rejected.
        invalid.kind = 6;
        invalid.health = 10;
        gameserver::Creature stranger = rat();
        // This id is never sent with the New marker, so the map doesn't know it when the Known and
        // Turn records claim it.
        stranger.id = 0x40000099;
        const std::tuple<gameserver::Bytes, std::string, bool> cases[] = {
            { record(invalid, gameserver::CreatureMarker::New), "ProtocolGame::getCreature: creature type is invalid",
                m_profile.clientVersion >= 910 },
            { record(stranger, gameserver::CreatureMarker::Known),
                "ProtocolGame::getCreature: server said that a creature is known, but it's not", true },
            { record(stranger, gameserver::CreatureMarker::Turn), "ProtocolGame::getCreature: invalid creature", true },
        };
        // Below version 910 the kind comes from the id and not from the record, so the invalid
        // kind can't be noticed there and its case is left out for 860.
        for (const auto& [bytes, error, applies] : cases) {
            if (!applies)
                continue;
            // Without the restart, an error logged by an earlier case could satisfy the check of
            // this one.
            m_log.restart();
            const auto [made, whole] = read(bytes);
            EXPECT_FALSE(made) << error;
            EXPECT_TRUE(whole) << error;
            EXPECT_TRUE(m_log.containsErrorExactly(error)) << error;
            EXPECT_EQ(existing->getHealthPercent(), 90) << error;
            EXPECT_FALSE(g_map.getCreatureById(stranger.id)) << error;
            // In a message, the opcode after the record parses.
            const std::string stackPos = m_profile.feature(Qrv::GameThingStackPosition) ? "01" : "";
            // The body is opcode 6a with the position 102, 103, 7, then a stack byte if the
            // profile has that feature, then the record. One byte too few or too many read from
            // the record would shift everything behind it.
            EXPECT_TRUE(consumedExactly(m_protocol, wire("6a 6600 6700 07" + stackPos + hexOf(bytes)))) << error;
        }
        // The body is the marker 0x0064 and nothing more. Unlike the rejected records above, this
        // one raises an exception instead of giving null.
        EXPECT_THROW(read(wire("6400")), stdext::exception);
    }
}

TEST_F(ProtocolGameCreatureTest, OutfitRecordsByProfile)
{
    struct Case
    {
        const char* profile;
        const char* hex;
        std::function<void(const Outfit&)> check;
        const char* error;
    };
    // Numbers are little-endian: "6400" is 100. Each row must be consumed to its last byte, so a
    // row also pins which fields its profile has.
    const Case cases[] = {
        { "1098", "0000 0000 0000",
            [](const Outfit& o) {
                // A look type of 0 means an item id follows. That id is 0 too, and the outfit then
                // falls back to effect 13.
                EXPECT_EQ(o.getCategory(), ThingCategoryEffect);
                EXPECT_EQ(o.getAuxId(), 13);
            },
            nullptr },
        { "1098", "0000 6400 0000",
            [](const Outfit& o) {
                // Again look type 0, but with item id 0x0064 behind it, so the outfit shows item
                // 100 and has no colours in its record.
                EXPECT_EQ(o.getCategory(), ThingCategoryItem);
                EXPECT_EQ(o.getAuxId(), 100);
            },
            nullptr },
        { "860", "02 0a 14 1e 28 03",
            [](const Outfit& o) {
                // At 860 the look type takes one byte where the 1098 rows have two, and no mount
                // follows the addons. The third colour, 1e, is the 30 expected for the legs.
                EXPECT_EQ(o.getCategory(), ThingCategoryCreature);
                EXPECT_EQ(o.getId(), 2);
                EXPECT_EQ(o.getLegs(), 30);
                EXPECT_EQ(o.getAddons(), 3);
            },
            nullptr },
        { "1281", "0100 01 02 03 04 00 0000",
            [](const Outfit& o) {
                // A mount of 0 ends this record. In the next row the mount is 5 and four more
                // bytes follow it, which must be read as well.
                EXPECT_EQ(o.getMount(), 0);
                EXPECT_EQ(o.getFeet(), 4);
            },
            nullptr },
        { "1281", "0100 01 02 03 04 00 0500 09 09 09 09", [](const Outfit& o) { EXPECT_EQ(o.getMount(), 5); },
            nullptr },
        { "1510", "0100 01 02 03 04 00 0000 0700 0800 0900 0300 616263",
            [](const Outfit& o) {
                // At 1510 three more two-byte ids and a string with its length in front follow the
                // mount; "0300 616263" is the shader "abc".
                EXPECT_EQ(o.getWing(), 7);
                EXPECT_EQ(o.getAura(), 8);
                EXPECT_EQ(o.getEffect(), 9);
                EXPECT_EQ(o.getShader(), "abc");
            },
            nullptr },
        { "1098", "6300 01 02 03 04 01 0000",
            [](const Outfit& o) {
                // Look type 0x0063 = 99 is unknown: the id falls back to 0, but the colours and
                // addons are still read and kept, so the input stays in step.
                EXPECT_EQ(o.getId(), 0);
                EXPECT_EQ(o.getBody(), 2);
                EXPECT_EQ(o.getAddons(), 1);
            },
            "invalid outfit looktype 99" },
        { "1098", "0000 60ea 0000",
            [](const Outfit& o) {
                // 0xea60 = 60000 is no known item. The outfit remains an item with id 0 and does
                // not turn into the effect of the first row.
                EXPECT_EQ(o.getCategory(), ThingCategoryItem);
                EXPECT_EQ(o.getAuxId(), 0);
            },
            "invalid outfit looktypeex 60000" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::string(c.profile) + ": " + c.hex);
        useProfile(c.profile);
        m_log.restart();
        const auto input = message(wire(c.hex));
        c.check(m_protocol->getOutfit(input, true));
        EXPECT_EQ(input->getUnreadSize(), 0);
        if (c.error)
            EXPECT_TRUE(m_log.containsErrorExactly(c.error));
        else
            EXPECT_TRUE(m_log.messages().empty());
    }
}

TEST_F(ProtocolGameCreatureTest, IconListsReplaceTheCreaturesIconsAndAnEmptyOneClearsThem)
{
    useProfile("1281");
    const CreaturePtr creature = known();
    // A list is a count, then two single bytes and a two-byte value per icon, so "01 02 2c01" is {
    // 1, 2, 300 }. The empty list comes second because it needs icons to clear.
    const std::pair<std::string, std::vector<CreatureIcon>> cases[] = {
        { "02 01 02 2c01 04 05 0600", { { 1, 2, 300 }, { 4, 5, 6 } } },
        { "00", {} },
    };
    for (const auto& [hex, icons] : cases) {
        const auto input = message(wire(hex));
        m_protocol->addCreatureIcon(input, RatId);
        EXPECT_EQ(creature->getIcons(), icons) << hex;
        EXPECT_EQ(input->getUnreadSize(), 0) << hex;
    }
    // The id is an argument and not part of the body. For a creature the map doesn't know, the
    // list must still be read through, and the rat's icons must stay empty.
    const auto input = message(wire("01 07 07 0700"));
    m_protocol->addCreatureIcon(input, 0x40000099);
    EXPECT_EQ(input->getUnreadSize(), 0);
    EXPECT_TRUE(creature->getIcons().empty());
}

TEST_F(ProtocolGameCreatureTest, PaperdollDescriptionsCloneTheTemplateWithTheirOverrides)
{
    useProfile("1510");
    const PaperdollPtr registered = g_paperdolls.registerPaperdoll(3, 1);
    // Priority 2 and colour 5 are the values a description falls back on when it overrides
    // nothing.
    registered->setPriority(2);
    registered->setColor(5);
    struct Case
    {
        const char* hex;
        uint8_t priority;
        std::array<uint8_t, 4> colours;
    };
    // After the id come priority, a common colour, then head, body, legs and feet, then the
    // shader. Priority ff and colour 0 keep what is there. In the second row 07 colours the whole
    // figure and the 09 in third place then replaces the legs, giving 7, 7, 9, 7.
    const Case cases[] = {
        { "0300 ff 00 00000000 0000", 2, { 5, 5, 5, 5 } },
        { "0300 04 07 00000900 0000", 4, { 7, 7, 9, 7 } },
        { "0300 ff 00 01020304 0000", 2, { 1, 2, 3, 4 } },
    };
    for (const Case& c : cases) {
        const auto input = message(wire(c.hex));
        const PaperdollPtr paperdoll = m_protocol->getPaperdoll(input);
        ASSERT_TRUE(paperdoll) << c.hex;
        // The overrides must land on a copy; written into the registered template, they would show
        // up in every later description of id 3.
        EXPECT_NE(paperdoll, registered);
        EXPECT_EQ(input->getUnreadSize(), 0);
        EXPECT_EQ(paperdoll->getPriority(), c.priority) << c.hex;
        EXPECT_EQ((std::array<uint8_t, 4> { paperdoll->getHeadColor(), paperdoll->getBodyColor(),
                      paperdoll->getLegsColor(), paperdoll->getFeetColor() }),
            c.colours)
            << c.hex;
    }
    EXPECT_EQ(registered->getPriority(), 2);
    EXPECT_EQ(registered->getLegsColor(), 5);

    // Paperdoll 9 isn't registered, so null comes back, but only after the whole description,
    // shader string included, has been read.
    const auto input = message(wire("0900 01 02 03040506 0300 616263"));
    EXPECT_FALSE(m_protocol->getPaperdoll(input));
    EXPECT_EQ(input->getUnreadSize(), 0);
}

TEST_F(ProtocolGameCreatureTest, TheInspectionRecordReadsItemsOutfitAndDescriptions)
{
    useProfile("1510");
    const std::string body = "01"
                             "0600 68656c6d6574" // slot 1, "helmet"
                             "6c00 0000 0000" // item 108, a plain item with its shader and text
                             "02 0100 0200" // two imbuements
                             "01 0500 41726d6f72 0100 35" // "Armor" "5"
                             "0300 426f62" // "Bob"
                             "0100 01 02 03 04 00" // the outfit without a mount
                             "0700 0800 0900 0100 78" // wings, aura, effect, shader "x"
                             "02 0100 61 0100 62 0100 63 0000";
    const auto input = message(wire(body));
    // The body opens with the first item's slot, with no count of items before it, and doesn't
    // contain the 77 either: creatureId is taken from the argument.
    const CharacterInspection record = m_protocol->getInspectionRecord(input, 1, 77);
    EXPECT_EQ(input->getUnreadSize(), 0);
    EXPECT_EQ(record.inspectionType, 3);
    EXPECT_EQ(record.creatureId, 77u);
    ASSERT_EQ(record.inventoryItems.size(), 1u);
    EXPECT_EQ(record.inventoryItems[0].slot, 1);
    EXPECT_EQ(record.inventoryItems[0].name, "helmet");
    EXPECT_EQ(record.inventoryItems[0].item->getId(), 108u);
    EXPECT_EQ(record.inventoryItems[0].imbuements, (std::vector<uint16_t> { 1, 2 }));
    ASSERT_EQ(record.inventoryItems[0].descriptions.size(), 1u);
    EXPECT_EQ(record.inventoryItems[0].descriptions[0].second, "5");
    EXPECT_EQ(record.playerName, "Bob");
    EXPECT_EQ(record.outfit.getWing(), 7);
    EXPECT_EQ(record.outfit.getShader(), "x");
    // The last part of the body is two pairs, "a" with "b" and "c" with a string of length 0. The
    // empty value has to be kept as an entry of its own.
    ASSERT_EQ(record.playerDescriptions.size(), 2u);
    EXPECT_EQ(record.playerDescriptions[1].first, "c");
    EXPECT_EQ(record.playerDescriptions[1].second, "");

    g_lua.polymorphicPush(record);
    g_lua.setGlobal("RECORD");
    // Scripts reach the record by these names, so renaming one breaks them even though the C++
    // checks above still pass.
    EXPECT_EQ(keys("RECORD"), "creatureId,inspectionType,inventoryItems,outfit,playerDescriptions,playerName");
    EXPECT_EQ(keys("RECORD.inventoryItems[1]"), "descriptions,imbuements,item,name,slot");
    // Lua counts from 1, so these are the first entries of both lists, and each C++ pair arrives
    // as a table with key and value: "Armor" joined with "b".
    EXPECT_EQ(lua("RECORD.inventoryItems[1].descriptions[1].key .. RECORD.playerDescriptions[1].value"), "Armorb");
    EXPECT_EQ(lua("RECORD.inventoryItems[1].item:getId()"), "108");
}

// Sends whole messages, opcode included, through the protocol instead of calling one reader.
// Bodies are written by hand as opcode, creature id and fields, so they don't depend on the
// writers; known() still does.
class CreatureMessages : public ProtocolGameCreatureTest
{
protected:
    // Dispatches the body, then runs the deferred events. The tests make the rat known; the stranger never is.
    bool dispatch(const std::string& hex)
    {
        // The result is taken before the events run, but the poll must happen before a test looks
        // at the creature or at events(), as part of the effects may be deferred.
        const bool whole = consumedExactly(m_protocol, wire(hex));
        g_dispatcher.poll();
        return whole;
    }
    const std::string ratHex = u32(RatId);
    const std::string strangerHex = u32(0x40000099);
};

TEST_F(CreatureMessages, EachMessageChangesTheKnownCreatureAndAnUnknownOneIsReadWhole)
{
    useProfile("1098");
    const CreaturePtr creature = known();
    // The bodies for opcodes 34 and 35 name effect 2, so it must be registered for the attach to
    // have something to add.
    ASSERT_TRUE(g_attachedEffects.registerByThing(2, "glow", 1, ThingCategoryEffect));
    struct Case
    {
        std::string body;
        std::function<bool()> holds;
    };
    // The rows run in order on one rat and build on each other: 35 removes the effect that 34
    // attached, and 92 01 undoes 92 00. Opcode 8b has a kind byte after the id: 0b carries the
    // vocation, 00 a full creature record, and for 09 the only check is that it is read whole.
    const Case cases[] = {
        { "8c 32", [&] { return creature->getHealthPercent() == 50; } },
        { "8d 06 c8", [&] { return creature->getLight().intensity == 6; } },
        { "8e 0300 01 02 03 04 00 0000", [&] { return creature->getOutfit().getId() == 3; } },
        { "90 04", [&] { return creature->getSkull() == 4; } },
        { "91 02", [&] { return creature->getShield() == 2; } },
        { "92 00", [&] { return creature->isPassable(); } },
        { "92 01", [&] { return !creature->isPassable(); } },
        { "95 03", [&] { return creature->getType() == 3; } },
        { "38 01", [&] { return creature->getTyping(); } },
        { "34 0200", [&] { return creature->getAttachedEffects().size() == 1; } },
        { "35 0200", [&] { return creature->getAttachedEffects().empty(); } },
        { "86 c8", [&] { return creature->isTimedSquareVisible(); } },
        { "8b 0b 07", [&] { return creature->getVocation() == 7; } },
        { "8b 00 6200" + ratHex + "1e 02 0200 01 02 03 04 00 0000 00 00 0000 00 00 00 00",
            [&] { return creature->getHealthPercent() == 30; } },
        { "8b 09", [] { return true; } },
    };
    for (const Case& c : cases) {
        const std::string opcode = c.body.substr(0, 2);
        // The id goes in behind the opcode, so "8c 32" is sent as "8c", "01000040", " 32", a
        // health of 0x32 = 50.
        EXPECT_TRUE(dispatch(opcode + ratHex + c.body.substr(2))) << c.body;
        EXPECT_TRUE(c.holds()) << c.body;
    }
    // The same bodies for a creature the map does not know: read whole, and the rat unchanged.
    const uint8_t health = creature->getHealthPercent();
    for (const Case& c : cases) {
        // This body holds a second id, the rat's, inside its record, so it would still be about
        // the rat with the stranger's id in front.
        if (c.body.starts_with("8b 00"))
            continue;
        EXPECT_TRUE(dispatch(c.body.substr(0, 2) + strangerHex + c.body.substr(2))) << c.body;
    }
    EXPECT_EQ(creature->getHealthPercent(), health);
    // The vocation was set by the 0b row; neither the full record after it nor the stranger's
    // bodies may touch it.
    EXPECT_EQ(creature->getVocation(), 7);
    // Covers both loops, so an unknown creature is passed over silently by these messages. The
    // text after << is evaluated only when the check fails, so front() is never called on an empty
    // list.
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

TEST_F(CreatureMessages, SpeedReadsItsBaseSpeedFrom1059AndABaseSpeedOf0ChangesNothing)
{
    // From 1059 on the base speed comes first: "c800 2d01" is base 200 and speed 301. The 1058 row
    // has the speed alone.
    const std::tuple<uint16_t, std::string, uint16_t, uint16_t> cases[] = {
        { 1058, "2c01", 300, 0 },
        { 1059, "0000 2c01", 300, 0 },
        { 1059, "c800 2d01", 301, 200 },
    };
    for (const auto& [version, fields, speed, base] : cases) {
        useVersion(version);
        g_map.clean();
        const CreaturePtr creature = known();
        // Gives each row the same starting value; the 0 expected at 1058 is this one, as that body
        // carries no base speed.
        creature->setBaseSpeed(0);
        EXPECT_TRUE(dispatch("8f" + ratHex + fields)) << version << " " << fields;
        EXPECT_EQ(creature->getSpeed(), speed);
        EXPECT_EQ(creature->getBaseSpeed(), base);
    }
}

TEST_F(CreatureMessages, CreaturesMarkShowsSquaresByKind)
{
    struct Case
    {
        uint16_t version;
        std::string fields;
        bool timed;
        bool fixed;
        Color color;
    };
    // At 1098 a kind byte precedes the colour: 2 shows the fixed square, 1 the timed one, 0
    // neither. At 1075 there is just the colour, and the square is timed. For the fixed square,
    // colour 00 gives the same as 01, a blue of 51; d7 = 215 is white, and d8 = 216 is fully
    // transparent, unlike creature mark 216, which reads as white.
    const Case cases[] = {
        { 1098, "02 00", false, true, Color::from8bit(0, 0, 51, 255) },
        { 1098, "02 01", false, true, Color::from8bit(0, 0, 51, 255) },
        { 1098, "02 d7", false, true, Color::from8bit(255, 255, 255, 255) },
        { 1098, "02 d8", false, true, Color::from8bit(0, 0, 0, 0) },
        { 1098, "01 28", true, false, Color::white },
        { 1098, "00 28", false, false, Color::white },
        { 1075, "28", true, false, Color::white },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.version) + ": " + c.fields);
        useVersion(c.version);
        // A square left from the previous row would otherwise still be visible on the same rat.
        g_map.clean();
        const CreaturePtr creature = known();
        ASSERT_TRUE(dispatch("93" + ratHex + c.fields));
        EXPECT_EQ(creature->isTimedSquareVisible(), c.timed);
        EXPECT_EQ(creature->isStaticSquareVisible(), c.fixed);
        // For the other rows the colour in the table is a filler and is not compared.
        if (c.fixed) {
            EXPECT_EQ(creature->getStaticSquareColor().rgba(), c.color.rgba());
        }
    }
    // Kind 0 hides both squares.
    useVersion(1098);
    // The map was not cleaned after the last row, so its rat is still there and serves again under
    // the new version.
    const CreaturePtr creature = g_map.getCreatureById(RatId);
    // Both squares have to be visible first, or a message that does nothing would pass as well.
    creature->addTimedSquare(3);
    creature->showStaticSquare(Color::red);
    ASSERT_TRUE(dispatch("93" + ratHex + "00 00"));
    EXPECT_FALSE(creature->isTimedSquareVisible());
    EXPECT_FALSE(creature->isStaticSquareVisible());
}

TEST_F(CreatureMessages, TrappersAreReadWholeAndTooManyAreLogged)
{
    useProfile("1098");
    known();
    // The body is a count and then that many ids. Nine are too many and get logged, yet the ids
    // must still be read, or the rest of the message would be parsed from the middle of the list.
    std::string nine = "87 09";
    for (int i = 0; i < 9; ++i)
        nine += i == 0 ? ratHex : strangerHex;
    EXPECT_TRUE(dispatch(nine));
    EXPECT_TRUE(m_log.containsErrorExactly("ProtocolGame::parseTrappers: too many trappers"));
    m_log.restart();
    EXPECT_TRUE(dispatch("87 00"));
    // An unknown id among the trappers is no error: with a permitted count nothing is logged.
    EXPECT_TRUE(dispatch("87 02" + ratHex + strangerHex));
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(CreatureMessages, HelpersReachLuaForAKnownPlayerOnly)
{
    useProfile("1098");
    known();
    // The stranger goes first, so an empty event list shows that its message was read without
    // reaching Lua.
    EXPECT_TRUE(dispatch("94" + strangerHex + "0500"));
    EXPECT_EQ(events(), "");
    // The rat, a monster, is enough to raise the event: what counts is that the map knows the
    // creature. "0500" is the 5 handed to the script.
    EXPECT_TRUE(dispatch("94" + ratHex + "0500"));
    EXPECT_EQ(events(), "onPlayerHelpersUpdate 5");
}

TEST_F(CreatureMessages, PaperdollsAreAttachedOnceAndDetachedByIdOrSlot)
{
    useProfile("1510");
    const CreaturePtr creature = known();
    // Both get priority 2, so the detach by slot at the end can remove them together.
    g_paperdolls.registerPaperdoll(1, 1)->setPriority(2);
    g_paperdolls.registerPaperdoll(2, 1)->setPriority(2);
    EXPECT_TRUE(dispatch("3c" + ratHex + "0100 ff 00 00000000 0000"));
    ASSERT_EQ(creature->getPaperdolls().size(), 1u);
    const PaperdollPtr first = creature->getPaperdolls()[0];
    // The same id again changes nothing, whatever the description overrides.
    EXPECT_TRUE(dispatch("3c" + ratHex + "0100 05 07 00000000 0000"));
    ASSERT_EQ(creature->getPaperdolls().size(), 1u);
    EXPECT_EQ(creature->getPaperdolls()[0], first);
    // The repeated body asked for colour 07. A head colour still at 0 shows that the attached
    // paperdoll was not recoloured.
    EXPECT_EQ(first->getHeadColor(), 0);
    EXPECT_TRUE(dispatch("3c" + ratHex + "0200 ff 00 00000000 0000"));
    // Paperdoll 9 isn't registered: the message is read whole and nothing is attached, so the
    // count stays at the two of ids 1 and 2.
    EXPECT_TRUE(dispatch("3c" + ratHex + "0900 ff 00 00000000 0000"));
    EXPECT_EQ(creature->getPaperdolls().size(), 2u);

    // The byte after the creature id chooses the way: 00 detaches by paperdoll id, so 1 goes and 2
    // stays.
    EXPECT_TRUE(dispatch("3d" + ratHex + "00 0100"));
    EXPECT_EQ(creature->getPaperdolls().size(), 1u);
    EXPECT_TRUE(dispatch("3c" + ratHex + "0100 ff 00 00000000 0000"));
    // With 01 the number is a slot, compared with the priority. Paperdoll 1 was just attached
    // again, and both have priority 2, so this one message empties the list.
    EXPECT_TRUE(dispatch("3d" + ratHex + "01 0200"));
    EXPECT_TRUE(creature->getPaperdolls().empty());

    m_log.restart();
    EXPECT_TRUE(dispatch("3c" + strangerHex + "0100 ff 00 00000000 0000"));
    EXPECT_TRUE(dispatch("3d" + strangerHex + "01 0200"));
    // 1073741977 is the stranger's 0x40000099. Unlike the messages in the test of known and
    // unknown creatures, these two log an error for it.
    EXPECT_TRUE(
        m_log.contains("ProtocolGame::parseAttachPaperdoll: could not get creature with id 1073741977", Fw::LogError));
    EXPECT_TRUE(
        m_log.contains("ProtocolGame::parseDetachPaperdoll: could not get creature with id 1073741977", Fw::LogError));
}

TEST_F(ProtocolGameCreatureTest, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    // The catalogue's bodies name the world's creatures, an attached effect and a paperdoll of id 1.
    const gameserver::World world = gameserver::World::standard();
    for (const auto& [id, creature] : world.creatures()) {
        // Plain monsters are enough here, whatever the world says a creature is, since the
        // messages look them up by id. The id is set before the creature goes on the map for that
        // reason.
        const auto made = std::make_shared<Monster>();
        made->setId(id);
        g_map.addCreature(made);
    }
    ASSERT_TRUE(g_attachedEffects.registerByThing(1, "glow", 1, ThingCategoryEffect));
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(1, 1));
    std::vector<gameserver::Profile> profiles = gameserver::Profile::named();
    const std::vector<std::string> parsers = { "parseCreatureHealth", "parseCreatureLight", "parseCreatureOutfit",
        "parseCreatureSpeed", "parseCreatureSkulls", "parseCreatureShields", "parseCreatureUnpass", "parseCreatureType",
        "parsePlayerHelpers", "parseCreatureTyping", "parseCreatureShader", "parseAttachedEffect", "parseDetachEffect",
        "parseCreatureMark", "parseTrappers", "parseCreaturesMark", "parseCreatureData", "parseAttachPaperdoll",
        "parseDetachPaperdoll" };
    // With the 19 names above, the last argument comes to 17 for each profile. It is computed from
    // the list, so adding or removing a name changes it too.
    expectCatalogueBodiesConsumed(profiles, parsers, profiles.size() * (parsers.size() - 2));
}

} // namespace
