// What the map and its tiles ask of the game session, which sits above them: whether scripts hear
// of tile changes, the player's own character and the server's beat. The session registers itself
// at start-up; without one the tiles raise no event and know no local player. Logic thread only.
#pragma once

#include <cstdint>

#include <client/objects/declarations.h>

class MapSession
{
public:
    virtual ~MapSession() = default;
    virtual bool isTileThingLuaCallbackEnabled() const = 0;
    virtual const LocalPlayerPtr& getLocalPlayer() const = 0;
    virtual uint16_t getServerBeat() const = 0;
};
