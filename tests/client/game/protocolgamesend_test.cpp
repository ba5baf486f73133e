// The builders of the client's messages: each body compared with bytes worked out by hand from the
// message layouts, at one profile and at the profiles either side of each version or feature gate,
// and read back by the game-server stand-in's decoder under the builder's own name. The refusals log
// their lines and write nothing.
#include <atomic>
#include <chrono>
#include <functional>
#include <thread>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <framework/net/connection.h>
#include <framework/net/outputmessage.h>
#include <tools/gameserver/bytes.h>
#include <tools/gameserver/clientmessages.h>
#include <tools/gameserver/profile.h>
#include <tools/gameserver/world.h>

#include "client/game/capturingprotocol.h"
#include "client/game/sessionstate.h"
#include "framework/lua/luaapifixture.h"
#include "framework/net/scriptedserver.h"
#include "testsupport.h"

namespace {

using gameserver::Bytes;
using gameserver::Profile;
using nlohmann::json;

// A named profile's features at another version.
Profile at(const char* base, const uint16_t version)
{
    // Works on a copy, so the named profile stays as it is. The features are those of the base,
    // not those usual at the new version, which means that two neighbours such as 1096 and 1097
    // differ in nothing but the version.
    Profile profile = Profile::byName(base);
    profile.name = fmt::format("{} at {}", base, version);
    // Both versions move together, because some gates look at the client version and others at the
    // protocol version.
    profile.clientVersion = profile.protocolVersion = version;
    return profile;
}

// On the wire this is 6400 c800 07: x and y as u16, low byte first, and the floor as one byte.
const Position Here(100, 200, 7);
// One tile east of Here, so only the x differs (6500) and a builder that swaps source and target
// is caught.
const Position There(101, 200, 7);
// 268435457 in the decoded fields and 01000010 in the bodies. The first and last byte differ, so a
// wrong byte order shows.
constexpr uint32_t Creature = 0x10000001;

// Look 128 in four colours with both addons, on mount 368, with a familiar, wings, aura, effect and
// shader that only the newest profile has room for.
Outfit dressed()
{
    Outfit outfit;
    // 128 is 0x80 and still fits one byte, so the same outfit can be sent as 80 at 860 and as 8000
    // where the look type is a u16.
    outfit.setId(128);
    // The four colours all differ, which makes a swapped pair visible: 4e, 45, 3a and 4c in the
    // bodies.
    outfit.setHead(78);
    outfit.setBody(69);
    outfit.setLegs(58);
    outfit.setFeet(76);
    outfit.setAddons(3);
    // 368 is 0x0170, a value that needs both bytes of the u16 and goes out as 7001.
    outfit.setMount(368);
    // Familiar 5, wings 1, aura 2 and effect 3 are neighbouring u16 fields at 1510, so each has
    // its own value to pin the order 0500 0100 0200 0300.
    outfit.setFamiliar(5);
    outfit.setWing(1);
    outfit.setAura(2);
    outfit.setEffect(3);
    // A string goes out as a u16 length and its bytes, here 0100 73.
    outfit.setShader("s");
    return outfit;
}
const Outfit Dressed = dressed();

// Sets the global game to a profile, calls a builder on a capturing protocol and hands back what
// it sent. No connection is involved, apart from the last test, which opens its own.
class ProtocolGameSendTest : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        // Starts the capture afresh, so that lines logged while the base fixture was set up don't
        // count in a test's log checks.
        m_log.restart();
    }

    // Changes g_game and g_gameConfig, which are global: a builder reads its version and feature
    // gates from there and not from the protocol object. It has to run before the builder.
    void use(const Profile& profile)
    {
        // 1600 leaves room above the newest profile that the tests here use, 1510.
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(profile.clientVersion);
        g_game.setProtocolVersion(profile.protocolVersion);
        // This loop only switches features on. The case table goes from 1510 back to 860 and 1098,
        // so features of an earlier profile must be gone by the time it starts; otherwise the
        // older layouts would get the newer fields.
        for (const int f : profile.featureList())
            g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
    }

    // The bodies one call of a builder sends at the profile.
    std::vector<Bytes> build(const Profile& profile, const std::function<void(ProtocolGame&)>& builder)
    {
        // The profile is in force before the protocol is created and the builder is called.
        use(profile);
        // A new protocol for each call, so the list returned holds this builder's messages and
        // none of an earlier case.
        const auto protocol = std::make_shared<CapturingProtocol>();
        builder(*protocol);
        // A refusal shows as an empty list, and a builder that sent twice as a list of two.
        return protocol->sent;
    }

    // A member is constructed before SetUp and destroyed after TearDown, so every use() of a test
    // falls within its lifetime.
    SavedSessionState m_saved;
    LogCapture m_log;
};

struct Case
{
    // The version and features the builder runs under. The decoder gets the same profile, since
    // the bytes alone don't tell which optional fields are there.
    Profile profile;
    std::function<void(ProtocolGame&)> build;
    // A plain pointer, so the text must outlive the table. String literals do, and the one body
    // put together at run time is kept in a local declared before the table.
    const char* body; // the body in hexadecimal, spaced by field
    // Null skips the decoding altogether. That is for bodies whose bytes read differently from
    // what the call meant, such as an equip with a tier, which looks like one with a count, or a
    // talk with mode byte 255.
    const char* name; // the stand-in's name of the message
    // The whole JSON object is compared, so a field too many fails just like a missing or wrong
    // one.
    const char* fields; // the fields the stand-in reads, or nullptr where the name and a clean read are enough
};

// A new builder is covered by adding a row. If a gate changes its layout, it needs a row on each
// side of the gate, with the same arguments, so that the gate alone explains the difference in the
// bytes.
TEST_F(ProtocolGameSendTest, EveryBuilderWritesItsLayoutAndTheStandInReadsItBack)
{
    const Profile p860 = Profile::byName("860");
    const Profile p1098 = Profile::byName("1098");
    const Profile p1281 = Profile::byName("1281");
    const Profile p1340 = Profile::byName("1340");
    const Profile p1510 = Profile::byName("1510");
    // The wheel message always has 36 slots of a u16 each. The case passes two points, so 34 zero
    // slots follow them.
    const std::string zeroPoints = [] {
        std::string out;
        for (int i = 0; i < 34; ++i)
            out += "0000 ";
        return out;
    }();
    // Opcode 62, the points 1 and 2, the zero slots, then the four values 0, 5, 0 and 0. A zero is
    // a lone 00, while 5 takes a presence byte and a u16, 01 0500. One more 00 ends the body.
    const std::string wheel = "62 0100 0200 " + zeroPoints + "00 01 0500 00 00 00";

    // Numbers in the bodies have their low byte first: item 3031 is 0x0BD7 and reads d70b, an
    // amount of 300 reads 2c01. Strings have a u16 length in front, so "Bob" is 0300 426f62.
    // Arguments that a layout has no room for are passed all the same, to show that they are left
    // out: a plain say gets channel 5 and receiver Bob and writes neither. The forge history page
    // is one byte, so 300 keeps its low byte 2c and reads back as 44.
    const std::vector<Case> cases {
        { p1098, [](ProtocolGame& p) { p.sendEnterGame(); }, "0f", "enterGame", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendLogout(); }, "14", "logout", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendPing(); }, "1d", "ping", "{}" },
        { p1340, [](ProtocolGame& p) { p.sendPing(); }, "1d", "ping", "{}" },
        { p1510, [](ProtocolGame& p) { p.sendPing(); }, "1d", "ping", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendPingBack(); }, "1e", "pingBack", "{}" },
        { p1098,
            [](ProtocolGame& p) {
                // One count byte and then a byte for each step in walking order: North is 0, East
                // 1 and SouthWest 6.
                p.sendAutoWalk({ Qrv::North, Qrv::East, Qrv::SouthWest });
            },
            "64 03 00 01 06", "autoWalk", R"({"count":3,"directions":[0,1,6]})" },
        { p1098, [](ProtocolGame& p) { p.sendWalkNorth(); }, "65", "walkNorth", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkEast(); }, "66", "walkEast", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkSouth(); }, "67", "walkSouth", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkWest(); }, "68", "walkWest", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendStop(); }, "69", "stop", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkNorthEast(); }, "6a", "walkNorthEast", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkSouthEast(); }, "6b", "walkSouthEast", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkSouthWest(); }, "6c", "walkSouthWest", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendWalkNorthWest(); }, "6d", "walkNorthWest", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendTurnNorth(); }, "6f", "turnNorth", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendTurnEast(); }, "70", "turnEast", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendTurnSouth(); }, "71", "turnSouth", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendTurnWest(); }, "72", "turnWest", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendGmTeleport(Here); }, "73 6400 c800 07", "gmTeleport",
            R"({"position":[100,200,7]})" },
        { p1098, [](ProtocolGame& p) { p.sendStartOfflineTraining(2); }, "74 02", "startOfflineTraining",
            R"({"value":2})" },
        { p1098, [](ProtocolGame& p) { p.sendTutorialChangeVocation(3); }, "6e 03", "tutorialChangeVocation",
            R"({"vocation":3})" },
        // The count is a u16 with feature 104 (at 1510), else a u8.
        { p1098, [](ProtocolGame& p) { p.sendEquipItemWithCountOrSubType(3031, 5); }, "77 d70b 05", "equipItem",
            R"({"itemId":3031,"count":5})" },
        { p1510, [](ProtocolGame& p) { p.sendEquipItemWithCountOrSubType(3031, 300); }, "77 d70b 2c01", "equipItem",
            R"({"itemId":3031,"count":300})" },
        { p1510, [](ProtocolGame& p) { p.sendEquipItemWithTier(3031, 2); }, "77 d70b 02", nullptr, nullptr },
        { p1098, [&](ProtocolGame& p) { p.sendMove(Here, 3031, 1, There, 3); },
            "78 6400 c800 07 d70b 01 6500 c800 07 03", "move",
            R"({"from":[100,200,7],"itemId":3031,"stackPosition":1,"to":[101,200,7],"count":3})" },
        { p1510, [&](ProtocolGame& p) { p.sendMove(Here, 3031, 1, There, 300); },
            "78 6400 c800 07 d70b 01 6500 c800 07 2c01", "move", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendInspectNpcTrade(3031, 2); }, "79 d70b 02", "inspectNpcTrade",
            R"({"itemId":3031,"count":2})" },
        // The shop amount is a u16 with feature 39 (at 1098), a u8 at 860.
        { p1098, [](ProtocolGame& p) { p.sendBuyItem(3031, 1, 300, true, false); }, "7a d70b 01 2c01 01 00", "buyItem",
            R"({"itemId":3031,"subType":1,"amount":300,"ignoreCapacity":1,"inBackpacks":0})" },
        { p860, [](ProtocolGame& p) { p.sendBuyItem(3031, 1, 20, false, true); }, "7a d70b 01 14 00 01", "buyItem",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendSellItem(3031, 1, 300, true); }, "7b d70b 01 2c01 01", "sellItem",
            R"({"itemId":3031,"subType":1,"amount":300,"ignoreEquipped":1})" },
        { p1098, [](ProtocolGame& p) { p.sendCloseNpcTrade(); }, "7c", "closeNpcTrade", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRequestTrade(Here, 3031, 1, Creature); },
            "7d 6400 c800 07 d70b 01 01000010", "requestTrade",
            R"({"position":[100,200,7],"itemId":3031,"stackPosition":1,"creatureId":268435457})" },
        { p1098, [](ProtocolGame& p) { p.sendInspectTrade(true, 2); }, "7e 01 02", "inspectTrade",
            R"({"counterOffer":1,"index":2})" },
        { p1098, [](ProtocolGame& p) { p.sendAcceptTrade(); }, "7f", "acceptTrade", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRejectTrade(); }, "80", "rejectTrade", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendUseItem(Here, 3031, 1, 0); }, "82 6400 c800 07 d70b 01 00", "useItem",
            R"({"position":[100,200,7],"itemId":3031,"stackPosition":1,"index":0})" },
        { p1098, [](ProtocolGame& p) { p.sendUseItemWith(Here, 3031, 1, There, 3032, 2); },
            "83 6400 c800 07 d70b 01 6500 c800 07 d80b 02", "useItemWith",
            R"({"from":[100,200,7],"itemId":3031,"stackPosition":1,"to":[101,200,7],"toItemId":3032,"toStackPosition":2})" },
        { p1098, [](ProtocolGame& p) { p.sendUseOnCreature(Here, 3031, 1, Creature); },
            "84 6400 c800 07 d70b 01 01000010", "useOnCreature", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendRotateItem(Here, 3031, 1); }, "85 6400 c800 07 d70b 01", "rotateItem",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendWrapableItem(Here, 3031, 1); }, "8b 6400 c800 07 d70b 01", "wrapableItem",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendCloseContainer(1); }, "87 01", "closeContainer", R"({"containerId":1})" },
        { p1098, [](ProtocolGame& p) { p.sendUpContainer(2); }, "88 02", "upContainer", R"({"containerId":2})" },
        { p1098, [](ProtocolGame& p) { p.sendEditText(7, "ab"); }, "89 07000000 0200 6162", "editText",
            R"({"id":7,"text":"ab"})" },
        { p1098, [](ProtocolGame& p) { p.sendEditList(7, 1, "ab"); }, "8a 01 07000000 0200 6162", "editList",
            R"({"listType":1,"id":7,"text":"ab"})" },
        { p1098, [](ProtocolGame& p) { p.sendLook(Here, 3031, 1); }, "8c 6400 c800 07 d70b 01", "look", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendLookCreature(Creature); }, "8d 01000010", "lookCreature",
            R"({"creatureId":268435457})" },
        // Talk by mode class: neither, a channel, a receiver; mode 48 has no byte at 1098 and goes as 255.
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageSay, 5, "Bob", "hi"); }, "96 01 0200 6869", "talk",
            R"({"mode":1,"modeByte":1,"text":"hi"})" },
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageMode(7), 5, "Bob", "hi"); }, "96 07 0500 0200 6869",
            "talk", R"({"mode":7,"modeByte":7,"channelId":5,"text":"hi"})" },
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageMode(13), 5, "", "hi"); }, "96 0e 0500 0200 6869", "talk",
            R"({"mode":13,"modeByte":14,"channelId":5,"text":"hi"})" },
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageMode(5), 5, "Bob", "hi"); },
            "96 05 0300 426f62 0200 6869", "talk", R"({"mode":5,"modeByte":5,"receiver":"Bob","text":"hi"})" },
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageMode(48), 5, "Bob", "hi"); },
            "96 ff 0300 426f62 0200 6869", nullptr, nullptr },
        { p1098, [](ProtocolGame& p) { p.sendTalk(Qrv::MessageMode(60), 5, "Bob", "hi"); }, "96 ff 0200 6869", nullptr,
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendRequestChannels(); }, "97", "requestChannels", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendJoinChannel(5); }, "98 0500", "joinChannel", R"({"channelId":5})" },
        { p1098, [](ProtocolGame& p) { p.sendLeaveChannel(5); }, "99 0500", "leaveChannel", R"({"channelId":5})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenPrivateChannel("Bob"); }, "9a 0300 426f62", "openPrivateChannel",
            R"({"receiver":"Bob"})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenRuleViolation("Bob"); }, "9b 0300 426f62", "openRuleViolation",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendCloseRuleViolation("Bob"); }, "9c 0300 426f62", "closeRuleViolation",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendCancelRuleViolation(); }, "9d", "cancelRuleViolation", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendCloseNpcChannel(); }, "9e", "closeNpcChannel", "{}" },
        // The fight modes: the fourth with feature 50 (1098, not 860); feature 136 (1510) drops the first.
        { p1098,
            [](ProtocolGame& p) {
                // The PvP mode is the last byte, 02. It is the one value here that isn't 1, which
                // makes its place easy to see in the three layouts.
                p.sendChangeFightModes(Qrv::FightOffensive, Qrv::ChaseOpponent, true, Qrv::PvpAggressive);
            },
            "a0 01 01 01 02", "changeFightModes", R"({"fightMode":1,"chaseMode":1,"safeFight":1,"pvpMode":2})" },
        { p860,
            [](ProtocolGame& p) {
                // The same call at 860 ends after the safe-fight byte, so the PvP mode is dropped
                // without a word.
                p.sendChangeFightModes(Qrv::FightOffensive, Qrv::ChaseOpponent, true, Qrv::PvpAggressive);
            },
            "a0 01 01 01", "changeFightModes", R"({"fightMode":1,"chaseMode":1,"safeFight":1})" },
        { p1510,
            [](ProtocolGame& p) {
                // Three bytes again as at 860, but others: the closing 02 shows that the PvP mode
                // stayed and the fight mode went.
                p.sendChangeFightModes(Qrv::FightOffensive, Qrv::ChaseOpponent, true, Qrv::PvpAggressive);
            },
            "a0 01 01 02", "changeFightModes", R"({"chaseMode":1,"safeFight":1,"pvpMode":2})" },
        // The sequence number with feature 32 (1098), not at 860.
        { p1098, [](ProtocolGame& p) { p.sendAttack(Creature, 7); }, "a1 01000010 07000000", "attack",
            R"({"creatureId":268435457,"sequence":7})" },
        { p860, [](ProtocolGame& p) { p.sendAttack(Creature, 7); }, "a1 01000010", "attack",
            R"({"creatureId":268435457})" },
        { p1098, [](ProtocolGame& p) { p.sendFollow(Creature, 7); }, "a2 01000010 07000000", "follow",
            R"({"creatureId":268435457,"sequence":7})" },
        { p860, [](ProtocolGame& p) { p.sendFollow(Creature, 7); }, "a2 01000010", "follow",
            R"({"creatureId":268435457})" },
        { p1098, [](ProtocolGame& p) { p.sendInviteToParty(Creature); }, "a3 01000010", "inviteToParty", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendJoinParty(Creature); }, "a4 01000010", "joinParty", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendRevokeInvitation(Creature); }, "a5 01000010", "revokeInvitation",
            nullptr },
        { p1098, [](ProtocolGame& p) { p.sendPassLeadership(Creature); }, "a6 01000010", "passLeadership", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendLeaveParty(); }, "a7", "leaveParty", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendShareExperience(true); }, "a8 01", "shareExperience", R"({"active":1})" },
        { p860, [](ProtocolGame& p) { p.sendShareExperience(true); }, "a8 01 00", "shareExperience",
            R"({"active":1,"unused":0})" },
        { p1098,
            [](ProtocolGame& p) {
                // The count is a u16, and each entry is a u16 item with a 64-bit price: 500 is
                // 0x1F4, sent as f4 01 and six zeros.
                p.sendPartyAnalyzerAction(2, { { 3031, 500 } });
            },
            "2b 02 0100 d70b f401000000000000", "partyAnalyzerAction",
            R"({"action":2,"count":1,"entries":[{"itemId":3031,"price":500}]})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenOwnChannel(); }, "aa", "openOwnChannel", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendInviteToOwnChannel("Bob"); }, "ab 0300 426f62", "inviteToOwnChannel",
            R"({"name":"Bob"})" },
        { p1098, [](ProtocolGame& p) { p.sendExcludeFromOwnChannel("Bob"); }, "ac 0300 426f62", "excludeFromOwnChannel",
            R"({"name":"Bob"})" },
        { p1098, [](ProtocolGame& p) { p.sendSoulsealFightAction(5); }, "ba 0500", "soulsealFightAction",
            R"({"id":5})" },
        { p1098, [](ProtocolGame& p) { p.sendCancelAttackAndFollow(); }, "be", "cancelAttackAndFollow", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRefreshContainer(1); }, "ca 01", "refreshContainer",
            R"({"containerId":1})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBless(); }, "cf", "requestBless", "{}" },
        // Three more bytes above client version 1409.
        { p1098,
            [](ProtocolGame& p) {
                // The list has a one-byte count and u16 ids. The last three arguments have no
                // place in this layout and are not sent.
                p.sendRequestTrackerQuestLog({ 5, 6 }, 1, 2, 3);
            },
            "d0 02 0500 0600", "requestTrackerQuestLog", R"({"count":2,"missionIds":[5,6]})" },
        { p1510,
            [](ProtocolGame& p) {
                // The same arguments at 1510, where the 1, 2 and 3 follow the list as one byte
                // each.
                p.sendRequestTrackerQuestLog({ 5, 6 }, 1, 2, 3);
            },
            "d0 02 0500 0600 01 02 03", "requestTrackerQuestLog",
            R"({"count":2,"missionIds":[5,6],"first":1,"second":2,"third":3})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestOutfit(); }, "d2", "requestOutfit", "{}" },
        // The outfit: a one-byte look type without feature 42, then addons, the mount, and from 1281
        // on a leading zero, four mount colours and a random-mount byte, from 1334 on a flag.
        { p860, [&](ProtocolGame& p) { p.sendChangeOutfit(Dressed); }, "d3 80 4e 45 3a 4c 03", "changeOutfit",
            R"({"lookType":128,"head":78,"body":69,"legs":58,"feet":76,"addons":3})" },
        { p1098, [&](ProtocolGame& p) { p.sendChangeOutfit(Dressed); }, "d3 8000 4e 45 3a 4c 03 7001", "changeOutfit",
            R"({"lookType":128,"head":78,"body":69,"legs":58,"feet":76,"addons":3,"mount":368})" },
        { p1510, [&](ProtocolGame& p) { p.sendChangeOutfit(Dressed); },
            "d3 00 8000 4e 45 3a 4c 03 7001 00 00 00 00 0500 0100 0200 0300 0100 73 00 00", "changeOutfit", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendTyping(true); }, "38 01", "typing", R"({"typing":1})" },
        { p1098, [](ProtocolGame& p) { p.sendMountStatus(true); }, "d4 01", "mountStatus", R"({"mount":1})" },
        { p1098, [](ProtocolGame& p) { p.sendAddVip("Bob"); }, "dc 0300 426f62", "addVip", R"({"name":"Bob"})" },
        { p1098, [](ProtocolGame& p) { p.sendRemoveVip(7); }, "dd 07000000", "removeVip", R"({"playerId":7})" },
        // The groups with feature 96 (1281).
        { p1098,
            [](ProtocolGame& p) {
                // The player id and the icon are 32 bits wide and the description is a string. The
                // groups 1 and 2 are passed here too, but the body stops at the login flag.
                p.sendEditVip(7, "d", 3, true, { 1, 2 });
            },
            "de 07000000 0100 64 03000000 01", "editVip",
            R"({"playerId":7,"description":"d","icon":3,"notifyLogin":1})" },
        { p1281,
            [](ProtocolGame& p) {
                // With the feature the groups follow the flag, as a one-byte count and one byte
                // for each. That count is why a longer list has to be cut at 255.
                p.sendEditVip(7, "d", 3, true, { 1, 2 });
            },
            "de 07000000 0100 64 03000000 01 02 01 02", "editVip",
            R"({"playerId":7,"description":"d","icon":3,"notifyLogin":1,"count":2,"groups":[1,2]})" },
        { p1281, [](ProtocolGame& p) { p.sendEditVipGroups(1, 4, "G"); }, "df 01 0100 47", "editVipGroups",
            R"({"action":1,"name":"G"})" },
        { p1281, [](ProtocolGame& p) { p.sendEditVipGroups(2, 4, "G"); }, "df 02 04 0100 47", "editVipGroups",
            R"({"action":2,"groupId":4,"name":"G"})" },
        { p1281, [](ProtocolGame& p) { p.sendEditVipGroups(3, 4, "G"); }, "df 03 04", "editVipGroups",
            R"({"action":3,"groupId":4})" },
        // The category from protocol version 1001.
        { p1098, [](ProtocolGame& p) { p.sendBugReport("x"); }, "e6 03 0100 78", "bugReport",
            R"({"category":3,"comment":"x"})" },
        { p860, [](ProtocolGame& p) { p.sendBugReport("x"); }, "e6 0100 78", "bugReport", R"({"comment":"x"})" },
        { p1098, [](ProtocolGame& p) { p.sendRuleViolation("Bob", 1, 2, "c", "s", 9, true); },
            "e7 0300 426f62 01 02 0100 63 0100 73 0900 01", "ruleViolation",
            R"({"target":"Bob","reason":1,"action":2,"comment":"c","statement":"s","statementId":9,"banishment":1})" },
        { p1510, [](ProtocolGame& p) { p.sendWheelGemAction(4, 5, 2); }, "e7 04 05 02", "wheelGemAction",
            R"({"actionType":4,"param":5,"position":2})" },
        { p1510, [](ProtocolGame& p) { p.sendWheelGemAction(1, 5, 2); }, "e7 01 05", "wheelGemAction",
            R"({"actionType":1,"param":5})" },
        { p1510, [](ProtocolGame& p) { p.sendWheelGemAction(2, 300, 2); }, "e7 02 2c01", "wheelGemAction",
            R"({"actionType":2,"param":300})" },
        { p1098, [](ProtocolGame& p) { p.sendDebugReport("a", "b", "c", "d"); }, "e8 0100 61 0100 62 0100 63 0100 64",
            "debugReport", R"({"first":"a","second":"b","third":"c","fourth":"d"})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestQuestLog(); }, "f0", "requestQuestLog", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRequestQuestLine(9); }, "f1 0900", "requestQuestLine",
            R"({"questId":9})" },
        { p1098, [](ProtocolGame& p) { p.sendReport(1, 2, "a", "b", "c"); }, "f2 01 02 0100 61 0100 62 0100 63",
            "report", nullptr },
        { p1098, [](ProtocolGame& p) { p.sendRequestItemInfo(3031, 1, 2); }, "f3 02 d70b 01", "requestItemInfo",
            R"({"value":2,"itemId":3031,"subType":1})" },
        { p1098, [](ProtocolGame& p) { p.sendAnswerModalDialog(7, 1, 2); }, "f9 07000000 01 02", "answerModalDialog",
            R"({"dialogId":7,"button":1,"choice":2})" },
        { p1098, [](ProtocolGame& p) { p.sendBrowseField(Here); }, "cb 6400 c800 07", "browseField",
            R"({"position":[100,200,7]})" },
        // The trailing byte with feature 113 (1340).
        { p1098, [](ProtocolGame& p) { p.sendSeekInContainer(1, 20); }, "cc 01 1400", "seekInContainer",
            R"({"containerId":1,"index":20})" },
        { p1340, [](ProtocolGame& p) { p.sendSeekInContainer(1, 20); }, "cc 01 1400 00", "seekInContainer",
            R"({"containerId":1,"index":20,"zero":0})" },
        { p1098, [](ProtocolGame& p) { p.sendInspectionNormalObject(Here); }, "cd 00 6400 c800 07",
            "inspectionNormalObject", R"({"type":0,"position":[100,200,7]})" },
        { p1098, [](ProtocolGame& p) { p.sendInspectionObject(3, 3031, 1); }, "cd 03 d70b 01", "inspectionObject",
            R"({"type":3,"id":3031,"count":1})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBestiary(); }, "e1", "requestBestiary", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendInspectCharacter(1, 7); }, "ce 01 07000000", "inspectCharacter",
            R"({"type":1,"playerId":7})" },
        { p1098,
            [](ProtocolGame& p) {
                // The order on the wire isn't the order of the arguments: the flag comes first,
                // then a u16 count with the race ids, and the name closes the body although it is
                // the first argument.
                p.sendRequestBestiaryOverview("Rat", true, { 1, 2 });
            },
            "e2 01 0200 0100 0200 0300 526174", "requestBestiaryOverview",
            R"({"flag":1,"count":2,"raceIds":[1,2],"name":"Rat"})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBestiarySearch(5); }, "e3 0500", "requestBestiarySearch",
            R"({"raceId":5})" },
        { p1098, [](ProtocolGame& p) { p.sendBuyCharmRune(1, 2, 3); }, "e4 01 02 0300", "buyCharmRune",
            R"({"action":1,"charmId":2,"raceId":3})" },
        { p1098, [](ProtocolGame& p) { p.sendCyclopediaRequestCharacterInfo(7, 1, 10, 2); }, "e5 07000000 01 0a00 0200",
            "cyclopediaRequestCharacterInfo", R"({"playerId":7,"type":1,"entries":10,"page":2})" },
        { p1098, [](ProtocolGame& p) { p.sendCyclopediaHouseAuction(1, 2, 3, 500, "x"); },
            "ad 01 02000000 03000000 00000000 00000000 0100 78 0000 00000000 f401000000000000",
            "cyclopediaHouseAuction",
            R"({"type":1,"houseId":2,"second":3,"third":0,"fourth":0,"text":"x","secondText":"","fifth":0,"bid":500})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBosstiaryInfo(); }, "ae", "requestBosstiaryInfo", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBossSlotInfo(); }, "af", "requestBossSlotInfo", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendRequestBossSlotAction(1, 7); }, "b0 01 07000000", "requestBossSlotAction",
            R"({"slot":1,"raceId":7})" },
        { p1098, [](ProtocolGame& p) { p.sendStatusTrackerBestiary(5, true); }, "2a 0500 01", "statusTrackerBestiary",
            R"({"raceId":5,"status":1})" },
        { p1098, [](ProtocolGame& p) { p.sendBuyStoreOffer(7, 1, "n", 2, "l"); }, "fc 07000000 01 0100 6e 02 0100 6c",
            "buyStoreOffer", R"({"offerId":7,"productType":1,"name":"n","type":2,"location":"l"})" },
        // The page and entry widths swap between 1096 and 1097.
        { at("1098", 1096), [](ProtocolGame& p) { p.sendRequestTransactionHistory(1, 10); }, "fe 0100 0a000000",
            "requestTransactionHistory", R"({"page":1,"entries":10})" },
        { at("1098", 1097), [](ProtocolGame& p) { p.sendRequestTransactionHistory(1, 10); }, "fe 01000000 0a",
            "requestTransactionHistory", R"({"page":1,"entries":10})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestStoreOffers("a", "b", 1, 2); }, "fb 02 0100 61 0100 62 01 02",
            "requestStoreOffers", R"({"action":2,"category":"a","subCategory":"b","sortOrder":1,"serviceType":2})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestStoreHome(); }, "fb 00", "requestStoreHome", R"({"action":0})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestStorePremiumBoost(); }, "fb 01 01", "requestStorePremiumBoost",
            R"({"action":1,"second":1})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestUsefulThings(7); }, "fb 03 07", "requestUsefulThings",
            R"({"action":3,"offerId":7})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestStoreOfferById(7, 1, 2); }, "fb 04 07000000 01 02",
            "requestStoreOfferById", R"({"action":4,"offerId":7,"sortOrder":1,"serviceType":2})" },
        { p1098, [](ProtocolGame& p) { p.sendRequestStoreSearch("a", 1, 2); }, "fb 05 0100 61 01 02",
            "requestStoreSearch", R"({"action":5,"text":"a","sortOrder":1,"serviceType":2})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenStore(1, "c"); }, "fa 01 0100 63", "openStore",
            R"({"serviceType":1,"category":"c"})" },
        { p1098, [](ProtocolGame& p) { p.sendTransferCoins("Bob", 100); }, "ef 0300 426f62 64000000", "transferCoins",
            R"({"recipient":"Bob","amount":100})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenTransactionHistory(10); }, "fd 0a", "openTransactionHistory",
            R"({"entries":10})" },
        { p1340, [](ProtocolGame& p) { p.sendChangeMapAwareRange(10, 8); }, "33 0a 08", "changeMapAwareRange",
            R"({"x":10,"y":8})" },
        { p1098, [](ProtocolGame& p) { p.sendMarketLeave(); }, "f4", "marketLeave", "{}" },
        // The browse request: a u16 up to 1250, a type byte and the item after.
        { at("1098", 1250), [](ProtocolGame& p) { p.sendMarketBrowse(3, 3031, 0); }, "f5 0300", "marketBrowse",
            R"({"browseId":3})" },
        { at("1098", 1251), [](ProtocolGame& p) { p.sendMarketBrowse(3, 3031, 0); }, "f5 03 d70b", "marketBrowse",
            R"({"browseType":3,"itemId":3031})" },
        { at("1098", 1251), [](ProtocolGame& p) { p.sendMarketBrowse(1, 0, 0); }, "f5 01", "marketBrowse",
            R"({"browseType":1})" },
        { p1098, [](ProtocolGame& p) { p.sendMarketCreateOffer(1, 3031, 0, 2, 500, true); },
            "f6 01 d70b 0200 f401000000000000 01", "marketCreateOffer",
            R"({"type":1,"itemId":3031,"amount":2,"price":500,"anonymous":1})" },
        { p1098, [](ProtocolGame& p) { p.sendMarketCancelOffer(7, 1); }, "f7 07000000 0100", "marketCancelOffer",
            R"({"timestamp":7,"counter":1})" },
        { p1098, [](ProtocolGame& p) { p.sendMarketAcceptOffer(7, 1, 2); }, "f8 07000000 0100 0200",
            "marketAcceptOffer", R"({"timestamp":7,"counter":1,"amount":2})" },
        { p1098, [](ProtocolGame& p) { p.sendPreyAction(1, 2, 0, 5); }, "eb 01 02 00 0500", "preyAction",
            R"({"slot":1,"action":2,"option":0,"raceId":5})" },
        { p1098, [](ProtocolGame& p) { p.sendPreyRequest(); }, "ed", "preyRequest/openPortableForge", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendOpenPortableForge(); }, "ed", "preyRequest/openPortableForge", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendForgeRequest(1, true, 3031, 2, 3032, false, true); },
            "bf 01 01 d70b 02 d80b 00 01", "forgeRequest",
            R"({"action":1,"convergence":1,"firstItem":3031,"tier":2,"secondItem":3032,"core":0,"tierLoss":1})" },
        { p1098, [](ProtocolGame& p) { p.sendForgeBrowseHistoryRequest(300); }, "c0 2c", "forgeBrowseHistoryRequest",
            R"({"page":44})" },
        { p1098,
            [](ProtocolGame& p) {
                // The six flags take one byte each, then come four lists with a u16 count. In the
                // first list one 0100 is the count and the next is the length of "A". An empty
                // list is still written, as 0000, since the reader expects four.
                p.sendExivaOptions({ true, false, false, false, false, true }, { { { "A" }, {}, {}, {} } });
            },
            "ca 01 00 00 00 00 01 0100 0100 41 0000 0000 0000", "exivaOptions",
            R"({"flags":[1,0,0,0,0,1],"lists":[{"count":1,"names":["A"]},{"count":0,"names":[]},{"count":0,"names":[]},{"count":0,"names":[]}]})" },
        // The protection byte up to 1509.
        { at("1510", 1509), [](ProtocolGame& p) { p.sendApplyImbuement(1, 7, true); }, "d5 01 07000000 01",
            "applyImbuement", R"({"slot":1,"imbuementId":7,"protection":1})" },
        { p1510, [](ProtocolGame& p) { p.sendApplyImbuement(1, 7, true); }, "d5 01 07000000", "applyImbuement",
            R"({"slot":1,"imbuementId":7})" },
        { p1098, [](ProtocolGame& p) { p.sendClearImbuement(1); }, "d6 01", "clearImbuement", R"({"slot":1})" },
        { p1098, [](ProtocolGame& p) { p.sendCloseImbuingWindow(); }, "d7", "closeImbuingWindow", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendSelectImbuement(2, Position(), 0, 0); }, "b2 02 ffff ffff ff 0000 00",
            "selectImbuement", R"({"type":2,"position":[65535,65535,255],"itemId":0,"stackPosition":0})" },
        { p1098, [](ProtocolGame& p) { p.sendImbuementDurations(true); }, "60 01", "imbuementDurations",
            R"({"flag":1})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenRewardWall(); }, "d8", "openRewardWall", "{}" },
        { p1098, [](ProtocolGame& p) { p.sendOpenRewardHistory(); }, "d9", "openRewardHistory", "{}" },
        { p1098,
            [](ProtocolGame& p) {
                // The first byte is the shrine argument, the second the number of rewards; both
                // happen to be 1. The single reward is item 3031 with count 2.
                p.sendGetRewardDaily(1, { { 3031, 2 } });
            },
            "da 01 01 d70b 02", "getRewardDaily",
            R"({"bonusShrine":1,"count":1,"items":[{"itemId":3031,"count":2}]})" },
        { p1098, [](ProtocolGame& p) { p.sendStashWithdraw(3031, 5, 1); }, "28 03 d70b 05000000 01", "stashWithdraw",
            R"({"action":3,"itemId":3031,"count":5,"stackPosition":1})" },
        { p1098, [](ProtocolGame& p) { p.sendStashAction(1, Here, 3031, 1, 5); }, "28 01 6400 c800 07 d70b 01 05000000",
            "stashAction", R"({"action":1,"position":[100,200,7],"itemId":3031,"stackPosition":1,"count":5})" },
        { p1098, [](ProtocolGame& p) { p.sendHighscoreInfo(1, 2, 3, "W", 4, 5, 6, 7); },
            "b1 01 02 03000000 0100 57 04 05 0600 07", "highscoreInfo",
            R"({"type":1,"category":2,"vocation":3,"world":"W","worldType":4,"battleEye":5,"page":6,"entriesPerPage":7})" },
        // The task board's value widths by option.
        { p1098, [](ProtocolGame& p) { p.sendTaskBoardAction(2, 1, 9); }, "5f 02 01", "taskBoardAction",
            R"({"option":2,"value":1})" },
        { p1098, [](ProtocolGame& p) { p.sendTaskBoardAction(5, 300, 9); }, "5f 05 2c01", "taskBoardAction",
            R"({"option":5,"value":300})" },
        { p1098, [](ProtocolGame& p) { p.sendTaskBoardAction(16, 5, 6); }, "5f 10 0500 0600", "taskBoardAction",
            R"({"option":16,"value":5,"extra":6})" },
        { p1098, [](ProtocolGame& p) { p.sendTaskBoardAction(10, 5, 6); }, "5f 0a", "taskBoardAction",
            R"({"option":10})" },
        // The variant byte from 1332.
        { at("1340", 1331), [](ProtocolGame& p) { p.sendQuickLoot(1, Here, 3031, 1); }, "8f 6400 c800 07 d70b 01",
            "quickLoot", R"({"position":[100,200,7],"itemId":3031,"stackPosition":1})" },
        { at("1340", 1332), [](ProtocolGame& p) { p.sendQuickLoot(1, Here, 3031, 1); }, "8f 01 6400 c800 07 d70b 01",
            "quickLoot", R"({"variant":1,"position":[100,200,7],"itemId":3031,"stackPosition":1})" },
        { p1098, [](ProtocolGame& p) { p.sendQuickLootBlackWhitelist(1, { 3031 }); }, "91 01 0100 d70b",
            "quickLootBlackWhitelist", R"({"type":1,"count":1,"itemIds":[3031]})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenContainerQuickLoot(1, 2, Here, 3031, 1); },
            "90 01 02 6400 c800 07 d70b 01", "openContainerQuickLoot",
            R"({"action":1,"category":2,"position":[100,200,7],"itemId":3031,"stackPosition":1})" },
        { p1098, [](ProtocolGame& p) { p.sendWeaponProficiencyAction(1, 3031); }, "b3 01 d70b",
            "weaponProficiencyAction", R"({"action":1,"itemId":3031})" },
        { p1098,
            [](ProtocolGame& p) {
                // The action byte 03 comes from the builder and not from an argument. Each of the
                // two lists has its own count byte, so 02 01 02 is the first and 01 03 the second.
                p.sendWeaponProficiencyApply(3031, { 1, 2 }, { 3 });
            },
            "b3 03 d70b 02 01 02 01 03", "weaponProficiencyApply",
            R"({"action":3,"itemId":3031,"first":2,"firstList":[1,2],"second":1,"secondList":[3]})" },
        { p1098, [](ProtocolGame& p) { p.sendOpenWheel(7); }, "61 07000000", "openWheel", R"({"playerId":7})" },
        { p1510,
            [](ProtocolGame& p) {
                // Fewer points than slots are allowed; the builder fills up to 36 with zeros. The
                // single non-zero value among the four shows both of their forms in one body.
                p.sendApplyWheelPoints({ 1, 2 }, { 0, 5, 0, 0 });
            },
            wheel.c_str(), "applyWheelPoints", nullptr },
    };
    for (const Case& test : cases) {
        // Names the case in a failure, since the table shares one loop. The profile is part of it
        // because some bodies, like the ping's, appear at several profiles.
        SCOPED_TRACE(fmt::format("{} at {}", test.body, test.profile.name));
        const std::vector<Bytes> sent = build(test.profile, test.build);
        // Fatal, because the next lines index the first message. It also catches a builder that
        // refuses a valid call or sends more than one message.
        ASSERT_EQ(sent.size(), 1u);
        // The expected text goes to bytes and back to text, which drops its spacing. Comparing
        // text keeps a failure readable as hexadecimal.
        EXPECT_EQ(gameserver::hex(sent[0]), gameserver::hex(gameserver::fromHex(test.body)));
        if (!test.name)
            continue;
        // Every case gets a scene of its own, so nothing a decoded message may leave in it reaches
        // the next case.
        gameserver::Scene scene(gameserver::World::standard(), test.profile);
        // The decoder is handed the whole body with the profile's scene and has to find the
        // message by its opcode. Opcode e7 shows why the profile matters: it is a rule violation
        // at 1098 and a wheel gem action at 1510.
        const json decoded = gameserver::ClientMessages::instance().decode(sent[0], scene);
        // A missing name reads as an empty string and so fails the comparison instead of throwing.
        // The dump shows what was decoded.
        EXPECT_EQ(decoded.value("name", ""), test.name) << decoded.dump();
        // Checked apart from the name, since a body can be recognised by its opcode and still not
        // be read cleanly.
        EXPECT_FALSE(decoded.contains("error")) << decoded.dump();
        if (test.fields) {
            // Missing fields become a null value, which equals no expected object, not even the
            // empty one of a message without fields.
            EXPECT_EQ(decoded.value("fields", json()), json::parse(test.fields));
        }
    }
}

// A refused call must leave no trace on the wire, not even an opcode, and log either its exact
// error or no error at all.
TEST_F(ProtocolGameSendTest, RefusalsLogTheirLinesAndSendNothing)
{
    struct Refusal
    {
        Profile profile;
        std::function<void(ProtocolGame&)> build;
        // Null stands for a refusal without an error line. An empty talk is one, and so are most
        // of the calls whose feature the profile lacks.
        const char* error; // the error logged, or nullptr for a silent refusal
    };
    // The two texts sit on either side of the limit: 255 bytes are sent, 256 are refused.
    const std::string longest(255, 'a');
    const std::string tooLong(256, 'a');
    // Some rows capture the long text by reference, which works because the table is run within
    // the same function.
    const std::vector<Refusal> refusals {
        { Profile::byName("1098"), [&](ProtocolGame& p) { p.sendTalk(Qrv::MessageSay, 0, "", tooLong); },
            "message too large" },
        { Profile::byName("1098"), [](ProtocolGame& p) { p.sendTalk(Qrv::MessageSay, 0, "", ""); }, nullptr },
        { Profile::byName("860"), [](ProtocolGame& p) { p.sendMountStatus(true); },
            "ProtocolGame::sendMountStatus does not support the current protocol." },
        { Profile::byName("1098"), [](ProtocolGame& p) { p.sendTaskBoardAction(17, 1, 1); },
            "Unknown task board action option 17" },
        { Profile::byName("1098"), [](ProtocolGame& p) { p.sendExtendedOpcode(3, "x"); },
            "Unable to send extended opcode 3, extended opcodes are not enabled" },
        // Features 58, 40, 75 and 30 are off at 860.
        { Profile::byName("860"), [](ProtocolGame& p) { p.sendBrowseField(Here); }, nullptr },
        { Profile::byName("860"), [](ProtocolGame& p) { p.sendSeekInContainer(1, 2); }, nullptr },
        { Profile::byName("860"), [](ProtocolGame& p) { p.sendOpenStore(1, "c"); }, nullptr },
        { Profile::byName("1098"), [](ProtocolGame& p) { p.sendChangeMapAwareRange(1, 2); }, nullptr },
    };
    for (const Refusal& refusal : refusals) {
        SCOPED_TRACE(refusal.error ? refusal.error : "silent");
        // Each row starts with a fresh capture. Without this, the error of an earlier row would
        // break the check that a silent one logged nothing.
        m_log.restart();
        // The call is made here, so it has to come before the log is looked at.
        EXPECT_TRUE(build(refusal.profile, refusal.build).empty());
        if (refusal.error) {
            // The line has to match as a whole and not just contain the text, so that a changed
            // option number or builder name is noticed.
            EXPECT_TRUE(m_log.containsErrorExactly(refusal.error));
        } else {
            // Every line contains the empty text, so this asks whether any error was logged at
            // all. Lines of a lower level would not fail it.
            EXPECT_FALSE(m_log.contains("", Fw::LogError));
        }
    }

    // A talk of 255 bytes is the longest that goes.
    const std::vector<Bytes> sent
        = build(Profile::byName("1098"), [&](ProtocolGame& p) { p.sendTalk(Qrv::MessageSay, 0, "", longest); });
    ASSERT_EQ(sent.size(), 1u);
    // Opcode, mode byte, two bytes of length and the text, 259 in all. It shows that the limit is
    // on the text and not on the whole message.
    EXPECT_EQ(sent[0].size(), 1u + 1 + 2 + 255);
}

// A list longer than its count can express must not be sent with a wrapped count: 300 in one byte
// would read as 44, and the other 256 entries would be taken for the fields or messages that
// follow. The builders send the first entries that fit and log an error.
TEST_F(ProtocolGameSendTest, ListsAreCutToWhatTheirCountHolds)
{
    struct Cut
    {
        Profile profile;
        std::function<void(ProtocolGame&)> build;
        const char* name;
        // Named for each row because it differs: the weapon proficiency message has two lists, and
        // the long one is counted in "first".
        const char* field; // the count field
        size_t count; // what the stand-in reads in it
    };
    // 300 is above the 255 that one count byte holds. The same list serves as the VIP groups and
    // as the first proficiency list.
    const std::vector<uint8_t> groups(300, 1);
    // Four more than the wheel's 36 slots. The value is 2 rather than 0, so that real points can
    // be told from zero filling.
    const std::vector<uint16_t> points(40, 2);
    // A map because the builder takes one. Its keys are unique, so 300 entries need 300 different
    // ids.
    const std::map<uint16_t, uint8_t> rewards = [] {
        std::map<uint16_t, uint8_t> out;
        for (uint16_t id = 1; id <= 300; ++id)
            out[id] = 1;
        return out;
    }();
    const std::vector<Cut> cuts {
        { Profile::byName("1281"), [&](ProtocolGame& p) { p.sendEditVip(7, "", 0, false, groups); }, "editVip", "count",
            255 },
        { Profile::byName("1098"), [&](ProtocolGame& p) { p.sendGetRewardDaily(0, rewards); }, "getRewardDaily",
            "count", 255 },
        { Profile::byName("1098"), [&](ProtocolGame& p) { p.sendWeaponProficiencyApply(1, groups, {}); },
            "weaponProficiencyApply", "first", 255 },
    };
    for (const Cut& cut : cuts) {
        SCOPED_TRACE(cut.name);
        m_log.restart();
        const std::vector<Bytes> sent = build(cut.profile, cut.build);
        // The list is cut and the message still goes out, in contrast to a refusal.
        ASSERT_EQ(sent.size(), 1u);
        gameserver::Scene scene(gameserver::World::standard(), cut.profile);
        const json decoded = gameserver::ClientMessages::instance().decode(sent[0], scene);
        // A clean read shows that the entries really written match the count. Cutting the count
        // alone would leave 45 entries behind it.
        EXPECT_FALSE(decoded.contains("error")) << decoded.dump();
        // A field that isn't there reads as 0 and fails against 255.
        EXPECT_EQ(decoded["fields"].value(cut.field, 0u), cut.count);
        // Only the common part of the line is looked for, because the builder's name in it changes
        // from row to row. The wheel check below compares the full text.
        EXPECT_TRUE(m_log.contains("entries do not fit", Fw::LogError));
    }

    // Forty wheel slots send the first 36; fewer are filled with zeros.
    m_log.restart();
    // The wheel message has no count byte: its 36 slots are fixed by the layout, so a list of
    // another length would shift everything after the points.
    const std::vector<Bytes> wheel = build(Profile::byName("1510"), [&](ProtocolGame& p) {
        p.sendApplyWheelPoints(points, { 0, 0, 0, 0 });
    });
    ASSERT_EQ(wheel.size(), 1u);
    // Opcode, 72 bytes of points, one zero byte for each of the four empty values and the closing
    // byte: 78 in all.
    EXPECT_EQ(wheel[0].size(), 1u + 36 * 2 + 4 + 1);
    EXPECT_TRUE(m_log.contains("ProtocolGame::sendApplyWheelPoints: 40 entries do not fit", Fw::LogError));
    gameserver::Scene scene(gameserver::World::standard(), Profile::byName("1510"));
    const json decoded = gameserver::ClientMessages::instance().decode(wheel[0], scene);
    // All 36 slots hold the value passed in, so the cut took the surplus from the list and no slot
    // was zero filled.
    EXPECT_EQ(decoded["fields"]["points"], json(std::vector<int>(36, 2))) << decoded.dump();
}

// At plain 1098 sendExtendedOpcode is refused because extended opcodes aren't enabled. The ping of
// this feature must not depend on that switch, so nothing here enables it.
TEST_F(ProtocolGameSendTest, ThePingWithFeature25IsAnExtendedOpcodeWhateverTheSwitch)
{
    Profile profile = Profile::byName("1098");
    // Set on a copy of the profile before build(), so that both the builder, through use(), and
    // the decoder, through the scene, see the feature.
    profile.features.set(25);
    const std::vector<Bytes> sent = build(profile, [](ProtocolGame& p) { p.sendPing(); });
    ASSERT_EQ(sent.size(), 1u);
    // 32 is the extended opcode message, 02 the opcode inside it and 0000 the length of an empty
    // buffer. The ordinary ping would be the single byte 1d.
    EXPECT_EQ(gameserver::hex(sent[0]), "32020000");
    gameserver::Scene scene(gameserver::World::standard(), profile);
    const json decoded = gameserver::ClientMessages::instance().decode(sent[0], scene);
    EXPECT_EQ(decoded.value("name", ""), "extendedOpcode");
    EXPECT_EQ(decoded["fields"], json::parse(R"({"opcode":2,"buffer":""})"));
}

// A plain game protocol (plain frames, a direct connection) writes the frames of the builders that know
// their size straight into its message and hands them to the connection from there; the others go
// through the message's writers and the frame codec. Mixed, each frame reaches the server whole.
TEST_F(ProtocolGameSendTest, APlainProtocolSendsEachFrameWholeWhicheverWayItIsWritten)
{
    // This test calls use() directly, since build() would put a capturing protocol in place of the
    // real one with a connection.
    use(Profile::byName("1098"));
    // The frames in the order of the calls further down. They have different lengths and kinds, so
    // bytes left over from one frame or missing from another would spoil the next.
    const std::vector<std::string> expected { "65", "96 01 0200 6869", "98 0500", "96 05 0300 426f62 0200 6869",
        "96 07 0500 0200 6869", "69", "65" };
    // Filled by the server's handler and read here only after join(), so it needs no lock.
    std::vector<std::string> received;
    // Set by the handler and read by the polling loop while the handler may still be running,
    // hence atomic.
    std::atomic<bool> done { false };
    // The handler refers to locals declared above it, so they outlive the server object. It reads
    // exactly as many frames as are expected; a frame that came short keeps it waiting for the
    // rest.
    nettest::ScriptedServer server([&](nettest::tcp::socket& socket) {
        nettest::Wire wire;
        // The framing the server reads with has to match the version set by use().
        wire.version = 1098;
        for (size_t i = 0; i < expected.size(); ++i)
            received.push_back(gameserver::hex(nettest::ScriptedServer::readFrame(socket, wire)));
        // Comes after the last frame is stored, so a true value means that all of them have
        // arrived.
        done = true;
    });
    // Runs the connection's pending work on this thread until the condition holds or 60 seconds
    // have passed. The short sleep keeps the loop from taking a whole core.
    const auto pollUntil = [](const std::function<bool()>& ready) {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(60);
        while (!ready() && std::chrono::steady_clock::now() < deadline) {
            Connection::poll();
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        // Asked once more after the loop, so a condition met just as the time ran out still
        // counts.
        return ready();
    };
    const auto connection = std::make_shared<Connection>();
    bool connected = false;
    connection->connect("127.0.0.1", server.port(), [&] { connected = true; });
    // Fatal: without a connection the sends below would test nothing.
    ASSERT_TRUE(pollUntil([&] { return connected; }));

    const auto protocol = ProtocolGame::create();
    // Before the first builder call, since the builders send at once through this connection.
    protocol->setConnection(connection);
    // The seven calls run without polling in between, so frames can queue up behind each other and
    // must still arrive whole and in order.
    protocol->sendWalkNorth();
    protocol->sendTalk(Qrv::MessageSay, 0, "", "hi");
    protocol->sendJoinChannel(5);
    // This mode carries a receiver, and the next one a channel id instead, so the three talks have
    // three different layouts.
    protocol->sendTalk(Qrv::MessageMode(5), 0, "Bob", "hi");
    protocol->sendTalk(Qrv::MessageMode(7), 5, "", "hi");
    protocol->sendStop();
    // The first message once more, after longer ones and with the same expected byte: nothing of
    // the earlier frames may stick to it.
    protocol->sendWalkNorth();
    // Not fatal on purpose: the lines that close the connection and join the server have to run
    // after a failure too.
    EXPECT_TRUE(pollUntil([&] { return done.load(); }));
    // A server still reading (a frame came short) reads the end of the connection instead.
    connection->close();
    // Gives the closing a chance to be carried out, as the connection's work is done in poll().
    Connection::poll();
    server.join();

    // What went wrong on the server's side is reported here, before the frames are compared, so a
    // short read shows its cause.
    EXPECT_EQ(server.failure(), "");
    std::vector<std::string> wanted;
    // The expected texts are spaced by field and the received ones are not, so they are brought to
    // the same form first.
    for (const std::string& frame : expected)
        wanted.push_back(gameserver::hex(gameserver::fromHex(frame)));
    // Comparing the whole lists checks the number of frames and their order as well as their
    // bytes.
    EXPECT_EQ(received, wanted);
}

} // namespace
