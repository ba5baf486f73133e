// The Lua state of the benchmark binary. A fixture that keeps objects in it from one benchmark to the
// next (the interface's root widget and styles, the binder's classes) takes the state for the rest of
// the program; a benchmark that needs Lua only while it runs uses that state if there is one, or
// makes one and closes it when it ends. No benchmark makes a state over another: an object keeps
// references into the state it was first pushed to (its fields table, its event self), so a state
// made again under the fixtures' objects would leave them pointing into a closed or foreign
// registry. Main thread of the benchmark binary.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>

namespace bench {

// The state for the rest of the program, closed when it ends, after every fixture that called this
// (each constructs its own guard after this one). Not for a benchmark that holds a ScopedLuaState.
// Each call also checks that no benchmark since closed the state or made another over it, which
// would otherwise show only later, as a crash in some other benchmark's field lookup.
inline void ensureLuaState()
{
    struct State
    {
        State()
        {
            if (!g_lua.hasState())
                g_lua.init();
            serial = g_lua.getStateSerial();
        }
        ~State() { g_lua.terminate(); }
        uint32_t serial;
    };
    static State state;
    if (!g_lua.hasState() || g_lua.getStateSerial() != state.serial)
        g_logger.fatal("a benchmark closed or replaced the Lua state that the fixtures keep their objects in");
}

// A state for one benchmark's run: the program's state if a fixture made it, otherwise one of its
// own, closed again at the end so that the benchmarks after it find no state, as before it.
class ScopedLuaState
{
public:
    ScopedLuaState()
        : m_own(!g_lua.hasState())
    {
        if (m_own)
            g_lua.init();
    }
    ~ScopedLuaState()
    {
        if (m_own)
            g_lua.terminate();
    }
    ScopedLuaState(const ScopedLuaState&) = delete;
    ScopedLuaState& operator=(const ScopedLuaState&) = delete;

private:
    bool m_own;
};

// Globals a benchmark sets for its own scripts, given back their earlier values (nil included) when
// it ends, so that a fixture's state is left as the fixture made it. Made after the benchmark's
// ScopedLuaState, so that it ends first.
class LuaGlobalsKept
{
public:
    explicit LuaGlobalsKept(std::vector<std::string> names)
        : m_names(std::move(names))
    {
        for (const std::string& name : m_names) {
            g_lua.getGlobal(name);
            m_refs.push_back(g_lua.ref());
        }
    }
    ~LuaGlobalsKept()
    {
        for (size_t i = 0; i < m_names.size(); ++i) {
            g_lua.getRef(m_refs[i]);
            g_lua.setGlobal(m_names[i]);
            g_lua.unref(m_refs[i]);
        }
    }
    LuaGlobalsKept(const LuaGlobalsKept&) = delete;
    LuaGlobalsKept& operator=(const LuaGlobalsKept&) = delete;

private:
    std::vector<std::string> m_names;
    std::vector<int> m_refs;
};

} // namespace bench
