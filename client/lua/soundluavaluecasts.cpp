/*
 * Turns sound records into Lua values on the stack of g_lua and returns 1, the number of values
 * pushed. Fields go one by one into a new table through setLuaField, and a field that is itself a
 * record or a list becomes a value inside that table, so a snapshot unfolds into nested tables.
 * Every path here must leave exactly one value, since the return count tells the caller what to
 * take.
 */
#include "soundluavaluecasts.h"

#include <client/core/luavaluecasts.h>

int push_luavalue(const TilePosition& position)
{
    // Nil still counts as one pushed value, so the result stays 1. A Lua table keeps no key for
    // nil: a source with an invalid position has no position key, and a script that reads it gets
    // nil.
    if (!position.valid) {
        g_lua.pushNil();
        return 1;
    }
    // Position is a different type, so this picks the overload for the game's positions and
    // doesn't call itself.
    return push_luavalue(Position(position.x, position.y, position.z));
}

int push_luavalue(const SoundChannelDebugInfo& info)
{
    // The sizes reserve room: no array slots and six named fields, one per setLuaField below. Lua
    // grows a table that receives more, so a stale count costs a reallocation, not data.
    g_lua.createTable(0, 6);
    setLuaField("id", info.id);
    setLuaField("name", info.name);
    setLuaField("gain", info.gain);
    setLuaField("enabled", info.enabled);
    setLuaField("activeSources", info.activeSources);
    setLuaField("activity", info.activity);
    return 1;
}

int push_luavalue(const SoundSourceDebugInfo& info)
{
    g_lua.createTable(0, 10);
    setLuaField("name", info.name);
    setLuaField("channelName", info.channelName);
    setLuaField("kind", info.kind);
    setLuaField("channelId", info.channelId);
    setLuaField("gain", info.gain);
    setLuaField("position", info.position);
    setLuaField("relative", info.relative);
    setLuaField("looping", info.looping);
    setLuaField("streaming", info.streaming);
    setLuaField("combined", info.combined);
    return 1;
}

int push_luavalue(const SoundItemDebugInfo& info)
{
    g_lua.createTable(0, 7);
    setLuaField("itemId", info.itemId);
    setLuaField("effectId", info.effectId);
    setLuaField("audioFileId", info.audioFileId);
    setLuaField("itemCount", info.itemCount);
    setLuaField("distance", info.distance);
    setLuaField("position", info.position);
    setLuaField("fileName", info.fileName);
    return 1;
}

int push_luavalue(const SoundEventDebugInfo& info)
{
    g_lua.createTable(0, 11);
    setLuaField("soundEffectId", info.soundEffectId);
    setLuaField("audioFileId", info.audioFileId);
    setLuaField("soundSource", info.soundSource);
    setLuaField("channelId", info.channelId);
    setLuaField("gain", info.gain);
    setLuaField("distance", info.distance);
    // A double holds every millisecond count up to 2^53 exactly.
    setLuaField("timestamp", static_cast<double>(info.timestamp));
    setLuaField("ageMs", info.ageMs);
    setLuaField("secondary", info.secondary);
    setLuaField("position", info.position);
    setLuaField("fileName", info.fileName);
    return 1;
}

int push_luavalue(const SoundDebugSnapshot& snapshot)
{
    // Nine counts only the snapshot's own fields; each of the four lists takes one slot, however
    // many records it holds.
    g_lua.createTable(0, 9);
    setLuaField("audioEnabled", snapshot.audioEnabled);
    setLuaField("debugMode", snapshot.debugMode);
    setLuaField("masterVolume", snapshot.masterVolume);
    setLuaField("masterActivity", snapshot.masterActivity);
    setLuaField("totalSources", snapshot.totalSources);
    setLuaField("channels", snapshot.channels);
    setLuaField("sources", snapshot.sources);
    setLuaField("items", snapshot.items);
    setLuaField("events", snapshot.events);
    return 1;
}

int push_luavalue(const MinMaxFloat& range)
{
    g_lua.createTable(0, 2);
    setLuaField("min", range.min);
    setLuaField("max", range.max);
    return 1;
}

int push_luavalue(const NumericSoundEffectInfo& effect)
{
    g_lua.createTable(0, 6);
    setLuaField("clientId", effect.clientId);
    setLuaField("type", effect.type);
    setLuaField("randomPitch", effect.randomPitch);
    setLuaField("randomVolume", effect.randomVolume);
    setLuaField("soundId", effect.soundId);
    setLuaField("randomSoundId", effect.randomSoundId);
    return 1;
}
