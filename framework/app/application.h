// The program's application object (g_app, a GraphicalApplication): start-up options, the running
// and stopping flags, the base start-up and shutdown of the framework services, the application's
// Lua events on the table g_app, and the close request of SIGINT and SIGTERM. Its operations run on
// the main thread during start-up and shutdown and on the logic thread while the frame loop runs.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <vector>

#include "applicationcontext.h"

class Application
{
public:
    Application();
    virtual ~Application();
    Application(const Application&) = delete;
    Application& operator=(const Application&) = delete;

    virtual void init(std::vector<std::string>& args, ApplicationContext* context);
    virtual void deinit();
    virtual void terminate();
    virtual void run() = 0;
    virtual void poll();
    virtual void exit();
    virtual void close();
    virtual void restart();

    // Binds the framework's services into Lua. Defined by the framework's Lua registration, which
    // is built above this layer; init reaches it through the registration the program entry
    // hands over, once, after the Lua state is up.
    void registerLuaFunctions();
    void setLuaRegistration(std::function<void()> registration) { m_luaRegistration = std::move(registration); }

    void setName(const std::string& name) { m_appName = name; }
    // The resource manager names the user folder after these until it first uses it.
    void setCompactName(const std::string& name);
    void setOrganizationName(const std::string& name);

    bool isRunning() const { return m_running.load(); }
    bool isStopping() const { return m_stopping.load(); }
    bool isTerminated() const { return m_terminated.load(); }
    const std::string& getName() const { return m_appName; }
    const std::string& getCompactName() const { return m_appCompactName; }
    const std::string& getOrganizationName() const { return m_organizationName; }
    const std::string& getCharset() const { return m_charset; }
    const std::string& getStartupOptions() const { return m_startupOptions; }
    const std::vector<std::string>& getStartupArgs() const { return m_startupArgs; }
    ApplicationContext* getContext() const { return m_context; }
    // What main returns: 0, unless the run ended because something it needs went away (the display).
    int getExitCode() const { return m_exitCode.load(); }

    std::string getOs() const { return "linux"; }
    std::string getVersion() const { return "4.x"; }
    std::string getBuildCommit() const { return "desenv"; }
    std::string getBuildRevision() const;
    std::string getBuildType() const { return "Release"; }
    std::string getBuildArch() const { return "x64"; }
    std::string getBuildDate() const;
    std::string getBuildCompiler() const;

    // The start-up options as they are logged: values of secret options are masked.
    static std::string maskSecrets(const std::vector<std::string>& args);

protected:
    // Replaces the context, deleting the previous one.
    void setContext(ApplicationContext* context);
    // The frame loop turns a pending SIGINT or SIGTERM into the one close request of the run.
    void processSignals();
    void installSignalHandlers();
    void restoreSignalHandlers();

    std::string m_charset;
    std::string m_organizationName;
    std::string m_appName;
    std::string m_appCompactName;
    std::string m_startupOptions;
    std::vector<std::string> m_startupArgs;
    std::atomic<bool> m_running { false };
    std::atomic<bool> m_terminated { false };
    std::atomic<bool> m_stopping { false };
    std::atomic<int> m_exitCode { 0 };
    ApplicationContext* m_context { nullptr };
    std::function<void()> m_luaRegistration;
};
