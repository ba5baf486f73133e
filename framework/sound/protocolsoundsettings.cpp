/*
 * Answers two questions about a sound from its source type and catalogue kind: how loud it is and
 * whether it may play. refresh() fetches each option as text by its key and stores the parsed
 * result in m_volumes or m_switches; before the first refresh the constructor's values apply.
 * getVolume() and isEnabled() then read only those arrays, so a changed option has no effect until
 * the next refresh(). Text that cannot be parsed yields the option's default instead of an error.
 */
#include "protocolsoundsettings.h"

#include <cstdint>
#include <string_view>

#include "soundcatalogue.h"

namespace {

using S = ProtocolSoundSettings;

// The settings keys, in the order the options are read; the middle parts of some keys are spelled
// irregularly on purpose, as the settings files have them.
constexpr std::array<const char*, S::VolumeCount> VolumeKeys {
    "battleSoundOwnBattle",
    "battleSoundOtherPlayers",
    "battleSoundCreature",
    "soundItems",
    "soundEventVolume",
    "soundUI",
    "soundAmbience",
};

// An entry's position is the Switch value it fills, so this order must match the enum. Leaving an
// entry out still compiles, but shifts the later ones and ends the array with a null key.
constexpr std::array<const char*, S::SwitchCount> SwitchKeys {
    "battleSoundOwnBattleSubChannelsAttack",
    "battleSoundOwnBattleSoundSubChannelsHealing",
    "battleSoundOwnBattleSoundSubChannelsSupport",
    "battleSoundOwnBattleSoundSubChannelsWeapons",
    "battleSoundOtherPlayersSubChannelsAttack",
    "battleSoundOtherPlayersSubChannelsHealing",
    "battleSoundOtherPlayersSubChannelsSupport",
    "battleSoundOtherPlayersSubChannelsWeapons",
    "battleSoundCreatureSubChannelsNoises",
    "battleSoundCreatureSubChannelsNoisesDeath",
    "battleSoundCreatureSubChannelsAttacksAndSpells",
    "soundFoodAndBeverages",
    "soundMoveItem",
    "soundUIsubChannelsInteractions",
    "soundUIsubChannelsVipLoginLogout",
    "soundNotificationConsoleMessages",
    "soundNotificationsubChannelsParty",
    "soundNotificationsubChannelsLocalChat",
    "soundNotificationsubChannelsPrivateMessages",
    "soundNotificationsubChannelsRaidAnnouncements",
    "soundNotificationsubChannelsSystemAnnouncements",
};

// The console-messages switch defaults to this one's value.
constexpr const char* InterfaceInteractionsKey = "soundNotificationUIInteractions";

// How the kinds of the catalogue, 0 to 19, are switched; kinds above are always on.
enum class Rule : uint8_t
{
    AlwaysOn,
    OwnSwitch,
    // Needs both switches on: turning console messages off silences all kinds under this rule.
    ConsoleAndOwnSwitch,
    // The switch depends on who caused the sound and is looked up in BattleSwitches.
    BySource,
};

struct KindRule
{
    Rule rule;
    // Read only under OwnSwitch and ConsoleAndOwnSwitch. The other rules carry SwitchCount, which
    // lies one past the last switch and must not be used as an index.
    S::Switch which;
};

// Indexed by kind: kind 14, for example, is local chat and needs the console switch and its own.
// BySource may stand only at 1 to 7, the rows BattleSwitches has.
constexpr std::array<KindRule, 20> KindRules { {
    { Rule::AlwaysOn, S::SwitchCount }, // unknown
    { Rule::BySource, S::SwitchCount }, // spell attack
    { Rule::BySource, S::SwitchCount }, // spell healing
    { Rule::BySource, S::SwitchCount }, // spell support
    { Rule::BySource, S::SwitchCount }, // weapon attack
    { Rule::BySource, S::SwitchCount }, // creature noise
    { Rule::BySource, S::SwitchCount }, // creature death
    { Rule::BySource, S::SwitchCount }, // creature attack
    { Rule::AlwaysOn, S::SwitchCount }, // ambience stream
    { Rule::OwnSwitch, S::FoodAndBeverages }, { Rule::OwnSwitch, S::MoveItem },
    { Rule::AlwaysOn, S::SwitchCount }, // event
    { Rule::OwnSwitch, S::InterfaceInteractions },
    { Rule::ConsoleAndOwnSwitch, S::PrivateMessages }, // whisper without an open chat
    { Rule::ConsoleAndOwnSwitch, S::LocalChat }, { Rule::ConsoleAndOwnSwitch, S::PartyMessages },
    { Rule::OwnSwitch, S::VipLoginLogout }, { Rule::ConsoleAndOwnSwitch, S::RaidAnnouncements },
    { Rule::ConsoleAndOwnSwitch, S::SystemAnnouncements }, { Rule::AlwaysOn, S::SwitchCount }, // generic spell
} };

// The switch of the battle kinds 1 to 7 for the source types 1, 2 and 3; SwitchCount is always on.
constexpr std::array<std::array<S::Switch, 3>, 7> BattleSwitches { {
    { S::OwnAttack, S::OthersAttack, S::CreatureAttacks },
    { S::OwnHealing, S::OthersHealing, S::CreatureAttacks },
    { S::OwnSupport, S::OthersSupport, S::CreatureAttacks },
    { S::OwnWeapons, S::OthersWeapons, S::CreatureAttacks },
    { S::SwitchCount, S::CreatureNoises, S::CreatureNoises },
    { S::SwitchCount, S::CreatureDeaths, S::CreatureDeaths },
    { S::OwnWeapons, S::OthersWeapons, S::CreatureAttacks },
} };

bool isBlank(const char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

// The result is a view into the caller's text and must not outlive it; text of blanks alone
// becomes empty.
std::string_view trimmed(std::string_view text)
{
    while (!text.empty() && isBlank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isBlank(text.back()))
        text.remove_suffix(1);
    return text;
}

} // namespace

ProtocolSoundSettings::ProtocolSoundSettings()
{
    m_volumes.fill(100);
    m_switches.fill(true);
}

void ProtocolSoundSettings::refresh(const SettingsSource& settings)
{
    // Without a settings function every key reads as empty text, so all options take their
    // defaults.
    const auto value = [&settings](const char* key) { return settings ? settings(key) : std::string(); };
    for (size_t i = 0; i < VolumeKeys.size(); ++i)
        m_volumes[i] = readInt(value(VolumeKeys[i]), 100);
    for (size_t i = 0; i < SwitchKeys.size(); ++i) {
        bool defaultValue = true;
        // The interactions value counts only if the console key itself has no usable text: with
        // interactions "0", a missing console value gives off, but a console value of "1" gives
        // on.
        if (i == ConsoleMessages)
            defaultValue = readBool(value(InterfaceInteractionsKey), true);
        m_switches[i] = readBool(value(SwitchKeys[i]), defaultValue);
    }
}

int ProtocolSoundSettings::getVolume(const uint8_t sourceType, const uint32_t kind) const
{
    // The kinds of items, events, the interface and the ambience have volumes of their own,
    // whoever caused them.
    if (kind == NUMERIC_SOUND_TYPE_AMBIENCE_STREAM)
        return m_volumes[AmbienceVolume];
    if (kind == NUMERIC_SOUND_TYPE_FOOD_AND_DRINK || kind == NUMERIC_SOUND_TYPE_ITEM_MOVEMENT)
        return m_volumes[ItemsVolume];
    if (kind == NUMERIC_SOUND_TYPE_EVENT)
        return m_volumes[EventVolume];
    // A range test, so it relies on the interface and message kinds being numbered without a gap
    // that belongs to something else.
    if (kind >= NUMERIC_SOUND_TYPE_UI && kind <= NUMERIC_SOUND_TYPE_SERVER_MESSAGE)
        return m_volumes[InterfaceVolume];
    switch (sourceType) {
        // Source type 0 shares the volume of the player's own battle sounds, although isEnabled()
        // applies no battle switch to it.
        case 0:
        case 1:
            return m_volumes[OwnBattleVolume];
        case 2:
            return m_volumes[OtherPlayersVolume];
        case 3:
            return m_volumes[CreatureVolume];
        default:
            return 100;
    }
}

bool ProtocolSoundSettings::isEnabled(const uint8_t sourceType, const uint32_t kind) const
{
    if (kind >= KindRules.size())
        return true;
    const KindRule& rule = KindRules[kind];
    switch (rule.rule) {
        case Rule::AlwaysOn:
            return true;
        case Rule::OwnSwitch:
            return m_switches[rule.which];
        case Rule::ConsoleAndOwnSwitch:
            return m_switches[ConsoleMessages] && m_switches[rule.which];
        case Rule::BySource:
            break;
    }
    // Source types outside the three table columns have no switch, so their battle sounds stay on.
    if (sourceType < 1 || sourceType > 3)
        return true;
    // Kinds and source types both start at 1, the table at 0: kind 1 from source 2 reads row 0,
    // column 1, OthersAttack.
    const Switch which = BattleSwitches[kind - 1][sourceType - 1];
    // SwitchCount has to be tested first, because it is no valid index into m_switches.
    return which == SwitchCount || m_switches[which];
}

int ProtocolSoundSettings::readInt(const std::string& value, const int defaultValue)
{
    const std::string_view text = trimmed(value);
    size_t at = 0;
    bool negative = false;
    if (at < text.size() && (text[at] == '+' || text[at] == '-')) {
        negative = text[at] == '-';
        ++at;
    }
    // At least one digit must follow the optional sign, so "-" and "abc" give the default, while
    // "12px" gives 12.
    if (at >= text.size() || text[at] < '0' || text[at] > '9')
        return defaultValue;
    // Digits up to the first other character; past the range of an int the text is no number.
    int64_t magnitude = 0;
    for (; at < text.size() && text[at] >= '0' && text[at] <= '9'; ++at) {
        magnitude = magnitude * 10 + (text[at] - '0');
        // Checked after each digit, so a long run of digits cannot overflow the 64-bit value. The
        // limit is one above INT32_MAX to let "-2147483648" through; the same digits without the
        // minus are turned down below.
        if (magnitude > int64_t { INT32_MAX } + 1)
            return defaultValue;
    }
    const int64_t number = negative ? -magnitude : magnitude;
    if (number > INT32_MAX)
        return defaultValue;
    return static_cast<int>(number);
}

bool ProtocolSoundSettings::readBool(const std::string& value, const bool defaultValue)
{
    std::string text(trimmed(value));
    // Only ASCII letters are lowered, which makes "TRUE" and "True" equal to "true".
    for (char& c : text) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    if (text == "1" || text == "true")
        return true;
    if (text == "0" || text == "false")
        return false;
    // Anything else, such as "yes" or "2", leaves the choice to the caller's default.
    return defaultValue;
}
