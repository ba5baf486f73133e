/*
 * Holds a callback for a single run: execute and cancel both empty m_callback, so neither leaves
 * anything to run later.
 */
#include "event.h"

#include <utility>

Event::Event(const std::string_view name, Callback&& callback)
    : m_name(name)
    , m_callback(std::move(callback))
{ }

Event::Event(Event&& other) noexcept
    : LuaObject()
    , m_name(std::move(other.m_name))
    , m_callback(std::move(other.m_callback))
    , m_canceled(other.m_canceled)
    , m_executed(other.m_executed)
{ }

Event& Event::operator=(Event&& other) noexcept
{
    m_name = std::move(other.m_name);
    m_callback = std::move(other.m_callback);
    m_canceled = other.m_canceled;
    m_executed = other.m_executed;
    return *this;
}

void Event::execute()
{
    // Moved out first: the callback is released on every path, also when it throws.
    const Callback callback = std::move(m_callback);
    // A moved-from std::function has an unspecified value, so it is emptied explicitly.
    m_callback = nullptr;
    if (!m_canceled && !m_executed && callback) {
        callback();
        // Not reached when the callback throws: isExecuted then stays false.
        m_executed = true;
    }
}

void Event::cancel()
{
    m_canceled = true;
    m_callback = nullptr;
}
