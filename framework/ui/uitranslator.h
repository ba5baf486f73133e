// The names that styles and scripts use for widget states, focus policies, alignments, placements
// and anchor edges.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>
#include <utility>

#include <framework/const.h>

// How a flex item's main size starts out.
struct FlexBasis
{
    enum Unit : uint8_t
    {
        Auto = 0,
        Pixels = 1,
        Percent = 2,
        Content = 3,
    };
    Unit unit { Auto };
    float value { 0.0f };
};

namespace Fw {

// The value of a word in a table of names, or the fallback; the word is compared as it is.
template <typename T, size_t N>
T findName(const std::array<std::pair<std::string_view, T>, N>& table, const std::string_view word, const T fallback)
{
    for (const auto& [name, value] : table) {
        if (name == word)
            return value;
    }
    return fallback;
}

// Trimmed and lower-cased first; an unknown name is InvalidState.
WidgetState translateState(std::string_view name);
// "first" and "last"; anything else is AutoFocusNone.
AutoFocusPolicy translateAutoFocusPolicy(std::string_view name);
// Text, icon and placeholder alignment; trimmed and lower-cased first, an unknown word is AlignNone.
AlignmentFlag translateAlignment(std::string_view name);
// A widget's placement; lower-cased but not trimmed, and an unknown word is AlignTopLeft.
AlignmentFlag translatePlacement(std::string_view name);
// Trimmed and lower-cased first; an unknown name is AnchorNone.
AnchorEdge translateAnchorEdge(std::string_view name);

// The flex words, each lower-cased first; an unknown word gives the first value of its list (for
// align-self, stretch).
uint8_t translateFlexDirection(std::string_view name);
uint8_t translateFlexWrap(std::string_view name);
uint8_t translateJustifyContent(std::string_view name);
uint8_t translateAlignItems(std::string_view name);
uint8_t translateAlignContent(std::string_view name);
uint8_t translateAlignSelf(std::string_view name);
// A gap in pixels: "normal" and an empty text are 0, "8px" and "8" are 8.
int parseGapLength(std::string_view text);
// "auto", "content", a percentage, pixels ("12px" or a bare number); anything else is auto.
FlexBasis parseFlexBasis(std::string_view text);
// A number that is the whole text, nothing before or after it.
bool parseWholeNumber(std::string_view text, float& out);

} // namespace Fw
