#include "platform.h"

#include <algorithm>
#include <cctype>
#include <cerrno>
#include <climits>
#include <csignal>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <mutex>
#include <optional>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/utsname.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>
#include <unordered_set>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>

#include "x11windowfinder.h"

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

// The processes started by spawnProcess that have not ended, by id. Each start leaves a thread
// that waits for its process to end: the id leaves this set before the process is reaped, so an id
// the system hands out again to someone else is never in it.
class Platform::Children
{
public:
    void add(const pid_t pid)
    {
        const std::lock_guard lock(m_mutex);
        m_running.insert(pid);
    }
    // Runs signal under the lock when pid is one of ours and still not reaped.
    template <typename F> bool ifRunning(const pid_t pid, F&& signal)
    {
        const std::lock_guard lock(m_mutex);
        return m_running.contains(pid) && signal();
    }
    void reapWhenEnded(const pid_t pid)
    {
        siginfo_t info {};
        // Waits without reaping, so the id stays taken until it has left the set.
        while (::waitid(P_PID, static_cast<id_t>(pid), &info, WEXITED | WNOWAIT) != 0 && errno == EINTR) { }
        const std::lock_guard lock(m_mutex);
        m_running.erase(pid);
        ::waitpid(pid, nullptr, WNOHANG);
    }

private:
    std::mutex m_mutex;
    std::unordered_set<pid_t> m_running;
};

Platform::Platform()
    : m_children(std::make_shared<Children>())
{ }

Platform::~Platform() = default;

bool Platform::spawnProcess(const std::string& path, const std::vector<std::string>& arguments)
{
    return startProcess(path, arguments, true);
}

bool Platform::startProcess(const std::string& path, const std::vector<std::string>& arguments, const bool endable)
{
    if (path.empty())
        return false;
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
    // This process ignores SIGPIPE and its threads block signals of their own; the new program
    // starts as any program does.
    posix_spawnattr_t attributes;
    posix_spawnattr_init(&attributes);
    sigset_t signals;
    sigemptyset(&signals);
    posix_spawnattr_setsigmask(&attributes, &signals);
    sigaddset(&signals, SIGPIPE);
    posix_spawnattr_setsigdefault(&attributes, &signals);
    posix_spawnattr_setflags(&attributes, POSIX_SPAWN_SETSIGMASK | POSIX_SPAWN_SETSIGDEF);

    pid_t pid = 0;
    const int result = posix_spawnp(&pid, path.c_str(), &actions, &attributes, argv.data(), environ);
    posix_spawnattr_destroy(&attributes);
    posix_spawn_file_actions_destroy(&actions);
    if (result != 0) {
        g_logger.error("Unable to start '{}': {}", path, std::strerror(result));
        return false;
    }
    if (endable)
        m_children->add(pid);
    std::thread([children = m_children, pid] { children->reapWhenEnded(pid); }).detach();
    return true;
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
    return !X11WindowFinder::find(name).empty();
}

bool Platform::killProcess(const std::string& name) const
{
    bool ended = false;
    for (const auto& window : X11WindowFinder::find(name)) {
        if (window.pid <= 1 || window.pid == ::getpid())
            continue;
        if (m_children->ifRunning(window.pid, [&] { return ::kill(window.pid, SIGKILL) == 0; }))
            ended = true;
    }
    return ended;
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

std::string Platform::checkedUrl(const std::string& url)
{
    // The opener would take a leading "-" for one of its options, and a control character has no
    // place in an address.
    if (url.empty() || url.front() == '-')
        return {};
    if (std::any_of(url.begin(), url.end(), [](const unsigned char c) { return c < 0x20 || c == 0x7F; }))
        return {};

    // A scheme is letters, digits, "+", "-" and "." after a letter, then ":"; "host:8080/..." is a
    // host with a port, not a scheme.
    const size_t colon = url.find(':');
    bool hasScheme = colon != std::string::npos && colon > 0 && std::isalpha(static_cast<unsigned char>(url[0]));
    for (size_t i = 0; hasScheme && i < colon; ++i) {
        const unsigned char c = static_cast<unsigned char>(url[i]);
        hasScheme = std::isalnum(c) || c == '+' || c == '-' || c == '.';
    }
    if (hasScheme) {
        size_t end = colon + 1;
        while (end < url.size() && std::isdigit(static_cast<unsigned char>(url[end])))
            ++end;
        if (end > colon + 1 && (end == url.size() || url[end] == '/'))
            hasScheme = false;
    }
    if (!hasScheme)
        return url.find('/') == 0 ? std::string() : "http://" + url;

    std::string scheme = url.substr(0, colon);
    std::transform(scheme.begin(), scheme.end(), scheme.begin(), [](const unsigned char c) { return std::tolower(c); });
    if ((scheme != "http" && scheme != "https") || url.compare(colon, 3, "://") != 0 || url.size() == colon + 3)
        return {};
    return url;
}

bool Platform::openUrl(const std::string& url, const bool now)
{
    const std::string checked = checkedUrl(url);
    if (checked.empty()) {
        g_logger.error("Refused to open '{}': only http and https addresses are opened", url);
        return false;
    }
    return startOpener(checked, now);
}

bool Platform::openDir(const std::string& path, const bool now)
{
    std::error_code error;
    const std::filesystem::path folder = std::filesystem::canonical(path.empty() ? "." : path, error);
    if (path.empty() || error || !std::filesystem::is_directory(folder, error)) {
        g_logger.error("Refused to open '{}': it is not a folder", path);
        return false;
    }
    // Absolute, so it cannot pass for one of the opener's options.
    return startOpener(folder.string(), now);
}

bool Platform::startOpener(const std::string& target, const bool now)
{
    // The target is one argument of the opener, never part of a command text.
    if (now)
        return startProcess("xdg-open", { target }, false);
    g_threadPool.detach_task("open " + target, [this, target] { startProcess("xdg-open", { target }, false); });
    return true;
}

bool Platform::isScriptPathAllowed(const std::string& path) const
{
    if (path.empty())
        return false;
    // Links and ".." resolved; a last part that does not exist yet (a copy's target) is kept.
    const auto resolve = [](const std::string& name) -> std::optional<std::filesystem::path> {
        std::error_code error;
        std::filesystem::path resolved
            = std::filesystem::weakly_canonical(std::filesystem::absolute(name, error), error);
        if (error)
            return std::nullopt;
        if (resolved.filename().empty())
            resolved = resolved.parent_path();
        return resolved;
    };
    const auto target = resolve(path);
    if (!target)
        return false;
    for (const std::string& root :
        { g_resources.getWorkDir(), g_resources.getWriteDir(), g_resources.getUserDataDir(), getTempPath() }) {
        const auto folder = root.empty() ? std::nullopt : resolve(root);
        if (!folder)
            continue;
        // Part by part, so that "/tmpx" does not count as inside "/tmp".
        const auto [rootEnd, targetEnd] = std::mismatch(folder->begin(), folder->end(), target->begin(), target->end());
        if (rootEnd == folder->end())
            return true;
    }
    return false;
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
    struct utsname names
    {
    };
    const bool known = ::uname(&names) == 0;
    std::string name = readFirstLineWith("/etc/os-release", "PRETTY_NAME=");
    if (!name.empty()) {
        name.erase(0, std::string_view("PRETTY_NAME=").size());
        if (name.size() >= 2 && (name.front() == '"' || name.front() == '\'') && name.back() == name.front())
            name = name.substr(1, name.size() - 2);
    } else if (known) {
        name = names.sysname;
    }
    if (name.empty())
        return {};
    const bool wide = known ? std::string_view(names.machine).find("64") != std::string_view::npos : sizeof(void*) == 8;
    return name + (wide ? ", 64-bit" : ", 32-bit");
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
