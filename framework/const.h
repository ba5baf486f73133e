// Enumerations of the framework, shared by every subsystem and visible to Lua by value.
#pragma once

#include <cstdint>

namespace Fw {

// Equal to the console library's level numbers, so a level passes straight through.
enum LogLevel : uint8_t
{
    LogNone = 0,
    LogDebug = 1,
    LogInfo = 2,
    LogWarning = 3,
    LogError = 4,
    LogFatal = 5,
};

} // namespace Fw
