#include "platform.h"

#include <climits>
#include <sys/stat.h>
#include <unistd.h>

Platform g_platform;

namespace {
// Seconds from 1601-01-01 to 1970-01-01, the distance between the two epochs.
constexpr int64_t EpochDistanceSeconds = 11644473600;
constexpr int64_t IntervalsPerSecond = 10'000'000;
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
