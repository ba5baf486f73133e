// Enumerations of the game layer shared by positions, game objects, the map and the session.
#pragma once

#include <cstdint>

namespace Qrv {

// North is towards smaller y, East towards larger x; 4 to 7 are the diagonals.
enum Direction : uint8_t
{
    North = 0,
    East = 1,
    South = 2,
    West = 3,
    NorthEast = 4,
    SouthEast = 5,
    SouthWest = 6,
    NorthWest = 7,
    InvalidDirection = 8,
};

// Skill numbers as the server sends them: 0 to 16.
enum Skill : uint8_t
{
    LastSkill = 17,
};

// The player's inventory slots: 0 to 15.
enum InventorySlot : uint8_t
{
    LastInventorySlot = 16,
};

// The mode of a chat or text message inside the program; on the wire every protocol version has
// bytes of its own for them. Modes are referred to by number; 0 to 56 exist.
enum MessageMode : uint8_t
{
    MessageNone = 0,
    MessageSay = 1,
    MessageWhisper = 2,
    MessageYell = 3,
    LastMessageMode = 57,
    MessageInvalid = 255,
};

// The player's combat settings, sent to the server at game start and whenever one changes.
enum FightModes : uint8_t
{
    FightOffensive = 1,
    FightBalanced = 2,
    FightDefensive = 3,
};

enum ChaseModes : uint8_t
{
    DontChase = 0,
    ChaseOpponent = 1,
};

enum PVPModes : uint8_t
{
    PvpPeaceful = 0,
    PvpDefensive = 1,
    PvpAggressive = 2,
    PvpUnrestricted = 3,
};

// The operating system the login reports to the server.
enum OperatingSystem_t : uint16_t
{
    OsNone = 0,
    OsLinux = 10,
    OsWindows = 11,
    OsMac = 12,
};

// What a request to edit the VIP groups does.
enum GroupsEditInfoType_t : uint8_t
{
    VipGroupAdd = 1,
    VipGroupEdit = 2,
    VipGroupRemove = 3,
};

} // namespace Qrv
