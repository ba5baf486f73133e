// The Lua forms of the game data's records: a light as {intensity, color}, a thing type's market
// description and its NPC traders as tables keyed by their field names. Lua thread only.
#pragma once

#include <vector>

#include <framework/luaengine/luainterface.h>

#include "declarations.h"
#include "thingtype.h"

int push_luavalue(const Light& light);
// A table gives both fields in their low 8 bits, a missing one reading as 0; anything else is
// refused and leaves the light as it was.
bool luavalue_cast(int index, Light& light);
int push_luavalue(const MarketData& data);
int push_luavalue(const NPCData& data);
