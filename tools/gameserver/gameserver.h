// The game-server stand-in: listens on 127.0.0.1 on a port it picks, serves one client, and runs the login
// handshake, the scenario and the answers of its reply rules, logging every client message decoded as a
// JSON line. It runs on a thread of its own; the methods below may be called from any thread.
#pragma once

#include <chrono>
#include <condition_variable>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "profile.h"
#include "rsakey.h"
#include "scenario.h"
#include "world.h"

namespace gameserver {

class GameServer
{
public:
    struct Options
    {
        Profile profile;
        World world;
        Scenario scenario;
        std::optional<RsaKey> key; // made when none is given
        std::filesystem::path logFile; // the JSON lines also go there when set
    };

    explicit GameServer(Options options);
    // Stops a run still going and waits for it.
    ~GameServer();
    GameServer(const GameServer&) = delete;
    GameServer& operator=(const GameServer&) = delete;

    // Starts serving on the server's thread.
    void start();
    uint16_t port() const { return m_port; }
    const RsaKey& key() const { return m_key; }
    const Profile& profile() const { return m_options.profile; }
    const World& world() const { return m_options.world; }

    // Appends a step to the scenario.
    void post(Step step);
    // Ends the run: the connection is closed.
    void stop();
    void join();

    // The log so far, one JSON object a line.
    std::vector<nlohmann::json> log() const;
    // Waits until a line of the log matches, for at most the limit; whether one did.
    bool waitForLog(const std::function<bool(const nlohmann::json&)>& match, std::chrono::milliseconds limit) const;
    // The client messages decoded so far with this name.
    std::vector<nlohmann::json> received(const std::string& name) const;

    // Read after join: whether every step held and every frame could be read, and what failed.
    bool ok() const { return m_failures.empty(); }
    const std::vector<std::string>& failures() const { return m_failures; }

private:
    class Run;
    friend class Run;

    void note(nlohmann::json line);
    void fail(const std::string& what);

    Options m_options;
    RsaKey m_key;
    uint16_t m_port { 0 };
    std::unique_ptr<Run> m_run;
    std::thread m_thread;
    std::chrono::steady_clock::time_point m_started;

    mutable std::mutex m_logMutex;
    mutable std::condition_variable m_logChanged;
    std::vector<nlohmann::json> m_log;
    std::ofstream m_logFile;
    std::vector<std::string> m_failures; // written by the server thread, read after join
};

} // namespace gameserver
