// The Lua form of the sound records: the debug snapshot with its channel, source, item and event
// records, and a numeric sound effect of the catalogue. Each push leaves one new table; the lists
// become arrays. Positions are the game's position tables, left out when invalid. Lua thread only.
#pragma once

#include <framework/sound/soundcatalogue.h>
#include <framework/sound/sounddebuginfo.h>

int push_luavalue(const TilePosition& position);
int push_luavalue(const SoundChannelDebugInfo& info);
int push_luavalue(const SoundSourceDebugInfo& info);
int push_luavalue(const SoundItemDebugInfo& info);
int push_luavalue(const SoundEventDebugInfo& info);
int push_luavalue(const SoundDebugSnapshot& snapshot);
int push_luavalue(const MinMaxFloat& range);
int push_luavalue(const NumericSoundEffectInfo& effect);
