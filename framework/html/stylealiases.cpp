#include "stylealiases.h"

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>

namespace css {

bool isInheritedProperty(const std::string_view property)
{
    static const absl::flat_hash_set<std::string_view> Inherited = {
        "color",
        "cursor",
        "direction",
        "font",
        "font-family",
        "font-scale",
        "font-size",
        "font-style",
        "font-variant",
        "font-weight",
        "letter-spacing",
        "line-height",
        "text-align",
        "text-indent",
        "text-transform",
        "unicode-bidi",
        "white-space",
        "word-spacing",
        "writing-mode",
        "hyphens",
        "text-lang",
    };
    return Inherited.contains(property);
}

std::string_view imageStyleKeyForAttribute(const std::string_view attribute)
{
    static const absl::flat_hash_map<std::string_view, std::string_view> Aliases = {
        { "offset-x", "image-offset-x" },
        { "offset-y", "image-offset-y" },
        { "offset", "image-offset" },
        { "width", "image-width" },
        { "height", "image-height" },
        { "size", "image-size" },
        { "rect", "image-rect" },
        { "clip", "image-clip" },
        { "fixed-ratio", "image-fixed-ratio" },
        { "repeated", "image-repeated" },
        { "smooth", "image-smooth" },
        { "color", "image-color" },
        { "border-top", "image-border-top" },
        { "border-right", "image-border-right" },
        { "border-bottom", "image-border-bottom" },
        { "border-left", "image-border-left" },
        { "border", "image-border" },
        { "auto-resize", "image-auto-resize" },
        { "individual-animation", "image-individual-animation" },
        { "src", "image-source" },
        { "*src", "*image-source" },
    };
    const auto it = Aliases.find(attribute);
    return it == Aliases.end() ? std::string_view() : it->second;
}

} // namespace css
