#include "event.h"

#include <utility>

Event::Event(const std::string_view name, Callback&& callback)
    : m_name(name)
    , m_callback(std::move(callback))
{ }

void Event::execute()
{
    // Moved out first: the callback is released on every path, also when it throws.
    const Callback callback = std::move(m_callback);
    m_callback = nullptr;
    if (!m_canceled && !m_executed && callback) {
        callback();
        m_executed = true;
    }
}

void Event::cancel()
{
    m_canceled = true;
    m_callback = nullptr;
}
