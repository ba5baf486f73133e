// String, character, number-text and text-encoding helpers. They work on bytes; character classes
// are those of the classic "C" locale whatever the process locale is. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// Classic-locale character classes.
constexpr bool is_space(const char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\v' || c == '\f' || c == '\r';
}
constexpr bool is_digit(const char c)
{
    return c >= '0' && c <= '9';
}
constexpr bool is_hex_digit(const char c)
{
    return is_digit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}
constexpr char to_lower(const char c)
{
    return c >= 'A' && c <= 'Z' ? char(c - 'A' + 'a') : c;
}
constexpr char to_upper(const char c)
{
    return c >= 'a' && c <= 'z' ? char(c - 'a' + 'A') : c;
}

// Number text.
std::string dec_to_hex(uint64_t value);
// Throws stdext::string_error "Invalid hexadecimal input" for an empty text, a text that does not
// begin with a hexadecimal digit, or a value above 64 bits; text behind the digits is ignored.
uint64_t hex_to_dec(std::string_view text);

} // namespace stdext
