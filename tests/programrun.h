// The built program run from a test: a display server of the test's own (Xvfb, ready once it
// has written its display number and accepted a client) and one run of the program with its
// output gathered.
#pragma once

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <filesystem>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <X11/Xlib.h>

const std::string ProgramPath = std::string(QUARVEL_BINARY_DIR) + "/quarvel";

// A display server of the test's own, so the program's windows never meet other tests' windows
// and their synthetic input.
class PrivateDisplay
{
public:
    // Xvfb starts slowly on a loaded machine; a server that is not up by then counts as broken.
    static constexpr std::chrono::seconds StartLimit { 60 };

    PrivateDisplay() { start(); }
    ~PrivateDisplay() { stop(); }

    // ":<n>" once the server accepts clients, else empty.
    const std::string& name() const { return m_display; }
    // Why the server is not there; empty when it runs or when Xvfb is not installed.
    const std::string& failure() const { return m_failure; }
    bool missing() const { return m_missing; }

    // Ends the server at once, as when the user's X session ends under the program.
    void stop()
    {
        if (m_pid <= 0)
            return;
        kill(m_pid, SIGKILL);
        waitpid(m_pid, nullptr, 0);
        m_pid = -1;
    }

private:
    void start()
    {
        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0) {
            m_failure = "no pipe for the display number";
            return;
        }
        m_pid = fork();
        if (m_pid == 0) {
            // A test killed at its time limit takes its display server with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            // Descriptor 3 must survive the exec, whichever number the pipe's end got.
            if (pipeFds[1] == 3)
                fcntl(3, F_SETFD, 0);
            else
                dup2(pipeFds[1], 3);
            const int devNull = open("/dev/null", O_WRONLY);
            dup2(devNull, STDOUT_FILENO);
            dup2(devNull, STDERR_FILENO);
            // It must not reset when its last client leaves: a restarted program connects again
            // right after the first one left.
            execlp("Xvfb", "Xvfb", "-displayfd", "3", "-screen", "0", "1280x1024x24", "-nolisten", "tcp", "-noreset",
                nullptr);
            _exit(127);
        }
        close(pipeFds[1]);
        const std::string number = readUntilClosed(pipeFds[0]);
        close(pipeFds[0]);

        // The server writes the number and then a line feed, and ends itself when the second write
        // fails; so the pipe is read until the server closes it, never closed after the digits.
        if (number.empty() || number.back() != '\n') {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_pid = -1;
                m_missing = WIFEXITED(status) && WEXITSTATUS(status) == 127;
                if (!m_missing)
                    m_failure = "Xvfb ended before it was ready";
            } else {
                m_failure = "Xvfb was not ready within the time limit";
            }
            return;
        }
        const std::string display = ":" + number.substr(0, number.find('\n'));

        // Proof that it accepts clients: one connection of our own.
        Display* check = XOpenDisplay(display.c_str());
        if (!check) {
            m_failure = "Xvfb reported display " + display + " but refused a connection";
            return;
        }
        XCloseDisplay(check);
        m_display = display;
    }

    static std::string readUntilClosed(const int fd)
    {
        std::string text;
        const auto deadline = std::chrono::steady_clock::now() + StartLimit;
        while (true) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry { fd, POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
                return text;
            char buffer[32];
            const ssize_t count = read(fd, buffer, sizeof(buffer));
            if (count < 0 && errno == EINTR)
                continue;
            if (count <= 0)
                return text;
            text.append(buffer, static_cast<size_t>(count));
        }
    }

    pid_t m_pid { -1 };
    std::string m_display;
    std::string m_failure;
    bool m_missing { false };
};

// A program under the sanitizers on a loaded machine may take many times its usual time to start
// and to end. Every wait ends as soon as what it waits for happens, so a generous floor costs
// nothing while all is well and keeps a slow run from reading as a failure.
inline constexpr std::chrono::milliseconds LeastProgramWait = std::chrono::seconds(120);

// One run of the program with its output gathered; the child is killed when it outlives the limit.
class ProgramRun
{
public:
    // An empty display name starts the program without DISPLAY; dialogs lets its fatal error box
    // appear, which every other run keeps shut. The environment's entries come last, so they may
    // replace the ones every run gets.
    using Environment = std::vector<std::pair<std::string, std::string>>;

    ProgramRun(const std::filesystem::path& workDir, const std::vector<std::string>& args,
        const std::filesystem::path& home, const std::string& display, const bool dialogs = false,
        const Environment& environment = {})
    {
        // The child's arguments and environment are made before the fork: a child of a process with
        // threads may only make calls that take no lock, and an allocation or setenv could wait for
        // ever on a lock another thread held at the fork.
        std::vector<std::pair<std::string, std::string>> settings;
        for (char** entry = environ; *entry; ++entry) {
            const std::string text = *entry;
            const size_t equals = text.find('=');
            if (equals != std::string::npos)
                settings.emplace_back(text.substr(0, equals), text.substr(equals + 1));
        }
        const auto set = [&settings](const std::string& name, const std::string* value) {
            std::erase_if(settings, [&name](const auto& setting) { return setting.first == name; });
            if (value)
                settings.emplace_back(name, *value);
        };
        const std::string one = "1";
        const std::string nullDriver = "null";
        const std::string homeText = home.string();
        const std::string dataHome = (home / "data").string();
        set("QUARVEL_NO_DIALOG", dialogs ? nullptr : &one);
        set("ALSOFT_DRIVERS", &nullDriver);
        set("HOME", &homeText);
        set("XDG_DATA_HOME", &dataHome);
        set("DISPLAY", display.empty() ? nullptr : &display);
        for (const auto& [name, value] : environment)
            set(name, &value);
        std::vector<std::string> envText;
        for (const auto& [name, value] : settings)
            envText.push_back(name + "=" + value);
        std::vector<char*> envp;
        for (std::string& text : envText)
            envp.push_back(text.data());
        envp.push_back(nullptr);
        std::vector<char*> argv;
        argv.push_back(const_cast<char*>(ProgramPath.c_str()));
        for (const auto& arg : args)
            argv.push_back(const_cast<char*>(arg.c_str()));
        argv.push_back(nullptr);
        const std::string workDirText = workDir.string();

        int pipeFds[2];
        if (pipe2(pipeFds, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // A test killed at its time limit takes the program with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(pipeFds[1], STDOUT_FILENO);
            dup2(pipeFds[1], STDERR_FILENO);
            if (chdir(workDirText.c_str()) != 0)
                _exit(127);
            execve(ProgramPath.c_str(), argv.data(), envp.data());
            _exit(127);
        }
        close(pipeFds[1]);
        m_outFd = pipeFds[0];
    }

    ~ProgramRun()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
        if (m_outFd >= 0)
            close(m_outFd);
    }

    // Reads output until the text appears; false when the time runs out or the program ended first.
    bool waitFor(const std::string& text, const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::max(limit, LeastProgramWait);
        while (m_output.find(text) == std::string::npos) {
            if (std::chrono::steady_clock::now() >= deadline || !readSome(deadline))
                return m_output.find(text) != std::string::npos;
        }
        return true;
    }

    // Waits for the end; -1 when it had to be killed.
    int wait(const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        const auto deadline = std::chrono::steady_clock::now() + std::max(limit, LeastProgramWait);
        while (readSome(deadline)) { }
        while (std::chrono::steady_clock::now() < deadline) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                return WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            }
            std::this_thread::sleep_for(std::chrono::milliseconds(10));
        }
        return -1;
    }

    void signal(const int number) const { kill(m_pid, number); }
    const std::string& output() const { return m_output; }
    bool started() const { return m_pid > 0; }

private:
    // False at the end of the output or of the time.
    bool readSome(const std::chrono::steady_clock::time_point deadline)
    {
        const auto left
            = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        if (left.count() <= 0)
            return false;
        pollfd entry { m_outFd, POLLIN, 0 };
        if (::poll(&entry, 1, static_cast<int>(left.count())) <= 0)
            return false;
        char buffer[4096];
        const ssize_t count = read(m_outFd, buffer, sizeof(buffer));
        if (count <= 0)
            return false;
        m_output.append(buffer, static_cast<size_t>(count));
        return true;
    }

    pid_t m_pid { -1 };
    int m_outFd { -1 };
    bool m_exited { false };
    std::string m_output;
};
