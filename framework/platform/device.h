// The platform's device record: the kind of device and its operating system, as module
// descriptors filter on it and scripts read it. A plain value type, used on any thread.
#pragma once

#include <cstdint>

struct Device
{
    enum DeviceType : uint8_t
    {
        DeviceUnknown = 0,
        Desktop = 1,
        Mobile = 2,
        Console = 4,
    };

    enum OperatingSystem : uint8_t
    {
        OsUnknown = 0,
        Windows = 1,
        Linux = 2,
        MacOS = 3,
        Android = 4,
        IOS = 5,
    };

    constexpr Device() = default;
    constexpr Device(const DeviceType type, const OperatingSystem os)
        : type(type)
        , os(os)
    { }

    constexpr bool operator==(const Device&) const = default;

    DeviceType type { Desktop };
    OperatingSystem os { Linux };
};
