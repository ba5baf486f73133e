// The character sheet's message through the dispatcher: every catalogue body of every page at every
// profile read to its last byte and reported by its event, the page layouts at the versions and
// features where they change, the pages that carry nothing, and an inspected item that outlives its
// page in a script.
#include <gtest/gtest.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"

namespace {

using gameserver::ByteWriter;
using gameserver::Profile;

// Feeds character sheet messages (opcode 0xDA) to ProtocolGame and checks whether a body is read
// to its last byte, which event it raises and which arguments reach Lua. The bodies come from the
// game server's catalogue, from hand-written hex and from offencePage. Version and features are
// set first, because they choose the layout the parser expects; then the body is dispatched and
// the Lua tables events and args are read back. Those tables, the log capture and the loaded
// things outlive a single message, so the tests clear or reload them between steps that would
// otherwise mix.
constexpr const char* LookAtArrays = R"lua(
    -- An array of arrays as text: {7,1},{8,2}
    function pairsText(list)
        local parts = {}
        for _, entry in ipairs(list) do parts[#parts + 1] = '{' .. table.concat(entry, ',') .. '}' end
        return table.concat(parts, ',')
    end
)lua";

// Fixture that gives its base the names of the twelve page events. The same twelve are the values
// in eventOf, so a page that gains an event needs an entry in both places.
class CharacterInfoMessages : public GameEventTest
{
protected:
    CharacterInfoMessages()
        : GameEventTest({ "onParseCyclopediaCharacterGeneralStats", "onParseCyclopediaCharacterCombatStats",
            "onCyclopediaCharacterRecentDeaths", "onCyclopediaCharacterRecentKills",
            "onUpdateCyclopediaCharacterItemSummary", "onParseCyclopediaCharacterAppearances",
            "onParseCyclopediaStoreSummary", "onParseCyclopediaCharacterInspection", "onParseCyclopediaCharacterBadges",
            "onCyclopediaCharacterOffenceStats", "onCyclopediaCharacterDefenceStats",
            "onCyclopediaCharacterMiscStats" })
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        // Needs the Lua state that the base has just set up, so it cannot run earlier. It defines
        // pairsText, which the checks use to compare nested arrays as one string.
        run(LookAtArrays);
    }

    void TearDown() override
    {
        // Runs here as well as inside the catalogue loop, because a test that loads things may end
        // early on a failed ASSERT or never unload them itself.
        g_things.terminate();
        GameEventTest::TearDown();
    }

    // Reads one body under the given version and features and tells whether it was consumed
    // exactly. Both Lua tables are emptied first, so a later look at events or args sees only what
    // this body raised, and the new protocol object carries nothing over from an earlier body.
    bool consumed(const uint16_t version, const std::vector<int>& features, const gameserver::Bytes& body)
    {
        setVersion(version, features);
        run("events = {} args = {}");
        return consumedExactly(ProtocolGame::create(), body);
    }

    // Its root is where loadWorldThings puts a profile's things; as a member it lasts for the
    // whole test.
    thingstest::ScopedVfs m_vfs;
};

// The event each catalogue body raises, by its variant; "" where the page raises none.
std::string eventOf(const std::string& variant)
{
    static const std::map<std::string, std::string> events { { "general", "onParseCyclopediaCharacterGeneralStats" },
        { "combat", "onParseCyclopediaCharacterCombatStats" }, { "deaths", "onCyclopediaCharacterRecentDeaths" },
        { "kills", "onCyclopediaCharacterRecentKills" }, { "items", "onUpdateCyclopediaCharacterItemSummary" },
        { "appearances", "onParseCyclopediaCharacterAppearances" }, { "store", "onParseCyclopediaStoreSummary" },
        { "inspection", "onParseCyclopediaCharacterInspection" }, { "badges", "onParseCyclopediaCharacterBadges" },
        { "offence", "onCyclopediaCharacterOffenceStats" }, { "defence", "onCyclopediaCharacterDefenceStats" },
        { "misc", "onCyclopediaCharacterMiscStats" } };
    // A variant without an entry, such as a page that raises nothing, gives the empty string,
    // which the catalogue test takes to mean that no event is expected.
    const auto found = events.find(variant);
    return found == events.end() ? "" : found->second;
}

TEST_F(CharacterInfoMessages, EveryPageOfTheCatalogueIsReadExactlyAndRaisesItsEvent)
{
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    size_t bodies = 0;
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        // Comes before the loading and the scene, so that things, rendered bodies and parser all
        // follow the same profile.
        setVersion(profile.clientVersion, profile.featureList());
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        const auto protocol = ProtocolGame::create();
        gameserver::Scene scene(gameserver::World::standard(), profile);
        for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
            // The catalogue holds entries for other parsers too; only the character sheet's are
            // wanted here.
            if (entry->parser != "parseCyclopediaCharacterInfo")
                continue;
            SCOPED_TRACE(entry->variant);
            // Cleared for each entry because the protocol object and the Lua state are shared by
            // all bodies of a profile.
            run("events = {}");
            EXPECT_TRUE(consumedExactly(protocol, catalogue.render(*entry, scene).bytes));
            const std::string heard = events();
            // The event's name ends at the first space, where its plain arguments begin. Without a
            // space find gives npos and the whole text is kept, so an event with no plain
            // arguments, or no event at all, compares correctly too.
            EXPECT_EQ(heard.substr(0, heard.find(' ')), eventOf(entry->variant));
            // The name alone would not show a second event after one with arguments, so the number
            // of entries is checked as well: one for a page with an event, none for the others.
            EXPECT_EQ(lua("#events"), eventOf(entry->variant).empty() ? "0" : "1");
            ++bodies;
        }
        // Drops this profile's things before the next turn loads its own.
        g_things.terminate();
    }
    // Seventeen bodies, the error, the sixteen page types and one unknown, at five profiles.
    EXPECT_GE(bodies, 17u * 5);
    // The text after << is evaluated only when the check fails, so front() is never called on an
    // empty list.
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

// Builds count skill entries of four bytes each: the running number as a little-endian u16, then
// two zero bytes. skills(2) gives " 0100 0000 0200 0000". The distinct numbers show which skill id
// the parser gave to which entry, as in '{7,1},{8,2},{9,3},{11,4}'. The count must stay below 256,
// where the number would outgrow its two hex digits.
std::string skills(const int count)
{
    std::string hex;
    for (int i = 1; i <= count; ++i)
        hex += fmt::format(" {:02x}00 0000", i);
    return hex;
}

// The general page after its level percent, with seven skills at percent 5000 and one pair.
const std::string GeneralTail
    = " 0000 0000 0000 0000 01 96000000 96000000 32000000 32000000 64 d809 0000 0000 dc00 dc00"
      " 409c0000 409c0000 30750000 00 00 0300 0300 0000 8813"
      " 00 0a00 0a00 0000 8813 00 0b00 0a00 0000 8813 00 0c00 0a00 0000 8813"
      " 00 0d00 0a00 0000 8813 00 0e00 0a00 0000 8813 00 0f00 0a00 0000 8813"
      " 00 1000 0a00 0000 8813 01 02 0500";
// The combat page after its skill lists: 1.5 as its double, one pair in each list.
const std::string CombatTail = " 0000 0000 0000 0100 0200 0300 0400 0500 0000 05 00 0a00 01 c8 02 ffff 0900 01 0e000080"
                               " 01 03 0700 01 0800 0900";

// Each case is a body written by hand for one version and feature set. Since a body must be
// consumed exactly, a field read at the wrong width or a skill too many shifts everything behind
// it and the case fails. Cases on both sides of a threshold, such as 1331 with three extra skills
// and 1332 with four, pin the place where the layout changes.
TEST_F(CharacterInfoMessages, PageLayoutsAtTheirThresholds)
{
    struct Case
    {
        const char* what;
        uint16_t version;
        std::vector<int> features;
        // Hex with free spacing: the opcode da, the page type, the error code, then the page's
        // fields with the low byte first. A body may hold several messages in a row, as the deaths
        // and kills case does.
        std::string body;
        const char* events; // the events' names and plain arguments
        const char* check; // a Lua expression that must be true, or nothing
    };
    const std::string general = "onParseCyclopediaCharacterGeneralStats";
    // Some values traced: the level percent 8813 is 5000 hundredths, so 50, and the single byte 32
    // is 50 too. The store bytes 02 00 ff are a count and two ids, which arrive as 1000 and 1255.
    // In the defence list 03 01 04 02 01 0e000080 00, the kinds 01 and 00 take one byte each; only
    // kind 04 has an element, 2, and a value, 1.5, so one resistance arrives. With feature 130 the
    // bytes 0300 aaaa 0400 give armor 3 and defense 4.
    const std::vector<Case> cases {
        { "a non-zero error code ends the message", 1510, {}, "da 01 01", "", nullptr },
        { "an error code on a page with fields too", 1510, {}, "da 0d 02", "", nullptr },
        { "page 5 carries only its header", 1510, {}, "da 05 00", "", nullptr },
        { "page 12 too", 1510, {}, "da 0c 00", "", nullptr },
        { "and a page type unknown here", 1510, {}, "da 63 00", "", nullptr },
        { "general: the level percent in hundredths with feature 131", 1510, { Qrv::GameLevelPercentHundredths },
            "da 01 00 6810000000000000 0800 8813 6400" + GeneralTail, "onParseCyclopediaCharacterGeneralStats",
            "args.onParseCyclopediaCharacterGeneralStats[1].levelPercent == 50 "
            "and args.onParseCyclopediaCharacterGeneralStats[1].xperiencee == 4200 "
            "and pairsText(args.onParseCyclopediaCharacterGeneralStats[2]) == "
            "'{10,10,50},{11,10,50},{12,10,50},{13,10,50},{14,10,50},{15,10,50},{16,10,50}' "
            "and pairsText(args.onParseCyclopediaCharacterGeneralStats[3]) == '{2,5}'" },
        { "general: a byte without it, and the extra resource's u32", 1340, { Qrv::GameExtraResources },
            "da 01 00 6810000000000000 0800 32 6400 ffffffff" + GeneralTail, "onParseCyclopediaCharacterGeneralStats",
            "args.onParseCyclopediaCharacterGeneralStats[1].levelPercent == 50 "
            "and args.onParseCyclopediaCharacterGeneralStats[1].baseExpGain == 100" },
        { "combat without feature 109: skills 7, 8, 9 and 11", 1340, { Qrv::GameAdditionalSkills },
            "da 02 00" + skills(4) + CombatTail, "onParseCyclopediaCharacterCombatStats 1.5",
            "pairsText(args.onParseCyclopediaCharacterCombatStats[3]) == '{7,1},{8,2},{9,3},{11,4}' "
            "and next(args.onParseCyclopediaCharacterCombatStats[4]) == nil "
            "and table.concat(args.onParseCyclopediaCharacterCombatStats[5], ',') == '1,2,3,4,5' "
            "and pairsText(args.onParseCyclopediaCharacterCombatStats[6]) == '{3,7}' "
            "and pairsText(args.onParseCyclopediaCharacterCombatStats[7]) == '{8,9}' "
            "and args.onParseCyclopediaCharacterCombatStats[1].weaponElementDamage == 200 "
            "and args.onParseCyclopediaCharacterCombatStats[1].armor == 65535 "
            "and args.onParseCyclopediaCharacterCombatStats[1].haveBlessings == 5" },
        { "combat with 109: 7 to 12", 1340, { Qrv::GameAdditionalSkills, Qrv::GameTenthAndTwelfthSkills },
            "da 02 00" + skills(6) + CombatTail, "onParseCyclopediaCharacterCombatStats 1.5",
            "pairsText(args.onParseCyclopediaCharacterCombatStats[3]) == '{7,1},{8,2},{9,3},{10,4},{11,5},{12,6}'" },
        { "the extra skills 13 to 15 before 1332", 1331, { Qrv::GameExtraSkills }, "da 02 00" + skills(3) + CombatTail,
            "onParseCyclopediaCharacterCombatStats 1.5",
            "next(args.onParseCyclopediaCharacterCombatStats[3]) == nil "
            "and pairsText(args.onParseCyclopediaCharacterCombatStats[4]) == '{13,1},{14,2},{15,3}'" },
        { "13 to 16 from 1332", 1332, { Qrv::GameExtraSkills }, "da 02 00" + skills(4) + CombatTail,
            "onParseCyclopediaCharacterCombatStats 1.5",
            "pairsText(args.onParseCyclopediaCharacterCombatStats[4]) == '{13,1},{14,2},{15,3},{16,4}'" },
        { "deaths and kills keep their order", 1510, {},
            "da 03 00 0000 0000 0200 01000000 0100 61 ffffffff 0100 62"
            " da 04 00 0000 0000 0100 00000080 0100 6b 03",
            "onCyclopediaCharacterRecentDeaths; onCyclopediaCharacterRecentKills",
            "args.onCyclopediaCharacterRecentDeaths[1][1].cause .. args.onCyclopediaCharacterRecentDeaths[1][2].cause "
            "== 'ab' and args.onCyclopediaCharacterRecentDeaths[1][2].timestamp == 4294967295 "
            "and args.onCyclopediaCharacterRecentKills[1][1].timestamp == 2147483648 "
            "and args.onCyclopediaCharacterRecentKills[1][1].status == 3" },
        { "no recent deaths give an empty array", 1510, {}, "da 03 00 0000 0000 0000",
            "onCyclopediaCharacterRecentDeaths", "next(args.onCyclopediaCharacterRecentDeaths[1]) == nil" },
        { "appearances: colours, and isCurrent as a number", 1510, {},
            "da 07 00 0100 0100 0100 43 03 01 01000000 01 02 03 04 0100 0500 0100 48 00 00000000 05 06 07 08"
            " 0100 0900 0100 46 02 02000000",
            "onParseCyclopediaCharacterAppearances",
            "args.onParseCyclopediaCharacterAppearances[1].lookFeet == 4 "
            "and args.onParseCyclopediaCharacterAppearances[1].lookMountHead == 5 "
            "and args.onParseCyclopediaCharacterAppearances[2][1].addons == 3 "
            "and args.onParseCyclopediaCharacterAppearances[2][1].isCurrent == 1 "
            "and args.onParseCyclopediaCharacterAppearances[3][1].mountId == 5 "
            "and args.onParseCyclopediaCharacterAppearances[3][1].isCurrent == 0 "
            "and args.onParseCyclopediaCharacterAppearances[4][1].lookType == 9 "
            "and args.onParseCyclopediaCharacterAppearances[4][1].name == 'F'" },
        { "store summary without feature 134: no flag E", 1340, {},
            "da 08 00 01000000 02000000 01 0100 78 05 03 04 05 06 07 02 00 ff 01 09 0100 0100 0100 79 02",
            "onParseCyclopediaStoreSummary 1 2 3 4 false 5 true 7", // E false, then F G H
            "table.concat(args.onParseCyclopediaStoreSummary[10], ',') == '1000,1255' "
            "and pairsText(args.onParseCyclopediaStoreSummary[11]) == '{1,y,2}' "
            "and pairsText(args.onParseCyclopediaStoreSummary[3]) == '{x,5}'" },
        { "with it the flag E", 1510, { Qrv::GameSoulseals },
            "da 08 00 01000000 02000000 00 03 04 02 05 00 06 00 00 0000",
            "onParseCyclopediaStoreSummary 1 2 3 4 true 5 false 6", nullptr },
        { "badges", 1510, {}, "da 0a 00 01 02 03 0100 74 01 ffffffff 0100 62",
            "onParseCyclopediaCharacterBadges 1 2 3 t",
            "pairsText(args.onParseCyclopediaCharacterBadges[5]) == '{4294967295,b}'" },
        { "titles are read and dropped", 1510, {}, "da 0b 00 01 02 0100 61 0100 62 01 02 0000 0000 00 00", "",
            nullptr },
        { "defence: a resistance of a kind other than 4 is one byte", 1510, {},
            "da 0e 00 01 0e000080 01 0e000080 01 0e000080 01 0e000080 01 0e000080 ffffffff 0100"
            " 01 0e000080 0200 0300 0400 0500 06 0700 0800 0900 01 0e000080 01 0e000080 01 0e000080 01 0e000080"
            " 01 0e000080 01 0e000080 03 01 04 02 01 0e000080 00",
            "onCyclopediaCharacterDefenceStats",
            "#args.onCyclopediaCharacterDefenceStats[1].resistances == 1 "
            "and args.onCyclopediaCharacterDefenceStats[1].resistances[1].element == 2 "
            "and args.onCyclopediaCharacterDefenceStats[1].resistances[1].value == 1.5 "
            "and args.onCyclopediaCharacterDefenceStats[1].magicShieldCapacity == 4294967295 "
            "and args.onCyclopediaCharacterDefenceStats[1].defense == 4 "
            "and args.onCyclopediaCharacterDefenceStats[1].shieldingSkill == 7" },
        { "defence with feature 130 skips a u16 after the armor", 1510, { Qrv::GameHarmony },
            "da 0e 00 01 0e000080 01 0e000080 01 0e000080 01 0e000080 01 0e000080 ffffffff 0100"
            " 01 0e000080 0200 0300 aaaa 0400 0500 06 0700 0800 0900 01 0e000080 01 0e000080 01 0e000080"
            " 01 0e000080 01 0e000080 01 0e000080 00",
            "onCyclopediaCharacterDefenceStats",
            "args.onCyclopediaCharacterDefenceStats[1].armor == 3 and "
            "args.onCyclopediaCharacterDefenceStats[1].defense "
            "== 4 and next(args.onCyclopediaCharacterDefenceStats[1].resistances) == nil" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Sets the case's version and features before parsing and empties events and args, so the
        // order of the cases does not matter.
        EXPECT_TRUE(consumed(c.version, c.features, wire(c.body)));
        EXPECT_EQ(events(), c.events);
        // Cases that raise no event, or whose plain arguments already say enough, have no
        // expression to evaluate.
        if (c.check)
            EXPECT_EQ(lua(c.check), "true");
        EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
        // Starts the capture afresh, so that a message logged by one case is not reported again by
        // the next.
        m_log.restart();
    }
}

// The offence page with each double the next whole number from 1, in the layout of the version.
gameserver::Bytes offencePage(const bool flat, const bool pierce)
{
    ByteWriter out;
    out.addU8(0xDA);
    out.addU8(13);
    out.addU8(0);
    // One counter runs through the whole page, so a double's value is its position among the
    // numbered doubles. A check such as cleavePercent == 27 therefore proves that every double
    // before it was read, and in order.
    int next = 1;
    // Captures next by reference, so each call goes on where the last one stopped. The zero passed
    // to addDouble is the number of decimals, enough for whole numbers.
    const auto doubles = [&](const int count) {
        for (int i = 0; i < count; ++i)
            out.addDouble(next++, 0);
    };
    // The flat layout has one more chance and one more damage: six and six instead of five and
    // five. The flat chance is then 3 and the flat damage 9, while in the older layout 3 is the
    // imbuement's chance and 6 the total damage.
    doubles(flat ? 12 : 10); // the critical chances and damages
    // Ends at 27 in the flat layout and at 25 in the older one, which is the value expected for
    // cleavePercent.
    doubles(15); // the leeches, the onslaught and the cleave
    // The perfect shot damages count down from 65535, so the fifth is 65531. They stay above
    // 32767, where a signed 16-bit read would turn negative.
    for (int i = 0; i < (flat ? 7 : 5); ++i)
        out.addU16(65535 - i);
    for (int i = 0; i < 6; ++i)
        out.addU16(100 + i);
    out.addU8(255);
    out.addU16(7);
    out.addU16(8);
    out.addU8(3);
    out.addDouble(2.5, 1);
    out.addU8(4);
    // The number of accuracy entries that follow, each a range byte and a double. The ranges 9 and
    // 1 are out of order on purpose of the check: the script must see them as sent, not sorted.
    out.addU8(2);
    for (const uint8_t range : { 9, 1 }) {
        out.addU8(range);
        out.addDouble(0.75);
    }
    if (flat) {
        // Number 28, read back as damagePowerfulFoes. The flat block is written only for pages
        // from 1510 on.
        doubles(1);
        out.addU16(1);
        // The length 8 is given because the name holds a zero byte; built from the literal alone,
        // the string would stop after "Rat". The check expects the full name in Lua, so no step
        // between may treat it as a C string.
        out.addString(std::string("Rat\0King", 8));
        doubles(1);
        out.addU8(1);
        out.addU8(5);
        // Numbers 30 to 32. The first follows the element byte 5, and the next two bring the count
        // to where 33 and 34 belong, the latter being critDamageAutoAttack.
        doubles(3);
        out.addU8(0);
        doubles(2);
        // Four u16 from 20 to 23; the last is read back as manaGainKill.
        for (int i = 0; i < 4; ++i)
            out.addU16(20 + i);
        // Three lists of one entry each, with the list's index as skill id and two doubles. They
        // use up 35 to 40, so the third list, extraHealingSpells, has skillId 2 and valueB 40.
        for (int list = 0; list < 3; ++list) {
            out.addU8(1);
            out.addU8(static_cast<uint8_t>(list));
            doubles(2);
        }
    }
    if (pierce) {
        // Numbers 41 to 43, from damageHighHp to armorPenetration; the element 6 below then gets
        // 44. These figures hold only with the flat block before them, and the test asks for
        // pierce only together with flat.
        doubles(3);
        out.addU8(1);
        out.addU8(6);
        doubles(1);
    }
    return out.take();
}

// Reads the page in its three layouts, each at the version it belongs to, and then the oldest one
// at a version that expects more.
TEST_F(CharacterInfoMessages, TheOffencePageGrowsAt1510And1521)
{
    const std::string page = "args.onCyclopediaCharacterOffenceStats[1]";
    // ASSERT rather than EXPECT: without the event the expressions below would index a missing
    // argument and only bury the real failure.
    ASSERT_TRUE(consumed(1340, {}, offencePage(false, false)));
    EXPECT_EQ(lua(page + ".critChanceImbuement == 3 and " + page + ".critChanceFlat == 0 and " + page
                  + ".critDamageTotal == 6 and " + page + ".cleavePercent == 25"),
        "true");
    // Below 1510 the page ends with the accuracy list: what follows it is 0 or empty.
    EXPECT_EQ(lua(page + ".weaponElementDamage == 2.5 and " + page + ".weaponSkillType == 255 and #" + page
                  + ".perfectShotDamage == 5 and " + page + ".perfectShotDamage[5] == 65531 and " + page
                  + ".weaponAccuracy[1].range == 9 and " + page + ".weaponAccuracy[2].chance == 0.75 and " + page
                  + ".damagePowerfulFoes == 0 and next(" + page + ".damageSpecificTargets) == nil and next(" + page
                  + ".extraHealingSpells) == nil and " + page + ".lifeGainKill == 0"),
        "true");
    const std::string offenceKeys = keys(page);
    // keys() joins with commas, so the commas plus one give the number of keys. It is checked on
    // the oldest layout to show that the fields of later versions exist there as well, as 0 or as
    // empty tables.
    EXPECT_EQ(std::count(offenceKeys.begin(), offenceKeys.end(), ',') + 1, 60);

    ASSERT_TRUE(consumed(1510, {}, offencePage(true, false)));
    // The doubled backslash leaves \0 for Lua, which reads it as the zero byte inside the name.
    // The last two conditions show that the pierce fields stay 0 and empty below 1521.
    EXPECT_EQ(lua(page + ".critChanceFlat == 3 and " + page + ".critDamageFlat == 9 and " + page
                  + ".cleavePercent == 27 and #" + page + ".perfectShotDamage == 7 and " + page
                  + ".damagePowerfulFoes == 28 and " + page + ".damageSpecificTargets[1].name == 'Rat\\0King' and "
                  + page + ".damageSpecificTargets[1].value == 29 and " + page + ".damageElements[1].element == 5 and "
                  + page + ".critDamageAutoAttack == 34 and " + page + ".manaGainKill == 23 and " + page
                  + ".extraHealingSpells[1].skillId == 2 and " + page + ".extraHealingSpells[1].valueB == 40 and "
                  + page + ".damageHighHp == 0 and next(" + page + ".elementalPierce) == nil"),
        "true");

    ASSERT_TRUE(consumed(1521, {}, offencePage(true, true)));
    EXPECT_EQ(lua(page + ".damageHighHp == 41 and " + page + ".armorPenetration == 43 and " + page
                  + ".elementalPierce[1].element == 6 and " + page + ".elementalPierce[1].value == 44"),
        "true");

    // The older page read at 1510 runs out: the read error ends the message and nothing is raised.
    EXPECT_FALSE(consumed(1510, {}, offencePage(false, false)));
    // The attempt emptied the list before parsing, so an empty text means that the half-read page
    // raised nothing.
    EXPECT_EQ(events(), "");
    EXPECT_TRUE(m_log.contains("InputMessage eof reached", Fw::LogError));
}

TEST_F(CharacterInfoMessages, ItemSummaryTiersAndAnInspectedItemThatOutlivesItsPage)
{
    const Profile& profile = Profile::byName("1510");
    setVersion(profile.clientVersion, profile.featureList());
    // The item summary cannot be read without the item types: they decide whether a tier byte
    // follows an item id. The ASSERT macro is needed because a fatal failure inside the helper
    // returns only from the helper.
    ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
    const auto protocol = ProtocolGame::create();
    run("events = {}");
    // The axe (116) has tiers at this profile, the sword (108) has none.
    ASSERT_TRUE(consumedExactly(
        protocol, wire("da 06 00 0200 7400 02 05000000 6c00 ffffffff 0000 0000 0000 0100 6c00 01000000")));
    const std::string summary = "args.onUpdateCyclopediaCharacterItemSummary[1]";
    EXPECT_EQ(keys(summary), "depot,inbox,inventory,stash,store");
    // In the body 7400 02 05000000 is item 116 with tier 2 and amount 5, and 6c00 ffffffff is item
    // 108 without a tier byte, reported as tier 0 with amount 4294967295. Three empty lists
    // follow, and then the inbox with one item 108.
    EXPECT_EQ(lua(summary + ".inventory[1].tier .. ' ' .. " + summary + ".inventory[2].tier .. ' ' .. " + summary
                  + ".inventory[2].amount .. ' ' .. " + summary + ".inbox[1].itemId"),
        "2 0 4294967295 108");
    EXPECT_EQ(lua("next(" + summary + ".store) == nil and next(" + summary + ".depot) == nil"), "true");

    gameserver::Scene scene(gameserver::World::standard(), profile);
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    run("events = {}");
    ASSERT_TRUE(consumedExactly(protocol, catalogue.render(*catalogue.find(0xDA, "inspection"), scene).bytes));
    const std::string inspection = "args.onParseCyclopediaCharacterInspection[1]";
    EXPECT_EQ(keys(inspection), "creatureId,inspectionType,inventoryItems,outfit,playerDescriptions,playerName");
    EXPECT_EQ(keys(inspection + ".inventoryItems[1]"), "descriptions,imbuements,item,name,slot");
    EXPECT_EQ(lua(inspection + ".inspectionType .. ' ' .. " + inspection + ".inventoryItems[1].name .. ' ' .. "
                  + inspection + ".playerDescriptions[1].key"),
        "3 helmet Level");
    // The id is noted while the page is still there, and emptying args drops the script's table
    // for the page. From here on kept is the script's own hold on the item.
    run("kept = " + inspection + ".inventoryItems[1].item keptId = kept:getId() args = {}");
    // The next page and a collection later the script's item still answers.
    ASSERT_TRUE(consumedExactly(protocol, catalogue.render(*catalogue.find(0xDA, "deaths"), scene).bytes));
    // Two passes, because Lua runs an object's finalizer in one cycle and frees its memory in a
    // later one.
    run("collectgarbage() collectgarbage()");
    // The non-zero test matters: an item that had lost its data both times could still give two
    // equal ids of 0.
    EXPECT_EQ(lua("keptId ~= 0 and kept:getId() == keptId"), "true");
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}

} // namespace
