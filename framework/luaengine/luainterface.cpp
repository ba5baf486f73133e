/*
 * Owns the life of the Lua state and carries calls and values between native code and scripts.
 * init() makes the state with its helper tables and the class registry, then binds the base class;
 * terminate() takes the hooks out and closes the state. Native functions enter Lua as closures
 * over a userdata box, and their C++ exceptions are raised again as Lua errors, while a failed
 * protected call becomes a LuaException. Nearly everything works on the stack of the shared member
 * L, and unwinding after an error stops at m_stackFloor, below which an outer event call keeps its
 * values.
 */
#include "luainterface.h"

#include <cstring>
#include <new>

#include <lua.hpp>

#include <framework/core/logger.h>
#include <framework/core/logicthread.h>
#include <framework/core/resourcemanager.h>

#include "luabinder.h"
#include "luaclassregistry.h"
#include "luainternal.h"
#include "luanametable.h"
#include "luaobject.h"

LuaInterface g_lua;

namespace {

constexpr std::string_view TracebackMarker = "stack traceback:";

// The memory of a native function value: the callable's destructor, then the callable itself.
struct FunctionBox
{
    // Null for a callable that was copied as plain bytes, and null again once the callable has
    // been destroyed.
    void (*destroy)(void* callable);

    // The callable starts right behind the header in the same userdata block, so the collector
    // frees both together.
    void* callable() { return reinterpret_cast<char*>(this) + sizeof(FunctionBox); }
};

// A field added to the box must be matched in NativeFunctionHeader, or code that finds the
// callable by that constant would read the wrong bytes.
static_assert(sizeof(FunctionBox) == LuaInterface::NativeFunctionHeader);
// The thunks read the stack through the declarations of luastackapi.h.
static_assert(luastack::TypeNil == LUA_TNIL && luastack::TypeUserdata == LUA_TUSERDATA);
static_assert(luastack::FirstUpvalue == lua_upvalueindex(1) && luastack::Registry == LUA_REGISTRYINDEX);

} // namespace

LuaInterface::~LuaInterface() = default;

void LuaInterface::init()
{
    createLuaState();

    // The environment of the main thread: module sandboxes fall back to it.
    pushThread();
    // The environment lands above the thread; ref() then takes it off the stack and pop() removes
    // the thread.
    getFenv(-1);
    m_globalEnv = ref();
    pop();

    registerClass<LuaObject, LuaObject>();
    bindClassMemberFunction<LuaObject, &LuaObject::getClassName>("getClassName");
    // A static of the class that takes the object itself, so that scripts call it with a dot.
    luabinder::push_member<LuaObject>(&LuaObject::luaGetFieldsTable);
    // Takes the function that push_member left on top and stores it in the class's global table,
    // so the class has to be registered first.
    setGlobalTableField("LuaObject", "getFieldsTable");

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
    // Both hooks read the state, so they go before it is closed; a message logged by a __gc
    // handler during the close then asks for no traceback.
    g_logger.setTracebackSource({});
    g_resources.setScriptFolderLookup({});
    closeLuaState();
}

// Records the calling thread as the Lua thread until releaseLuaThread() gives the role back to the
// state's creator. The relaxed store orders no other memory, so whatever hands the state from
// thread to thread must synchronize it.
void LuaInterface::claimLuaThread()
{
    s_luaThreadId.store(std::this_thread::get_id(), std::memory_order_relaxed);
}

void LuaInterface::releaseLuaThread()
{
    s_luaThreadId.store(m_creatorThreadId, std::memory_order_relaxed);
}

// Registration. Functions are stored with lua_settable, so the accessor tables see what is
// written into them.

void LuaInterface::registerSingletonClass(const std::string_view className)
{
    // A second call with the same name puts an empty table in place of the first, and functions
    // bound before are no longer reached through the global.
    newTable();
    setGlobal(className);
}

void LuaInterface::registerClass(const std::string_view className, const std::string_view baseClass)
{
    m_classes->registerClass(className, baseClass);
}

void LuaInterface::setGlobalTableField(const std::string_view globalName, const std::string_view field)
{
    // Consumes the value on top. The stack goes from value to value, table, then to table, value
    // after the insert, and to table alone once the field is set; the last pop removes that.
    getGlobal(globalName);
    insert(-2);
    setField(field);
    pop();
}

// Files the function on top of the stack among the class's accessors: class "Thing", prefix "get_"
// and field "size" give Thing_fieldmethods["get_size"]. The 13 in the reserve is the length of
// "_fieldmethods".
void LuaInterface::setClassAccessor(
    const std::string_view className, const std::string_view prefix, const std::string_view field)
{
    std::string name;
    name.reserve(className.size() + 13);
    name.append(className).append("_fieldmethods");
    getGlobal(name);
    insert(-2);
    name.assign(prefix).append(field);
    setField(name);
    pop();
}

void LuaInterface::bindSingletonFunction(
    const std::string_view globalName, const std::string_view functionName, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobalTableField(globalName, functionName);
}

void LuaInterface::bindClassStaticFunction(
    const std::string_view className, const std::string_view functionName, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobalTableField(className, functionName);
}

// Stored just as a static function is, so a member and a static of the same name overwrite each
// other.
void LuaInterface::bindClassMemberFunction(
    const std::string_view className, const std::string_view functionName, const LuaCppFunction& function)
{
    bindClassStaticFunction(className, functionName, function);
}

void LuaInterface::bindClassMemberField(const std::string_view className, const std::string_view field,
    const LuaCppFunction& getFunction, const LuaCppFunction& setFunction)
{
    // An empty function leaves its accessor unset, so a field can be bound for reading or for
    // writing alone.
    if (getFunction)
        bindClassMemberGetField(className, field, getFunction);
    if (setFunction)
        bindClassMemberSetField(className, field, setFunction);
}

void LuaInterface::bindClassMemberGetField(
    const std::string_view className, const std::string_view field, const LuaCppFunction& getFunction)
{
    pushCppFunction(getFunction);
    setClassAccessor(className, "get_", field);
}

void LuaInterface::bindClassMemberSetField(
    const std::string_view className, const std::string_view field, const LuaCppFunction& setFunction)
{
    pushCppFunction(setFunction);
    setClassAccessor(className, "set_", field);
}

void LuaInterface::bindGlobalFunction(const std::string_view functionName, const LuaCppFunction& function)
{
    pushCppFunction(function);
    setGlobal(functionName);
}

// Null is answered with nil here, because the registry picks the metatable by the object's
// run-time type and needs an object for that.
void LuaInterface::pushObject(LuaObjectPtr&& obj)
{
    if (!obj) {
        pushNil();
        return;
    }
    m_classes->pushObject(std::move(obj));
}

void LuaInterface::pushObject(const LuaObjectPtr& obj)
{
    if (!obj) {
        pushNil();
        return;
    }
    m_classes->pushObject(obj);
}

void LuaInterface::pushCppFunction(const LuaCppFunction& func)
{
    luabinder::push_function(&luabinder::raw_thunk<LuaCppFunction>, func);
}

// Pushes one closure whose only upvalue is a userdata with the callable inside, so the callable
// lives as long as the closure. A null copy means that its bytes may be copied as they are.
void LuaInterface::pushNativeFunction(const LuaCFunction thunk, const void* callable, const std::size_t size,
    void (*copy)(void* to, const void* from), void (*destroy)(void* callable))
{
    auto* box = static_cast<FunctionBox*>(lua_newuserdata(L, sizeof(FunctionBox) + size));
    // If copy throws, the box has no metatable yet: the collector frees the memory without running
    // luaCollectFunction, and the count below is untouched.
    box->destroy = nullptr;
    if (copy)
        copy(box->callable(), callable);
    else
        std::memcpy(box->callable(), callable, size);
    // Only a copied callable needs ending; set once it exists.
    box->destroy = destroy;
    // Counted down again in luaCollectFunction when the box is collected.
    ++m_totalFuncRefs;

    lua_rawgeti(L, LUA_REGISTRYINDEX, m_functionMetatableRef);
    lua_setmetatable(L, -2);
    lua_pushcclosure(L, thunk, 1);
}

int LuaInterface::luaCollectFunction(lua_State* L)
{
    auto* box = static_cast<FunctionBox*>(lua_touserdata(L, 1));
    if (!box)
        return 0;
    if (box->destroy) {
        // The callable may hold Lua values of its own, released on this state.
        const LuaCurrentState current(g_lua.L, L);
        box->destroy(box->callable());
        box->destroy = nullptr;
    }
    --g_lua.m_totalFuncRefs;
    return 0;
}

// The call gate's halves.

bool LuaInterface::keepNativeCallError()
{
    // A Lua error raised inside the native function (lua_error, an unprotected call) is no C++
    // exception: it travels on to the Lua caller untouched. Only a C++ exception has a current
    // exception object; the type query would read a foreign exception's memory.
    if (!std::current_exception())
        return false;
    // Rethrown to sort the exception by type. The text goes into a member, so that no C++
    // exception is still being handled when raiseNativeCallError leaves through lua_error.
    try {
        throw;
    } catch (const LuaException& e) {
        m_nativeCallError = "C++ call failed: " + traceback(e.what(), 0);
    } catch (const std::exception& e) {
        m_nativeCallError = "C++ std::exception: " + traceback(e.what(), 0);
    } catch (...) {
        m_nativeCallError = "Unknown C++ exception";
    }
    return true;
}

int LuaInterface::raiseNativeCallError(lua_State* state, const NativeCallFrame& frame)
{
    lua_settop(state, 0);
    lua_pushlstring(state, m_nativeCallError.data(), m_nativeCallError.size());
    // Lua has its own copy by now. The buffer is freed here because lua_error does not return.
    std::string().swap(m_nativeCallError);
    // The entry's bookkeeping has to be undone before lua_error, since nothing after that call
    // runs.
    leaveNativeCall(frame);
    return lua_error(state);
}

void luabinder::warnNilObject()
{
    g_logger.warning("Lua warning: member function call skipped because the passed object is nil");
}

void luabinder::throwBadObject(const int index, const std::string& (*expectedType)())
{
    // typeName() is evaluated before the exception's constructor cuts the stack, while the index
    // still counts. The expected type comes as a function, so its name is worked out only on this
    // failing path.
    throw LuaBadValueCastException(g_lua.typeName(index), expectedType());
}

void luabinder::throwBadArgument(const int index, const std::string& nativeType)
{
    throw LuaBadValueCastException(g_lua.typeName(index), nativeType);
}

// Calls debug.traceback(message, level) protected and leaves the stack as it was. The result is
// empty when there is no state, when scripts have replaced the debug functions with something
// else, or when the call fails. Level 0 starts at the traceback function itself, level 1 at the
// function that was running.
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
    // With the debug table gone, one value remains to be popped on each way out.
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
    // Inside a native call made by Lua the message is raised as a Lua error, which does not
    // return. Without such a call there may be no Lua caller to catch it, so it becomes a C++
    // exception.
    if (m_cppCallbackDepth > 0) {
        pushString(message);
        error();
    } else {
        throw stdext::exception(std::string(message));
    }
}

// Calls the value that lies below the numArgs top values and returns how many results took its
// place. A function is called once, a table has its handlers called in turn, nil is dropped with
// its arguments, and anything else throws. A handlerSlot above 0 names an error handler already on
// the stack; otherwise pcall pushes one for each call.
int LuaInterface::safeCall(const int numArgs, const int numRets, const int handlerSlot)
{
    // With 5 values on the stack and 2 arguments, the function lies in slot 3 and its arguments in
    // 4 and 5.
    const int funcIndex = stackSize() - numArgs;
    int rets = 0;
    const auto protectedCall = [this, handlerSlot](const int args) {
        return handlerSlot > 0 ? pcallAbove(handlerSlot, args, -1) : pcall(args, -1);
    };

    if (isFunction(funcIndex)) {
        rets = protectedCall(numArgs);
        // The call kept all its results, so a wrong count shows here. A function must match
        // numRets exactly, while a nil is padded below.
        if (numRets != -1 && rets != numRets)
            throw LuaException("function call didn't return the expected number of results", 0);
        return rets;
    }

    if (isTable(funcIndex)) {
        // Each handler of the table gets copies of the same arguments; the first to answer true
        // consumes the event.
        bool done = false;
        // The walk's stack is table, arguments, key, handler, copied arguments. A call uses up the
        // handler and the copies, so the key is on top again for the next step. The order of the
        // handlers is whatever lua_next gives.
        pushNil();
        while (next(funcIndex)) {
            if (!isFunction())
                throw LuaException("attempt to call a non function", 0);
            for (int i = 1; i <= numArgs; ++i)
                pushValue(funcIndex + i);
            const int handlerRets = protectedCall(numArgs);
            // A single result is read as a boolean and no result counts as false; two or more end
            // the walk with an exception.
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
        // The answer is one boolean, false for an empty table too.
        if (numRets == 1 || numRets == -1) {
            pushBoolean(done);
            rets = 1;
        }
    } else if (isNil(funcIndex)) {
        setStackSize(funcIndex - 1);
    } else {
        throw LuaException("attempt to call a non function value", 0);
    }

    // Pads up to the count asked for: a nil handler with numRets 2 gives two nils.
    while (numRets != -1 && rets < numRets) {
        pushNil();
        ++rets;
    }
    return rets;
}

int LuaInterface::pcall(const int numArgs, const int numRets)
{
    const int funcIndex = lua_gettop(L) - numArgs;
    // The handler is made once per state: pushing it allocates nothing.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_errorHandlerRef);
    // The handler takes the function's slot and the function moves up by one with its arguments.
    // funcIndex therefore names the handler during the call and, once that is removed, the first
    // result.
    lua_insert(L, funcIndex);
    const int status = lua_pcall(L, numArgs, numRets == -1 ? LUA_MULTRET : numRets, funcIndex);
    // Removed after a failure as well, which leaves the error message on top for
    // throwProtectedCallError.
    lua_remove(L, funcIndex);
    return protectedCallResults(status, funcIndex, numRets);
}

// Works like pcall, but the error handler was pushed beforehand and stays in its slot, so one
// handler serves several calls, such as safeCall's walk over a table.
int LuaInterface::pcallAbove(const int handlerSlot, const int numArgs, const int numRets)
{
    // Only a call that keeps all results needs to know where they begin.
    const int funcIndex = numRets == -1 ? lua_gettop(L) - numArgs : 0;
    const int status = lua_pcall(L, numArgs, numRets == -1 ? LUA_MULTRET : numRets, handlerSlot);
    if (status != 0) [[unlikely]]
        throwProtectedCallError();
    // With a count given, the call itself cut or padded the results to it.
    return numRets == -1 ? lua_gettop(L) - funcIndex + 1 : numRets;
}

int LuaInterface::protectedCallResults(const int status, const int funcIndex, const int numRets)
{
    if (status != 0)
        throwProtectedCallError();
    // With funcIndex 3 and the top at 4, the results fill slots 3 and 4: 4 - 3 + 1 = 2.
    return numRets == -1 ? lua_gettop(L) - funcIndex + 1 : numRets;
}

void LuaInterface::throwProtectedCallError()
{
    // The message is copied out before the exception's constructor cuts the stack. It is logged
    // here and marked as reported, so reportEventError stays silent, and -1 keeps the text as it
    // is because the error handler has already added a traceback.
    const std::string message = popString();
    g_logger.error("Lua exception: {}", message);
    LuaException e(message, -1);
    e.setReported();
    throw e;
}

// Lua runs this where the error happened, before the stack unwinds, so the failing frames can
// still be traced. The trace is taken from the state passed in, which can be a coroutine and not
// g_lua.L.
int LuaInterface::luaErrorHandler(lua_State* L)
{
    size_t length = 0;
    // Null for an error value that is neither string nor number, as after error({}); its type name
    // then becomes the message.
    const char* text = lua_tolstring(L, 1, &length);
    std::string message;
    if (text)
        message.assign(text, length);
    else
        message = fmt::format("(error object is a {} value)", luaL_typename(L, 1));

    // An error that came through a native call may carry a traceback already, and a second one
    // would only repeat the frames.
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

void LuaInterface::finishQuickEvent(const LuaQuickEvent& event, const int numArgs, const bool plainCallFailed)
{
    // A handler that is no plain function has not been called yet: safeCall does it, with the
    // error handler at floor + 1, and an exception from it goes on to the caller. A failed plain
    // call has left its message on the stack, and that is reported here.
    if (!plainCallFailed) {
        safeCall(numArgs, -1, event.floor + 1);
        return;
    }
    try {
        throwProtectedCallError();
    } catch (const LuaException& e) {
        reportEventError(e);
    }
}

// Names missing in the sandbox are read from the main environment, while new globals stay in the
// sandbox. The caller owns the returned reference and frees it with unref().
int LuaInterface::newSandboxEnv()
{
    newTable(); // the sandbox
    newTable(); // its metatable
    getRef(m_globalEnv);
    setField("__index");
    setMetatable();
    return ref();
}

// Changes the globals of the current thread. Functions that already exist keep the environment
// they were made with.
void LuaInterface::setGlobalEnvironment(const int env)
{
    pushThread();
    getRef(env);
    setFenv(-2);
    pop();
}

LuaInterface::GlobalHandler LuaInterface::openGlobalFieldCall(
    LuaEventCall& call, const std::string_view global, const std::string_view field)
{
    // Both early returns come before open(), so the call stays closed and its destructor restores
    // no floor.
    if (!isInLuaThread()) [[unlikely]] {
        g_logger.warning("CallGlobalField({}, {}) is being called outside the context of the lua call.", global, field);
        return GlobalHandler::Absent;
    }
    if (!L)
        return GlobalHandler::Absent;
    call.open();
    call.time(global, field);
    // globals[global][field], with both names pushed as the name table keeps them.
    LuaNameTable::push(L, LuaNameTable::find(global), global, m_stateSerial);
    lua_gettable(L, LUA_GLOBALSINDEX);
    // Indexing a nil global would raise an error outside any protected call, so the nil itself
    // stands for the missing handler.
    if (lua_type(L, -1) != LUA_TNIL) {
        LuaNameTable::push(L, LuaNameTable::find(field), field, m_stateSerial);
        lua_gettable(L, -2);
        // The handler takes the table's slot. keepResults() removes only the error handler, so a
        // table left here would end up under the results.
        lua_replace(L, -2);
    }
    const int type = lua_type(L, -1);
    if (type == LUA_TNIL) {
        call.dropResults();
        return GlobalHandler::Absent;
    }
    return type == LUA_TFUNCTION ? GlobalHandler::Function : GlobalHandler::Other;
}

LuaQuickEvent::Start LuaInterface::openQuickGlobalField(
    LuaQuickEvent& event, const std::string_view global, const std::string_view field)
{
    // Nothing has been pushed and the floor is unchanged, so the general path can start from the
    // same stack.
    if (!isInLuaThread() || !L || !g_stats.isPaused()) [[unlikely]]
        return LuaQuickEvent::General;
    event.floor = lua_gettop(L);
    event.savedFloor = m_stackFloor;
    m_stackFloor = event.floor;
    // stack: error handler, globals[global], handler; the table stays below the handler, out of
    // the call's way, until the stack goes back to the floor.
    lua_rawgeti(L, LUA_REGISTRYINDEX, m_errorHandlerRef);
    LuaNameTable::push(L, LuaNameTable::find(global), global, m_stateSerial);
    lua_gettable(L, LUA_GLOBALSINDEX);
    int type = LUA_TNIL;
    if (lua_type(L, -1) != LUA_TNIL) {
        LuaNameTable::push(L, LuaNameTable::find(field), field, m_stateSerial);
        lua_gettable(L, -2);
        type = lua_type(L, -1);
    }
    if (type == LUA_TNIL) {
        // No LuaEventCall destructor stands behind this path, so the stack and the floor are put
        // back by hand.
        lua_settop(L, event.floor);
        m_stackFloor = event.savedFloor;
        return LuaQuickEvent::Done;
    }
    // Ready returns with the floor still raised: for a floor of 5, the error handler is in slot 6,
    // the table in 7 and the handler in 8.
    event.function = type == LUA_TFUNCTION;
    return LuaQuickEvent::Ready;
}

// Pushes exactly one value, the field or nil; a nil global is not indexed, as that would raise a
// Lua error.
void LuaInterface::getGlobalField(const std::string_view globalKey, const std::string_view fieldKey)
{
    lua_pushlstring(L, globalKey.data(), globalKey.size());
    lua_gettable(L, LUA_GLOBALSINDEX);
    if (lua_type(L, -1) != LUA_TNIL) {
        lua_pushlstring(L, fieldKey.data(), fieldKey.size());
        lua_gettable(L, -2);
        lua_replace(L, -2);
    }
}

void LuaInterface::collectGarbage() const
{
    // A collection may run __gc handlers that ask for another one; that one returns at once.
    static bool collecting = false;
    if (collecting || !L)
        return;
    collecting = true;
    // The first cycle runs the __gc handlers of dead userdata, and their memory is only freed by a
    // later cycle, hence two.
    lua_gc(L, LUA_GCCOLLECT, 0);
    lua_gc(L, LUA_GCCOLLECT, 0);
    collecting = false;
}

// Pops the top value and keeps it alive until unref() gets the returned key. A nil takes no slot
// and gives a negative key, which unref() ignores.
int LuaInterface::ref()
{
    return luaL_ref(L, LUA_REGISTRYINDEX);
}

// Pops the top value into the weak table without keeping it alive, so a later lookup of the key
// may give nil. Keys count up to 2147483646 and start again at 0, which keeps the int from
// overflowing.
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
    // The serial is compared when the task runs, not when it is posted. If the state was replaced
    // in between, the same number may name another value, so the release is dropped.
    const auto release = [ref, stateSerial] {
        if (g_lua.hasState() && stateSerial == g_lua.getStateSerial())
            g_lua.unref(ref);
    };
    // A refused post (the dispatcher already shut down) leaves one registry entry behind, nothing worse.
    if (isInLuaThread())
        release();
    else
        LogicThread::post(release);
}

void LuaInterface::clearTable(const int index)
{
    // The pushes below would shift an index relative to the top.
    const int table = absIndex(index);
    pushNil();
    while (next(table)) {
        // Only the value goes. The key is then doubled because rawSet uses one up and next() needs
        // the other; setting an existing field to nil is allowed during a walk.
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
    // Copied before the pop, since Lua may collect the string once it is off the stack.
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
    // Copied before the pop, because the userdata holding the pointer may be collected afterwards.
    LuaObjectPtr v = toObject(-1);
    pop();
    return v;
}

// The length is asked for, so text with zero bytes stays whole. A number is turned into a string
// in its own stack slot, so this must not be used on the key of a running next() walk.
std::string LuaInterface::toString(const int index) const
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string(text, length) : std::string();
}

// The view points into Lua's own string and holds only while Lua still keeps that value.
std::string_view LuaInterface::toCString(const int index) const
{
    size_t length = 0;
    const char* text = lua_tolstring(L, index, &length);
    return text ? std::string_view(text, length) : std::string_view();
}

LuaObjectPtr LuaInterface::toObject(const int index)
{
    const LuaObjectPtr* holder = toObjectRef(index);
    return holder ? *holder : LuaObjectPtr();
}

void LuaInterface::createLuaState()
{
    L = luaL_newstate();
    if (!L)
        g_logger.fatal("Unable to create lua state");
    // Each state gets a new number, by which releaseRef recognizes references from an earlier one.
    ++m_stateSerial;
    m_creatorThreadId = std::this_thread::get_id();
    s_luaThreadId.store(m_creatorThreadId, std::memory_order_relaxed);

    luaL_openlibs(L);

    // Table of weak values for Lua functions held by native code.
    newTable();
    // One copy goes into the registry while the other stays to receive the metatable; both are the
    // same table.
    pushValue();
    m_weakTableRef = ref();
    newTable();
    pushString("v");
    setField("__mode");
    setMetatable();
    pop();

    // The one metatable of native function values.
    newTable();
    pushCFunction(&LuaInterface::luaCollectFunction);
    setField("__gc");
    m_functionMetatableRef = ref();

    pushCFunction(&LuaInterface::luaErrorHandler);
    m_errorHandlerRef = ref();

    m_classes = std::make_unique<LuaClassRegistry>(*this);
    installScriptLoaders();
}

void LuaInterface::closeLuaState()
{
    if (!L)
        return;
    // lua_close runs the __gc handlers, and luaCollectFunction works through g_lua.L, so L and the
    // class registry are dropped only afterwards.
    lua_close(L);
    L = nullptr;
    m_classes.reset();
    m_weakTableRef = -1;
    m_globalEnv = -1;
    m_functionMetatableRef = -1;
    m_errorHandlerRef = -1;
    // A default id belongs to no running thread.
    s_luaThreadId.store(std::thread::id(), std::memory_order_relaxed);
}

// The thin stack operations: each is one LuaJIT call on the current state.

const char* LuaInterface::typeName(const int index) const
{
    return lua_typename(L, lua_type(L, index));
}

void LuaInterface::insert(const int index)
{
    lua_insert(L, index);
}

void LuaInterface::remove(const int index)
{
    lua_remove(L, index);
}

// Replaces the key on top with the following key and its value; at the end the key is popped,
// nothing is pushed and the result is false.
bool LuaInterface::next(const int index)
{
    return lua_next(L, index) != 0;
}

void LuaInterface::getRef(const int ref) const
{
    lua_rawgeti(L, LUA_REGISTRYINDEX, ref);
}

void LuaInterface::setFenv(const int index)
{
    lua_setfenv(L, index);
}

void LuaInterface::getFenv(const int index)
{
    lua_getfenv(L, index);
}

// Pushes nothing when the value has no metatable.
void LuaInterface::getMetatable(const int index)
{
    lua_getmetatable(L, index);
}

void LuaInterface::getField(const char* key, const int index)
{
    lua_getfield(L, index, key);
}

void LuaInterface::getField(const std::string_view key, const int index)
{
    lua_pushlstring(L, key.data(), key.size());
    // The pushed key moves indexes relative to the top by one: a table at -1 is now at -2. The
    // registry and globals pseudo-indexes stay as they are.
    lua_gettable(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
}

void LuaInterface::getTable(const int index)
{
    lua_gettable(L, index);
}

void LuaInterface::getGlobal(const std::string_view key)
{
    getField(key, LUA_GLOBALSINDEX);
}

void LuaInterface::setMetatable(const int index)
{
    lua_setmetatable(L, index);
}

void LuaInterface::setField(const char* key, const int index)
{
    lua_setfield(L, index, key);
}

void LuaInterface::setField(const std::string_view key, const int index)
{
    // The key goes below the value, so indices relative to the top move by one.
    lua_pushlstring(L, key.data(), key.size());
    lua_insert(L, -2);
    lua_settable(L, index < 0 && index > LUA_REGISTRYINDEX ? index - 1 : index);
}

void LuaInterface::setTable(const int index)
{
    lua_settable(L, index);
}

void LuaInterface::setGlobal(const std::string_view key)
{
    setField(key, LUA_GLOBALSINDEX);
}

void LuaInterface::rawGet(const int index)
{
    lua_rawget(L, index);
}

// The element number comes before the stack index, the other way round from lua_rawgeti; rawSeti
// does the same.
void LuaInterface::rawGeti(const int n, const int index)
{
    lua_rawgeti(L, index, n);
}

void LuaInterface::rawSet(const int index)
{
    lua_rawset(L, index);
}

void LuaInterface::rawSeti(const int n, const int index)
{
    lua_rawseti(L, index, n);
}

void LuaInterface::newTable() const
{
    lua_newtable(L);
}

void LuaInterface::createTable(const int narr, const int nrec) const
{
    lua_createtable(L, narr, nrec);
}

void* LuaInterface::newUserdata(const int size) const
{
    return lua_newuserdata(L, size);
}

void LuaInterface::pop(const int n)
{
    // Without the test a count of -1 would become lua_settop(L, 0) and empty the stack.
    if (n > 0)
        lua_pop(L, n);
}

void LuaInterface::pushNil() const
{
    lua_pushnil(L);
}

void LuaInterface::pushInteger(const long v) const
{
    // Lua numbers are doubles, so a 64-bit value beyond 2^53 may lose its last digits.
    lua_pushinteger(L, v);
}

void LuaInterface::pushNumber(const double v) const
{
    lua_pushnumber(L, v);
}

void LuaInterface::pushBoolean(const bool v) const
{
    lua_pushboolean(L, v);
}

void LuaInterface::pushString(const std::string_view v) const
{
    lua_pushlstring(L, v.data(), v.size());
}

// The text ends at the first zero byte, and a null pointer pushes nil.
void LuaInterface::pushCString(const char* v) const
{
    lua_pushstring(L, v);
}

void LuaInterface::pushLightUserdata(void* p) const
{
    lua_pushlightuserdata(L, p);
}

void LuaInterface::pushThread() const
{
    lua_pushthread(L);
}

void LuaInterface::pushValue(const int index) const
{
    lua_pushvalue(L, index);
}

// The top n values leave the stack and become the function's upvalues.
void LuaInterface::pushCFunction(const LuaCFunction func, const int n) const
{
    lua_pushcclosure(L, func, n);
}

bool LuaInterface::isNil(const int index) const
{
    return lua_isnil(L, index);
}

bool LuaInterface::isBoolean(const int index) const
{
    return lua_isboolean(L, index);
}

// Also true for a string that reads as a number, just as isString is true for a number.
bool LuaInterface::isNumber(const int index) const
{
    return lua_isnumber(L, index) != 0;
}

bool LuaInterface::isString(const int index) const
{
    return lua_isstring(L, index) != 0;
}

bool LuaInterface::isTable(const int index) const
{
    return lua_istable(L, index);
}

bool LuaInterface::isFunction(const int index) const
{
    return lua_isfunction(L, index);
}

bool LuaInterface::isCFunction(const int index) const
{
    return lua_iscfunction(L, index) != 0;
}

bool LuaInterface::isUserdata(const int index) const
{
    return lua_isuserdata(L, index) != 0;
}

// Only nil, false and an empty slot give false; 0 and an empty string are true in Lua.
bool LuaInterface::toBoolean(const int index) const
{
    return lua_toboolean(L, index) != 0;
}

// A value that is no number gives 0, which cannot be told from a real 0 without isNumber().
long LuaInterface::toInteger(const int index) const
{
    return lua_tointeger(L, index);
}

double LuaInterface::toNumber(const int index) const
{
    return lua_tonumber(L, index);
}

void* LuaInterface::toUserdata(const int index) const
{
    return lua_touserdata(L, index);
}

// Unprotected: a Lua error in the function jumps past this call to the nearest protected one.
void LuaInterface::call(const int numArgs, const int numRets)
{
    lua_call(L, numArgs, numRets);
}

void LuaInterface::error()
{
    lua_error(L);
}

int LuaInterface::stackSize() const
{
    return lua_gettop(L);
}

int LuaInterface::absIndex(const int index) const
{
    // With 4 values on the stack, -1 becomes 4 and -4 becomes 1; positive indexes and
    // pseudo-indexes are returned unchanged.
    return index < 0 && index > LUA_REGISTRYINDEX ? stackSize() + index + 1 : index;
}

void LuaInterface::setStackSize(const int n)
{
    lua_settop(L, n);
}

// Unlike clearStackToFloor(), this also drops the values below the floor.
void LuaInterface::clearStack()
{
    if (L)
        lua_settop(L, 0);
}

void LuaInterface::clearStackToFloor()
{
    // With a floor of 5 and a top of 9 the upper four values go. A top below the floor is left
    // alone, since lua_settop would fill it up with nils.
    if (L && lua_gettop(L) > m_stackFloor)
        lua_settop(L, m_stackFloor);
}
