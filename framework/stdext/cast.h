// Text-to-value casts. cast(text, out) returns true and writes out on success; on failure it
// returns false and out must not be used. Parsing never depends on the process locale.
#pragma once

#include <charconv>
#include <locale>
#include <sstream>
#include <string>
#include <string_view>
#include <type_traits>

#include "exception.h"

namespace stdext {

// Any type with a stream extraction operator: the read must not fail and must consume the whole text.
template <typename T> bool cast(const std::string_view text, T& out)
{
    std::istringstream stream { std::string(text) };
    stream.imbue(std::locale::classic());
    try {
        stream >> out;
    } catch (const std::exception&) {
        // A value type's own reader may throw on malformed text; to the caller it is a failed cast.
        return false;
    }
    return !stream.fail() && stream.eof();
}

// Integers read as a stream would read them (leading white space, an optional sign, the whole text
// consumed), but never as characters (the one-byte types) and never wrapping a negative text into an
// unsigned type, which a stream does.
template <typename T>
requires(
    std::is_integral_v<
        T> && !std::is_same_v<T, bool> && !std::is_same_v<T, char> && !std::is_same_v<T, wchar_t> && !std::is_same_v<T, char8_t> && !std::is_same_v<T, char16_t> && !std::is_same_v<T, char32_t>) bool cast(std::string_view
                                                                                                                                                                                                                text,
    T& out)
{
    while (!text.empty() && (text.front() == ' ' || (text.front() >= '\t' && text.front() <= '\r')))
        text.remove_prefix(1);
    const bool plus = text.starts_with('+');
    if (plus)
        text.remove_prefix(1);
    if (text.empty() || text.front() == '+' || (text.front() == '-' && (plus || std::is_unsigned_v<T>)))
        return false;
    T value {};
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    if (ec != std::errc() || end != text.data() + text.size())
        return false;
    out = value;
    return true;
}

inline bool cast(const std::string_view text, std::string& out)
{
    out = std::string(text);
    return true;
}

// Digits, an optional leading "-" and at most one inner "."; an empty text or "-" alone gives 0.
bool cast(std::string_view text, double& out);

// Throwing form, for callers that have no use for a failure flag.
template <typename T> T safe_cast(const std::string_view text)
{
    T value {};
    if (!cast(text, value))
        throw_cast_exception();
    return value;
}

template <typename T>
requires std::is_integral_v<T> std::string to_string(const T value)
{
    char buffer[24];
    const auto [end, ec] = std::to_chars(buffer, buffer + sizeof(buffer), value);
    return std::string(buffer, end);
}

} // namespace stdext
