// The single LuaJIT state of the program and the only road by which native code touches Lua:
// script loading, protected calls, references, environments, class registration and the thin
// stack operations the binder is made of. Used on the Lua thread only: the thread that created
// the state until the logic task claims it, and that thread again after the task has ended.
// LuaJIT's headers stay inside the engine's sources, so every class that scripts see can include
// this one.
#pragma once
#define QUARVEL_LUAINTERFACE_H_BODY

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <thread>

#include "declarations.h"
#include "luaeventcall.h"
#include "luaobjectbox.h"

class LuaInterface
{
public:
    LuaInterface() = default;
    ~LuaInterface();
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

    // Typed registration; the class names are the demangled native names. Each bound function is
    // a plain C function made for its signature, holding the function or member pointer (and the
    // singleton's instance) in its one upvalue. The bind members are defined in luabinder.h,
    // which a file that binds functions includes; a class alone is registered with this header.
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
    // The member (or function) named as a template argument: a thunk of its own calls it directly,
    // with nothing to read back from the function value on each call.
    template <class C, auto Method> void bindClassMemberFunction(std::string_view functionName);
    template <auto Function> void bindGlobalFunction(std::string_view functionName);
    template <class C, auto Method> void bindClassMethod(std::string_view functionName)
    {
        bindClassMemberFunction<C, Method>(functionName);
    }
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
    static std::thread::id getLuaThreadId() { return s_luaThreadId.load(std::memory_order_relaxed); }
    static bool isInLuaThread()
    {
        const std::thread::id owner = s_luaThreadId.load(std::memory_order_relaxed);
        return owner == std::thread::id() || owner == std::this_thread::get_id();
    }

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
    // A handlerSlot above 0 names where the caller has pushed the error handler (pushErrorHandler)
    // below the function, which spares moving it in and out of the stack.
    int safeCall(int numArgs = 0, int numRets = -1, int handlerSlot = 0);
    // Calls the function below its numArgs arguments with a traceback handler. A Lua error is
    // logged as "Lua exception: {}" and thrown as LuaException. Unless numRets is -1 the results
    // are cut or padded with nil to numRets. Returns the number of results left.
    int pcall(int numArgs = 0, int numRets = 0);
    // Pushes the traceback handler that pcall uses; made once per state.
    void pushErrorHandler() { lua_rawgeti(L, luastack::Registry, m_errorHandlerRef); }
    // pcall with that handler already pushed at handlerSlot, below the function.
    int pcallAbove(int handlerSlot, int numArgs, int numRets);

    int newSandboxEnv();
    int getGlobalEnvironment() const { return m_globalEnv; }
    void setGlobalEnvironment(int env);
    void resetGlobalEnvironment() { setGlobalEnvironment(m_globalEnv); }

    template <typename... T> int luaCallGlobalField(std::string_view global, std::string_view field, const T&... args);
    // The first half of callGlobalField: refuses a call from another thread, opens the event call
    // and pushes globals[global][field]. Gives what was found: nothing to call, a plain function,
    // or another value (a table of handlers, or one that cannot be called).
    enum class GlobalHandler
    {
        Absent,
        Function,
        Other
    };
    GlobalHandler openGlobalFieldCall(LuaEventCall& call, std::string_view global, std::string_view field);
    // The same lookup as a quick event, while statistics are paused (General otherwise, and for a
    // call from another thread, which the general path refuses).
    LuaQuickEvent::Start openQuickGlobalField(LuaQuickEvent& event, std::string_view global, std::string_view field);

    void collectGarbage() const;

    void loadBuffer(std::string_view buffer, const std::string& source);

    int ref();
    int weakRef();
    void unref(int ref) const;
    // Frees a registry entry made in the state of that serial, from any thread: the state is only
    // touched by its own thread, so a release from elsewhere travels there through the main
    // dispatcher. An entry of a state closed since is left alone.
    static void releaseRef(int ref, uint32_t stateSerial);

    const char* typeName(int index = -1) const;

    void insert(int index);
    void remove(int index);
    bool next(int index = -2);

    void getRef(int ref) const;
    void getWeakRef(const int weakRef)
    {
        lua_rawgeti(L, luastack::Registry, m_weakTableRef);
        lua_rawgeti(L, -1, weakRef);
        lua_replace(L, -2);
    }

    void setFenv(int index);
    void getFenv(int index);

    void getMetatable(int index = -1);
    void getField(const char* key, int index = -1);
    void getField(std::string_view key, int index = -1);
    void getTable(int index = -2);
    void getGlobal(std::string_view key);
    void getGlobalField(std::string_view globalKey, std::string_view fieldKey);

    void setMetatable(int index = -2);
    void setField(const char* key, int index = -2);
    void setField(std::string_view key, int index = -2);
    void setTable(int index = -3);
    void setGlobal(std::string_view key);

    void rawGet(int index = -1);
    void rawGeti(int n, int index = -1);
    void rawSet(int index = -3);
    void rawSeti(int n, int index = -2);

    void newTable() const;
    void createTable(int narr, int nrec) const;
    void* newUserdata(int size) const;

    void pop(int n = 1);
    long popInteger();
    double popNumber();
    bool popBoolean();
    std::string popString();
    void* popUserdata();
    LuaObjectPtr popObject();

    void pushNil() const;
    void pushInteger(long v) const;
    void pushNumber(double v) const;
    void pushBoolean(bool v) const;
    void pushString(std::string_view v) const;
    void pushCString(const char* v) const;
    void pushLightUserdata(void* p) const;
    void pushThread() const;
    void pushValue(int index = -1) const;
    void pushObject(const LuaObjectPtr& obj);
    // The same, the box taking over the reference: a new object handed to Lua costs no count change.
    void pushObject(LuaObjectPtr&& obj);
    void pushCFunction(LuaCFunction func, int n = 0) const;
    void pushCppFunction(const LuaCppFunction& func);

    bool isNil(int index = -1) const;
    bool isBoolean(int index = -1) const;
    bool isNumber(int index = -1) const;
    bool isString(int index = -1) const;
    bool isTable(int index = -1) const;
    bool isFunction(int index = -1) const;
    bool isCFunction(int index = -1) const;
    bool isLuaFunction(const int index = -1) const { return isFunction(index) && !isCFunction(index); }
    bool isUserdata(int index = -1) const;

    bool toBoolean(int index = -1) const;
    long toInteger(int index = -1) const;
    double toNumber(int index = -1) const;
    std::string toString(int index = -1) const;
    std::string_view toCString(int index = -1) const;
    void* toUserdata(int index = -1) const;
    // The object held by an object userdata; empty for any other value.
    LuaObjectPtr toObject(int index = -1);
    // The reference held inside an object userdata, without copying it; null for any other value.
    const LuaObjectPtr* toObjectRef(const int index = -1) const { return toObjectRef(L, index); }
    static const LuaObjectPtr* toObjectRef(lua_State* const state, const int index)
    {
        const LuaObjectBox* box = LuaObjectBox::at(state, index);
        return box ? &box->object : nullptr;
    }

    void call(int numArgs = 0, int numRets = 0);
    void error();

    int stackSize() const;
    // The same slot counted from the bottom, so it stays valid while values are pushed.
    int absIndex(int index) const;
    // Cuts the stack to n values or pads it with nil up to n.
    void setStackSize(int n);
    void clearStack();
    // What building a LuaException empties: the whole stack, or, while an event call runs, only
    // what lies above the point where the event began, so the native caller's own values survive
    // a failing handler.
    void clearStackToFloor();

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

    // The floor itself, for an event call that sets it at its start and puts it back at its end.
    int stackFloor() const { return m_stackFloor; }
    void setStackFloor(const int floor) { m_stackFloor = floor; }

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

    // Logs a Lua error that ended an event call, unless the protected call already did.
    static void reportEventError(const LuaException& e);
    // Runs an event opened as a quick one: pushes the arguments above the pushed values already
    // there (the object, for an object's event), calls the handler and empties the stack back to
    // where the event began. A Lua error is logged and the caller goes on.
    template <typename... T> void runQuickEvent(const LuaQuickEvent& event, int pushed, const T&... args);
    // The quick event's rare half: calls a handler that is no plain function (a table of
    // handlers) with the numArgs values above it, or logs the failed protected call of a plain one.
    void finishQuickEvent(const LuaQuickEvent& event, int numArgs, bool plainCallFailed);
    // With the message of a failed protected call on top: logs it as "Lua exception: {}" and throws
    // it as a LuaException marked reported.
    [[noreturn]] void throwProtectedCallError();

    // The classes registered in the current state, with their lookup caches.
    LuaClassRegistry& classes() { return *m_classes; }

    // One native call from Lua, from its entry through the call gate to its exit: the calling
    // state (a coroutine's, perhaps) is the current one while it runs, the native call depth is
    // raised and the call's arguments lie below the stack floor.
    struct NativeCallFrame
    {
        lua_State* savedState;
        int savedFloor;
        // The callable held in the function's upvalue.
        void* callable;
        // A member call's object, read from slot 1: null for nil (or nothing); selfIsObject is
        // false when the slot holds any other value.
        LuaObject* self;
        bool selfIsObject;
    };
    // Enters a native call of numArgs arguments, which become the floor; with FixStack the stack
    // is first cut or padded with nil to that many values (a call whose conversions all read a
    // slot beyond the top as nil needs no padding). With numArgs of -1 the stack is left as it is
    // and the floor is 0. A member call reads its object too. Inline in every thunk, so a bound
    // call pays no call of its own to get in (defined in luabinder.h).
    template <bool Member, bool FixStack, bool Upvalue>
    void enterNativeCall(lua_State* state, int numArgs, NativeCallFrame& frame);
    void leaveNativeCall(const NativeCallFrame& frame)
    {
        --m_cppCallbackDepth;
        m_stackFloor = frame.savedFloor;
        L = frame.savedState;
    }
    // Inside a catch block of the call gate: keeps the message of a native exception and gives
    // true, or gives false for a Lua error passing through on its way to the Lua caller.
    bool keepNativeCallError();
    // After that catch block: leaves the call and raises the kept message as a Lua error.
    int raiseNativeCallError(lua_State* state, const NativeCallFrame& frame);

    // Pushes a native function value: thunk as a C closure whose one upvalue holds a copy of the
    // callable of size bytes (made by copy, ended by destroy; a null copy copies the bytes).
    void pushNativeFunction(LuaCFunction thunk, const void* callable, std::size_t size,
        void (*copy)(void* to, const void* from), void (*destroy)(void* callable));

    // The memory of a native function value before its callable: the callable's destructor.
    static constexpr std::size_t NativeFunctionHeader = sizeof(void*);

private:
    friend class LuaClassRegistry;
    friend class LuaEventCall;

    void createLuaState();
    void closeLuaState();

    // Stores the value on top of the stack, and pops it, where the registration operations put
    // their functions: a field of a global table, a class's methods or one of its accessors.
    void setGlobalTableField(std::string_view globalName, std::string_view field);
    void setClassAccessor(std::string_view className, std::string_view prefix, std::string_view field);

    // The native halves of the replaced script loaders and of the error handler.
    static int luaScriptLoader(lua_State* L);
    static int lua_dofile(lua_State* L);
    static int lua_dofiles(lua_State* L);
    static int lua_loadfile(lua_State* L);
    static int luaErrorHandler(lua_State* L);
    static int luaCollectFunction(lua_State* L);

    void installScriptLoaders();
    // What pcall does after the call; and with a failed call, log its error and throw it.
    int protectedCallResults(int status, int funcIndex, int numRets);
    void dofilesIn(const std::string& folder, bool recursive, const std::string& contains);
    std::string tracebackOf(lua_State* state, std::string_view errorMessage, int level);

    lua_State* L { nullptr };
    int m_weakTableRef { -1 };
    int m_cppCallbackDepth { 0 };
    int m_stackFloor { 0 };
    int m_totalObjRefs { 0 };
    int m_totalFuncRefs { 0 };
    int m_globalEnv { -1 };
    int m_functionMetatableRef { -1 };
    int m_errorHandlerRef { -1 };
    std::thread::id m_creatorThreadId;
    uint32_t m_stateSerial { 0 };
    std::unique_ptr<LuaClassRegistry> m_classes;
    // The message of a native exception between the catch block that took it and the Lua error.
    std::string m_nativeCallError;

    inline static std::atomic<std::thread::id> s_luaThreadId;
    inline static uint32_t s_eventCacheGeneration { 0 };
    inline static int32_t s_weakKey { 0 };
};

extern LuaInterface g_lua;

#include "luavaluecasts.h"

#include "luainterface_templates.h"
