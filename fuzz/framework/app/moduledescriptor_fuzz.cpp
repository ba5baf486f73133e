// Reads the input as the module descriptors of one folder (lines of "---" part them, four files at
// most), next to a small script they may name: the modules are discovered as at start-up, the
// auto-load list loaded, every module loaded and reloaded, then all unloaded. Whatever the files say
// (missing or cyclic dependencies, a module named twice, hooks that fail or run on), nothing crashes
// and unloading leaves no module loaded. Hooks run in a state without the os and io libraries and with
// a budget of instructions, so an input can neither touch the machine nor hang the run.
#include <lua.hpp>

#include <framework/app/module.h>
#include <framework/app/modulemanager.h>
#include <framework/luaengine/luainterface.h>

#include <fuzz/fuzzsupport.h>

namespace {

void stopRunaway(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction budget spent");
}

void setUp()
{
    fuzz::quietLogs();
    const auto& scratch = fuzz::ScratchFolder::get();
    std::filesystem::create_directories(scratch.path() / "mods" / "more");
    scratch.write("mods/main.lua", "fuzzLoaded = (fuzzLoaded or 0) + 1\n");
    scratch.write("mods/more/extra.lua", "fuzzExtra = true\n");
    g_lua.init();
    lua_State* L = g_lua.getState();
    for (const char* library : { "os", "io", "require", "dofile", "loadfile", "load", "loadstring", "debug" }) {
        lua_pushnil(L);
        lua_setglobal(L, library);
    }
    // Compiled traces never see the count hook; interpreted code always does.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, stopRunaway, LUA_MASKCOUNT, 1000000);
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;

    const auto& scratch = fuzz::ScratchFolder::get();
    const std::string_view text = fuzz::asText(data, size);
    for (int i = 0; i < 4; ++i)
        std::filesystem::remove(scratch.path() / "mods" / ("m" + std::to_string(i) + ".qvmod"));
    size_t start = 0;
    for (int i = 0; i < 4 && start <= text.size(); ++i) {
        const size_t end = i == 3 ? text.size() : std::min(text.find("\n---\n", start), text.size());
        scratch.write("mods/m" + std::to_string(i) + ".qvmod", text.substr(start, end - start));
        start = end + 5;
    }

    g_modules.discoverModules();
    g_modules.autoLoadModules(10000);
    for (const ModulePtr& module : g_modules.getModules()) {
        fuzz::check(g_modules.getModule(module->getName()) == module);
        module->load();
    }
    g_modules.reloadModules();
    g_modules.unloadModules();
    for (const ModulePtr& module : g_modules.getModules())
        fuzz::check(!module->isLoaded());
    g_modules.clear();
    g_lua.collectGarbage();
    g_lua.clearStack();
    return 0;
}
