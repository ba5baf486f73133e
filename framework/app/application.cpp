#include "application.h"

#include <framework/core/resourcemanager.h>

#include <cerrno>
#include <clocale>
#include <csignal>
#include <locale>
#include <thread>
#include <time.h>

#include <semaphore.h>

#include <fmt/format.h>

#include <framework/luaengine/luainterface.h>
#include <framework/net/connection.h>
#include <framework/net/proxymanager.h>
#include <framework/platform/device.h>
#include <framework/platform/platform.h>

#include "configmanager.h"
#include "modulemanager.h"
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

namespace {

// How far the close request of SIGINT and SIGTERM got. Signals that arrive together (a process-group
// kill, `timeout`) are one request. One more that comes a clear while after the first, while that
// request still waits to be served, ends the program at once: the logic thread is then stuck (a
// script in an endless loop) and would never serve it.
enum class CloseRequest : int
{
    None,
    Requested,
    Posted,
    Served
};

// A later signal forces the end only from this long after the first close request.
constexpr int64_t ForceAfterMs = 2000;

// Written by the signal handler, which may touch nothing but lock-free atomics, clock_gettime and
// sem_post.
std::atomic<bool> signalActed { false };
std::atomic<CloseRequest> closeRequest { CloseRequest::None };
std::atomic<int64_t> closeRequestedAt { 0 };
std::atomic<int> noticedSignal { 0 };
std::atomic<int> mergedSignal { 0 };
std::atomic<int> forcedSignal { 0 };
// Read by the handler: the flags of the one application object.
std::atomic<const std::atomic<bool>*> handlerStopping { nullptr };
std::atomic<const std::atomic<bool>*> handlerTerminated { nullptr };

static_assert(std::atomic<bool>::is_always_lock_free);
static_assert(std::atomic<CloseRequest>::is_always_lock_free);
static_assert(std::atomic<int>::is_always_lock_free);
static_assert(std::atomic<int64_t>::is_always_lock_free);

int64_t monotonicMillis()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

bool closeRequestWaits()
{
    const CloseRequest state = closeRequest.load();
    return state == CloseRequest::Requested || state == CloseRequest::Posted;
}

// The handler wakes this thread, which logs what the signal did and, for a forcing one, ends the
// process: neither may happen inside the handler.
sem_t signalWake;
std::atomic<bool> signalWatcherQuit { false };

void watchSignals();

// The watcher runs from the application's start-up to its termination; a process that ends
// without termination still stops it before the thread object goes.
class SignalWatcher
{
public:
    ~SignalWatcher() { stop(); }

    void start()
    {
        if (m_thread.joinable())
            return;
        sem_init(&signalWake, 0, 0);
        signalWatcherQuit.store(false);
        m_thread = std::thread(watchSignals);
    }

    void stop()
    {
        if (!m_thread.joinable())
            return;
        signalWatcherQuit.store(true);
        sem_post(&signalWake);
        m_thread.join();
        sem_destroy(&signalWake);
    }

private:
    std::thread m_thread;
};

SignalWatcher signalWatcher;

const char* signalName(const int signal)
{
    return signal == SIGINT ? "SIGINT" : "SIGTERM";
}

extern "C" void exitSignalHandler(const int signal)
{
    if (signal != SIGTERM && signal != SIGINT)
        return;
    const std::atomic<bool>* stopping = handlerStopping.load();
    const std::atomic<bool>* terminated = handlerTerminated.load();
    if ((stopping && stopping->load()) || (terminated && terminated->load()))
        return;
    const int savedErrno = errno;
    if (!signalActed.exchange(true)) {
        closeRequestedAt.store(monotonicMillis());
        closeRequest.store(CloseRequest::Requested);
        noticedSignal.store(signal);
        sem_post(&signalWake);
    } else if (const CloseRequest state = closeRequest.load(); state != CloseRequest::Served) {
        // None: the first signal's handler, on another thread, has not recorded its request yet.
        if (state == CloseRequest::None || monotonicMillis() - closeRequestedAt.load() < ForceAfterMs) {
            mergedSignal.store(signal);
            sem_post(&signalWake);
        } else if (int none = 0; forcedSignal.compare_exchange_strong(none, signal)) {
            sem_post(&signalWake);
        }
    }
    errno = savedErrno;
}

[[noreturn]] void endBySignal(const int signal)
{
    g_logger.logAndFlush(Fw::LogError,
        fmt::format(
            "{} received again before the close request was served: the program ends at once", signalName(signal)));
    // The settings objects are native and no script runs for this: what the user set in this run
    // is kept, unless the logic thread is writing them at this very moment.
    g_configs.saveSettingsForExit();
    // The process ends the way the signal ends a program that does not catch it.
    std::signal(signal, SIG_DFL);
    sigset_t set;
    sigemptyset(&set);
    sigaddset(&set, signal);
    pthread_sigmask(SIG_UNBLOCK, &set, nullptr);
    raise(signal);
    std::_Exit(128 + signal);
}

// Waits for the handler's wake-up; while a close request waits unserved, no longer than until a
// second signal would force the end, so that the moment can be told.
bool waitForSignal(bool& toldForcing)
{
    if (toldForcing || !closeRequestWaits()) {
        while (sem_wait(&signalWake) != 0 && errno == EINTR) { }
        return true;
    }
    const int64_t left = closeRequestedAt.load() + ForceAfterMs - monotonicMillis();
    if (left <= 0) {
        toldForcing = true;
        g_logger.logAndFlush(Fw::LogWarning,
            fmt::format(
                "The close request waits unserved for {} s: one more SIGINT or SIGTERM ends the program at once",
                ForceAfterMs / 1000));
        return false;
    }
    timespec until {};
    clock_gettime(CLOCK_REALTIME, &until);
    until.tv_sec += left / 1000;
    until.tv_nsec += (left % 1000) * 1000000;
    if (until.tv_nsec >= 1000000000) {
        ++until.tv_sec;
        until.tv_nsec -= 1000000000;
    }
    return sem_timedwait(&signalWake, &until) == 0;
}

void watchSignals()
{
    bool toldForcing = false;
    while (true) {
        if (!waitForSignal(toldForcing))
            continue;
        if (signalWatcherQuit.load())
            return;
        if (const int signal = noticedSignal.exchange(0)) {
            g_logger.logAndFlush(Fw::LogInfo,
                fmt::format("{} received: the application is asked to close; a second one {} s later, before it "
                            "closes, ends the program at once",
                    signalName(signal), ForceAfterMs / 1000));
        }
        if (const int signal = mergedSignal.exchange(0)) {
            g_logger.logAndFlush(Fw::LogInfo,
                fmt::format("{} received with the first: taken as the same close request", signalName(signal)));
        }
        if (const int signal = forcedSignal.load())
            endBySignal(signal);
    }
}

bool isSecretOption(const std::string_view option)
{
    if (!option.starts_with("--"))
        return false;
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string name(option.substr(0, equals));
    for (char& c : name)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return name.find("password") != std::string::npos || name.find("token") != std::string::npos
        || name.find("secret") != std::string::npos;
}

} // namespace

Application::Application() = default;

Application::~Application()
{
    delete m_context;
    m_context = nullptr;
}

void Application::setContext(ApplicationContext* context)
{
    if (context == m_context)
        return;
    delete m_context;
    m_context = context;
}

std::string Application::maskSecrets(const std::vector<std::string>& args)
{
    std::string text;
    bool maskNext = false;
    for (size_t i = 1; i < args.size(); ++i) {
        const std::string& arg = args[i];
        text += ' ';
        if (maskNext) {
            text += "***";
            maskNext = false;
        } else if (arg == "--encrypt") {
            text += arg;
            maskNext = true;
        } else if (isSecretOption(arg)) {
            text += arg.substr(0, arg.find('=') + 1);
            text += "***";
        } else {
            text += arg;
        }
    }
    return text;
}

void Application::installSignalHandlers()
{
    handlerStopping.store(&m_stopping);
    handlerTerminated.store(&m_terminated);
    signalActed.store(false);
    closeRequest.store(CloseRequest::None);
    closeRequestedAt.store(0);
    noticedSignal.store(0);
    mergedSignal.store(0);
    forcedSignal.store(0);
    signalWatcher.start();
    struct sigaction action
    {
    };
    action.sa_handler = exitSignalHandler;
    sigemptyset(&action.sa_mask);
    sigaction(SIGTERM, &action, nullptr);
    sigaction(SIGINT, &action, nullptr);
    // A peer that closes its socket must not end the program.
    std::signal(SIGPIPE, SIG_IGN);
}

void Application::restoreSignalHandlers()
{
    std::signal(SIGTERM, SIG_DFL);
    std::signal(SIGINT, SIG_DFL);
    signalWatcher.stop();
}

void Application::processSignals()
{
    CloseRequest requested = CloseRequest::Requested;
    if (!closeRequest.compare_exchange_strong(requested, CloseRequest::Posted))
        return;
    g_dispatcher.addEvent([this] {
        close();
        closeRequest.store(CloseRequest::Served);
    });
}

void Application::setCompactName(const std::string& name)
{
    m_appCompactName = name;
    g_resources.setApplicationNames(m_organizationName, m_appCompactName);
}

void Application::setOrganizationName(const std::string& name)
{
    m_organizationName = name;
    g_resources.setApplicationNames(m_organizationName, m_appCompactName);
}

void Application::init(std::vector<std::string>& args, ApplicationContext* context)
{
    setContext(context);
    installSignalHandlers();

    // The classic locale: numbers in files and scripts are read with "." whatever the user's
    // environment says.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());

    // The pool starts here, not before main: the dispatchers give each of its threads a queue.
    g_threadPool.start();
    g_dispatcher.init();
    g_mapDispatcher.init();
    g_renderDispatcher.init();

    std::string startupOptions;
    for (size_t i = 1; i < args.size(); ++i)
        startupOptions += " " + args[i];
    if (!startupOptions.empty())
        g_logger.info("Startup options: {}", maskSecrets(args));
    m_startupOptions = startupOptions;
    m_startupArgs = args;

    if (m_startupOptions.find("-mobile") != std::string::npos)
        g_platform.setDevice(Device(Device::Mobile, Device::Android));

    g_configs.init();
    g_lua.init();
    if (m_luaRegistration)
        m_luaRegistration();
    g_proxy.init();
}

void Application::deinit()
{
    g_lua.callGlobalField("g_app", "onTerminate");

    poll();
    Application::poll();

    g_mapDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_renderDispatcher.shutdown();

    g_modules.unloadModules();
    g_modules.clear();

    g_lua.collectGarbage();
}

void Application::terminate()
{
    // Background jobs (a sound file still loading, a screenshot being saved) read and write through
    // the resource manager: they finish before it goes.
    g_threadPool.terminate();
    g_configs.terminate();
    g_resources.terminate();
    g_lua.terminate();
    g_proxy.terminate();
    Connection::terminate();
    m_terminated = true;
    restoreSignalHandlers();
}

void Application::poll()
{
    g_clock.update();
    Connection::poll();
    g_dispatcher.poll();
    Connection::poll();
    g_clock.update();
}

void Application::exit()
{
    g_lua.callGlobalField("g_app", "onExit");
    m_stopping = true;
}

void Application::close()
{
    if (g_lua.callGlobalField<bool>("g_app", "onClose"))
        return;
    exit();
}

void Application::restart()
{
    g_lua.callGlobalField("g_app", "onRestart");
    // The new process gets the same options, not the program path as an extra first option.
    const std::vector<std::string> options(
        m_startupArgs.size() > 1 ? m_startupArgs.begin() + 1 : m_startupArgs.end(), m_startupArgs.end());
    const std::string program = g_platform.getExecutablePath();
    if (program.empty() || !g_platform.spawnProcess(program, options))
        g_logger.error("Unable to restart: the program could not be started");
    exit();
}

std::string Application::getBuildRevision() const
{
    return fmt::format("{:.3f}", 0.0);
}

std::string Application::getBuildDate() const
{
    // The compiler pads a one-digit day with a space ("Dec  5 2026").
    std::string date = __DATE__;
    if (date.size() > 4 && date[4] == ' ')
        date.erase(4, 1);
    return date;
}

std::string Application::getBuildCompiler() const
{
#if defined(__clang__)
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "gcc " __VERSION__;
#else
    return "unknown compiler";
#endif
}
