// The game-server stand-in's program as the end-to-end tests start it: ready once it printed its first
// line (the port, the versions and the public key), killed when the test ends before it did; and
// what the tests share around it.
#pragma once

#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <nlohmann/json.hpp>

#include "programrun.h"

namespace e2e {

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

// The program's own settings under the address checker. The software GL driver leaves two small
// blocks it allocates while the map is drawn, and the leak report at exit comes after the driver
// is unloaded, where no suppression can name it; every other check of the address checker stays.
inline ProgramRun::Environment childSettings()
{
#if defined(__SANITIZE_ADDRESS__)
    return { { "LSAN_OPTIONS", "detect_leaks=0" } };
#else
    return {};
#endif
}

inline const std::string StandInPath = std::string(QUARVEL_BINARY_DIR) + "/quarvel_gameserver";
// A whole run, login to logout, under the sanitizers on a loaded machine; a run that ends sooner is
// waited for no longer.
constexpr auto RunLimit = 100s;

inline std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

// The stand-in's program: started with its arguments, ready once it printed its first line (the port
// and the public key); killed when the test ends before it did.
class StandInProcess
{
public:
    StandInProcess(const std::vector<std::string>& args, const fs::path& errors)
    {
        // Everything the child needs is made before the fork: a child of a process with threads may only
        // make calls that take no lock.
        std::vector<std::string> text { StandInPath };
        text.insert(text.end(), args.begin(), args.end());
        std::vector<char*> argv;
        for (std::string& arg : text)
            argv.push_back(arg.data());
        argv.push_back(nullptr);
        const std::string errorsText = errors.string();
        int out[2];
        if (pipe2(out, O_CLOEXEC) != 0)
            return;
        m_pid = fork();
        if (m_pid == 0) {
            // A test killed at its time limit takes the stand-in with it.
            prctl(PR_SET_PDEATHSIG, SIGKILL);
            dup2(out[1], STDOUT_FILENO);
            const int errorFd = open(errorsText.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0644);
            if (errorFd >= 0)
                dup2(errorFd, STDERR_FILENO);
            execv(argv[0], argv.data());
            _exit(127);
        }
        close(out[1]);
        std::string line;
        const auto deadline = std::chrono::steady_clock::now() + LeastProgramWait;
        char c = 0;
        while (line.find('\n') == std::string::npos) {
            const auto left
                = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
            pollfd entry { out[0], POLLIN, 0 };
            if (left.count() <= 0 || ::poll(&entry, 1, static_cast<int>(left.count())) <= 0 || read(out[0], &c, 1) != 1)
                break;
            line += c;
        }
        close(out[0]);
        if (line.find('\n') != std::string::npos)
            m_hello = json::parse(line, nullptr, false);
    }

    ~StandInProcess()
    {
        if (m_pid > 0 && !m_exited) {
            kill(m_pid, SIGKILL);
            waitpid(m_pid, nullptr, 0);
        }
    }

    // The first line; discarded when the program did not print one.
    const json& hello() const { return m_hello; }

    // The exit code; -1 when it had to be killed at the limit.
    int wait(const std::chrono::milliseconds limit)
    {
        const auto deadline = std::chrono::steady_clock::now() + limit;
        while (m_pid > 0 && !m_exited) {
            int status = 0;
            if (waitpid(m_pid, &status, WNOHANG) == m_pid) {
                m_exited = true;
                m_code = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
                break;
            }
            if (std::chrono::steady_clock::now() >= deadline) {
                kill(m_pid, SIGKILL);
                waitpid(m_pid, nullptr, 0);
                m_exited = true;
                m_code = -1;
                break;
            }
            std::this_thread::sleep_for(10ms);
        }
        return m_code;
    }

private:
    pid_t m_pid { -1 };
    bool m_exited { false };
    int m_code { -1 };
    json m_hello { json::value_t::discarded };
};

// The program's log lines of a level ("error", "warning"), their colours taken out.
inline std::vector<std::string> logLines(const std::string& output, const std::string& level)
{
    static const std::regex colour("\x1b\\[[0-9;]*m");
    const std::regex line("^\\[[^\\]]*\\] \\[" + level + "\\] (.*)$");
    std::vector<std::string> out;
    std::istringstream in(std::regex_replace(output, colour, ""));
    std::smatch match;
    for (std::string text; std::getline(in, text);)
        if (std::regex_match(text, match, line))
            out.push_back(match[1].str());
    return out;
}

} // namespace e2e
