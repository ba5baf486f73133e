/*
 * Demangles a C++ type name through the ABI library, returning the input unchanged on failure.
 */
#include "luatypename.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

std::string lua_demangle_name(const char* mangledName)
{
    int status = 0;
    // The demangler allocates its result with malloc, so free must release it.
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(mangledName, nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled)
        return mangledName;
    return demangled.get();
}
