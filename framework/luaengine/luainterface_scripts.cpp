// Script loading of LuaInterface: files and buffers through the resource manager, text only, and
// the replacements of dofile, dofiles, loadfile and the module loader that scripts call.
#include "luainterface.h"

#include <lua.hpp>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>

#include "luainternal.h"

namespace {

// The folder of a chunk name: "@/a/b/c.lua" gives "/a/b"; only "@" names are files.
std::string sourceFolder(const char* source)
{
    // Code from a plain string, or with no source at all, has no folder.
    if (!source || source[0] != '@')
        return {};
    std::string path(source + 1);
    // "/a.lua" is cut at position 0 and gives an empty folder, to which loadScript adds "/" again.
    if (const auto slash = path.rfind('/'); slash != std::string::npos)
        path.resize(slash);
    if (const auto colon = path.rfind(':'); colon != std::string::npos)
        path.resize(colon);
    return path;
}

} // namespace

// Needs the standard libraries open already: it extends package.loaders and captures the load and
// loadstring it finds there. The wrappers keep those two as locals, so they reach the originals
// and not themselves, and they pass "t" whatever mode a script asks for.
void LuaInterface::installScriptLoaders()
{
    // Module loader after the four standard ones.
    getGlobalField("package", "loaders");
    pushCFunction(&LuaInterface::luaScriptLoader);
    // The module search stops at the first empty slot, so the new loader has to follow the fourth
    // directly.
    rawSeti(5);
    pop();

    pushCFunction(&LuaInterface::lua_dofile);
    setGlobal("dofile");
    pushCFunction(&LuaInterface::lua_dofiles);
    setGlobal("dofiles");
    pushCFunction(&LuaInterface::lua_loadfile);
    setGlobal("loadfile");

    // Scripts may compile text, never bytecode.
    runBuffer(R"(
        local load, loadstring = load, loadstring
        _G.load = function(chunk, chunkname, mode, env) return load(chunk, chunkname, "t", env) end
        _G.loadstring = function(chunk, chunkname) return loadstring(chunk, chunkname, "t") end
    )",
        "=(text-only loaders)");
}

// Leaves the compiled chunk on the stack without running it. On failure the message is popped into
// the exception, so nothing stays behind.
void LuaInterface::loadBuffer(const std::string_view buffer, const std::string& source)
{
    // Text only: bytecode is not verified by the virtual machine and can break out of it.
    const int status = luaL_loadbufferx(L, buffer.data(), buffer.size(), source.c_str(), "t");
    if (status != 0)
        throw LuaException(popString(), 0);
}

bool LuaInterface::safeRunScript(const std::string& fileName)
{
    try {
        runScript(fileName);
        return true;
    } catch (const LuaException& e) {
        g_logger.error("Failed to load script '{}': {}", fileName, e.what());
        return false;
    }
}

void LuaInterface::runScript(const std::string& fileName)
{
    loadScript(fileName);
    pcall(0, 0);
}

void LuaInterface::runBuffer(const std::string_view buffer, const std::string& source)
{
    loadBuffer(buffer, source);
    pcall(0, 0);
}

// Leaves the script on the stack as a function, not yet run. A refused path, a failed read and a
// syntax error all come out as LuaException, the type the callers catch.
void LuaInterface::loadScript(const std::string& fileName)
{
    // A name that does not begin with "/" is taken from the folder of the running chunk.
    std::string filePath = fileName;
    // From a chunk named "@/m/a.lua", "b.lua" becomes "/m/b.lua".
    if (!fileName.starts_with("/"))
        filePath = getCurrentSourcePath(0) + "/" + fileName;
    // Settled before the download check, so that the path checked is the very one that is read.
    filePath = ResourceManager::guessFilePath(filePath, "lua");

    // Finished downloads are data, never code.
    if (ResourceManager::isDownloadPath(filePath))
        throw LuaException(fmt::format("refusing to load script '{}' from the download store", filePath), 0);

    std::string buffer;
    try {
        buffer = g_resources.readFileContents(filePath);
    } catch (const std::exception& e) {
        throw LuaException(e.what(), 0);
    }
    // The "@" lets sourceFolder find this file's folder when the script loads others by relative
    // name.
    loadBuffer(buffer, "@" + filePath);
}

// Pushes one value: the function, or nil for empty text. Text that starts with "function" is
// assigned as it stands; anything else becomes the body of a function of self, so "self:hide()"
// can be passed alone.
void LuaInterface::loadFunction(const std::string_view buffer, const std::string& source)
{
    if (buffer.empty()) {
        pushNil();
        return;
    }

    std::string code;
    if (buffer.starts_with("function"))
        code = fmt::format("__func = {}", buffer);
    else
        code = fmt::format("__func = function(self)\n{}\nend", buffer);

    loadBuffer(code, source);
    pcall(0, -1);
    // The value is on the stack before the global is cleared, so no later code finds a leftover
    // __func.
    getGlobal("__func");
    pushNil();
    setGlobal("__func");
}

void LuaInterface::evaluateExpression(const std::string_view expression, const std::string& source)
{
    if (expression.empty()) {
        pushNil();
        return;
    }
    // The parentheses admit one expression and keep one value: "1 + 2" runs as "__exp = (1 + 2)"
    // and leaves 3.
    loadBuffer(fmt::format("__exp = ({})", expression), source);
    pcall(0, -1);
    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

std::string LuaInterface::getCurrentSourcePath(int level)
{
    if (!isInLuaThread() || !L) {
        g_logger.warning("GetCurrentSourcePath is being called outside the context of the lua call.");
        return {};
    }

    lua_Debug ar;
    // Native functions such as dofile occupy levels of their own, so the walk goes outward to the
    // first Lua function.
    while (lua_getstack(L, level, &ar) == 1) {
        lua_getinfo(L, "f", &ar);
        if (isLuaFunction(-1)) {
            // The ">" takes the function off the stack, so only the skipped levels need the pop
            // below.
            lua_getinfo(L, ">Sn", &ar);
            return sourceFolder(ar.source);
        }
        pop();
        ++level;
    }
    return {};
}

std::string LuaInterface::getSource(const int level)
{
    lua_Debug ar;
    if (!L || lua_getstack(L, level, &ar) != 1)
        return {};
    // A native function has no current line and reads "[C]:-1".
    lua_getinfo(L, "Sl", &ar);
    return fmt::format("{}:{}", ar.short_src, ar.currentline);
}

// Returns the chunk, or a string that tells why there is none; require gathers such strings and
// tries the next loader.
int LuaInterface::luaScriptLoader(lua_State* L)
{
    const LuaCurrentState current(g_lua.L, L);
    const std::string fileName = g_lua.toString(-1);
    try {
        g_lua.loadScript(fileName);
        return 1;
    } catch (const LuaException& e) {
        const std::string message = "\n\t" + std::string(e.what());
        lua_pushlstring(L, message.data(), message.size());
        return 1;
    }
}

int LuaInterface::lua_dofile(lua_State* L)
{
    // lua_error may jump past destructors, so the message outlives the inner block, which has by
    // then restored the interface's state.
    std::string error;
    {
        const LuaCurrentState current(g_lua.L, L);
        const std::string fileName = g_lua.popString();
        try {
            g_lua.loadScript(fileName);
        } catch (const LuaException& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        lua_pushlstring(L, error.data(), error.size());
        // Lua holds its own copy by now; the swap frees the text's memory before the jump.
        std::string().swap(error);
        return lua_error(L);
    }
    // The chunk runs unprotected: its errors travel on to the caller of dofile.
    lua_call(L, 0, LUA_MULTRET);
    // Name and chunk are gone from the stack, so for a call with one argument the height is the
    // number of results.
    return lua_gettop(L);
}

// The filter is matched against the file name alone, never the folder: "ui" picks "ui_main.lua"
// but not "ui/main.lua". The first exception ends the whole run.
void LuaInterface::dofilesIn(const std::string& folder, const bool recursive, const std::string& contains)
{
    for (const std::string& entry : g_resources.listDirectoryFiles(folder)) {
        const std::string path = folder + "/" + entry;
        if (recursive && g_resources.directoryExists(path)) {
            dofilesIn(path, true, contains);
            continue;
        }
        if (!ResourceManager::isFileType(entry, "lua"))
            continue;
        if (!contains.empty() && entry.find(contains) == std::string::npos)
            continue;
        loadScript(path);
        call(0, 0);
    }
}

int LuaInterface::lua_dofiles(lua_State* L)
{
    std::string error;
    {
        const LuaCurrentState current(g_lua.L, L);
        const int args = lua_gettop(L);
        const std::string folder = g_lua.toString(1);
        const bool recursive = args >= 2 && g_lua.toBoolean(2);
        const std::string contains = args >= 3 ? g_lua.toString(3) : std::string();
        // The arguments are already copied out, so the scripts start on an empty stack.
        lua_settop(L, 0);
        try {
            g_lua.dofilesIn(folder, recursive, contains);
        } catch (const LuaException& e) {
            // Other standard exceptions become Lua errors too, instead of unwinding through Lua's
            // own frames.
            error = e.what();
        } catch (const std::exception& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        lua_pushlstring(L, error.data(), error.size());
        std::string().swap(error);
        return lua_error(L);
    }
    return 0;
}

// Unlike the standard loadfile, which returns nil and a message, this raises the error.
int LuaInterface::lua_loadfile(lua_State* L)
{
    std::string error;
    {
        const LuaCurrentState current(g_lua.L, L);
        const std::string fileName = g_lua.popString();
        try {
            g_lua.loadScript(fileName);
            return 1;
        } catch (const LuaException& e) {
            error = e.what();
        }
    }
    lua_pushlstring(L, error.data(), error.size());
    std::string().swap(error);
    return lua_error(L);
}
