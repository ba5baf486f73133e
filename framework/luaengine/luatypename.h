// Readable native type names as Lua sees them in class names and cast errors ("unsigned int",
// "std::shared_ptr<Creature>"), worked out once per type so hot paths name a type without
// allocating. Safe on any thread.
#pragma once

#include <string>

#include <framework/stdext/demangle.h>

template <typename T> const std::string& lua_demangle_type()
{
    static const std::string name = stdext::demangle_type<T>();
    return name;
}
