#include "geometrylimit.h"

#include <algorithm>
#include <string>

#include <framework/core/repeatedlog.h>

namespace geometrylimit {

namespace {

std::string_view currentStyleKey;

void report(const int64_t value, const int held, const std::string_view key, const std::string_view widgetId)
{
    // A script may set the same value every frame.
    static RepeatedLog reports(Fw::LogWarning);
    const std::string_view name = currentStyleKey.empty() ? key : currentStyleKey;
    reports.log(std::string(name) + '\n' + std::string(widgetId),
        "Widget '{}': {} {} is out of range; it is held to {}", widgetId, name, value, held);
}

} // namespace

StyleKeyScope::StyleKeyScope(const std::string_view key)
    : m_previous(currentStyleKey)
{
    currentStyleKey = key;
}

StyleKeyScope::~StyleKeyScope()
{
    currentStyleKey = m_previous;
}

int limit(const int64_t value, const std::string_view key, const std::string_view widgetId)
{
    const int held = static_cast<int>(std::clamp<int64_t>(value, -MaxGeometry, MaxGeometry));
    if (held != value) [[unlikely]]
        report(value, held, key, widgetId);
    return held;
}

Point limit(const Point& point, const std::string_view key, const std::string_view widgetId)
{
    return { limit(point.x, key, widgetId), limit(point.y, key, widgetId) };
}

Size limit(const Size& size, const std::string_view key, const std::string_view widgetId)
{
    return { limit(size.width(), key, widgetId), limit(size.height(), key, widgetId) };
}

Rect limit(const Rect& rect, const std::string_view key, const std::string_view widgetId)
{
    return { limit(rect.topLeft(), key, widgetId), limit(rect.size(), key, widgetId) };
}

} // namespace geometrylimit
