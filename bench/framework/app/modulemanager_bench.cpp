// Start-up cost of the module layer: finding, reading and loading a hundred small modules, each a
// descriptor and one script, over a temporary folder mounted as the root of the file system.
#include <bench/luastate.h>
#include <framework/app/module.h>
#include <framework/app/moduleluaapi.h>
#include <framework/app/modulemanager.h>
#include <framework/core/resourcemanager.h>
#include <framework/luaengine/luainterface.h>

#include <benchmark/benchmark.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <string>

namespace {

class ModuleTree
{
public:
    explicit ModuleTree(const int count)
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-modbench-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            std::abort();
        m_root = pattern;
        for (int i = 0; i < count; ++i) {
            const std::string name = "mod" + std::to_string(i);
            std::filesystem::create_directories(m_root / name);
            std::ofstream(m_root / name / (name + ".qvmod"))
                << "Module\n  name: " << name << "\n  description: benchmark module\n  autoload: true\n"
                << "  autoload-priority: " << (i % 7) << "\n  scripts: [" << name << "]\n"
                << (i > 0 ? "  dependencies: [mod" + std::to_string(i - 1) + "]\n" : std::string())
                << "  @onLoad: loadedCount = (loadedCount or 0) + 1\n";
            std::ofstream(m_root / name / (name + ".lua")) << "local t = {} for i = 1, 10 do t[i] = i end\n";
        }
        g_resources.init(nullptr);
        g_resources.addSearchPath(m_root.string());
        // The module classes once in the binary's state, whoever bound them first.
        g_lua.getGlobalField("g_modules", "discoverModules");
        const bool bound = g_lua.isFunction();
        g_lua.pop();
        if (!bound) {
            registerModuleManagerLuaApi();
            registerModuleLuaApi();
        }
    }

    ~ModuleTree()
    {
        g_modules.unloadModules();
        g_modules.clear();
        g_resources.terminate();
        std::error_code ignored;
        std::filesystem::remove_all(m_root, ignored);
    }

private:
    std::filesystem::path m_root;
    const bench::ScopedLuaState m_lua;
    // Set by the modules' load scripts.
    const bench::LuaGlobalsKept m_kept { { "loadedCount" } };
};

void BM_DiscoverAndLoadModules(benchmark::State& state)
{
    const ModuleTree tree(static_cast<int>(state.range(0)));
    for (auto _ : state) {
        g_modules.discoverModules();
        g_modules.autoLoadModules(9999);
        state.PauseTiming();
        g_modules.unloadModules();
        g_modules.clear();
        state.ResumeTiming();
    }
    state.SetItemsProcessed(state.iterations() * state.range(0));
}
BENCHMARK(BM_DiscoverAndLoadModules)->Arg(100)->Unit(benchmark::kMillisecond);

} // namespace
