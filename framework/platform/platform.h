// Facts and file services of the operating system that the framework core and scripts ask for.
// Used from any thread; its one state, the device record, is set during start-up.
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

    // Start-up: the device is a desktop running Linux until the application says otherwise.
    void init(std::vector<std::string>& args);

    Device getDevice() const { return m_device; }
    void setDevice(const Device device) { m_device = device; }
    bool isDesktop() const { return m_device.type == Device::Desktop; }
    bool isMobile() const { return m_device.type == Device::Mobile; }
    // Device type 3; no such type exists on this platform.
    bool isBrowser() const { return static_cast<int>(m_device.type) == 3; }
    bool isConsole() const { return m_device.type == Device::Console; }
    static std::string getDeviceShortName(Device::DeviceType type);
    static std::string getOsShortName(Device::OperatingSystem os);
    static Device::DeviceType getDeviceTypeByShortName(std::string_view name);
    static Device::OperatingSystem getOsByShortName(std::string_view name);

    int getProcessId() const;
    // Whether a process of that name (as the system lists it) runs, and ending all of them.
    bool isProcessRunning(const std::string& name) const;
    bool killProcess(const std::string& name) const;
    std::string getTempPath() const;
    bool fileExists(const std::string& file) const;
    bool copyFile(const std::string& from, const std::string& to) const;
    bool removeFile(const std::string& file) const;
    // Hands a URL or a folder to the desktop's opener; now starts it at once, else on a pool thread.
    bool openUrl(const std::string& url, bool now = false) const;
    bool openDir(const std::string& path, bool now = false) const;
    std::string getCPUName() const;
    std::string getOSName() const;
    // In bytes.
    double getTotalSystemMemory() const;
    double getMemoryUsage() const;

    // "\nat:" and the native function's name, the trace a log line of a native caller carries.
    static std::string traceback(std::string_view where, int level = 1, int maxDepth = 32);

private:
    Device m_device;
};

extern Platform g_platform;
