#include "platform.h"

#include <climits>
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

Device::DeviceType Platform::getDeviceTypeByShortName(const std::string_view shortName)
{
    return lookUpShortName(DeviceTypeNames, shortName);
}

Device::OperatingSystem Platform::getOsByShortName(const std::string_view shortName)
{
    return lookUpShortName(OsNames, shortName);
}
