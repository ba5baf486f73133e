/*
 * Asks the C++ ABI library for the readable name, which it allocates with malloc, hence the
 * release through std::free.
 */
#include "demangle.h"

#include <cstdlib>
#include <memory>

#include <cxxabi.h>

namespace stdext {

std::string demangle_name(const char* const typeName)
{
    int status = 0;
    const std::unique_ptr<char, decltype(&std::free)> demangled(
        abi::__cxa_demangle(typeName, nullptr, nullptr, &status), &std::free);
    if (status != 0 || !demangled)
        return {};
    return demangled.get();
}

} // namespace stdext
