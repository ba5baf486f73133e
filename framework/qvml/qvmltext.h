// Text rules shared by the markup parser and emitter: white space, variable references and quotes.
// Bytes are taken as they come; white space is the classic set, whatever the process locale says.
#pragma once

#include <string_view>

namespace qvmltext {

constexpr bool isSpace(const char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}

constexpr std::string_view trim(std::string_view text)
{
    while (!text.empty() && isSpace(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && isSpace(text.back()))
        text.remove_suffix(1);
    return text;
}

// A value that, trimmed, begins with "$" and has more after it refers to a variable.
constexpr bool isReference(const std::string_view value)
{
    const std::string_view text = trim(value);
    return text.size() > 1 && text.front() == '$';
}

// The name a reference refers to: after the "$", without one leading "&", trimmed.
constexpr std::string_view referenceName(const std::string_view value)
{
    std::string_view name = trim(value).substr(1);
    if (!name.empty() && name.front() == '&')
        name.remove_prefix(1);
    return trim(name);
}

// Removes one pair of surrounding double or single quotes (no escape decoding).
constexpr std::string_view stripQuotes(const std::string_view text)
{
    if (text.size() >= 2 && (text.front() == '"' || text.front() == '\'') && text.back() == text.front())
        return text.substr(1, text.size() - 2);
    return text;
}

constexpr bool isBlockIndicator(const std::string_view value)
{
    return value == "|" || value == "|-" || value == "|+";
}

} // namespace qvmltext
