#include "platform.h"

#include <algorithm>
#include <cctype>
#include <climits>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <unistd.h>

Platform g_platform;

namespace {
// Seconds from 1601-01-01 to 1970-01-01, the distance between the two epochs.
constexpr int64_t EpochDistanceSeconds = 11644473600;
constexpr int64_t IntervalsPerSecond = 10'000'000;

template <typename T> struct ShortName
{
    std::string_view name;
    T value;
};

constexpr ShortName<Device::DeviceType> DeviceTypeNames[] = {
    { "desktop", Device::Desktop },
    { "mobile", Device::Mobile },
    { "console", Device::Console },
};

constexpr ShortName<Device::OperatingSystem> OsNames[] = {
    { "windows", Device::Windows },
    { "linux", Device::Linux },
    { "macos", Device::MacOS },
    { "android", Device::Android },
    { "ios", Device::IOS },
};

template <typename T, size_t N> T lookUpShortName(const ShortName<T> (&table)[N], const std::string_view name)
{
    for (const auto& entry : table) {
        if (entry.name == name)
            return entry.value;
    }
    return T {};
}
} // namespace

std::string Platform::getCurrentDir() const
{
    char buffer[PATH_MAX];
    if (!getcwd(buffer, sizeof(buffer)))
        return {};
    std::string dir(buffer);
    if (dir.empty() || dir.back() != '/')
        dir += '/';
    return dir;
}

int64_t Platform::getFileModificationTime(const std::string& path) const
{
    struct stat status
    {
    };
    if (path.empty() || ::stat(path.c_str(), &status) != 0)
        return 0;
    return (static_cast<int64_t>(status.st_mtim.tv_sec) + EpochDistanceSeconds) * IntervalsPerSecond
        + status.st_mtim.tv_nsec / 100;
}

std::string Platform::getExecutablePath() const
{
    char buffer[PATH_MAX];
    const ssize_t length = readlink("/proc/self/exe", buffer, sizeof(buffer) - 1);
    if (length <= 0)
        return {};
    return std::string(buffer, static_cast<size_t>(length));
}

extern char** environ;

bool Platform::spawnProcess(const std::string& path, const std::vector<std::string>& arguments) const
{
    std::vector<char*> argv;
    argv.reserve(arguments.size() + 2);
    argv.push_back(const_cast<char*>(path.c_str()));
    for (const auto& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    if (posix_spawn_file_actions_init(&actions) != 0)
        return false;
    // Sockets, log files and archives of this process stay out of the new one.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    const int result = posix_spawn(&pid, path.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    return result == 0;
}

void Platform::init(std::vector<std::string>&)
{
    m_device = Device(Device::Desktop, Device::Linux);
}

namespace {

std::string readFirstLineWith(const char* file, const std::string_view key)
{
    std::ifstream in(file);
    std::string line;
    while (std::getline(in, line)) {
        if (line.starts_with(key))
            return line;
    }
    return {};
}

// The pids whose process name is name.
std::vector<pid_t> findProcesses(const std::string& name)
{
    std::vector<pid_t> pids;
    std::error_code error;
    for (const auto& entry : std::filesystem::directory_iterator("/proc", error)) {
        const std::string pidText = entry.path().filename().string();
        if (pidText.empty() || !std::all_of(pidText.begin(), pidText.end(), ::isdigit))
            continue;
        std::ifstream comm(entry.path() / "comm");
        std::string processName;
        if (std::getline(comm, processName) && processName == name)
            pids.push_back(static_cast<pid_t>(std::stol(pidText)));
    }
    return pids;
}

} // namespace

std::string Platform::getDeviceShortName(const Device::DeviceType type)
{
    for (const auto& entry : DeviceTypeNames) {
        if (entry.value == type)
            return std::string(entry.name);
    }
    return {};
}

std::string Platform::getOsShortName(const Device::OperatingSystem os)
{
    for (const auto& entry : OsNames) {
        if (entry.value == os)
            return std::string(entry.name);
    }
    return {};
}

int Platform::getProcessId() const
{
    return static_cast<int>(::getpid());
}

bool Platform::isProcessRunning(const std::string& name) const
{
    return !name.empty() && !findProcesses(name).empty();
}

bool Platform::killProcess(const std::string& name) const
{
    if (name.empty())
        return false;
    bool killed = false;
    for (const pid_t pid : findProcesses(name)) {
        if (pid != ::getpid() && ::kill(pid, SIGTERM) == 0)
            killed = true;
    }
    return killed;
}

std::string Platform::getTempPath() const
{
    std::error_code error;
    std::string path = std::filesystem::temp_directory_path(error).string();
    if (error)
        path = "/tmp";
    if (path.empty() || path.back() != '/')
        path += '/';
    return path;
}

bool Platform::fileExists(const std::string& file) const
{
    std::error_code error;
    return !file.empty() && std::filesystem::is_regular_file(file, error);
}

bool Platform::copyFile(const std::string& from, const std::string& to) const
{
    std::error_code error;
    return std::filesystem::copy_file(from, to, std::filesystem::copy_options::overwrite_existing, error) && !error;
}

bool Platform::removeFile(const std::string& file) const
{
    std::error_code error;
    return std::filesystem::remove(file, error) && !error;
}

bool Platform::openUrl(const std::string& url, const bool) const
{
    // The URL is one argument of the opener, never part of a command text.
    return !url.empty() && spawnProcess("/usr/bin/xdg-open", { url });
}

bool Platform::openDir(const std::string& path, const bool) const
{
    return !path.empty() && spawnProcess("/usr/bin/xdg-open", { path });
}

std::string Platform::getCPUName() const
{
    const std::string line = readFirstLineWith("/proc/cpuinfo", "model name");
    const size_t colon = line.find(':');
    if (colon == std::string::npos)
        return {};
    size_t start = colon + 1;
    while (start < line.size() && line[start] == ' ')
        ++start;
    return line.substr(start);
}

std::string Platform::getOSName() const
{
    std::string line = readFirstLineWith("/etc/os-release", "PRETTY_NAME=");
    if (!line.empty()) {
        line.erase(0, std::string_view("PRETTY_NAME=").size());
        if (line.size() >= 2 && line.front() == '"' && line.back() == '"')
            line = line.substr(1, line.size() - 2);
        return line;
    }
    struct utsname names
    {
    };
    if (::uname(&names) != 0)
        return {};
    return std::string(names.sysname) + " " + names.release;
}

double Platform::getTotalSystemMemory() const
{
    const long pages = ::sysconf(_SC_PHYS_PAGES);
    const long pageSize = ::sysconf(_SC_PAGESIZE);
    if (pages <= 0 || pageSize <= 0)
        return 0;
    return static_cast<double>(pages) * static_cast<double>(pageSize);
}

double Platform::getMemoryUsage() const
{
    std::ifstream statm("/proc/self/statm");
    long totalPages = 0;
    long residentPages = 0;
    if (!(statm >> totalPages >> residentPages))
        return 0;
    return static_cast<double>(residentPages) * static_cast<double>(::sysconf(_SC_PAGESIZE));
}

std::string Platform::traceback(const std::string_view where, int, int)
{
    return std::string("\nat:\n\t[C++]: ") + std::string(where);
}

Device::DeviceType Platform::getDeviceTypeByShortName(const std::string_view shortName)
{
    return lookUpShortName(DeviceTypeNames, shortName);
}

Device::OperatingSystem Platform::getOsByShortName(const std::string_view shortName)
{
    return lookUpShortName(OsNames, shortName);
}
