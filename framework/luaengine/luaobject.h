// Base of every native object that scripts can see. An object may own a Lua table of its own
// fields (kept in the registry); events an object does not handle are remembered per class, so
// they cost no Lua lookup, and only an object with fields or handlers of its own carries state
// for them. Lua thread only.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>

#include "luainterface.h"

class LuaEventNames;
struct LuaName;

class LuaObject : public std::enable_shared_from_this<LuaObject>
{
public:
    LuaObject();
    LuaObject(const LuaObject&) = delete;
    LuaObject& operator=(const LuaObject&) = delete;
    virtual ~LuaObject();

    // Calls the function stored under field (looked up as object.field from Lua, so getters,
    // the fields table and the class methods all count) with the object as self. Returns the
    // number of results left on the stack, 0 when the call was refused or a Lua error ended it
    // (the error is logged), -1 when the object has no such field or cannot be pushed.
    template <typename... T> int luaCallLuaField(std::string_view field, const T&... args);
    template <typename R, typename... T> R luaCallLuaField(std::string_view field, const T&... args);

    // The event form: names seen missing are remembered until the event-cache generation
    // changes, so a repeated event without a handler costs one hash lookup.
    template <typename... T> void callLuaField(std::string_view field, const T&... args);
    template <typename... T> void callLuaFieldCached(const std::string_view field, const T&... args)
    {
        callLuaField(field, args...);
    }

    // Pops the top value into fields[key]; the table is made on first use.
    void luaSetField(std::string_view key);
    template <typename T> void luaSetField(std::string_view key, const T& value);
    // Pushes fields[key], nil when there is no fields table.
    void luaGetField(std::string_view key);
    bool hasLuaField(std::string_view key);
    void clearLuaField(std::string_view key);

    // Pushes the fields table, nil when there is none (Lua: LuaObject.getFieldsTable(obj)).
    int luaGetFieldsTable(LuaInterface* lua);
    void releaseLuaFieldsTable();
    int getFieldsTableRef() const;
    // Counts the writes through luaSetField (every field a script writes on the object goes there),
    // so that a hot path can remember a lookup until the fields may have changed.
    uint32_t getFieldsVersion() const { return m_fieldsVersion; }

    // A write of an "on" key from Lua: the name exists from now on.
    void markLuaFieldKnown(std::string_view key);

    std::string getClassName() const;
    long getUseCount() const { return weak_from_this().use_count(); }
    // Whether a script gave the object fields or an event was looked up on it.
    bool hasScriptState() const { return m_script != nullptr; }
    LuaObjectPtr asLuaObject() { return shared_from_this(); }

private:
    // The fields table and the event caches of an object that has fields or handlers of its own.
    struct ScriptState;

    // One event call into Lua: refuses calls from other threads, finds the handler and pushes it
    // with the object as its first argument.
    class EventCall
    {
    public:
        enum Outcome
        {
            Refused, // another thread: nothing was looked up
            Missing, // no handler
            Unowned, // the object cannot be handed to Lua yet
            Failed, // the handler's getter failed
            Ready // the handler and the object are pushed
        };

        // name: the event's name as the name table keeps it (its Lua string made once); with a
        // name given, the caller has made the thread check already.
        EventCall(LuaObject& object, std::string_view field, LuaName* name = nullptr, bool threadChecked = false);

        Outcome status() const { return m_status; }
        // The event's result when no handler was called.
        int result() const { return m_status == Refused || m_status == Failed ? 0 : -1; }
        // Calls the handler with the object and the numArgs values pushed after it.
        int invoke(const int numArgs, const bool wantResults)
        {
            return m_call.invoke(numArgs + 1, m_function, wantResults);
        }
        int failed(const LuaException& e) { return m_call.failed(e); }
        int keepResults(const int results) { return m_call.keepResults(results); }
        void dropResults() { m_call.dropResults(); }

    private:
        Outcome m_status { Refused };
        // Whether the handler is a plain function.
        bool m_function { false };
        LuaEventCall m_call;
    };

    template <typename... T> static int pushAndInvoke(EventCall& call, bool wantResults, const T&... args);

    // The common event as a quick one: a handler found before, on an object whose userdata Lua
    // still has, while statistics are paused. Ready leaves the object above the handler.
    LuaQuickEvent::Start openQuickEvent(std::string_view field, LuaQuickEvent& event);

    // The cached event form's two halves: whether a handler may exist (false when the name is
    // remembered as missing, or the call is refused), with the kept name (null for a name the
    // table could not keep, which is looked up every time) and the names the object remembers
    // by (null when a handler was found before, so a call that finds it again notes nothing);
    // and what the call found.
    bool mayHandleEvent(std::string_view field, LuaName*& name, LuaEventNames*& names);
    void noteEvent(LuaName* name, LuaEventNames* names, EventCall::Outcome status);

    ScriptState& scriptState();
    void createFieldsTable();
    // Pushes the weak table and the userdata handed to handlers as self, made again only after the
    // collector took it, and gives its class; null, with nothing pushed, while the object is not
    // owned.
    LuaClass* pushEventSelf();

    std::unique_ptr<ScriptState> m_script;
    // The weak-table key of that userdata, -1 while there is none.
    int32_t m_eventSelfKey { -1 };
    uint32_t m_fieldsVersion { 0 };
};

template <typename T> void LuaObject::luaSetField(const std::string_view key, const T& value)
{
    g_lua.polymorphicPush(value);
    luaSetField(key);
}

template <typename... T> int LuaObject::pushAndInvoke(EventCall& call, const bool wantResults, const T&... args)
{
    try {
        return call.invoke(g_lua.polymorphicPush(args...), wantResults);
    } catch (const LuaException& e) {
        return call.failed(e);
    }
}

template <typename... T> int LuaObject::luaCallLuaField(const std::string_view field, const T&... args)
{
    EventCall call(*this, field);
    if (call.status() != EventCall::Ready)
        return call.result();
    return call.keepResults(pushAndInvoke(call, true, args...));
}

template <typename R, typename... T> R LuaObject::luaCallLuaField(const std::string_view field, const T&... args)
{
    R result {};
    const int rets = luaCallLuaField(field, args...);
    if (rets > 0) {
        // A result that cannot be converted takes the results with it, and nothing below.
        const LuaInterface::StackFloorGuard floor(g_lua, g_lua.stackSize() - rets);
        try {
            result = g_lua.castValue<R>(-1);
            g_lua.pop(rets);
        } catch (const LuaException& e) {
            LuaInterface::reportEventError(e);
            result = R {};
        }
    }
    return result;
}

template <typename... T> void LuaObject::callLuaField(const std::string_view field, const T&... args)
{
    LuaQuickEvent event;
    switch (openQuickEvent(field, event)) {
        case LuaQuickEvent::Ready:
            g_lua.runQuickEvent(event, 1, args...);
            return;
        case LuaQuickEvent::Done:
            return;
        case LuaQuickEvent::General:
            break;
    }

    LuaName* name = nullptr;
    LuaEventNames* names = nullptr;
    if (!mayHandleEvent(field, name, names))
        return;
    EventCall call(*this, field, name, true);
    if (call.status() == EventCall::Ready) {
        pushAndInvoke(call, false, args...);
        call.dropResults();
    }
    noteEvent(name, names, call.status());
}
