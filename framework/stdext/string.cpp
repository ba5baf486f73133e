#include "string.h"

#include "exception.h"

namespace stdext {

namespace {

constexpr int hexValue(const char c)
{
    if (is_digit(c))
        return c - '0';
    return to_lower(c) - 'a' + 10;
}

} // namespace

std::string dec_to_hex(uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[16];
    char* end = buffer + sizeof(buffer);
    char* begin = end;
    do {
        *--begin = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    return std::string(begin, end);
}

uint64_t hex_to_dec(const std::string_view text)
{
    if (text.empty() || !is_hex_digit(text.front()))
        throw string_error(std::string("Invalid hexadecimal input"));

    size_t pos = 0;
    while (pos < text.size() && text[pos] == '0')
        ++pos;

    uint64_t value = 0;
    size_t digits = 0;
    for (; pos < text.size() && is_hex_digit(text[pos]); ++pos) {
        if (++digits > 16)
            throw string_error(std::string("Invalid hexadecimal input"));
        value = value << 4 | uint64_t(hexValue(text[pos]));
    }
    return value;
}

} // namespace stdext
