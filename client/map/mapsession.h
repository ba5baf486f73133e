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
    // The registered session, or null; the map registers it (Map::setSession). Kept here so that the
    // tiles ask it without a call into the map: every change of a stack asks for the switch.
    static MapSession* current() { return s_current; }
    static void setCurrent(MapSession* const session) { s_current = session; }

    // Whether scripts hear of each thing a tile gains or loses. A plain field rather than a question
    // to the session: every thing a description puts on the map asks it.
    bool isTileThingLuaCallbackEnabled() const { return m_tileThingLuaCallback; }
    void enableTileThingLuaCallback(const bool enable) { m_tileThingLuaCallback = enable; }
    virtual const LocalPlayerPtr& getLocalPlayer() const = 0;
    virtual uint16_t getServerBeat() const = 0;

private:
    static inline MapSession* s_current = nullptr;
    bool m_tileThingLuaCallback { false };
};
