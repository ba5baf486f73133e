// Widget coordinates and sizes are held to ±MaxGeometry wherever a style, a page or a script sets
// them, so that the geometry's sums (a position plus a size, margins and paddings, a parent's
// offset, a layout's running total) can never overflow an int. A value held back is reported once
// per widget and key, naming the key. Logic thread only.
#pragma once

#include <cstdint>
#include <string_view>

#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

namespace geometrylimit {

// Far past any screen or scrolled content, and small enough that a few dozen such values added
// together stay inside an int.
constexpr int MaxGeometry = 1 << 24;

// While it lives, values held back are reported under the style key being read (a style file's
// or a page's), not under the setter's own name.
class StyleKeyScope
{
public:
    explicit StyleKeyScope(std::string_view key);
    ~StyleKeyScope();
    StyleKeyScope(const StyleKeyScope&) = delete;
    StyleKeyScope& operator=(const StyleKeyScope&) = delete;

private:
    std::string_view m_previous;
};

int limit(int64_t value, std::string_view key, std::string_view widgetId);
Point limit(const Point& point, std::string_view key, std::string_view widgetId);
Size limit(const Size& size, std::string_view key, std::string_view widgetId);
Rect limit(const Rect& rect, std::string_view key, std::string_view widgetId);

} // namespace geometrylimit
