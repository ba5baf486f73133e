// The single LuaJIT state of the program and the only road by which native code touches Lua:
// script loading, protected calls, references, environments, class registration and the thin
// stack operations the binder is made of. Used on the Lua thread only: the thread that created
// the state until the logic task claims it, and that thread again after the task has ended.
#pragma once
#define QUARVEL_LUAINTERFACE_H_BODY

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include <lua.hpp>

#include "declarations.h"

class LuaInterface
{
public:
    LuaInterface() = default;
    LuaInterface(const LuaInterface&) = delete;
    LuaInterface& operator=(const LuaInterface&) = delete;

    void init();
    void terminate();

    // Class registration: a class is three globals, Name (methods and static functions),
    // Name_fieldmethods (get_/set_ accessors) and Name_mt (the metatable of its objects).
    void registerSingletonClass(std::string_view className);
    void registerSingletonTable(const std::string_view className) { registerSingletonClass(className); }
    void registerClass(std::string_view className, std::string_view baseClass = "LuaObject");
    void bindSingletonFunction(
        std::string_view globalName, std::string_view functionName, const LuaCppFunction& function);
    void bindClassStaticFunction(
        std::string_view className, std::string_view functionName, const LuaCppFunction& function);
    void bindClassMemberFunction(
        std::string_view className, std::string_view functionName, const LuaCppFunction& function);
    void bindClassMemberField(std::string_view className, std::string_view field, const LuaCppFunction& getFunction,
        const LuaCppFunction& setFunction);
    void bindClassMemberGetField(std::string_view className, std::string_view field, const LuaCppFunction& getFunction);
    void bindClassMemberSetField(std::string_view className, std::string_view field, const LuaCppFunction& setFunction);
    void bindGlobalFunction(std::string_view functionName, const LuaCppFunction& function);

    // Typed registration; the class names are the demangled native names.
    template <class C, class B = LuaObject> void registerClass();
    template <class C, typename F> void bindClassStaticFunction(std::string_view functionName, const F& function);
    template <class C, typename F, class FC>
    void bindClassMemberFunction(std::string_view functionName, F FC::*function);
    template <class C, typename F, class FC> void bindClassMethod(std::string_view functionName, F FC::*function)
    {
        bindClassMemberFunction<C>(functionName, function);
    }
    template <class C, typename F1, typename F2, class FC>
    void bindClassMemberField(std::string_view field, F1 FC::*getFunction, F2 FC::*setFunction);
    template <class C, typename F, class FC> void bindClassMemberGetField(std::string_view field, F FC::*getFunction);
    template <class C, typename F, class FC> void bindClassMemberSetField(std::string_view field, F FC::*setFunction);
    template <class C> void bindClassMemberFunction(std::string_view functionName, const LuaCppFunction& function);
    template <typename F, class C>
    void bindSingletonMethod(std::string_view globalName, std::string_view functionName, F C::*function, C* instance);
    template <typename F>
    void bindSingletonFunction(std::string_view globalName, std::string_view functionName, const F& function);
    template <typename F> void bindGlobalFunction(std::string_view functionName, const F& function);

    // Events raised from native code on a field of a global table. A handler may be a function or
    // a table of functions; a missing one is skipped silently. A Lua error inside a handler is
    // logged and the caller goes on; a call from a thread that does not own the state is refused.
    template <typename... T> void callGlobalField(std::string_view global, std::string_view field, const T&... args);
    template <typename R, typename... T>
    R callGlobalField(std::string_view global, std::string_view field, const T&... args);

    // Thread ownership. The creating thread owns the state; the logic task claims it at its
    // start and gives it back to the creating thread when it ends.
    void claimLuaThread();
    void releaseLuaThread();
    static int16_t getLuaThreadId() { return s_luaThreadId.load(std::memory_order_relaxed); }
    static bool isInLuaThread();

    // Raised by the script function invalidateEventCache: every name an object remembered as
    // missing is looked up again.
    static uint32_t getEventCacheGeneration() { return s_eventCacheGeneration; }
    static void invalidateEventCache() { ++s_eventCacheGeneration; }

    bool safeRunScript(const std::string& fileName);
    void runScript(const std::string& fileName);
    void runBuffer(std::string_view buffer, const std::string& source);
    void loadScript(const std::string& fileName);
    void loadFunction(std::string_view buffer, const std::string& source = "lua function buffer");
    void evaluateExpression(std::string_view expression, const std::string& source = "lua expression");

    std::string traceback(std::string_view errorMessage = "", int level = 0);
    // Raises message as a Lua error inside a native call from Lua; with no such call running it
    // throws stdext::exception.
    void error(std::string_view message);
    std::string getCurrentSourcePath(int level = 0);
    std::string getSource(int level = 2);

    // Calls what lies below its numArgs arguments: a function; each function of a table with
    // the same arguments, until one answers true (then one boolean says whether one did); or
    // nothing for nil. Unless numRets is -1 nils pad the results to numRets. Returns their number.
    int safeCall(int numArgs = 0, int numRets = -1);
    // Calls the function below its numArgs arguments with a traceback handler. A Lua error is
    // logged as "Lua exception: {}" and thrown as LuaException. Unless numRets is -1 the results
    // are cut or padded with nil to numRets. Returns the number of results left.
    int pcall(int numArgs = 0, int numRets = 0);

    int newSandboxEnv();
    int getGlobalEnvironment() const { return m_globalEnv; }
    void setGlobalEnvironment(int env);
    void resetGlobalEnvironment() { setGlobalEnvironment(m_globalEnv); }

    template <typename... T> int luaCallGlobalField(std::string_view global, std::string_view field, const T&... args);

    void collectGarbage() const;

    void loadBuffer(std::string_view buffer, const std::string& source);

    int ref();
    int weakRef();
    void unref(int ref) const;
    // Frees a registry entry made in the state of that serial, from any thread: the state is only
    // touched by its own thread, so a release from elsewhere travels there through the main
    // dispatcher. An entry of a state closed since is left alone.
    static void releaseRef(int ref, uint32_t stateSerial);

    const char* typeName(int index = -1) const { return lua_typename(L, lua_type(L, index)); }

    void insert(const int index) { lua_insert(L, index); }
    void remove(const int index) { lua_remove(L, index); }
    bool next(const int index = -2) { return lua_next(L, index) != 0; }

    void getRef(const int ref) const { lua_rawgeti(L, LUA_REGISTRYINDEX, ref); }
    void getWeakRef(int weakRef);

    void setFenv(const int index) { lua_setfenv(L, index); }
    void getFenv(const int index) { lua_getfenv(L, index); }

    void getMetatable(const int index = -1) { lua_getmetatable(L, index); }
    void getField(const char* key, const int index = -1) { lua_getfield(L, index, key); }
    void getField(const std::string_view key, const int index = -1)
    {
        lua_pushlstring(L, key.data(), key.size());
        lua_gettable(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    }
    void getTable(const int index = -2) { lua_gettable(L, index); }
    void getGlobal(const std::string_view key) { getField(key, LUA_GLOBALSINDEX); }
    void getGlobalField(std::string_view globalKey, std::string_view fieldKey);

    void setMetatable(const int index = -2) { lua_setmetatable(L, index); }
    void setField(const char* key, const int index = -2) { lua_setfield(L, index, key); }
    void setField(const std::string_view key, const int index = -2)
    {
        // The key goes below the value, so indices relative to the top move by one.
        lua_pushlstring(L, key.data(), key.size());
        lua_insert(L, -2);
        lua_settable(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
    }
    void setTable(const int index = -3) { lua_settable(L, index); }
    void setGlobal(const std::string_view key) { setField(key, LUA_GLOBALSINDEX); }

    void rawGet(const int index = -1) { lua_rawget(L, index); }
    void rawGeti(const int n, const int index = -1) { lua_rawgeti(L, index, n); }
    void rawSet(const int index = -3) { lua_rawset(L, index); }
    void rawSeti(const int n, const int index = -2) { lua_rawseti(L, index, n); }

    void newTable() const { lua_newtable(L); }
    void createTable(const int narr, const int nrec) const { lua_createtable(L, narr, nrec); }
    void* newUserdata(const int size) const { return lua_newuserdata(L, size); }

    void pop(const int n = 1)
    {
        if (n > 0)
            lua_pop(L, n);
    }
    long popInteger();
    double popNumber();
    bool popBoolean();
    std::string popString();
    void* popUserdata();
    LuaObjectPtr popObject();

    void pushNil() const { lua_pushnil(L); }
    void pushInteger(const long v) const { lua_pushinteger(L, v); }
    void pushNumber(const double v) const { lua_pushnumber(L, v); }
    void pushBoolean(const bool v) const { lua_pushboolean(L, v); }
    void pushString(const std::string_view v) const { lua_pushlstring(L, v.data(), v.size()); }
    void pushCString(const char* v) const { lua_pushstring(L, v); }
    void pushLightUserdata(void* p) const { lua_pushlightuserdata(L, p); }
    void pushThread() const { lua_pushthread(L); }
    void pushValue(const int index = -1) const { lua_pushvalue(L, index); }
    void pushObject(const LuaObjectPtr& obj);
    void pushCFunction(const lua_CFunction func, const int n = 0) const { lua_pushcclosure(L, func, n); }
    void pushCppFunction(const LuaCppFunction& func);

    bool isNil(const int index = -1) const { return lua_isnil(L, index); }
    bool isBoolean(const int index = -1) const { return lua_isboolean(L, index); }
    bool isNumber(const int index = -1) const { return lua_isnumber(L, index) != 0; }
    bool isString(const int index = -1) const { return lua_isstring(L, index) != 0; }
    bool isTable(const int index = -1) const { return lua_istable(L, index); }
    bool isFunction(const int index = -1) const { return lua_isfunction(L, index); }
    bool isCFunction(const int index = -1) const { return lua_iscfunction(L, index) != 0; }
    bool isLuaFunction(const int index = -1) const { return isFunction(index) && !isCFunction(index); }
    bool isUserdata(const int index = -1) const { return lua_isuserdata(L, index) != 0; }

    bool toBoolean(const int index = -1) const { return lua_toboolean(L, index) != 0; }
    long toInteger(const int index = -1) const { return lua_tointeger(L, index); }
    double toNumber(const int index = -1) const { return lua_tonumber(L, index); }
    std::string toString(int index = -1) const;
    std::string_view toCString(int index = -1) const;
    void* toUserdata(const int index = -1) const { return lua_touserdata(L, index); }
    // The object held by an object userdata; empty for any other value.
    LuaObjectPtr toObject(int index = -1);
    // The reference held inside an object userdata, without copying it; null for any other value.
    const LuaObjectPtr* toObjectRef(const int index = -1) const { return toObjectRef(L, index); }
    static const LuaObjectPtr* toObjectRef(lua_State* state, const int index)
    {
        // Only a full userdata of the box's size can be one; the tag tells it from any other.
        if (lua_type(state, index) != LUA_TUSERDATA || lua_objlen(state, index) != sizeof(ObjectBox))
            return nullptr;
        const auto* box = static_cast<const ObjectBox*>(lua_touserdata(state, index));
        return box->tag == ObjectBox::Tag ? &box->object : nullptr;
    }

    void call(const int numArgs = 0, const int numRets = 0) { lua_call(L, numArgs, numRets); }
    void error() { lua_error(L); }

    int stackSize() const { return lua_gettop(L); }
    // The same slot counted from the bottom, so it stays valid while values are pushed.
    int absIndex(const int index) const
    {
        return index < 0 && index > LUA_REGISTRYINDEX ? stackSize() + index + 1 : index;
    }
    // Cuts the stack to n values or pads it with nil up to n.
    void setStackSize(const int n) { lua_settop(L, n); }
    void clearStack()
    {
        if (L)
            lua_settop(L, 0);
    }
    // What building a LuaException empties: the whole stack, or, while an event call runs, only
    // what lies above the point where the event began, so the native caller's own values survive
    // a failing handler.
    void clearStackToFloor()
    {
        if (L && lua_gettop(L) > m_stackFloor)
            lua_settop(L, m_stackFloor);
    }

    // Marks the current top as the floor for one scope (an event call into Lua).
    class StackFloorGuard
    {
    public:
        explicit StackFloorGuard(LuaInterface& lua)
            : StackFloorGuard(lua, lua.stackSize())
        { }
        StackFloorGuard(LuaInterface& lua, const int floor)
            : m_lua(lua)
            , m_saved(lua.m_stackFloor)
        {
            lua.m_stackFloor = floor;
        }
        ~StackFloorGuard() { m_lua.m_stackFloor = m_saved; }
        StackFloorGuard(const StackFloorGuard&) = delete;
        StackFloorGuard& operator=(const StackFloorGuard&) = delete;

    private:
        LuaInterface& m_lua;
        int m_saved;
    };

    void clearTable(int index = -1);

    int getWeakTableRef() const { return m_weakTableRef; }
    int getCppCallbackDepth() const { return m_cppCallbackDepth; }
    int getTotalObjRefs() const { return m_totalObjRefs; }
    int getTotalFuncRefs() const { return m_totalFuncRefs; }
    bool hasState() const { return L != nullptr; }
    // Changes each time a state is created, so values kept from a closed state are recognised.
    uint32_t getStateSerial() const { return m_stateSerial; }
    lua_State* getState() const { return L; }

    // Casts the value at index or throws LuaBadValueCastException.
    template <class T> T castValue(int index = -1);

    template <typename T, typename... Args> int polymorphicPush(const T& v, const Args&... args);
    int polymorphicPush() { return 0; }

    // The call gate through which every native function is entered from Lua.
    static int luaCppFunctionCallback(lua_State* L);

    // Logs a Lua error that ended an event call, unless the protected call already did.
    static void reportEventError(const LuaException& e);

private:
    void createLuaState();
    void closeLuaState();

    // The native halves of the metatables and of the replaced script loaders.
    static int luaScriptLoader(lua_State* L);
    static int lua_dofile(lua_State* L);
    static int lua_dofiles(lua_State* L);
    static int lua_loadfile(lua_State* L);
    static int luaErrorHandler(lua_State* L);
    static int luaCollectCppFunction(lua_State* L);
    static int luaObjectGetEvent(lua_State* L);
    static int luaObjectSetEvent(lua_State* L);
    static int luaObjectEqualEvent(lua_State* L);
    static int luaObjectCollectEvent(lua_State* L);

    void dofilesIn(const std::string& folder, bool recursive, const std::string& contains);
    std::string tracebackOf(lua_State* state, std::string_view errorMessage, int level);
    // The memory of an object userdata: one shared reference, and a tag that tells it from every
    // other kind of userdata (native functions, files).
    struct ObjectBox
    {
        static constexpr uint64_t Tag = 0x4f626a4c7561426fULL;
        LuaObjectPtr object;
        uint64_t tag;
    };
    static ObjectBox* objectBoxAt(lua_State* L, int index);

    lua_State* L { nullptr };
    int m_weakTableRef { -1 };
    int m_cppCallbackDepth { 0 };
    int m_stackFloor { 0 };
    int m_totalObjRefs { 0 };
    int m_totalFuncRefs { 0 };
    int m_globalEnv { -1 };
    int m_cppFunctionMetatableRef { -1 };
    int16_t m_creatorThreadId { -1 };
    uint32_t m_stateSerial { 0 };

    inline static std::atomic<int16_t> s_luaThreadId { -1 };
    inline static uint32_t s_eventCacheGeneration { 0 };
    inline static int32_t s_weakKey { 0 };
};

extern LuaInterface g_lua;

#include "luavaluecasts.h"

#include "luabinder.h"

#include "luainterface_templates.h"
