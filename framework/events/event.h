// One queued callback of an event dispatcher. Created on any thread, executed and usually
// canceled on the thread that polls its dispatcher. Scripts hold the events they post as objects.
#pragma once

#include <functional>
#include <string>
#include <string_view>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class Event : public LuaObject
{
public:
    using Callback = std::function<void()>;

    Event(std::string_view name, Callback&& callback);
    ~Event() override = default;

    // Deferred events travel by value; a moved event starts with no Lua fields of its own.
    Event(Event&& other) noexcept;
    Event& operator=(Event&& other) noexcept;

    // Runs the callback once unless canceled, then releases it so that what it captured is freed
    // at once. An exception of the callback passes on to the caller, the callback released.
    virtual void execute();
    void cancel();

    bool isCanceled() const { return m_canceled; }
    bool isExecuted() const { return m_executed; }
    // The statistics label of the event.
    const std::string& getName() const { return m_name; }

protected:
    std::string m_name;
    Callback m_callback;
    bool m_canceled { false };
    bool m_executed { false };
};
