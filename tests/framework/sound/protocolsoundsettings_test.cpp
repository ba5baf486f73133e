// The protocol sound options as the settings file gives them: how values read, which volume a sound
// of a source type and kind takes, and which switch governs it.
#include <climits>
#include <map>
#include <set>
#include <string>

#include <gtest/gtest.h>

#include <framework/sound/soundmanager.h>

namespace {

// Drives a SoundManager whose settings source is an in-memory map, so a test changes an option by
// writing a string into the map. The tests of readIntSetting and readBoolSetting query right after
// an edit. Those of volumes and switches call refreshProtocolSoundSettings between changing the
// map and asking. For switches the fixture scans a grid of source and kind pairs and compares the
// pairs that are off, as strings, with an expected set, so a switch that reaches too far fails
// just like one that does nothing.
class ProtocolSoundSettingsTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // The lambda looks into the map at the moment of each call, so edits made after SetUp are
        // seen without installing the source again.
        m_sounds.setSettingsSource([this](const std::string& key) {
            const auto it = m_settings.find(key);
            // An absent key and a key holding an empty text look the same to the manager, and both
            // lead to the caller's default.
            return it != m_settings.end() ? it->second : std::string();
        });
    }

    // The (source type, kind) pairs, sources 0 to 4 and kinds 0 to 20, whose sounds are off.
    std::set<std::string> disabled() const
    {
        std::set<std::string> off;
        for (int source = 0; source <= 4; ++source) {
            // The grid is wider than the expectations: kinds 0, 8, 11, 19 and 20 stand in no
            // expected set, so a switch that turned one of them off would show up as an extra
            // pair.
            for (uint32_t kind = 0; kind <= 20; ++kind) {
                if (!m_sounds.isProtocolSoundEnabled(static_cast<uint8_t>(source), kind))
                    off.insert(std::to_string(source) + "," + std::to_string(kind));
            }
        }
        return off;
    }

    static std::set<std::string> everySource(const std::initializer_list<int> kinds)
    {
        std::set<std::string> pairs;
        for (const int kind : kinds) {
            // The same source range as in disabled(). For kind 9 this gives "0,9" to "4,9";
            // widening one loop without the other would break the comparisons.
            for (int source = 0; source <= 4; ++source)
                pairs.insert(std::to_string(source) + "," + std::to_string(kind));
        }
        return pairs;
    }

    SoundManager m_sounds;
    std::map<std::string, std::string> m_settings;
};

} // namespace

TEST_F(ProtocolSoundSettingsTest, ValuesReadAsNumbersAndSwitches)
{
    // Space around the number and text after it are ignored, but a sign must stand directly before
    // a digit. A number outside the range of int, such as 2147483648, gives the default instead of
    // being clamped.
    const std::vector<std::pair<std::string, int>> numbers = {
        { "", 100 },
        { " 40 ", 40 },
        { "\t150\n", 150 },
        { "40abc", 40 },
        { "abc", 100 },
        { "-5", -5 },
        { "+7", 7 },
        { "+-7", 100 },
        { "- 7", 100 },
        { "2147483647", INT_MAX },
        { "-2147483648", INT_MIN },
        { "2147483648", 100 },
        { "99999999999999999999", 100 },
    };
    for (const auto& [text, number] : numbers) {
        m_settings["battleSoundCreature"] = text;
        // The default of 100 equals none of the numbers parsed from valid text here, so a fallback
        // cannot pass for a successful read.
        EXPECT_EQ(m_sounds.readIntSetting("battleSoundCreature", 100), number) << '"' << text << '"';
    }
    EXPECT_EQ(m_sounds.readIntSetting("absent", 7), 7);

    // The value -1 marks text that is neither true nor false, for which the default must come
    // back.
    const std::vector<std::pair<std::string, int>> switches = {
        { "TRUE", 1 },
        { "True", 1 },
        { " true ", 1 },
        { "1", 1 },
        { "false", 0 },
        { "FALSE\n", 0 },
        { "0", 0 },
        { "yes", -1 },
        { "2", -1 },
        { "truex", -1 },
        { "", -1 },
    };
    for (const auto& [text, value] : switches) {
        m_settings["soundMoveItem"] = text;
        // Both defaults are tried because one alone could not tell "yes" read as false from "yes"
        // falling back to a default of false.
        for (const bool defaultValue : { false, true }) {
            // For "0" the result is false under either default; for "2" the value is -1, so the
            // result is false and then true, following the default.
            const bool expected = value < 0 ? defaultValue : value == 1;
            EXPECT_EQ(m_sounds.readBoolSetting("soundMoveItem", defaultValue), expected) << '"' << text << '"';
        }
    }

    // Without settings at all every option is its default.
    SoundManager bare;
    bare.refreshProtocolSoundSettings();
    EXPECT_EQ(bare.readSetting("soundUI"), "");
    EXPECT_EQ(bare.getProtocolSoundVolume(1, 1), 100);
    EXPECT_TRUE(bare.isProtocolSoundEnabled(3, 5));
}

TEST_F(ProtocolSoundSettingsTest, VolumesGoByKindBeforeSource)
{
    const std::vector<std::string> keys = { "battleSoundOwnBattle", "battleSoundOtherPlayers", "battleSoundCreature",
        "soundItems", "soundEventVolume", "soundUI", "soundAmbience" };
    // Key i gets volume 11 + i, from 11 for battleSoundOwnBattle to 17 for soundAmbience. All
    // differ from each other and from the default 100, so a returned volume tells which key was
    // used.
    for (size_t i = 0; i < keys.size(); ++i)
        m_settings[keys[i]] = std::to_string(11 + i);
    m_sounds.refreshProtocolSoundSettings();

    struct Case
    {
        uint8_t source;
        uint32_t kind;
        int volume;
    };
    const std::vector<Case> cases = {
        { 0, 1, 11 },
        { 1, 4, 11 },
        { 1, 19, 11 },
        { 2, 5, 12 },
        { 2, 0, 12 },
        { 3, 7, 13 },
        // Food and drink from a creature is an item sound.
        { 3, 9, 14 },
        { 1, 10, 14 },
        { 3, 11, 15 },
        { 0, 12, 16 },
        { 4, 18, 16 },
        { 2, 8, 17 },
        { 4, 1, 100 },
        { 255, 20, 100 },
    };
    // The source is cast to int because a uint8_t would be printed as a character.
    for (const auto& [source, kind, volume] : cases)
        EXPECT_EQ(m_sounds.getProtocolSoundVolume(source, kind), volume) << int(source) << ", " << kind;

    // A refresh reads everything again: a key gone from the settings is back at its default.
    m_settings.erase("battleSoundCreature");
    m_sounds.refreshProtocolSoundSettings();
    // Source 3 took 13 from the erased key before; source 2 keeps its 12, so the refresh did not
    // reset the others.
    EXPECT_EQ(m_sounds.getProtocolSoundVolume(3, 1), 100);
    EXPECT_EQ(m_sounds.getProtocolSoundVolume(2, 1), 12);
}

TEST_F(ProtocolSoundSettingsTest, EachSwitchGovernsItsSourcesAndKinds)
{
    using Pairs = std::set<std::string>;
    // Each key is paired with the exact pairs that go off when it alone is "false". The uneven
    // spelling of the keys is part of what is tested and must not be evened out.
    const std::vector<std::pair<std::string, Pairs>> cases = {
        { "battleSoundOwnBattleSubChannelsAttack", { "1,1" } },
        { "battleSoundOwnBattleSoundSubChannelsHealing", { "1,2" } },
        { "battleSoundOwnBattleSoundSubChannelsSupport", { "1,3" } },
        { "battleSoundOwnBattleSoundSubChannelsWeapons", { "1,4", "1,7" } },
        { "battleSoundOtherPlayersSubChannelsAttack", { "2,1" } },
        { "battleSoundOtherPlayersSubChannelsHealing", { "2,2" } },
        { "battleSoundOtherPlayersSubChannelsSupport", { "2,3" } },
        { "battleSoundOtherPlayersSubChannelsWeapons", { "2,4", "2,7" } },
        // Creature noises caused by another player follow the creature switch; the player's own
        // are always on.
        { "battleSoundCreatureSubChannelsNoises", { "2,5", "3,5" } },
        { "battleSoundCreatureSubChannelsNoisesDeath", { "2,6", "3,6" } },
        { "battleSoundCreatureSubChannelsAttacksAndSpells", { "3,1", "3,2", "3,3", "3,4", "3,7" } },
        { "soundFoodAndBeverages", everySource({ 9 }) },
        { "soundMoveItem", everySource({ 10 }) },
        { "soundUIsubChannelsInteractions", everySource({ 12 }) },
        { "soundUIsubChannelsVipLoginLogout", everySource({ 16 }) },
        { "soundNotificationConsoleMessages", everySource({ 13, 14, 15, 17, 18 }) },
        { "soundNotificationsubChannelsPrivateMessages", everySource({ 13 }) },
        { "soundNotificationsubChannelsLocalChat", everySource({ 14 }) },
        { "soundNotificationsubChannelsParty", everySource({ 15 }) },
        { "soundNotificationsubChannelsRaidAnnouncements", everySource({ 17 }) },
        { "soundNotificationsubChannelsSystemAnnouncements", everySource({ 18 }) },
        // The console-messages switch takes its default from this one.
        { "soundNotificationUIInteractions", everySource({ 13, 14, 15, 17, 18 }) },
        // Spelled regularly, these keys are no settings of the client.
        { "battleSoundOwnBattleSoundSubChannelsAttack", {} },
        { "soundUISubChannelsInteractions", {} },
    };
    m_sounds.refreshProtocolSoundSettings();
    // With an empty map nothing is off, so every pair found in the loop below comes from the key
    // under test.
    EXPECT_EQ(disabled(), Pairs {});
    for (const auto& [key, off] : cases) {
        // The whole map is replaced, not added to, so that the key of the previous case is gone.
        m_settings = { { key, "false" } };
        m_sounds.refreshProtocolSoundSettings();
        EXPECT_EQ(disabled(), off) << key;
    }

    // An explicit console-messages switch wins over its default.
    m_settings = { { "soundNotificationUIInteractions", "false" }, { "soundNotificationConsoleMessages", "1" } };
    m_sounds.refreshProtocolSoundSettings();
    // Alone, the first of the two keys turned off kinds 13, 14, 15, 17 and 18 in the loop above;
    // the explicit "1" brings them all back.
    EXPECT_EQ(disabled(), Pairs {});
}
