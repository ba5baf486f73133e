// String, character, path, number-text and text-encoding helpers. They work on bytes; character
// classes are those of the classic "C" locale whatever the process locale is. Safe on any thread.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace stdext {

// Classic-locale character classes: white space is space, tab, line feed, vertical tab, form feed
// and carriage return.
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

// In place, byte by byte.
void tolower(std::string& text);
void toupper(std::string& text);
// Upper-cases the first byte of every word; nothing is lower-cased.
void ucwords(std::string& text);
void trim(std::string& text);
void trim_spaces(std::string& text);
void ltrim(std::string& text);
void rtrim(std::string& text);
void erase_whitespace(std::string& text);
// Without the bytes up to 0x20 (control bytes and space) at both ends; bytes of 0x80 and above stay.
std::string_view trim_ascii_space(std::string_view text);
// Replaces every occurrence; inserted text is never searched again. An empty search changes nothing.
void replace_all(std::string& text, std::string_view search, std::string_view replacement);

// Splits at every byte found in separators; the result never holds an empty token.
std::vector<std::string> split(std::string_view text, std::string_view separators);
std::string join(const std::vector<std::string>& tokens, std::string_view separator);

// A file beginning with "/" as it is, otherwise the file in the folder of source. A source without
// any "/" throws stdext::string_error.
std::string resolve_path(std::string_view file, std::string_view source);

// The local time by strftime's format (at most 128 bytes); an empty result throws stdext::string_error.
std::string date_time_string(const char* format);

// Number text.
// Lower-case hexadecimal digits without prefix or leading zeros; 0 gives "0".
std::string dec_to_hex(uint64_t value);
// Leading zeros are skipped, then the run of hexadecimal digits is read and the rest ignored. An
// empty text, a text that does not begin with a hexadecimal digit, or a value above 64 bits throws
// stdext::string_error "Invalid hexadecimal input".
uint64_t hex_to_dec(std::string_view text);
// The integer of a decimal text such as "12px" or "-2.5em" (gives -3): bytes other than digits, the
// first "." and a "-" before the first digit are skipped; the first digit behind the "." rounds.
int to_rounded_int(std::string_view text);
// Every run of digits as a number, negative when a "-" stands directly in front of it (and not
// directly behind another run); { 0 } when there is no digit at all.
std::vector<int64_t> extract_numbers(std::string_view text);
uint32_t adler32(const uint8_t* bytes, size_t size);
uint32_t adler32(std::string_view bytes);

// Text encodings. An invalid UTF-8 or UTF-16 input gives an empty result; nothing throws.
std::u16string utf8_to_utf16(std::string_view text);
std::string utf16_to_utf8(std::u16string_view text);
// Keeps only tab, line feed, carriage return, 32 to 127 and 160 to 255.
std::string utf8_to_latin1(std::string_view text);
std::string latin1_to_utf8(std::string_view text);
std::u16string latin1_to_utf16(std::string_view text);
std::string utf16_to_latin1(std::u16string_view text);
bool is_valid_utf8(std::string_view text);

} // namespace stdext
