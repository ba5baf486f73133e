// Facts and file services of the operating system that the framework core asks for. Used from any
// thread; its only state is the device record, set before other threads start.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"

class Platform
{
public:
    // The process's current directory with "/" separators and a trailing "/"; "" when it cannot be read.
    std::string getCurrentDir() const;
    // The file's last change as 100-nanosecond intervals since 1601-01-01; 0 when the file cannot be read.
    int64_t getFileModificationTime(const std::string& path) const;
    // The absolute path of the running program's file; "" when it cannot be read.
    std::string getExecutablePath() const;
    // Starts the program at path with the arguments as its options, with no shell in between and
    // none of this process's files open in it. Whether the program was started.
    bool spawnProcess(const std::string& path, const std::vector<std::string>& arguments) const;

    // The device the program runs as; module descriptors filter on it. Set once at start-up.
    Device getDevice() const { return m_device; }
    void setDevice(const Device device) { m_device = device; }
    // Short names of device descriptors ("desktop", "linux" ...); any other text gives 0.
    static Device::DeviceType getDeviceTypeByShortName(std::string_view shortName);
    static Device::OperatingSystem getOsByShortName(std::string_view shortName);

private:
    Device m_device;
};

extern Platform g_platform;
