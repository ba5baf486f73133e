// The fixed name tables of the CSS translation: the properties whose values children inherit, and the
// style keys that the attributes of an "img" element stand for. Read-only after start-up; any thread.
#pragma once

#include <string_view>

namespace css {

// "color", "font-size", "text-align" and the other 18 inherited properties.
bool isInheritedProperty(std::string_view property);

// The image style key for an attribute of an "img" element ("src" gives "image-source"), or an empty
// view when the attribute stands for none.
std::string_view imageStyleKeyForAttribute(std::string_view attribute);

} // namespace css
