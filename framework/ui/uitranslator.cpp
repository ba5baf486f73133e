/*
 * Turns the words and short numeric texts of styles into enum values, small integer codes and
 * lengths. The word translators work on a lower-cased copy of the text and mostly look it up in a
 * constant table through Fw::findName, with a fallback chosen at each call, so an unknown word
 * yields a default and never an error. The length parsers trim the text, cut off its unit and
 * convert the rest. Nothing here keeps state between calls, so the order of calls does not matter.
 */
#include "uitranslator.h"

#include <array>
#include <charconv>
#include <string>
#include <utility>

#include <framework/stdext/string.h>

namespace {

// Names must be written in lower case, because the lookup compares them exactly with a lower-cased
// word. The size must match the number of entries: a spare slot would hold an empty name with
// value 0 and would match an empty text.
constexpr std::array<std::pair<std::string_view, Fw::WidgetState>, 14> StateNames { {
    { "active", Fw::ActiveState },
    { "focus", Fw::FocusState },
    { "hover", Fw::HoverState },
    { "pressed", Fw::PressedState },
    { "disabled", Fw::DisabledState },
    { "checked", Fw::CheckedState },
    { "on", Fw::OnState },
    { "first", Fw::FirstState },
    { "middle", Fw::MiddleState },
    { "last", Fw::LastState },
    { "alternate", Fw::AlternateState },
    { "dragging", Fw::DraggingState },
    { "hidden", Fw::HiddenState },
    { "mobile", Fw::MobileState },
} };

// A bare edge word means the middle of that edge: "top" is AlignTopCenter, not a corner.
constexpr std::array<std::pair<std::string_view, Fw::AlignmentFlag>, 9> AlignmentNames { {
    { "left", Fw::AlignLeftCenter },
    { "right", Fw::AlignRightCenter },
    { "topleft", Fw::AlignTopLeft },
    { "topright", Fw::AlignTopRight },
    { "bottomleft", Fw::AlignBottomLeft },
    { "bottomright", Fw::AlignBottomRight },
    { "top", Fw::AlignTopCenter },
    { "bottom", Fw::AlignBottomCenter },
    { "center", Fw::AlignCenter },
} };

// The empty name is a real entry: an empty text gives AlignNone, while an unknown word gives the
// AlignTopLeft fallback. Edge centers are listed in both word orders but corners only vertical
// first, so "right-top" is unknown and ends as AlignTopLeft.
constexpr std::array<std::pair<std::string_view, Fw::AlignmentFlag>, 16> PlacementNames { {
    { "", Fw::AlignNone },
    { "auto", Fw::AlignNone },
    { "top-left", Fw::AlignTopLeft },
    { "top-right", Fw::AlignTopRight },
    { "bottom-left", Fw::AlignBottomLeft },
    { "bottom-right", Fw::AlignBottomRight },
    { "left-center", Fw::AlignLeftCenter },
    { "center-left", Fw::AlignLeftCenter },
    { "right-center", Fw::AlignRightCenter },
    { "center-right", Fw::AlignRightCenter },
    { "top-center", Fw::AlignTopCenter },
    { "center-top", Fw::AlignTopCenter },
    { "bottom-center", Fw::AlignBottomCenter },
    { "center-bottom", Fw::AlignBottomCenter },
    { "center", Fw::AlignCenter },
    { "middle", Fw::AlignCenter },
} };

constexpr std::array<std::pair<std::string_view, Fw::AnchorEdge>, 6> AnchorEdgeNames { {
    { "top", Fw::AnchorTop },
    { "bottom", Fw::AnchorBottom },
    { "left", Fw::AnchorLeft },
    { "right", Fw::AnchorRight },
    { "verticalcenter", Fw::AnchorVerticalCenter },
    { "horizontalcenter", Fw::AnchorHorizontalCenter },
} };

std::string normalized(const std::string_view name)
{
    std::string text(stdext::trim_ascii_space(name));
    stdext::tolower(text);
    return text;
}

} // namespace

Fw::WidgetState Fw::translateState(const std::string_view name)
{
    // The temporary string lives until the end of this full expression, so the view findName
    // receives stays valid during the search.
    return Fw::findName(StateNames, normalized(name), InvalidState);
}

Fw::AutoFocusPolicy Fw::translateAutoFocusPolicy(const std::string_view name)
{
    const std::string text = normalized(name);
    if (text == "first")
        return AutoFocusFirst;
    if (text == "last")
        return AutoFocusLast;
    return AutoFocusNone;
}

Fw::AlignmentFlag Fw::translateAlignment(const std::string_view name)
{
    return Fw::findName(AlignmentNames, normalized(name), AlignNone);
}

Fw::AlignmentFlag Fw::translatePlacement(const std::string_view name)
{
    // Without trimming, " center" with a leading space matches no entry and gives AlignTopLeft.
    std::string text(name);
    stdext::tolower(text);
    return Fw::findName(PlacementNames, text, AlignTopLeft);
}

Fw::AnchorEdge Fw::translateAnchorEdge(const std::string_view name)
{
    return Fw::findName(AnchorEdgeNames, normalized(name), AnchorNone);
}

namespace {

// "row" has no entry; it gets 0 from the fallback, just as an unknown word does.
constexpr std::array<std::pair<std::string_view, uint8_t>, 3> FlexDirectionNames { {
    { "row-reverse", 1 },
    { "column", 2 },
    { "column-reverse", 3 },
} };

constexpr std::array<std::pair<std::string_view, uint8_t>, 2> FlexWrapNames { {
    { "wrap", 1 },
    { "wrap-reverse", 2 },
} };

// Words with the same code are synonyms. A word such as "start" is not listed and gets 0 from the
// fallback.
constexpr std::array<std::pair<std::string_view, uint8_t>, 7> JustifyContentNames { {
    { "end", 1 },
    { "right", 1 },
    { "flex-end", 1 },
    { "center", 2 },
    { "space-between", 3 },
    { "space-around", 4 },
    { "space-evenly", 5 },
} };

constexpr std::array<std::pair<std::string_view, uint8_t>, 8> AlignItemsNames { {
    { "top", 1 },
    { "start", 1 },
    { "flex-start", 1 },
    { "end", 2 },
    { "bottom", 2 },
    { "flex-end", 2 },
    { "center", 3 },
    { "baseline", 4 },
} };

// These codes are not interchangeable with those of AlignItemsNames: 4 is "space-between" here and
// "baseline" there.
constexpr std::array<std::pair<std::string_view, uint8_t>, 10> AlignContentNames { {
    { "top", 1 },
    { "start", 1 },
    { "flex-start", 1 },
    { "end", 2 },
    { "bottom", 2 },
    { "flex-end", 2 },
    { "center", 3 },
    { "space-between", 4 },
    { "space-around", 5 },
    { "space-evenly", 6 },
} };

// Codes are one higher than in AlignItemsNames, because "auto" takes 0 and the fallback takes 1:
// "center" is 3 there and 4 here.
constexpr std::array<std::pair<std::string_view, uint8_t>, 9> AlignSelfNames { {
    { "auto", 0 },
    { "top", 2 },
    { "start", 2 },
    { "flex-start", 2 },
    { "end", 3 },
    { "bottom", 3 },
    { "flex-end", 3 },
    { "center", 4 },
    { "baseline", 5 },
} };

// Does not trim, so a flex word with spaces around it falls back; the length parsers trim before
// they call this.
std::string lowerCopy(const std::string_view name)
{
    std::string text(name);
    stdext::tolower(text);
    return text;
}

// The decimal number at the start of the text ("12.5" of "12.5%"); 0 when there is none.
float leadingNumber(const std::string_view text)
{
    size_t end = 0;
    if (end < text.size() && (text[end] == '-' || text[end] == '+'))
        ++end;
    bool dot = false;
    while (end < text.size() && ((text[end] >= '0' && text[end] <= '9') || (text[end] == '.' && !dot))) {
        // Only one dot is accepted, so the scan of "1.2.3" stops at the second and yields 1.2.
        dot = dot || text[end] == '.';
        ++end;
    }
    float value = 0;
    // A lone sign or dot passes the scan but fails the conversion, and so gives 0.
    return Fw::parseWholeNumber(text.substr(0, end), value) ? value : 0.0f;
}

} // namespace

uint8_t Fw::translateFlexDirection(const std::string_view name)
{
    return Fw::findName(FlexDirectionNames, lowerCopy(name), uint8_t(0));
}

uint8_t Fw::translateFlexWrap(const std::string_view name)
{
    return Fw::findName(FlexWrapNames, lowerCopy(name), uint8_t(0));
}

uint8_t Fw::translateJustifyContent(const std::string_view name)
{
    return Fw::findName(JustifyContentNames, lowerCopy(name), uint8_t(0));
}

uint8_t Fw::translateAlignItems(const std::string_view name)
{
    return Fw::findName(AlignItemsNames, lowerCopy(name), uint8_t(0));
}

uint8_t Fw::translateAlignContent(const std::string_view name)
{
    return Fw::findName(AlignContentNames, lowerCopy(name), uint8_t(0));
}

uint8_t Fw::translateAlignSelf(const std::string_view name)
{
    // The fallback is 1, not 0, which keeps an unknown word distinct from "auto".
    return Fw::findName(AlignSelfNames, lowerCopy(name), uint8_t(1));
}

int Fw::parseGapLength(const std::string_view text)
{
    const std::string value = lowerCopy(stdext::trim_ascii_space(text));
    if (value.empty() || value == "normal")
        return 0;
    // The text is already trimmed and lower-cased, so " 8PX " arrives as "8px" and leaves "8" once
    // two characters are cut.
    if (value.ends_with("px"))
        return stdext::to_rounded_int(std::string_view(value).substr(0, value.size() - 2));
    return stdext::to_rounded_int(value);
}

FlexBasis Fw::parseFlexBasis(const std::string_view text)
{
    const std::string value = lowerCopy(stdext::trim_ascii_space(text));
    if (value == "content")
        return { FlexBasis::Content, 0.0f };
    // The percentage is kept as written: "50%" gives 50, not 0.5.
    if (value.ends_with('%'))
        return { FlexBasis::Percent, leadingNumber(std::string_view(value).substr(0, value.size() - 1)) };
    if (value.ends_with("px"))
        return { FlexBasis::Pixels, leadingNumber(std::string_view(value).substr(0, value.size() - 2)) };
    // A bare number must fill the whole text, so "12em" is refused here and ends as auto, as does
    // the word "auto" itself.
    if (float number = 0; parseWholeNumber(value, number))
        return { FlexBasis::Pixels, number };
    return {};
}

// Writes out only on success, so a caller's default survives a failed parse.
bool Fw::parseWholeNumber(const std::string_view text, float& out)
{
    if (text.empty())
        return false;
    // from_chars reads no leading "+", which a style may write.
    const std::string_view digits = text.front() == '+' ? text.substr(1) : text;
    float value = 0;
    const auto [end, ec] = std::from_chars(digits.data(), digits.data() + digits.size(), value);
    // Checking the end pointer refuses trailing text: "12px" converts to 12 but stops before "px",
    // so the result is false.
    if (ec != std::errc() || end != digits.data() + digits.size() || digits.empty())
        return false;
    out = value;
    return true;
}
