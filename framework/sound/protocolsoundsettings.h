// The user's options for the sounds the game server sends: seven volumes and twenty-one switches
// by who caused a sound (the player's own battle, other players, creatures) and by its kind (the
// catalogue's numeric sound type), copied from the settings file on request. Logic thread only.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <string>

class ProtocolSoundSettings
{
public:
    // The value text of a settings key; empty when there is no such key or no settings at all.
    using SettingsSource = std::function<std::string(const std::string& key)>;

    // Every volume 100, every switch on, until the first refresh.
    ProtocolSoundSettings();

    // Reads every option again; a key missing from the settings takes its default.
    void refresh(const SettingsSource& settings);

    // The volume, nominally percent, of a sound of that source type and kind.
    int getVolume(uint8_t sourceType, uint32_t kind) const;
    bool isEnabled(uint8_t sourceType, uint32_t kind) const;

    // The value's number: surrounding white space ignored, and whatever follows the digits; the
    // default for an empty text or one that is no number in range.
    static int readInt(const std::string& value, int defaultValue);
    // "1" and "true" (any case) are true, "0" and "false" false; any other text gives the default.
    static bool readBool(const std::string& value, bool defaultValue);

    enum Volume : uint8_t
    {
        OwnBattleVolume,
        OtherPlayersVolume,
        CreatureVolume,
        ItemsVolume,
        EventVolume,
        InterfaceVolume,
        AmbienceVolume,
        VolumeCount
    };

    enum Switch : uint8_t
    {
        OwnAttack,
        OwnHealing,
        OwnSupport,
        OwnWeapons,
        OthersAttack,
        OthersHealing,
        OthersSupport,
        OthersWeapons,
        CreatureNoises,
        CreatureDeaths,
        CreatureAttacks,
        FoodAndBeverages,
        MoveItem,
        InterfaceInteractions,
        VipLoginLogout,
        ConsoleMessages,
        PartyMessages,
        LocalChat,
        PrivateMessages,
        RaidAnnouncements,
        SystemAnnouncements,
        SwitchCount
    };

    int getVolume(const Volume volume) const { return m_volumes[volume]; }
    bool getSwitch(const Switch which) const { return m_switches[which]; }

private:
    std::array<int, VolumeCount> m_volumes;
    std::array<bool, SwitchCount> m_switches;
};
