// Facts, processes and file services of the operating system that the framework core and scripts
// ask for. Used from any thread: the device record is set during start-up, and the set of started
// processes keeps its own lock.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "device.h"

class Platform
{
public:
    Platform();
    ~Platform();
    Platform(const Platform&) = delete;
    Platform& operator=(const Platform&) = delete;

    // The process's current directory with "/" separators and a trailing "/"; "" when it cannot be read.
    std::string getCurrentDir() const;
    // The file's last change as 100-nanosecond intervals since 1601-01-01; 0 when the file cannot be read.
    int64_t getFileModificationTime(const std::string& path) const;
    // The absolute path of the running program's file; "" when it cannot be read.
    std::string getExecutablePath() const;
    // Starts the program (a path, or a name looked up in PATH) with the arguments as its options,
    // each passed as it is, with no shell in between and none of this process's files open in it.
    // Whether the program was started. Such a process is one killProcess may end.
    bool spawnProcess(const std::string& path, const std::vector<std::string>& arguments);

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
    // Whether a top-level window has exactly that title.
    bool isProcessRunning(const std::string& name) const;
    // Ends the processes owning a top-level window titled exactly name, but only those this
    // program started with spawnProcess that still run. Whether one was ended.
    bool killProcess(const std::string& name) const;
    std::string getTempPath() const;
    bool fileExists(const std::string& file) const;
    bool copyFile(const std::string& from, const std::string& to) const;
    bool removeFile(const std::string& file) const;
    // Hands a web address (http or https; one without a scheme gets "http://") or an existing
    // folder to the desktop's opener; now starts it at once, else on a pool thread. False when the
    // address or folder is refused or, when now, the opener could not be started.
    bool openUrl(const std::string& url, bool now = false);
    bool openDir(const std::string& path, bool now = false);
    // The address the opener is given: "" for one that is refused.
    static std::string checkedUrl(const std::string& url);
    // Whether a path that a script names lies inside the work, user or temporary folder once
    // links and ".." are resolved.
    bool isScriptPathAllowed(const std::string& path) const;
    std::string getCPUName() const;
    // The distribution's name and whether the system is 64-bit, e.g. "Debian GNU/Linux 12
    // (bookworm), 64-bit"; the kernel's release stays out, so the name survives a kernel update.
    std::string getOSName() const;
    // In bytes.
    double getTotalSystemMemory() const;
    double getMemoryUsage() const;

    // "\nat:" and the native function's name, the trace a log line of a native caller carries.
    static std::string traceback(std::string_view where, int level = 1, int maxDepth = 32);

private:
    class Children;

    bool startProcess(const std::string& path, const std::vector<std::string>& arguments, bool endable);
    bool startOpener(const std::string& target, bool now);

    Device m_device;
    // Shared with the threads that wait for each started process to end.
    std::shared_ptr<Children> m_children;
};

extern Platform g_platform;
