// The Lua forms of the game objects' own records: a creature icon as the array {icon, category,
// count}. Lua thread only.
#pragma once

#include "creature.h"

int push_luavalue(const CreatureIcon& icon);
