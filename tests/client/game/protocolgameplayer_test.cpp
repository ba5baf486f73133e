// The player's own messages through the dispatcher: every catalogue body at every profile read to its
// last byte (with the world's thing types loaded, since tiers follow them), the widths at the versions
// and features where they change, the setters' order, the inventory counts' amount forms and sums, and
// the layouts that end the server message.
#include <gtest/gtest.h>

#include <client/objects/localplayer.h>
#include <client/things/thingtypemanager.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::Profile;

// Little-endian fields as the server writes them.
class Wire
{
public:
    // The opcode goes in first, so a Wire always starts with the byte that the dispatcher picks
    // the parser by.
    explicit Wire(const uint8_t opcode) { m_bytes.push_back(opcode); }
    Wire& u8(const uint64_t v) { return put(v, 1); }
    Wire& u16(const uint64_t v) { return put(v, 2); }
    Wire& u32(const uint64_t v) { return put(v, 4); }
    Wire& u64(const uint64_t v) { return put(v, 8); }
    // Appends the bytes as they are, with no length in front. A string needs its u16 length
    // written before it, as the resting area's u16(1) before its 'x'.
    Wire& raw(const std::vector<uint8_t>& bytes)
    {
        m_bytes.insert(m_bytes.end(), bytes.begin(), bytes.end());
        return *this;
    }
    const gameserver::Bytes& bytes() const { return m_bytes; }

private:
    // Appends the lowest bytes of the value, lowest first: u16(300), which is 0x012C, gives 2C 01.
    // Higher bits are dropped without a check, so u8(300) would append 2C alone. Returning the
    // object itself is what lets the fields be chained in wire order.
    Wire& put(const uint64_t v, const int size)
    {
        for (int i = 0; i < size; ++i)
            m_bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
        return *this;
    }
    gameserver::Bytes m_bytes;
};

// Runs hand-made server messages through a real ProtocolGame onto one LocalPlayer and records the
// Lua events they raise. The player lives for the whole test while each message gets a new
// protocol, so a later message raises change events relative to what the earlier ones left.
class PlayerMessages : public GameEventTest
{
protected:
    PlayerMessages()
        : GameEventTest({ "onDeath", "onWeaponProficiency", "onResourcesBalanceChange", "updateInventoryItems",
            "onSpellCooldown", "onFightModeChange", "onChaseModeChange", "onSafeFightChange", "onPVPModeChange",
            "onItemInfo", "onRestingAreaState" })
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        m_player = std::make_shared<LocalPlayer>();
        // The player gets the global name P in Lua so that the script below can hang its handlers
        // on it. This makes Lua an owner of the player beside m_player.
        push_luavalue(CreaturePtr(m_player));
        g_lua.setGlobal("P");
        // The player's own events go to the same list as g_game's.
        run(R"lua(
            for _, name in ipairs({ 'onHealthChange', 'onFreeCapacityChange', 'onTotalCapacityChange',
                                    'onExperienceChange', 'onLevelChange', 'onManaChange', 'onManaShieldChange',
                                    'onStaminaChange', 'onSoulChange', 'onBaseSpeedChange', 'onRegenerationChange',
                                    'onOfflineTrainingChange', 'onMagicLevelChange', 'onBaseMagicLevelChange',
                                    'onVocationChange', 'onPremiumChange', 'onStatesChange' }) do
                P[name] = function(self) events[#events + 1] = name end
            end
        )lua");
    }

    void TearDown() override
    {
        // Lua's reference goes first, while scripts can still run: clearing P and collecting
        // garbage releases it, and the next line drops the test's own. The base fixture is taken
        // down last.
        run("P = nil collectgarbage()");
        m_player = nullptr;
        g_things.terminate();
        GameEventTest::TearDown();
    }

    // The version and features are set before the protocol exists, and every protocol is given the
    // same m_player, so the parsed values can be read from it afterwards.
    ProtocolGamePtr protocolAt(const uint16_t version, const std::vector<int>& features)
    {
        setVersion(version, features);
        const auto protocol = ProtocolGame::create();
        protocol->setLocalPlayer(m_player);
        return protocol;
    }

    // True when the message was read exactly to its last byte. Clearing the event list first means
    // that events() afterwards shows this message alone, not setter calls the test made in
    // between.
    bool consumed(const uint16_t version, const std::vector<int>& features, const Wire& wire)
    {
        run("events = {}");
        return consumedExactly(protocolAt(version, features), wire.bytes());
    }

    std::shared_ptr<LocalPlayer> m_player;
    thingstest::ScopedVfs m_vfs;
};

TEST_F(PlayerMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    const std::vector<std::string> parsers { "parsePlayerBasicData", "parsePlayerStats", "parsePlayerSkills",
        "parseBlessings", "parseDeath", "parseLocalPlayerFlag2A", "parseResourceBalance",
        "parseMultiOfflineTrainingDialog", "parsePlayerCancelAttack", "parseSpellCooldown", "parseSpellGroupCooldown",
        "parseMultiUseCooldown", "parsePlayerState", "parsePlayerModes", "parseRestingAreaState", "parseVirtueData",
        "parseWeaponProficiency", "parseItemsPrices", "parseItemInfo", "parsePlayerInventory" };
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        // The version and features come before the things are loaded, and the things before any
        // body is read, because the tier bytes in a body follow the thing types.
        setVersion(profile.clientVersion, profile.featureList());
        // A fatal failure inside a helper only returns from that helper, so it is checked here.
        // Otherwise the bodies would be read without thing types and fail for a misleading reason.
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, parsers, parsers.size());
    }
}

TEST_F(PlayerMessages, StatisticsFollowTheirVersionsAndFeatures)
{
    // Capacity: kept as sent at 772, in hundredths from 773.
    const auto stats772 = [](const uint64_t freeCapacity) {
        // Health 100 of 150, the free capacity, experience 4200, level 8 at 50 percent, mana 10 of
        // 20, then magic level 3 at 10 percent.
        return Wire(0xA0).u16(100).u16(150).u16(freeCapacity).u32(4200).u8(8).u8(50).u16(10).u16(20).u8(3).u8(10);
    };
    ASSERT_TRUE(consumed(772, {}, stats772(15000)));
    EXPECT_EQ(m_player->getFreeCapacity(), 15000u);
    // The same bytes at the next version: 15000 hundredths are 150.
    ASSERT_TRUE(consumed(773, {}, stats772(15000)));
    EXPECT_EQ(m_player->getFreeCapacity(), 150u);
    EXPECT_EQ(m_player->getMagicLevel(), 3);
    EXPECT_EQ(m_player->getBaseMagicLevel(), 3) << "without base skills the base is the level";

    // The setters run in one order whatever the wire's; a total capacity from 1281 is no longer sent.
    m_player->setTotalCapacity(999);
    // The free capacity and most other values repeat the 773 message; the level goes from 8 to 9
    // and the mana shield is new. There is no magic level here, since at this version it comes
    // with the skills.
    const Wire stats1281 = Wire(0xA0)
                               .u16(100)
                               .u16(150)
                               .u16(15000)
                               .u32(4200)
                               .u8(9)
                               .u8(50)
                               .u16(10)
                               .u16(20)
                               .u16(30) // store boost
                               .u8(0)
                               .u16(5)
                               .u16(6); // mana shield
    // The feature is on, yet the body has no total capacity field. The 999 set above must
    // therefore fall to 0 instead of staying.
    ASSERT_TRUE(consumed(1281, { Qrv::GameTotalCapacity }, stats1281));
    EXPECT_EQ(m_player->getTotalCapacity(), 0u);
    EXPECT_EQ(m_player->getManaShield(), 5u);
    EXPECT_EQ(m_player->getStoreExpBoostTime(), 30);
    EXPECT_EQ(events(), "onTotalCapacityChange; onLevelChange; onManaShieldChange")
        << "only what changed since the 773 message, in the setters' order";
}

TEST_F(PlayerMessages, SkillsFollowTheirVersionsAndFeatures)
{
    // Builds a skills message with the given number of extra skills. Magic level 50 with base 40
    // comes first, its percent as 5000 hundredths, then seven skills from 10 to 16, the extra
    // pairs of level and base, and the capacity.
    const auto skills = [](const int extra) {
        Wire wire(0xA1);
        wire.u16(50).u16(40).u16(0).u16(5000);
        for (int skill = 0; skill <= 6; ++skill)
            wire.u8(10 + skill).u16(0).u16(2500);
        for (int skill = 0; skill < extra; ++skill)
            wire.u16(100 + skill).u16(90 + skill);
        wire.u32(40000).u32(0);
        return wire;
    };
    // Four extra pairs at 1332. Skill 16 is the last of them, so it reads 100 + 3 and 90 + 3.
    ASSERT_TRUE(consumed(1332, { Qrv::GameExtraSkills }, skills(4)));
    EXPECT_EQ(m_player->getSkillLevel(16), 103);
    EXPECT_EQ(m_player->getSkillBaseLevel(16), 93);
    EXPECT_EQ(m_player->getSkillLevel(3), 13);
    EXPECT_EQ(m_player->getSkillBaseLevel(3), 13) << "without base skills the base is the level";
    // Percents are sent in hundredths here: 2500 gives 25, and the magic level's 5000 gives 50.
    EXPECT_EQ(m_player->getSkillLevelPercent(3), 25);
    EXPECT_EQ(m_player->getMagicLevelPercent(), 50);
    EXPECT_EQ(m_player->getTotalCapacity(), 40000u);
    // One version earlier there are three pairs. Reading a fourth would eat the capacity's four
    // bytes and run past the end.
    ASSERT_TRUE(consumed(1331, { Qrv::GameExtraSkills }, skills(3)));
}

TEST_F(PlayerMessages, FieldWidthsByVersionAndFeature)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        std::vector<int> features;
        Wire wire;
        const char* events;
    };
    // In the expected events a resource shows its new balance, its old one and its type. Death
    // type 1 sends no penalty and reports 100. The value 1 << 40 does not fit 32 bits, so a narrow
    // read of resource 34 would show in the event as well as in the length.
    const std::vector<Case> cases {
        { "death type 1 has no penalty byte", 1098, { Qrv::GameDeathType, Qrv::GamePenaltyOnDeath }, Wire(0x28).u8(1),
            "onDeath 1 100" },
        { "death type 0 has one", 1098, { Qrv::GameDeathType, Qrv::GamePenaltyOnDeath }, Wire(0x28).u8(0).u8(20),
            "onDeath 0 20" },
        { "resource 31 is 32 bits", 1098, {}, Wire(0xEE).u8(31).u32(7), "onResourcesBalanceChange 7 0 31" },
        { "resource 34 is 64 bits", 1098, {}, Wire(0xEE).u8(34).u64(1ull << 40),
            "onResourcesBalanceChange 1099511627776 0 34" },
        { "states are one byte at 1280", 1280, {}, Wire(0xA2).u8(3), "onStatesChange" },
        { "two bytes with the wide states", 1280, { Qrv::GamePlayerStateU16 }, Wire(0xA2).u16(3), "onStatesChange" },
        { "four from 1281", 1281, {}, Wire(0xA2).u32(3), "onStatesChange" },
        { "eight from 1405", 1405, {}, Wire(0xA2).u64(3), "onStatesChange" },
        { "the modes without a fight mode keep the session's", 1098, { Qrv::GameFightModesWithoutFight },
            Wire(0xA7).u8(1).u8(0).u8(2),
            "onFightModeChange 2; onChaseModeChange 1; onSafeFightChange false; onPVPModeChange 2" },
        { "the modes with a fight mode and no PvP mode", 1098, {}, Wire(0xA7).u8(1).u8(1).u8(1),
            "onFightModeChange 1; onChaseModeChange 1; onSafeFightChange true; onPVPModeChange 0" },
        { "a wide spell id", 1098, { Qrv::GameDoubleSpellId }, Wire(0xA4).u16(300).u32(1000),
            "onSpellCooldown 300 1000" },
        { "weapon proficiency of no item is of category 32", 1340, {}, Wire(0xC4).u16(0).u32(100).u8(1).u8(1).u8(2),
            "onWeaponProficiency 0 100 32" },
        { "a resting area", 1098, {}, Wire(0xA9).u8(1).u8(0).u16(1).raw({ 'x' }), "onRestingAreaState 1 0 x" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.what);
        // Puts back the values that several cases change. States of 3 raise an event only when
        // they differ from the last ones, and the old balance in the resource events has to be 0.
        m_player->setResourceBalance(31, 0);
        m_player->setResourceBalance(34, 0);
        m_player->setStates(0);
        EXPECT_TRUE(consumed(test.version, test.features, test.wire));
        EXPECT_EQ(events(), test.events);
    }
    // The third argument is a table and does not show in the event's text, so it is checked here:
    // one entry, the pair 1 and 2. The arguments outlive the loop because consumed() empties only
    // the event list.
    EXPECT_EQ(lua("#args.onWeaponProficiency[3]"), "1");
    EXPECT_EQ(lua("args.onWeaponProficiency[3][1][2]"), "2");
}

TEST_F(PlayerMessages, AnUnchangedVocationRaisesNothing)
{
    // Premium, vocation 4, then a u16 count and two spells of one byte each.
    const Wire basic = Wire(0x9F).u8(1).u8(4).u16(2).u8(1).u8(2);
    ASSERT_TRUE(consumed(1098, {}, basic));
    EXPECT_EQ(events(), "onPremiumChange; onVocationChange");
    EXPECT_EQ(m_player->getSpells(), (std::vector<uint16_t> { 1, 2 }));
    // The same bytes again change neither premium nor vocation, so the handlers stay quiet.
    ASSERT_TRUE(consumed(1098, {}, basic));
    EXPECT_EQ(events(), "");
}

TEST_F(PlayerMessages, InventoryCountsReadEveryAmountFormAndSaturate)
{
    struct Case
    {
        std::vector<uint8_t> amount;
        uint32_t expected;
    };
    // The top two bits of the first byte choose the form at 1500. 0x3F is a single byte, 0x40
    // starts a two-byte form with 14 bits, up to 16383, and 0x80 is followed by three bytes,
    // highest first. The two-byte form may also carry 0.
    for (const Case& test : std::vector<Case> { { { 0x3F }, 63 }, { { 0x40, 0x00 }, 0 }, { { 0x7F, 0xFF }, 16383 },
             { { 0x80, 0x01, 0x02, 0x03 }, 0x010203 } }) {
        SCOPED_TRACE(test.expected);
        EXPECT_TRUE(consumed(1500, {}, Wire(0xF5).u16(1).u16(3031).u8(0).raw(test.amount)));
        EXPECT_EQ(m_player->getInventoryCount(3031, 0), test.expected);
        EXPECT_EQ(events(), "updateInventoryItems");
    }

    // Two entries of one item and tier add up, to at most 32 bits.
    EXPECT_TRUE(consumed(1340, {}, Wire(0xF5).u16(2).u16(3031).u8(0).u16(5).u16(3031).u8(0).u16(7)));
    // 5 + 7, with nothing left from the loop's last count of 0x010203: each message replaces the
    // counts before it.
    EXPECT_EQ(m_player->getInventoryCount(3031, 0), 12u);
    EXPECT_TRUE(consumed(1500, {},
        Wire(0xF5)
            .u16(2)
            .u16(3031)
            .u8(0)
            .raw({ 0x80, 0xFF, 0xFF, 0xFF })
            .u16(3031)
            .u8(0)
            .raw({ 0x80, 0xFF, 0xFF, 0xFF })));
    EXPECT_EQ(m_player->getInventoryCount(3031, 0), 0xFFFFFFu * 2);

    // Too many entries: the warning, and what follows is not run as opcodes.
    m_log.restart();
    // One entry above the limit of 10000. The parser gives up before the entries, so the rest
    // stays unread and the message does not count as consumed.
    EXPECT_FALSE(consumed(1340, {}, Wire(0xF5).u16(10001).u16(3031).u8(0).u16(5)));
    EXPECT_TRUE(m_log.contains(
        "[game_actionBar][parsePlayerInventory]: inventory size 10001 exceeds maximum allowed 10000", Fw::LogWarning));
    // The refused message leaves the counts of the previous one in place and raises no update.
    EXPECT_EQ(m_player->getInventoryCount(3031, 0), 0xFFFFFFu * 2);
    EXPECT_EQ(events(), "");
}

TEST_F(PlayerMessages, UnknownVirtueKindEndsTheServerMessage)
{
    EXPECT_TRUE(consumed(1340, {}, Wire(0xC1).u8(0).u8(5)));
    EXPECT_EQ(m_player->getHarmony(), 5);
    m_log.restart();
    // Kind 9 has no known layout, so the length of what follows can't be known and the two bytes
    // after it are left unread.
    EXPECT_FALSE(consumed(1340, {}, Wire(0xC1).u8(9).u8(0x1A).u8(1)));
    EXPECT_TRUE(m_log.contains("unknown virtue kind 9", Fw::LogWarning));
}

TEST_F(PlayerMessages, SaturatedSumStaysAtTheTop)
{
    // 0xFFFFFFFF and 1 of one item: the four-byte form carries 24 bits, so the sum comes from many entries.
    Wire wire(0xF5);
    // 256 entries of 0xFFFFFF make 4294967040, still 255 below the 32-bit limit. The 257th passes
    // it and the 258th is added to a count already at the top, so a sum that wrapped at either
    // step would be caught.
    wire.u16(258);
    for (int i = 0; i < 258; ++i)
        wire.u16(3031).u8(0).raw({ 0x80, 0xFF, 0xFF, 0xFF });
    EXPECT_TRUE(consumed(1500, {}, wire));
    EXPECT_EQ(m_player->getInventoryCount(3031, 0), 0xFFFFFFFFu);
}

} // namespace
