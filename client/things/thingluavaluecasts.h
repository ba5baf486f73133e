// The Lua forms of the game data's records: an outfit and a light as tables, a thing type's market
// description and its NPC traders as tables keyed by their field names. Lua thread only.
#pragma once

#include <vector>

#include <framework/luaengine/luainterface.h>

#include "declarations.h"
#include "outfit.h"
#include "thingtype.h"
#include "thingtypemanager.h"

// "type", "auxType" and the four colour indices always; "addons", "mount", "familiar" and the
// wings, effect, aura and shader keys ("wings", "effects", "auras", "shaders") only while their game
// feature (44, 12, 123, 118) is on at the time of the call. The category and the resolved colours
// stay native.
int push_luavalue(const Outfit& outfit);
// The same keys under the same features; a number field takes Lua's integer conversion cut to its
// width, a missing or unreadable one reading as 0. A colour index that changes resolves its colour
// again; the category is left as it was. Anything but a table is refused and changes nothing.
bool luavalue_cast(int index, Outfit& outfit);

int push_luavalue(const Light& light);
// A table gives both fields in their low 8 bits, a missing one reading as 0; anything else is
// refused and leaves the light as it was.
bool luavalue_cast(int index, Light& light);
int push_luavalue(const MarketData& data);
// The category in its low 8 bits and the four numbers in their low 16, a missing or unreadable one
// reading as 0 and a name that is no text as the empty one; anything but a table is refused.
bool luavalue_cast(int index, MarketData& data);
int push_luavalue(const NPCData& data);
// The entries of a table's values that are tables, in traversal order, appended to the list; other
// values are skipped. Anything but a table is refused.
bool luavalue_cast(int index, std::vector<NPCData>& list);
// A race of the static data; the empty race record gives its zeros and empty name like any other.
int push_luavalue(const RaceType& race);
