/*
 * Carries the application from start to end: init brings up the dispatchers, settings, Lua and
 * proxies, poll runs one pass of network and events, deinit says goodbye to the scripts and
 * unloads the modules, and terminate closes the subsystems. deinit has to come before terminate,
 * because it still calls into Lua. A signal only sets a flag, which processSignals turns into a
 * close event, so no script code runs inside a signal handler.
 */
#include "application.h"

#include <clocale>
#include <csignal>
#include <locale>

#include <fmt/format.h>

#include <framework/luaengine/luainterface.h>
#include <framework/net/connection.h>
#include <framework/net/proxymanager.h>
#include <framework/platform/device.h>
#include <framework/platform/platform.h>

#include "clock.h"
#include "configmanager.h"
#include "eventdispatcher.h"
#include "logger.h"
#include "modulemanager.h"
#include "resourcemanager.h"
#include "threadpool.h"

namespace {

// Written by the signal handler, which may touch nothing but lock-free atomics.
std::atomic<bool> signalActed { false };
std::atomic<bool> closeRequested { false };
// Read by the handler: the flags of the one application object.
std::atomic<const std::atomic<bool>*> handlerStopping { nullptr };
std::atomic<const std::atomic<bool>*> handlerTerminated { nullptr };

static_assert(std::atomic<bool>::is_always_lock_free);

extern "C" void exitSignalHandler(const int signal)
{
    if (signal != SIGTERM && signal != SIGINT)
        return;
    const std::atomic<bool>* stopping = handlerStopping.load();
    const std::atomic<bool>* terminated = handlerTerminated.load();
    if ((stopping && stopping->load()) || (terminated && terminated->load()))
        return;
    // Only the first accepted signal counts; the latch stays set until installSignalHandlers
    // clears it.
    if (signalActed.exchange(true))
        return;
    closeRequested.store(true);
}

// Judges the name before the equals sign, in any letter case: "--Token=abc" is secret, while
// "--file=token.txt" is not.
bool isSecretOption(const std::string_view option)
{
    if (!option.starts_with("--"))
        return false;
    const size_t equals = option.find('=');
    if (equals == std::string_view::npos)
        return false;
    std::string name(option.substr(0, equals));
    // The cast to unsigned char matters: std::tolower is undefined for negative values, which a
    // plain char can hold.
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

// The application owns the context and deletes the old one. Passing the current pointer again must
// change nothing, or the stored context would be deleted and then kept.
void Application::setContext(ApplicationContext* context)
{
    if (context == m_context)
        return;
    delete m_context;
    m_context = context;
}

// Skips the program path and puts a space before each argument. The options "--encrypt key
// --password=x" become " --encrypt *** --password=***".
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
    // The handler reads these pointers, so they are set before sigaction makes it reachable.
    handlerStopping.store(&m_stopping);
    handlerTerminated.store(&m_terminated);
    signalActed.store(false);
    closeRequested.store(false);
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
}

void Application::processSignals()
{
    // Reading and clearing in one step keeps a request that arrives in between from being lost.
    if (closeRequested.exchange(false))
        g_dispatcher.addEvent([this] { close(); });
}

void Application::init(std::vector<std::string>& args, ApplicationContext* context)
{
    setContext(context);
    installSignalHandlers();

    // The classic locale: numbers in files and scripts are read with "." whatever the user's
    // environment says.
    std::setlocale(LC_ALL, "C");
    std::locale::global(std::locale::classic());

    g_dispatcher.init();
    g_mapDispatcher.init();
    g_renderDispatcher.init();

    std::string startupOptions;
    for (size_t i = 1; i < args.size(); ++i)
        startupOptions += " " + args[i];
    // Only the masked text goes to the log. m_startupOptions and m_startupArgs keep the arguments
    // in full, so neither should be logged.
    if (!startupOptions.empty())
        g_logger.info("Startup options: {}", maskSecrets(args));
    m_startupOptions = startupOptions;
    m_startupArgs = args;

    // A plain substring search, so "--mobile" matches as well.
    if (m_startupOptions.find("-mobile") != std::string::npos)
        g_platform.setDevice(Device(Device::Mobile, Device::Android));

    g_configs.init();
    g_lua.init();
    registerLuaFunctions();
    g_proxy.init();
}

void Application::deinit()
{
    g_lua.callGlobalField("g_app", "onTerminate");

    // These passes run what onTerminate queued while the dispatchers still accept work; the second
    // call names this class's own version of poll.
    poll();
    Application::poll();

    // Must come before g_modules.clear(), which waits for a running file check and counts on no
    // new one being queued.
    g_mapDispatcher.shutdown();
    g_dispatcher.shutdown();
    g_renderDispatcher.shutdown();

    // unloadModules walks the list that clear empties, so the order matters.
    g_modules.unloadModules();
    g_modules.clear();

    g_lua.collectGarbage();
}

void Application::terminate()
{
    g_configs.terminate();
    // The watcher's file check reads the file system from a pool thread; deinit has already waited
    // for it to end.
    g_resources.terminate();
    g_lua.terminate();
    g_proxy.terminate();
    // Connections may still hold handlers; they go before the threads that could run them.
    Connection::terminate();
    g_threadPool.terminate();
    m_terminated = true;
    restoreSignalHandlers();
}

// The clock is updated first so that the pass works with the present time, and the network is
// polled again after the events to pick up work they started.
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
    // A true result from onClose means the script keeps the program open or ends it by itself
    // later.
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
    // Index 4 is the first character of the day: "Dec  5 2026" becomes "Dec 5 2026", while "Dec 15
    // 2026" has a digit there and stays whole.
    if (date.size() > 4 && date[4] == ' ')
        date.erase(4, 1);
    return date;
}

std::string Application::getBuildCompiler() const
{
#if defined(__clang__)
    // Tested before __GNUC__, because clang defines that macro too.
    return "clang " __clang_version__;
#elif defined(__GNUC__)
    return "gcc " __VERSION__;
#else
    return "unknown compiler";
#endif
}
