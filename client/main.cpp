// Program entry: brings the framework and the game layer up in a fixed order, runs init.lua from the
// work directory and the frame loop, and takes everything down again in the reverse order.
#include <cstdio>
#include <ctime>
#include <iostream>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <client/game/client.h>
#include <client/things/thingtypemanager.h>
#include <framework/app/graphicalapplication.h>
#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/http/http.h>
#include <framework/luaengine/luainterface.h>
#include <framework/platform/platform.h>
#include <framework/platform/platformwindow.h>
#include <framework/util/crypt.h>

namespace {

constexpr std::string_view UsageText = " [options]\n\n"
                                       "General options:\n"
                                       "  --help, -h, /?              Show this help message and exit\n"
                                       "  --user-dir=<path>           Use <path> for configs/profiles instead of the "
                                       "default user dir\n"
                                       "  --encrypt <password>        Encrypt assets (requires ENABLE_ENCRYPTION == 1 "
                                       "&& ENABLE_ENCRYPTION_BUILDER == 1 build)\n"
                                       "\n"
                                       "DAT debugging:\n"
                                       "  --dump-dat-to-json=<path|ver> Dump the specified Vorlen DAT file or version "
                                       "as JSON (requires FRAMEWORK_EDITOR build)\n"
                                       "    --dump-dat-output=<path>    Write JSON to file instead of stdout\n"
                                       "    --dump-dat-compact          Emit compact (single-line) JSON\n";

constexpr std::string_view UserDirOption = "--user-dir=";

std::string startTime()
{
    char buffer[64];
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    if (!localtime_r(&now, &local) || std::strftime(buffer, sizeof(buffer), "%b %d %Y %H:%M:%S", &local) == 0)
        return "unknown";
    return buffer;
}

bool wantsHelp(const std::vector<std::string>& args)
{
    for (const auto& arg : args) {
        if (arg == "--help" || arg == "-h" || arg == "/?")
            return true;
    }
    return false;
}

// The first line of a Lua error (its file, line and message) without the "LUA ERROR:" mark and the
// traceback: what a message box has room for.
std::string errorHeadline(std::string_view text)
{
    constexpr std::string_view Mark = "LUA ERROR:";
    if (text.starts_with(Mark))
        text.remove_prefix(Mark.size());
    while (!text.empty() && (text.front() == ' ' || text.front() == '\n'))
        text.remove_prefix(1);
    return std::string(text.substr(0, text.find('\n')));
}

} // namespace

int main(int argc, char** argv)
{
    // Script output reaches a file or pipe line by line, so nothing printed is lost if the process
    // is ended from outside.
    std::setvbuf(stdout, nullptr, _IOLBF, BUFSIZ);

    std::vector<std::string> args(argv, argv + argc);
    if (args.empty())
        args.emplace_back("quarvel");

    // A fatal message is shown in the window's error box before the process ends.
    g_logger.setFatalErrorHandler(
        [](const std::string_view message) { g_window.displayFatalError(std::string(message)); });

    g_logger.info("Application started at {}", startTime());

    g_platform.init(args);
    g_resources.init(args[0].c_str());
    g_resources.setProgramPath(g_platform.getExecutablePath());
    g_resources.setProcessStarter([](const std::string& path, const std::vector<std::string>& arguments) {
        return g_platform.spawnProcess(path, arguments);
    });

    for (const auto& arg : args) {
        if (arg.size() >= UserDirOption.size() && arg.starts_with(UserDirOption)) {
            const std::string path = arg.substr(UserDirOption.size());
            if (!path.empty())
                g_resources.setUserDirOverride(path);
            break;
        }
    }

    // The user folder and the fifth work-directory candidate are named after the application.
    g_resources.setApplicationNames(g_app.getOrganizationName(), g_app.getCompactName());

    // A newer downloaded copy gets this run's options; the program path is not passed on as one.
    if (g_resources.launchNewestBinary(args))
        return 0;

    if (!g_resources.discoverWorkDir("init.lua"))
        g_logger.fatal("Unable to find work directory, the application cannot be initialized.");

    if (wantsHelp(args)) {
        std::cout << "Usage: " << args[0] << UsageText << std::flush;
        return 0;
    }

    // Texts that scripts seal with g_crypt are bound to a secret kept in the user's own folder.
    g_crypt.setKeyFile(g_resources.getUserDataDir() + "/crypt.key");

    g_app.setLuaRegistration([] { g_app.registerLuaFunctions(); });
    auto clientOwner = std::shared_ptr<ClientHooks>(&g_client, [](ClientHooks*) {});
    g_app.init(args, new GraphicalApplicationContext(g_clientDrawFlag, &g_client, clientOwner));
    g_client.setLuaRegistration([] { g_client.registerLuaFunctions(); });
    g_client.init(args);
    // The frame loop's sweep of thing-type textures: types that were not drawn for a while give
    // theirs back, a few hundred at a time.
    g_app.getPeriodicJobs().setTextureSweep([] { g_things.releaseUnusedTextures(); });
    g_http.init();

    // Starting the subsystems may take seconds (a slow driver, a large configuration); what init.lua
    // schedules is timed from now, not from before all that.
    g_clock.update();
    // The box names the script's own error, file and line: the terminal with the whole trace may
    // not be in sight.
    try {
        g_lua.runScript("init.lua");
    } catch (const LuaException& e) {
        g_logger.error("Failed to load script 'init.lua': {}", e.what());
        g_logger.fatal("Unable to run script init.lua!\n{}", errorHeadline(e.what()));
    }

    g_app.run();

    g_app.deinit();
    g_client.terminate();
    g_app.terminate();
    g_http.terminate();

    clientOwner.reset();
    args.clear();
    return g_app.getExitCode();
}
