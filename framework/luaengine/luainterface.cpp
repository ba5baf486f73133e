#include "luainterface.h"

#include <cstring>
#include <new>
#include <typeindex>

#include <absl/container/flat_hash_map.h>

#include <framework/core/eventdispatcher.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/demangle.h>
#include <framework/stdext/threadid.h>

#include "luaobject.h"

LuaInterface g_lua;

namespace {

// Metatable of each object type by its run-time type, filled on the first push of that type.
absl::flat_hash_map<std::type_index, int> s_metatableMap;

constexpr std::string_view TracebackMarker = "stack traceback:";

// Swaps a calling state in as the interface's current state for one scope.
class CurrentStateGuard
{
public:
    CurrentStateGuard(lua_State*& current, lua_State* calling)
        : m_current(current)
        , m_saved(current)
    {
        m_current = calling;
    }
    ~CurrentStateGuard() { m_current = m_saved; }
    CurrentStateGuard(const CurrentStateGuard&) = delete;
    CurrentStateGuard& operator=(const CurrentStateGuard&) = delete;

private:
    lua_State*& m_current;
    lua_State* m_saved;
};

// The folder of a chunk name: "@/a/b/c.lua" gives "/a/b"; only "@" names are files.
std::string sourceFolder(const char* source)
{
    if (!source || source[0] != '@')
        return {};
    std::string path(source + 1);
    if (const auto slash = path.rfind('/'); slash != std::string::npos)
        path.resize(slash);
    if (const auto colon = path.rfind(':'); colon != std::string::npos)
        path.resize(colon);
    return path;
}

} // namespace

void LuaInterface::init()
{
    createLuaState();

    // The environment of the main thread: module sandboxes fall back to it.
    pushThread();
    getFenv(-1);
    m_globalEnv = ref();
    pop();

    registerClass<LuaObject, LuaObject>();
    bindClassMemberFunction<LuaObject>("getClassName", &LuaObject::getClassName);
    bindClassStaticFunction<LuaObject>(
        "getFieldsTable", luabinder::bind_mem_fun<LuaObject>(&LuaObject::luaGetFieldsTable));

    g_resources.setScriptFolderLookup([] { return g_lua.getCurrentSourcePath(); });

    // Messages traced while Lua runs native code carry the script's traceback; only the owning
    // thread ever reads the state for it.
    g_logger.setTracebackSource([] {
        if (!isInLuaThread() || !g_lua.hasState() || g_lua.getCppCallbackDepth() <= 0)
            return std::string();
        return g_lua.traceback("", 1);
    });
}

void LuaInterface::terminate()
{
    g_logger.setTracebackSource({});
    g_resources.setScriptFolderLookup({});
    closeLuaState();
}

void LuaInterface::claimLuaThread()
{
    s_luaThreadId.store(stdext::getThreadId(), std::memory_order_relaxed);
}

void LuaInterface::releaseLuaThread()
{
    s_luaThreadId.store(m_creatorThreadId, std::memory_order_relaxed);
}

bool LuaInterface::isInLuaThread()
{
    const int16_t owner = s_luaThreadId.load(std::memory_order_relaxed);
    return owner < 0 || owner == stdext::getThreadId();
}

void LuaInterface::registerSingletonClass(const std::string_view className)
{
    newTable();
    pushValue();
    setGlobal(className);
    pop();
}

void LuaInterface::registerClass(const std::string_view className, const std::string_view baseClass)
{
    const std::string name(className);

    // Class table: methods and static functions.
    newTable();
    pushValue();
    setGlobal(name);
    const int klass = stackSize();

    // Field methods: "get_" and "set_" accessors.
    newTable();
    pushValue();
    setGlobal(name + "_fieldmethods");
    const int klass_fieldmethods = stackSize();

    // Metatable of the objects.
    newTable();
    pushValue();
    setGlobal(name + "_mt");
    const int klass_mt = stackSize();

    pushCFunction(&LuaInterface::luaObjectGetEvent);
    setField("__index", klass_mt);
    pushCFunction(&LuaInterface::luaObjectSetEvent);
    setField("__newindex", klass_mt);
    pushCFunction(&LuaInterface::luaObjectEqualEvent);
    setField("__eq", klass_mt);
    pushCFunction(&LuaInterface::luaObjectCollectEvent);
    setField("__gc", klass_mt);
    pushValue(klass);
    setField("methods", klass_mt);
    pushValue(klass_fieldmethods);
    setField("fieldmethods", klass_mt);

    for (const int table : { klass, klass_fieldmethods, klass_mt }) {
        pushString(className);
        setField("__name", table);
        pushString(baseClass);
        setField("__baseName", table);
    }

    // Lookups climb the base chain through the metatables of the class and accessor tables; the
    // root, registered as its own base, has none.
    if (!baseClass.empty() && baseClass != className) {
        const std::string base(baseClass);
        newTable();
        getGlobal(base);
        setField("__index");
        setMetatable(klass);

        newTable();
        getGlobal(base + "_fieldmethods");
        setField("__index");
        setMetatable(klass_fieldmethods);
    }

    pop(3);
}

void LuaInterface::bindSingletonFunction(
    const std::string_view globalName, const std::string_view functionName, const LuaCppFunction& function)
{
    getGlobal(globalName);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::bindClassStaticFunction(
    const std::string_view className, const std::string_view functionName, const LuaCppFunction& function)
{
    getGlobal(className);
    pushCppFunction(function);
    setField(functionName);
    pop();
}

void LuaInterface::bindClassMemberFunction(
    const std::string_view className, const std::string_view functionName, const LuaCppFunction& function)
{
    bindClassStaticFunction(className, functionName, function);
}

void LuaInterface::bindClassMemberField(const std::string_view className, const std::string_view field,
    const LuaCppFunction& getFunction, const LuaCppFunction& setFunction)
{
    if (getFunction)
        bindClassMemberGetField(className, field, getFunction);
    if (setFunction)
        bindClassMemberSetField(className, field, setFunction);
}

void LuaInterface::bindClassMemberGetField(
    const std::string_view className, const std::string_view field, const LuaCppFunction& getFunction)
{
    getGlobal(std::string(className) + "_fieldmethods");
    pushCppFunction(getFunction);
    setField("get_" + std::string(field));
    pop();
}

void LuaInterface::bindClassMemberSetField(
    const std::string_view className, const std::string_view field, const LuaCppFunction& setFunction)
{
    getGlobal(std::string(className) + "_fieldmethods");
    pushCppFunction(setFunction);
    setField("set_" + std::string(field));
    pop();
}

void LuaInterface::bindGlobalFunction(const std::string_view functionName, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobal(functionName);
}

// __index: getter first, then the object's own fields, then the class methods.
int LuaInterface::luaObjectGetEvent(lua_State* L)
{
    // stack: obj, key
    size_t keyLength = 0;
    const char* key = lua_tolstring(L, 2, &keyLength);
    if (!key || !lua_getmetatable(L, 1))
        return 0;
    // stack: obj, key, mt

    char accessor[96];
    if (keyLength + 4 <= sizeof(accessor)) {
        std::memcpy(accessor, "get_", 4);
        std::memcpy(accessor + 4, key, keyLength);
        lua_getfield(L, 3, "fieldmethods");
        lua_pushlstring(L, accessor, keyLength + 4);
        lua_gettable(L, -2);
    } else {
        lua_getfield(L, 3, "fieldmethods");
        const std::string name = "get_" + std::string(key, keyLength);
        lua_pushlstring(L, name.data(), name.size());
        lua_gettable(L, -2);
    }
    // stack: obj, key, mt, fieldmethods, getter
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_call(L, 1, 1);
        return 1;
    }
    lua_settop(L, 3);

    if (const ObjectBox* box = objectBoxAt(L, 1); box && box->object) {
        const int fieldsRef = box->object->getFieldsTableRef();
        if (fieldsRef >= 0) {
            lua_rawgeti(L, LUA_REGISTRYINDEX, fieldsRef);
            lua_pushvalue(L, 2);
            lua_rawget(L, -2);
            if (!lua_isnil(L, -1))
                return 1;
            lua_settop(L, 3);
        }
    }

    lua_getfield(L, 3, "methods");
    lua_pushvalue(L, 2);
    lua_gettable(L, -2);
    return 1;
}

// __newindex: an "on" key tells the object's event caches; a setter wins over the fields table.
int LuaInterface::luaObjectSetEvent(lua_State* L)
{
    // stack: obj, key, value
    size_t keyLength = 0;
    const char* key = lua_tolstring(L, 2, &keyLength);
    const ObjectBox* box = objectBoxAt(L, 1);
    if (!key || !box || !box->object || !lua_getmetatable(L, 1))
        return 0;
    const std::string_view keyText(key, keyLength);
    LuaObject* obj = box->object.get();

    if (keyText.size() >= 2 && keyText.starts_with("on"))
        obj->markLuaFieldKnown(keyText);

    lua_getfield(L, 4, "fieldmethods");
    const std::string setter = "set_" + std::string(keyText);
    lua_getfield(L, -1, setter.c_str());
    if (!lua_isnil(L, -1)) {
        lua_pushvalue(L, 1);
        lua_pushvalue(L, 3);
        lua_call(L, 2, 0);
        return 0;
    }
    lua_settop(L, 3);

    CurrentStateGuard guard(g_lua.L, L);
    lua_pushvalue(L, 3);
    obj->luaSetField(keyText);
    return 0;
}

int LuaInterface::luaObjectEqualEvent(lua_State* L)
{
    bool equal = false;
    const ObjectBox* a = objectBoxAt(L, 1);
    const ObjectBox* b = objectBoxAt(L, 2);
    if (a && b)
        equal = a->object.get() == b->object.get();
    lua_pushboolean(L, equal);
    return 1;
}

int LuaInterface::luaObjectCollectEvent(lua_State* L)
{
    if (ObjectBox* box = objectBoxAt(L, 1)) {
        box->tag = 0;
        box->object.reset();
        box->object.~LuaObjectPtr();
        --g_lua.m_totalObjRefs;
    }
    return 0;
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

void LuaInterface::loadScript(const std::string& fileName)
{
    // A name that does not begin with "/" is taken from the folder of the running chunk.
    std::string filePath = fileName;
    if (!fileName.starts_with("/"))
        filePath = getCurrentSourcePath(0) + "/" + fileName;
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
    loadBuffer(buffer, "@" + filePath);
}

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
    loadBuffer(fmt::format("__exp = ({})", expression), source);
    pcall(0, -1);
    getGlobal("__exp");
    pushNil();
    setGlobal("__exp");
}

std::string LuaInterface::tracebackOf(lua_State* state, const std::string_view errorMessage, const int level)
{
    if (!state)
        return {};
    lua_getfield(state, LUA_GLOBALSINDEX, "debug");
    if (!lua_istable(state, -1)) {
        lua_pop(state, 1);
        return {};
    }
    lua_getfield(state, -1, "traceback");
    lua_remove(state, -2);
    if (!lua_isfunction(state, -1)) {
        lua_pop(state, 1);
        return {};
    }
    lua_pushlstring(state, errorMessage.data(), errorMessage.size());
    lua_pushinteger(state, level);
    if (lua_pcall(state, 2, 1, 0) != 0) {
        lua_pop(state, 1);
        return {};
    }
    size_t length = 0;
    const char* text = lua_tolstring(state, -1, &length);
    std::string result = text ? std::string(text, length) : std::string();
    lua_pop(state, 1);
    return result;
}

std::string LuaInterface::traceback(const std::string_view errorMessage, const int level)
{
    return tracebackOf(L, errorMessage, level);
}

void LuaInterface::error(const std::string_view message)
{
    if (m_cppCallbackDepth > 0) {
        pushString(message);
        error();
    } else {
        throw stdext::exception(std::string(message));
    }
}

std::string LuaInterface::getCurrentSourcePath(int level)
{
    if (!isInLuaThread() || !L) {
        g_logger.warning("GetCurrentSourcePath is being called outside the context of the lua call.");
        return {};
    }

    lua_Debug ar;
    while (lua_getstack(L, level, &ar) == 1) {
        lua_getinfo(L, "f", &ar);
        if (isLuaFunction(-1)) {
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
    lua_getinfo(L, "Sl", &ar);
    return fmt::format("{}:{}", ar.short_src, ar.currentline);
}

int LuaInterface::safeCall(const int numArgs, const int numRets)
{
    const int funcIndex = stackSize() - numArgs;
    int rets = 0;

    if (isFunction(funcIndex)) {
        rets = pcall(numArgs, -1);
        if (numRets != -1 && rets != numRets)
            throw LuaException("function call didn't return the expected number of results", 0);
        return rets;
    }

    if (isTable(funcIndex)) {
        // Each handler of the table gets copies of the same arguments; the first to answer true
        // consumes the event.
        bool done = false;
        pushNil();
        while (next(funcIndex)) {
            if (!isFunction())
                throw LuaException("attempt to call a non function", 0);
            for (int i = 1; i <= numArgs; ++i)
                pushValue(funcIndex + i);
            const int handlerRets = pcall(numArgs, -1);
            if (handlerRets == 1) {
                if (popBoolean()) {
                    done = true;
                    pop(); // the walk's key
                    break;
                }
            } else if (handlerRets != 0) {
                throw LuaException("function call didn't return the expected number of results", 0);
            }
        }
        setStackSize(funcIndex - 1);
        if (numRets == 1 || numRets == -1) {
            pushBoolean(done);
            rets = 1;
        }
    } else if (isNil(funcIndex)) {
        setStackSize(funcIndex - 1);
    } else {
        throw LuaException("attempt to call a non function value", 0);
    }

    while (numRets != -1 && rets < numRets) {
        pushNil();
        ++rets;
    }
    return rets;
}

int LuaInterface::pcall(const int numArgs, const int numRets)
{
    const int funcIndex = stackSize() - numArgs;
    pushCFunction(&LuaInterface::luaErrorHandler);
    insert(funcIndex);

    const int status = lua_pcall(L, numArgs, LUA_MULTRET, funcIndex);
    remove(funcIndex);

    if (status != 0) {
        const std::string message = popString();
        g_logger.error("Lua exception: {}", message);
        LuaException e(message, -1);
        e.setReported();
        throw e;
    }

    int rets = stackSize() - funcIndex + 1;
    if (numRets == -1)
        return rets;
    if (rets > numRets) {
        pop(rets - numRets);
    } else {
        for (; rets < numRets; ++rets)
            pushNil();
    }
    return numRets;
}

int LuaInterface::luaErrorHandler(lua_State* L)
{
    size_t length = 0;
    const char* text = lua_tolstring(L, 1, &length);
    std::string message;
    if (text)
        message.assign(text, length);
    else
        message = fmt::format("(error object is a {} value)", luaL_typename(L, 1));

    if (message.find(TracebackMarker) == std::string::npos)
        message = g_lua.tracebackOf(L, message, 1);
    lua_pushlstring(L, message.data(), message.size());
    return 1;
}

void LuaInterface::reportEventError(const LuaException& e)
{
    if (!e.isReported())
        g_logger.error("Lua exception: {}", e.what());
}

int LuaInterface::newSandboxEnv()
{
    newTable(); // the sandbox
    newTable(); // its metatable
    getRef(m_globalEnv);
    setField("__index");
    setMetatable();
    return ref();
}

void LuaInterface::setGlobalEnvironment(const int env)
{
    pushThread();
    getRef(env);
    setFenv(-2);
    pop();
}

void LuaInterface::getGlobalField(const std::string_view globalKey, const std::string_view fieldKey)
{
    getGlobal(globalKey);
    if (!isNil()) {
        getField(fieldKey);
        remove(-2);
    }
}

void LuaInterface::collectGarbage() const
{
    // A collection may run __gc handlers that ask for another one; that one returns at once.
    static bool collecting = false;
    if (collecting || !L)
        return;
    collecting = true;
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    collecting = false;
}

void LuaInterface::loadBuffer(const std::string_view buffer, const std::string& source)
{
    // Text only: bytecode is not verified by the virtual machine and can break out of it.
    const int status = luaL_loadbufferx(L, buffer.data(), buffer.size(), source.c_str(), "t");
    if (status != 0)
        throw LuaException(popString(), 0);
}

int LuaInterface::ref()
{
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

int LuaInterface::weakRef()
{
    s_weakKey = s_weakKey >= 2147483646 ? 0 : s_weakKey + 1;
    getRef(m_weakTableRef);
    insert(-2);
    rawSeti(s_weakKey);
    pop();
    return s_weakKey;
}

void LuaInterface::unref(const int ref) const
{
    if (ref >= 0 && L)
        luaL_unref(L, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::releaseRef(const int ref, const uint32_t stateSerial)
{
    const auto release = [ref, stateSerial] {
        if (g_lua.hasState() && stateSerial == g_lua.getStateSerial())
            g_lua.unref(ref);
    };
    // A refused post (the dispatcher already shut down) leaves one registry entry behind, nothing worse.
    if (isInLuaThread())
        release();
    else
        g_dispatcher.addEvent(release);
}

void LuaInterface::getWeakRef(const int weakRef)
{
    getRef(m_weakTableRef);
    rawGeti(weakRef);
    remove(-2);
}

void LuaInterface::clearTable(const int index)
{
    const int table = absIndex(index);
    pushNil();
    while (next(table)) {
        pop();
        pushValue(); // the key
        pushNil();
        rawSet(table);
    }
}

long LuaInterface::popInteger()
{
    const long v = toInteger(-1);
    pop();
    return v;
}

double LuaInterface::popNumber()
{
    const double v = toNumber(-1);
    pop();
    return v;
}

bool LuaInterface::popBoolean()
{
    const bool v = toBoolean(-1);
    pop();
    return v;
}

std::string LuaInterface::popString()
{
    std::string v = toString(-1);
    pop();
    return v;
}

void* LuaInterface::popUserdata()
{
    void* v = toUserdata(-1);
    pop();
    return v;
}

LuaObjectPtr LuaInterface::popObject()
{
    LuaObjectPtr v = toObject(-1);
    pop();
    return v;
}

std::string LuaInterface::toString(const int index) const
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

std::string_view LuaInterface::toCString(const int index) const
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string_view(text, length) : std::string_view();
}

LuaInterface::ObjectBox* LuaInterface::objectBoxAt(lua_State* L, const int index)
{
    if (lua_type(L, index) != LUA_TUSERDATA || lua_objlen(L, index) != sizeof(ObjectBox))
        return nullptr;
    auto* box = static_cast<ObjectBox*>(lua_touserdata(L, index));
    return box->tag == ObjectBox::Tag ? box : nullptr;
}

LuaObjectPtr LuaInterface::toObject(const int index)
{
    const LuaObjectPtr* holder = toObjectRef(index);
    return holder ? *holder : LuaObjectPtr();
}

void LuaInterface::pushObject(const LuaObjectPtr& obj)
{
    if (!obj) {
        pushNil();
        return;
    }
    auto* box = static_cast<ObjectBox*>(newUserdata(sizeof(ObjectBox)));
    new (&box->object) LuaObjectPtr(obj);
    box->tag = ObjectBox::Tag;
    ++m_totalObjRefs;

    const std::type_index type(typeid(*obj));
    auto it = s_metatableMap.find(type);
    if (it == s_metatableMap.end()) {
        getGlobal(stdext::demangle_name(type.name()) + "_mt");
        it = s_metatableMap.emplace(type, ref()).first;
    }

    getRef(it->second);
    if (isNil())
        g_logger.fatal("Metatable for class '{}' not found, did you bind the C++ class?", obj->getClassName());
    setMetatable();
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    // The userdata holds a pointer to a heap copy, freed by the __gc of the shared metatable.
    auto* holder = static_cast<LuaCppFunction**>(newUserdata(sizeof(LuaCppFunction*)));
    *holder = new LuaCppFunction(func);
    ++m_totalFuncRefs;

    getRef(m_cppFunctionMetatableRef);
    setMetatable();

    pushCFunction(&LuaInterface::luaCppFunctionCallback, 1);
}

int LuaInterface::luaCollectCppFunction(lua_State* L)
{
    auto** holder = static_cast<LuaCppFunction**>(lua_touserdata(L, 1));
    if (holder && *holder) {
        CurrentStateGuard guard(g_lua.L, L);
        delete *holder;
        *holder = nullptr;
        --g_lua.m_totalFuncRefs;
    }
    return 0;
}

int LuaInterface::luaCppFunctionCallback(lua_State* L)
{
    auto** holder = static_cast<LuaCppFunction**>(lua_touserdata(L, lua_upvalueindex(1)));

    // A native call has a stack frame of its own: a floor set by an event call outside it means
    // nothing here.
    lua_State* const saved = g_lua.L;
    const int savedFloor = g_lua.m_stackFloor;
    g_lua.L = L;
    g_lua.m_stackFloor = 0;
    ++g_lua.m_cppCallbackDepth;
    const auto leave = [savedFloor, saved] {
        --g_lua.m_cppCallbackDepth;
        g_lua.m_stackFloor = savedFloor;
        g_lua.L = saved;
    };

    std::string error;
    try {
        if (!holder || !*holder || !**holder)
            throw std::bad_function_call();
        const int numRets = (**holder)(&g_lua);
        leave();
        return numRets;
    } catch (const LuaException& e) {
        error = "C++ call failed: " + g_lua.traceback(e.what(), 0);
    } catch (const std::exception& e) {
        error = "C++ std::exception: " + g_lua.traceback(e.what(), 0);
    } catch (...) {
        // A Lua error raised inside the native function (lua_error, an unprotected call) is no
        // C++ exception: it travels on to the Lua caller untouched. Only a C++ exception has a
        // current exception object; the type query would read a foreign exception's memory.
        if (!std::current_exception()) {
            leave();
            throw;
        }
        error = "Unknown C++ exception";
    }

    // The Lua error is raised outside the handler, with the message on the calling stack.
    lua_settop(L, 0);
    lua_pushlstring(L, error.data(), error.size());
    leave();
    std::string().swap(error);
    return lua_error(L);
}

int LuaInterface::luaScriptLoader(lua_State* L)
{
    CurrentStateGuard guard(g_lua.L, L);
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
    std::string error;
    {
        CurrentStateGuard guard(g_lua.L, L);
        const std::string fileName = g_lua.popString();
        try {
            g_lua.loadScript(fileName);
        } catch (const LuaException& e) {
            error = e.what();
        }
    }
    if (!error.empty()) {
        lua_pushlstring(L, error.data(), error.size());
        std::string().swap(error);
        return lua_error(L);
    }
    // The chunk runs unprotected: its errors travel on to the caller of dofile.
    lua_call(L, 0, LUA_MULTRET);
    return lua_gettop(L);
}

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
        CurrentStateGuard guard(g_lua.L, L);
        const int args = lua_gettop(L);
        const std::string folder = g_lua.toString(1);
        const bool recursive = args >= 2 && g_lua.toBoolean(2);
        const std::string contains = args >= 3 ? g_lua.toString(3) : std::string();
        lua_settop(L, 0);
        try {
            g_lua.dofilesIn(folder, recursive, contains);
        } catch (const LuaException& e) {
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

int LuaInterface::lua_loadfile(lua_State* L)
{
    std::string error;
    {
        CurrentStateGuard guard(g_lua.L, L);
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

void LuaInterface::createLuaState()
{
    L = luaL_newstate();
    if (!L)
        g_logger.fatal("Unable to create lua state");
    ++m_stateSerial;
    m_creatorThreadId = stdext::getThreadId();
    s_luaThreadId.store(m_creatorThreadId, std::memory_order_relaxed);

    luaL_openlibs(L);

    // Table of weak values for Lua functions held by native code.
    newTable();
    pushValue();
    m_weakTableRef = ref();
    newTable();
    pushString("v");
    setField("__mode");
    setMetatable();
    pop();

    // The one metatable of native function values.
    newTable();
    pushCFunction(&LuaInterface::luaCollectCppFunction);
    setField("__gc");
    m_cppFunctionMetatableRef = ref();

    // Module loader after the four standard ones.
    getGlobalField("package", "loaders");
    pushCFunction(&LuaInterface::luaScriptLoader);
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

void LuaInterface::closeLuaState()
{
    if (!L)
        return;
    lua_close(L);
    L = nullptr;
    s_metatableMap.clear();
    m_weakTableRef = -1;
    m_globalEnv = -1;
    m_cppFunctionMetatableRef = -1;
    s_luaThreadId.store(-1, std::memory_order_relaxed);
}
