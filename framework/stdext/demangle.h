// Readable names of native types, for class names in messages and in the Lua binder. Safe on any
// thread: every call returns its own text.
#pragma once

#include <string>
#include <typeinfo>

namespace stdext {

// The readable name of a type-information name such as typeid(T).name(); an undemanglable name
// gives an empty text.
std::string demangle_name(const char* typeName);

template <typename T> std::string demangle_type()
{
    return demangle_name(typeid(T).name());
}

} // namespace stdext
