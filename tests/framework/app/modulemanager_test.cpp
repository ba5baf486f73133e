/*
 * Checks how modules are discovered from descriptor files, loaded, unloaded and reloaded. A test
 * writes descriptors and scripts, runs a discovery, then loads modules by name; scripts and hooks
 * append to the Lua table order, whose joined text shows what ran and in which sequence. The
 * manager's own list is the second witness, since loading and unloading rearrange it. The manager,
 * dispatcher and platform device are globals shared by the tests, so the fixture prepares them
 * before each test and resets them afterwards.
 */
#include <chrono>
#include <cstdio>
#include <filesystem>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include <framework/app/module.h>
#include <framework/app/moduleluaapi.h>
#include <framework/app/modulemanager.h>
#include <framework/core/clock.h>
#include <framework/events/eventdispatcher.h>
#include <framework/platform/platform.h>

#include "framework/luaengine/luafixture.h"

namespace {

// Module trees written into the mounted temporary folder, driven through the script bindings.
class ModulesTest : public LuaTest
{
protected:
    // The base set-up comes first, because the registrations and the script below need its Lua
    // state. The device is fixed to desktop Linux so that device lists give the same result on any
    // host.
    void SetUp() override
    {
        LuaTest::SetUp();
        registerModuleManagerLuaApi();
        registerModuleLuaApi();
        g_dispatcher.init(1);
        m_savedDevice = g_platform.getDevice();
        g_platform.setDevice(Device(Device::Desktop, Device::Linux));
        // Scripts append their names here, so the tests read the order in which things ran.
        run("order = {}");
    }

    void TearDown() override
    {
        // Unloading runs the @onUnload hooks, which are Lua code using order, so it has to happen
        // before the base class tears down.
        g_modules.unloadModules();
        g_modules.clear();
        g_modules.setCurrentModule(nullptr);
        g_dispatcher.shutdown();
        g_platform.setDevice(m_savedDevice);
        LuaTest::TearDown();
    }

    // A module folder /name with a descriptor name.qvmod whose "Module" node holds body (already
    // indented by two spaces per line), and a script name.lua that records its own load.
    void writeModule(const std::string& name, const std::string& body, const bool withScript = true)
    {
        writeFile("/" + name + "/" + name + ".qvmod", "Module\n  name: " + name + "\n" + body);
        // Writing the file does not make it run: the body must also name it under scripts. Tests
        // that record through hooks, or write a script of their own, pass false.
        if (withScript)
            writeFile("/" + name + "/" + name + ".lua", "table.insert(order, '" + name + "')\n");
    }

    std::string order() { return eval("table.concat(order, ',')"); }
    // Names in the manager's present order, which starts as discovery order and changes with each
    // load and unload.
    std::string listing()
    {
        return eval("(function() local t = {} for _, m in ipairs(g_modules.getModules()) do "
                    "t[#t + 1] = m:getName() end return table.concat(t, ',') end)()");
    }

    Device m_savedDevice;
};

TEST_F(ModulesTest, DescriptorKeysAndTheirDefaults)
{
    writeFile("/plain/plain.qvmod", "Module\n  name: plain\n");
    run("m = g_modules.discoverModule('/plain/plain.qvmod')");
    // The booleans go through tostring because table.concat accepts only strings and numbers; the
    // priority can be passed as it is.
    EXPECT_EQ(eval("table.concat({ tostring(m:isLoaded()), tostring(m:isReloadble()), tostring(m:isSandboxed()), "
                   "tostring(m:isAutoLoad()), m:getAutoLoadPriority(), m:getDescription(), m:getAuthor(), "
                   "m:getWebsite(), m:getVersion(), m:getName() }, ',')"),
        "false,true,false,false,9999,none,none,none,none,plain");
    EXPECT_TRUE(g_modules.getModule("plain")->isEnabled());

    writeFile("/full/full.qvmod",
        "Module\n  name: full\n  description: \"a \\\"quoted\\\" text\"\n  author: someone\n  website: example.org\n"
        "  version: 1.2\n  autoload: true\n  reloadable: false\n  sandboxed: true\n  autoload-priority: -5\n"
        "  devices:\n    - desktop:linux\n    - console\n    - \"::\"\n    - phone:beos\n");
    run("f = g_modules.discoverModule('/full/full.qvmod')");
    EXPECT_EQ(
        eval("table.concat({ tostring(f:isReloadble()), tostring(f:isSandboxed()), tostring(f:isAutoLoad()), "
             "f:getAutoLoadPriority(), f:getDescription(), f:getAuthor(), f:getWebsite(), f:getVersion() }, ',')"),
        "false,true,true,-5,a \"quoted\" text,someone,example.org,1.2");
    // An item of separators alone adds nothing; unknown names are 0, which matches anything.
    const std::vector<Device> expected { Device(Device::Desktop, Device::Linux),
        Device(Device::Console, Device::OsUnknown), Device(Device::DeviceUnknown, Device::OsUnknown) };
    // Four items give three devices: "console" has no system part and gets OsUnknown, "::"
    // vanishes, and "phone:beos" becomes a pair of unknowns.
    EXPECT_EQ(g_modules.getModule("full")->getDevices(), expected);
}

TEST_F(ModulesTest, BrokenDescriptorsAreLoggedAndKeepWhatWasRead)
{
    struct Case
    {
        std::string file;
        std::string text;
        bool returned; // whether discoverModule still hands back a module
    };
    const std::vector<Case> cases {
        { "/noname/noname.qvmod", "Module\n  description: nameless\n", false },
        { "/nomodule/nomodule.qvmod", "Other\n  name: nomodule\n", false },
        { "/unreadable/unreadable.qvmod", "Module\n   name: odd indentation\n", false },
        { "/badprio/badprio.qvmod", "Module\n  name: badprio\n  description: kept\n  autoload-priority: soon\n", true },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.file);
        writeFile(c.file, c.text);
        const ModulePtr module = g_modules.discoverModule(c.file);
        // Only the common start of the message is compared, as the reason after it differs from
        // case to case.
        EXPECT_TRUE(logged("Unable to discover module from file '" + c.file + "': "));
        EXPECT_EQ(module != nullptr, c.returned);
    }
    // The module whose reading failed half-way is handed back with the keys before the bad one,
    // but it takes no part in the manager.
    const ModulePtr half = g_modules.discoverModule("/badprio/badprio.qvmod");
    ASSERT_TRUE(half);
    EXPECT_EQ(half->getDescription(), "kept");
    // The key that could not be read leaves 0, not the 9999 that a descriptor without the key
    // gets.
    EXPECT_EQ(half->getAutoLoadPriority(), 0);
    EXPECT_EQ(eval("tostring(g_modules.getModule('badprio'))"), "nil");
    EXPECT_EQ(eval("#g_modules.getModules()"), "0");
    EXPECT_EQ(eval("tostring(g_modules.discoverModule('/none/none.qvmod'))"), "nil");

    // Nor is it auto-loaded when its auto-load switch came before the bad key: its script never runs
    // and the manager lists no module.
    writeModule("halfauto", "  autoload: true\n  sandboxed: maybe\n  scripts: [ halfauto ]\n");
    g_modules.discoverModules();
    // The limit lies above the default priority of 9999, so the priority cannot be what keeps the
    // module from loading.
    g_modules.autoLoadModules(10000);
    EXPECT_EQ(order(), "");
    EXPECT_EQ(listing(), "");
}

TEST_F(ModulesTest, DescriptorsAreNeverReadFromTheDownloadStore)
{
    const std::string descriptor = "Module\n  name: fetched\n  @onLoad: table.insert(order, 'fetched')\n";
    // The lookup would deliver a valid descriptor for this name, so the nil below comes from the
    // refusal and not from a missing file.
    g_resources.setDownloadLookup([&](const std::string_view name) -> std::optional<std::string> {
        if (name == "fetched/fetched.qvmod")
            return descriptor;
        return std::nullopt;
    });
    EXPECT_EQ(eval("tostring(g_modules.discoverModule('/downloads/fetched/fetched.qvmod'))"), "nil");
    EXPECT_TRUE(logged("Unable to discover module from file '/downloads/fetched/fetched.qvmod': refusing to read a "
                       "module descriptor from the download store"));
    EXPECT_EQ(eval("#g_modules.getModules()"), "0");
    // The lookup holds a reference to the local descriptor text, so it must be removed before this
    // function returns.
    g_resources.setDownloadLookup({});
}

TEST_F(ModulesTest, DiscoveryLooksOneFolderBelowTheRootOnly)
{
    writeModule("alpha", "");
    writeModule("beta", "");
    // A second descriptor in the same folder counts as a module of its own, and its name comes
    // from the Module node, not from the folder or file.
    writeFile("/beta/second.qvmod", "Module\n  name: gamma\n");
    // This file and the next two must not be found: one lies two folders down, one in the root
    // itself, and one has its extension in upper case.
    writeFile("/deep/inner/deeper.qvmod", "Module\n  name: deeper\n");
    writeFile("/top.qvmod", "Module\n  name: top\n");
    writeFile("/alpha/notes.QVMOD", "Module\n  name: shouted\n");

    // Loading the same descriptor again appends its lists: a known quirk scripts may rely on.
    writeFile("/twice/twice.qvmod", "Module\n  name: twice\n  dependencies: [alpha]\n");
    writeFile("/twice/again.qvmod", "Module\n  name: twice\n  dependencies: [beta]\n");

    run("g_modules.discoverModules()");
    // "twice" appears once although two files declare it: the second descriptor is read into the
    // module that already has the name.
    EXPECT_EQ(listing(), "alpha,beta,gamma,twice");
    // "again.qvmod" lists before "twice.qvmod".
    EXPECT_EQ(g_modules.getModule("twice")->getDependencies(), (std::vector<std::string> { "beta", "alpha" }));
}

TEST_F(ModulesTest, AutoLoadFollowsPriorityThenDiscoveryAndTheListingPutsTheLatestFirst)
{
    // Hooks record the order here: discovering again appends every script list once more.
    const auto record = [](const std::string& name) { return "  @onLoad: table.insert(order, '" + name + "')\n"; };
    writeModule("a10", "  autoload: true\n  autoload-priority: 10\n" + record("a10"), false);
    writeModule("b9999", "  autoload: true\n" + record("b9999"), false);
    writeModule("c10", "  autoload: true\n  autoload-priority: 10\n" + record("c10"), false);
    // This one discovers again while the list is walked.
    writeModule("d5",
        "  autoload: true\n  autoload-priority: 5\n  @onLoad: table.insert(order, 'd5') g_modules.discoverModules()\n",
        false);
    writeModule("manual", record("manual"), false);

    run("g_modules.discoverModules()");
    EXPECT_EQ(listing(), "a10,b9999,c10,d5,manual");

    run("g_modules.autoLoadModules(1000)");
    // The limit of 1000 leaves out b9999. The tie between a10 and c10 is settled by discovery
    // order.
    EXPECT_EQ(order(), "d5,a10,c10");
    // Each load moves its module to the front: d5, then a10 before it, then c10 before both. The
    // two that were not loaded keep their places behind.
    EXPECT_EQ(listing(), "c10,a10,d5,b9999,manual");

    // A second call with a higher limit goes on where the first stopped.
    run("g_modules.autoLoadModules(10000)");
    // The modules loaded by the first call do not run again; only b9999 is added.
    EXPECT_EQ(order(), "d5,a10,c10,b9999");
    EXPECT_EQ(listing(), "b9999,c10,a10,d5,manual");

    // Unloading moves a module to the back; unloading all goes in the reverse order of loading.
    run("g_modules.getModule('a10'):unload()");
    EXPECT_EQ(listing(), "b9999,c10,d5,manual,a10");
    run("g_modules.unloadModules()");
    // The loaded modules go front to back, b9999, c10, d5, each moving to the end as it is
    // unloaded. "manual" and "a10" were not loaded, so they stay put and end up in front.
    EXPECT_EQ(listing(), "manual,a10,b9999,c10,d5");
}

TEST_F(ModulesTest, DependenciesLoadFirstAndBadOnesAreRefusedWithTheirMessages)
{
    writeModule("base", "  scripts: [base]\n");
    writeModule("app", "  dependencies: [base]\n  scripts: [app]\n");
    writeModule("selfish", "  dependencies: [selfish]\n  scripts: [selfish]\n");
    writeModule("orphan", "  dependencies: [missing]\n  scripts: [orphan]\n");
    writeModule("ping", "  dependencies: [pong]\n  scripts: [ping]\n");
    writeModule("pong", "  dependencies: [ping]\n  scripts: [pong]\n");
    writeModule("broken", "  scripts: [broken]\n", false);
    // The name is appended before the error is raised, so order shows that the script did start.
    writeFile("/broken/broken.lua", "table.insert(order, 'broken') error('broken on purpose')\n");
    writeModule("victim", "  dependencies: [broken]\n  scripts: [victim]\n");
    run("g_modules.discoverModules()");

    EXPECT_EQ(eval("tostring(g_modules.getModule('app'):load())"), "true");
    // Only app was asked for; base ran first because app depends on it.
    EXPECT_EQ(order(), "base,app");

    struct Case
    {
        std::string name;
        std::string reason;
    };
    const std::vector<Case> cases {
        { "selfish", "cannot depend on itself" },
        { "orphan", "dependency 'missing' was not found" },
        { "ping", "dependency 'pong' is recursively depending on itself" },
        { "victim", "dependency 'broken' has failed to load" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // A refused load is reported as false and a log line, not as a Lua error, so the calling
        // script goes on.
        EXPECT_EQ(eval("tostring(g_modules.getModule('" + c.name + "'):load())"), "false");
        EXPECT_TRUE(logged("Unable to load module '" + c.name + "': " + c.reason));
        EXPECT_EQ(eval("tostring(g_modules.getModule('" + c.name + "'):isLoaded())"), "false");
        // A failed load must leave no entry in package.loaded, or a later require would hand out a
        // module that never loaded.
        EXPECT_EQ(eval("tostring(package.loaded['" + c.name + "'])"), "nil");
    }
    // The failing script was logged and its own load refused; the loads around it went on.
    EXPECT_TRUE(logged("Unable to load module 'broken': "));
    EXPECT_TRUE(logged("broken on purpose"));
    // The loop adds just "broken", run as victim's dependency. The scripts of selfish, orphan,
    // ping, pong and victim never start, as the dependency check comes before a module's own
    // scripts.
    EXPECT_EQ(order(), "base,app,broken");
    EXPECT_EQ(eval("tostring(g_modules.getCurrentModule())"), "nil");

    // A loaded module that others depend on cannot be unloaded by the script rules.
    EXPECT_EQ(eval("tostring(g_modules.getModule('base'):canUnload())"), "false");
    EXPECT_EQ(eval("tostring(g_modules.getModule('app'):canUnload())"), "true");
}

TEST_F(ModulesTest, CurrentModuleIsTheOneLoadingUntilANestedLoadEndsIt)
{
    writeModule("inner", "  scripts: [inner]\n", false);
    writeFile("/inner/inner.lua", "table.insert(order, 'inner:' .. g_modules.getCurrentModule():getName())\n");
    writeModule("outer", "  dependencies: [inner]\n  scripts: [outer]\n", false);
    // tostring is needed here, since joining nil to a string would raise an error and fail the
    // load.
    writeFile("/outer/outer.lua", "table.insert(order, 'outer:' .. tostring(g_modules.getCurrentModule()))\n");
    writeModule("solo", "  scripts: [solo]\n", false);
    writeFile("/solo/solo.lua", "table.insert(order, 'solo:' .. g_modules.getCurrentModule():getName())\n");
    run("g_modules.discoverModules() g_modules.getModule('outer'):load() g_modules.getModule('solo'):load()");
    // When inner has finished, the current module is cleared and not set back to outer, so outer's
    // own script sees nil. solo has no dependency and sees itself.
    EXPECT_EQ(order(), "inner:inner,outer:nil,solo:solo");
}

TEST_F(ModulesTest, SandboxedGlobalsStayInTheSandboxAndAreClearedOnUnload)
{
    writeModule("sand",
        "  sandboxed: true\n  scripts: [sand]\n"
        "  @onLoad: table.insert(order, 'onLoad:' .. tostring(secret))\n"
        "  @onUnload: table.insert(order, 'onUnload:' .. tostring(secret))\n",
        false);
    writeFile("/sand/sand.lua",
        "secret = 42\n"
        "table.insert(order, 'script:' .. tostring(require('sand') == getfenv(1)))\n");
    run("g_modules.discoverModules()");

    EXPECT_EQ(eval("tostring(g_modules.getModule('sand'):load())"), "true");
    // rawget skips any metatable on the globals, so this looks at what is really stored there.
    EXPECT_EQ(eval("tostring(rawget(_G, 'secret'))"), "nil");
    EXPECT_EQ(eval("g_modules.getModule('sand'):getSandbox().secret"), "42");
    EXPECT_EQ(eval("tostring(package.loaded.sand == g_modules.getModule('sand'):getSandbox())"), "true");
    // Chunks loaded after the module are back on the globals.
    run("afterwards = 1");
    EXPECT_EQ(eval("tostring(rawget(_G, 'afterwards'))"), "1");

    run("g_modules.getModule('sand'):unload()");
    // onUnload still sees 42, so the sandbox is emptied after the hook and not before it.
    EXPECT_EQ(order(), "script:true,onLoad:42,onUnload:42");
    // next returns nil only for an empty table, so the same sandbox table is still there but holds
    // nothing.
    EXPECT_EQ(eval("tostring(next(g_modules.getModule('sand'):getSandbox()))"), "nil");
    EXPECT_EQ(eval("tostring(package.loaded.sand)"), "nil");

    // A sandboxed load that fails restores the globals too.
    writeFile("/sand/sand.lua", "secret = 7 error('sandbox failure')\n");
    EXPECT_EQ(eval("tostring(g_modules.getModule('sand'):load())"), "false");
    run("again = 2");
    EXPECT_EQ(eval("tostring(rawget(_G, 'again'))"), "2");
    EXPECT_EQ(eval("tostring(rawget(_G, 'secret'))"), "nil");
}

TEST_F(ModulesTest, ScriptEntriesWithFolderWildcardsLoadEachFileOnce)
{
    writeModule("wild", "  scripts:\n    - ui/*\n    - ui/\n    - wild.lua\n    - ui/*\n    - /wild/wild\n", true);
    writeFile("/wild/ui/a.lua", "table.insert(order, 'a')\n");
    writeFile("/wild/ui/sub/b.lua", "table.insert(order, 'b')\n");
    writeFile("/wild/ui/readme.txt", "not a script");
    run("g_modules.discoverModules()");

    // A wildcard adds only files not listed yet; a plain entry is appended each time it is named.
    EXPECT_EQ(g_modules.getModule("wild")->getScripts(),
        (std::vector<std::string> { "/wild/ui/a", "/wild/ui/sub/b", "/wild/ui/", "/wild/wild", "/wild/wild" }));
    // "ui/" names no script file: the load stops there with the reading error.
    EXPECT_EQ(eval("tostring(g_modules.getModule('wild'):load())"), "false");
    // The scripts run in list order, so a and b have already run when "ui/" fails, and wild is
    // never reached.
    EXPECT_EQ(order(), "a,b");
}

TEST_F(ModulesTest, HooksCarryTheDescriptorInTheirChunkNameAndLoadLaterListsFollow)
{
    writeModule("hooked", "  @onLoad: error('hook failed')\n", false);
    writeModule("first", "  scripts: [first]\n  load-later: [unknown, later]\n");
    writeModule("later", "  scripts: [later]\n");
    run("g_modules.discoverModules()");

    EXPECT_EQ(eval("tostring(g_modules.getModule('hooked'):load())"), "false");
    // The text before the message is the descriptor's path, the hook's key and the line inside the
    // hook, which leads from a log entry to the right place.
    EXPECT_TRUE(logged("/hooked/hooked.qvmod:[@onLoad]:1: hook failed"));

    EXPECT_EQ(eval("tostring(g_modules.getModule('first'):load())"), "true");
    // An unknown name under load-later is only logged and the load still succeeds, unlike a
    // missing dependency, which refuses it.
    EXPECT_TRUE(logged("Unable to find module 'unknown' required by 'first'"));
    EXPECT_EQ(order(), "first,later");
    // first moves to the front and then later moves before it. hooked failed to load, so it was
    // not moved.
    EXPECT_EQ(listing(), "later,first,hooked");
}

TEST_F(ModulesTest, DevicesAndTheEnabledFlagTurnALoadIntoASuccessfulNoOp)
{
    writeModule("anywhere", "  scripts: [anywhere]\n");
    writeModule("phone", "  devices: [mobile]\n  scripts: [phone]\n");
    writeModule("penguin", "  devices: [desktop:linux]\n  scripts: [penguin]\n");
    writeModule("window", "  devices: [desktop:windows, console]\n  scripts: [window]\n");
    writeModule("anyos", "  devices: [desktop]\n  scripts: [anyos]\n");
    writeModule("off", "  enabled: false\n  scripts: [off]\n");
    run("g_modules.discoverModules()");
    // A module that loads adds its name and then "true"; one that is skipped adds "true" alone.
    run("for _, m in ipairs(g_modules.getModules()) do table.insert(order, tostring(m:load())) end");
    // In discovery order: anyos and anywhere run, off is disabled, penguin runs, and phone and
    // window do not match this device.
    EXPECT_EQ(order(), "anyos,true,anywhere,true,true,penguin,true,true,true");

    g_platform.setDevice(Device(Device::Mobile, Device::Android));
    run("order = {} g_modules.unloadModules()");
    run("for _, m in ipairs(g_modules.getModules()) do m:load() end");
    // Unloading moved the loaded ones behind the others.
    EXPECT_EQ(order(), "phone,anywhere");

    EXPECT_EQ(Platform::getDeviceTypeByShortName("console"), Device::Console);
    // Short names are compared with their case, so a capital letter makes the name unknown.
    EXPECT_EQ(Platform::getDeviceTypeByShortName("Desktop"), Device::DeviceUnknown);
    EXPECT_EQ(Platform::getOsByShortName("ios"), Device::IOS);
    EXPECT_EQ(Platform::getOsByShortName(""), Device::OsUnknown);
}

TEST_F(ModulesTest, ReloadUnloadsDependantsFirstAndLoadsThemLast)
{
    writeModule("core", "  @onLoad: table.insert(order, '+core')\n  @onUnload: table.insert(order, '-core')\n", false);
    writeModule("ui",
        "  dependencies: [core]\n  @onLoad: table.insert(order, '+ui')\n  @onUnload: table.insert(order, '-ui')\n",
        false);
    writeModule("fixed", "  reloadable: false\n  @onUnload: table.insert(order, '-fixed')\n", false);
    // Loading ui brings core in as well. The table is emptied afterwards so that only the reload
    // is recorded.
    run("g_modules.discoverModules() g_modules.getModule('ui'):load() g_modules.getModule('fixed'):load() order = {}");

    // A loaded module depends on core, so the script-side check says no, yet reloadModules below
    // does reload it by taking ui down first.
    EXPECT_EQ(eval("tostring(g_modules.getModule('core'):canReload())"), "false");
    run("g_modules.reloadModules()");
    // "-fixed" is absent because a module with reloadable set to false is left loaded.
    EXPECT_EQ(order(), "-ui,-core,+core,+ui");

    run("order = {} g_modules.getModule('ui'):reload()");
    EXPECT_EQ(order(), "-ui,+ui");
    // Unloading sent ui and core to the back, and loading brought core and then ui to the front,
    // which leaves the untouched fixed last.
    EXPECT_EQ(listing(), "ui,core,fixed");
}

// GoogleTest runs suites whose names end in DeathTest before the others, hence a class of its own
// with nothing added.
class ModulesDeathTest : public ModulesTest
{
};

TEST_F(ModulesDeathTest, EnsureLoadedEndsTheProgramWhenTheModuleIsMissing)
{
    // In this style the child process starts the test program anew instead of going on from a bare
    // fork, which matters because the dispatcher may already have started threads.
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    // The statement runs in a child process. If ensureModuleLoaded returned, the exit with 0 would
    // not match the expected 255 and the test would fail.
    EXPECT_EXIT(
        {
            g_logger.setFatalErrorHandler([](const std::string_view text) {
                // EXPECT_EXIT matches its pattern against the child's stderr, so the text has to
                // go there. The length is passed along because a string_view need not end in a
                // null character.
                std::fprintf(stderr, "fatal <%.*s>\n", static_cast<int>(text.size()), text.data());
            });
            g_modules.ensureModuleLoaded("nowhere");
            std::exit(0);
        },
        testing::ExitedWithCode(255), "fatal <Unable to load 'nowhere' module>");

    // Back in the parent process, which the child's exit did not touch: a module that exists is
    // loaded and the program goes on.
    writeModule("needed", "  scripts: [needed]\n");
    run("g_modules.discoverModules() g_modules.ensureModuleLoaded('needed')");
    EXPECT_EQ(order(), "needed");
}

// The watcher has no switch to turn it off again, so this is the only case that starts it.
TEST_F(ModulesTest, WatcherReloadsAModuleWhoseScriptWasTouched)
{
    std::vector<std::string> titles;
    g_modules.setWindowTitleHandler(
        [&titles](const std::string& title) { titles.push_back(title); }, [] { return std::string("Quarvel"); });
    g_modules.setAutoReloadPeriod(10);

    writeModule("live", "  scripts: [live]\n");
    writeModule("still", "  reloadable: false\n  scripts: [still]\n");
    // A module known by a name that has no folder of its own has nothing to watch.
    writeFile("/elsewhere/ghost.qvmod", "Module\n  name: ghost\n");
    run("g_modules.discoverModules() g_modules.getModule('live'):load() g_modules.getModule('still'):load()");

    run("g_modules.enableAutoReload() g_modules.enableAutoReload()");
    EXPECT_EQ(eval("tostring(g_modules.isAutoReloadEnabled())"), "true");
    // The watcher was switched on twice, but the title is set once, so the second call does
    // nothing more to it.
    EXPECT_EQ(titles, std::vector<std::string> { "Quarvel (LIVE RELOAD ENABLED)" });
    EXPECT_TRUE(logged("ERROR: unable to find any file for module(ghost)"));

    const auto script = m_root / "live" / "live.lua";
    const auto untouched = std::filesystem::last_write_time(script);
    // The time is set two seconds ahead instead of rewriting the file, so the change shows even
    // where the file system keeps coarse time stamps.
    std::filesystem::last_write_time(script, untouched + std::chrono::seconds(2));
    // The module that may not be reloaded gets the same change; without it, the last check of this
    // test would prove nothing.
    std::filesystem::last_write_time(m_root / "still" / "still.lua", untouched + std::chrono::seconds(2));

    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!logged("Reloading live") && std::chrono::steady_clock::now() < deadline) {
        // No main loop runs here, so the test itself moves the clock on and polls the dispatcher
        // for the watcher's checks to take place.
        g_clock.update();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    EXPECT_TRUE(logged("Reloading live"));
    EXPECT_EQ(order(), "live,still,live");
    // still was loaded after live and stood before it; the reload brought live back to the front.
    EXPECT_EQ(listing(), "live,still,ghost");

    // The stored time was updated: more checks report nothing further.
    for (int i = 0; i < 20; ++i) {
        g_clock.update();
        g_dispatcher.poll();
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
    // Twenty rounds with pauses of 5 ms give the watcher at least 100 ms in which to report the
    // same change again.
    EXPECT_EQ(countLogged("Reloading live"), 1u);
    EXPECT_FALSE(logged("Reloading still"));
}

} // namespace
