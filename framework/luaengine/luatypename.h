// Readable native type names, as Lua sees them in class names and cast errors ("unsigned int",
// "std::shared_ptr<Creature>"). Safe on any thread.
#pragma once

#include <string>
#include <typeinfo>

// The compiler's demangled form of a type-information name; the raw name when it cannot be read.
std::string lua_demangle_name(const char* mangledName);

// Demangled once per type and kept, so hot paths can name a type without allocating.
template <typename T> const std::string& lua_demangle_type()
{
    static const std::string name = lua_demangle_name(typeid(T).name());
    return name;
}
