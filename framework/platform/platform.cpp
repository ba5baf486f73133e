#include "platform.h"

#include <climits>
#include <spawn.h>
#include <sys/stat.h>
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

Device::DeviceType Platform::getDeviceTypeByShortName(const std::string_view shortName)
{
    return lookUpShortName(DeviceTypeNames, shortName);
}

Device::OperatingSystem Platform::getOsByShortName(const std::string_view shortName)
{
    return lookUpShortName(OsNames, shortName);
}
