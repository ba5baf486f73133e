/*
 * Works on text held in strings: trimming and case changes in place, splitting and joining, number
 * parsing, checksums and conversions between UTF-8, UTF-16 and Latin-1. UTF-8 is the hub of the
 * conversions: Latin-1 and UTF-16 reach each other through it, and malformed input gives an empty
 * text instead of an exception. The hexadecimal reader and the path and date helpers report
 * failure by throwing string_error, while the decimal readers skip what they cannot use and still
 * return a number.
 */
#include "string.h"

#include <algorithm>
#include <ctime>
#include <limits>

#include <utf8.h>
#include <zlib.h>

#include "exception.h"

namespace stdext {

namespace {

// c must be a hexadecimal digit, which the caller checks first; 'F' gives 'f' - 'a' + 10 = 15.
constexpr int hexValue(const char c)
{
    if (is_digit(c))
        return c - '0';
    return to_lower(c) - 'a' + 10;
}

[[noreturn]] void throwInvalidHex()
{
    throw string_error(std::string("Invalid hexadecimal input"));
}

// Code points of UTF-8 text; an invalid sequence anywhere gives false.
template <typename Visit> bool forEachCodePoint(const std::string_view text, Visit&& visit)
{
    // The visitor has already run for the code points before a bad sequence, so on false the
    // caller must discard what it gathered.
    try {
        auto it = text.begin();
        while (it != text.end())
            visit(utf8::next(it, text.end()));
        return true;
    } catch (const utf8::exception&) {
        return false;
    }
}

} // namespace

void tolower(std::string& text)
{
    std::transform(text.begin(), text.end(), text.begin(), to_lower);
}

void toupper(std::string& text)
{
    std::transform(text.begin(), text.end(), text.begin(), to_upper);
}

void ucwords(std::string& text)
{
    for (size_t i = 0; i < text.size(); ++i) {
        // Only the first character of a word changes: "hELLO" becomes "HELLO".
        if (!is_space(text[i]) && (i == 0 || is_space(text[i - 1])))
            text[i] = to_upper(text[i]);
    }
}

void ltrim(std::string& text)
{
    const auto first = std::find_if(text.begin(), text.end(), [](const char c) { return !is_space(c); });
    text.erase(text.begin(), first);
}

void rtrim(std::string& text)
{
    const auto last = std::find_if(text.rbegin(), text.rend(), [](const char c) { return !is_space(c); });
    // base() points just behind the last character to keep; in an all-blank text that is the
    // beginning, so everything goes.
    text.erase(last.base(), text.end());
}

void trim(std::string& text)
{
    ltrim(text);
    rtrim(text);
}

void trim_spaces(std::string& text)
{
    trim(text);
}

std::string_view trim_ascii_space(std::string_view text)
{
    // The cast matters where char is signed: bytes from 0x80 up, as in UTF-8 letters, would be
    // negative and count as blank.
    const auto blank = [](const char c) { return static_cast<unsigned char>(c) <= 0x20; };
    while (!text.empty() && blank(text.front()))
        text.remove_prefix(1);
    while (!text.empty() && blank(text.back()))
        text.remove_suffix(1);
    return text;
}

void erase_whitespace(std::string& text)
{
    std::erase_if(text, is_space);
}

void replace_all(std::string& text, const std::string_view search, const std::string_view replacement)
{
    // An empty search would match everywhere, forever.
    if (search.empty())
        return;
    size_t found = text.find(search);
    if (found == std::string::npos)
        return;
    // Built afresh rather than replaced in place, so that many replacements stay linear. Searching
    // on behind each match in the original is searching behind the inserted text.
    std::string result;
    result.reserve(text.size());
    size_t pos = 0;
    for (; found != std::string::npos; found = text.find(search, pos)) {
        result.append(text, pos, found - pos);
        result += replacement;
        pos = found + search.size();
    }
    result.append(text, pos);
    text = std::move(result);
}

std::vector<std::string> split(const std::string_view text, const std::string_view separators)
{
    std::vector<std::string> tokens;
    size_t begin = text.find_first_not_of(separators);
    while (begin != std::string_view::npos) {
        const size_t end = text.find_first_of(separators, begin);
        // For a token that reaches the end of the text, end is npos: substr clamps the huge count,
        // and the next search finds nothing. Runs of separators give no empty tokens: ",a,,b"
        // splits at "," into "a" and "b".
        tokens.emplace_back(text.substr(begin, end - begin));
        begin = text.find_first_not_of(separators, end);
    }
    return tokens;
}

std::string join(const std::vector<std::string>& tokens, const std::string_view separator)
{
    std::string text;
    for (size_t i = 0; i < tokens.size(); ++i) {
        if (i > 0)
            text += separator;
        text += tokens[i];
    }
    return text;
}

std::string resolve_path(const std::string_view file, const std::string_view source)
{
    if (file.starts_with('/'))
        return std::string(file);
    const size_t slash = source.rfind('/');
    if (slash == std::string_view::npos)
        throw string_error("Invalid source path '{}' for file '{}'", source, file);
    // The slash is kept: "b.txt" seen from "/a/c.txt" gives "/a/b.txt". A ".." in file stays as
    // written.
    std::string path(source.substr(0, slash + 1));
    path += file;
    return path;
}

std::string date_time_string(const char* const format)
{
    const std::time_t now = std::time(nullptr);
    std::tm local {};
    localtime_r(&now, &local);
    char buffer[128];
    const size_t length = std::strftime(buffer, sizeof(buffer), format, &local);
    // strftime gives 0 both when the text does not fit and when it is empty, so an empty format
    // throws too.
    if (length == 0)
        throw string_error(std::string("Failed to format date-time string"));
    return std::string(buffer, length);
}

std::string dec_to_hex(uint64_t value)
{
    static constexpr char digits[] = "0123456789abcdef";
    char buffer[16];
    char* const end = buffer + sizeof(buffer);
    char* begin = end;
    // Filled from the end, lowest digit first. The body runs once even for 0, which gives "0", and
    // sixteen digits hold any 64-bit value.
    do {
        *--begin = digits[value & 0xf];
        value >>= 4;
    } while (value != 0);
    return std::string(begin, end);
}

uint64_t hex_to_dec(const std::string_view text)
{
    if (text.empty() || !is_hex_digit(text.front()))
        throwInvalidHex();

    size_t pos = 0;
    // Leading zeros do not count towards the sixteen digits that a 64-bit value can hold.
    while (pos < text.size() && text[pos] == '0')
        ++pos;

    uint64_t value = 0;
    size_t digits = 0;
    // Reading stops at the first other character without an error: "1Fz" gives 31.
    for (; pos < text.size() && is_hex_digit(text[pos]); ++pos) {
        if (++digits > 16)
            throwInvalidHex();
        value = value << 4 | uint64_t(hexValue(text[pos]));
    }
    return value;
}

int to_rounded_int(const std::string_view text)
{
    constexpr int64_t limit = std::numeric_limits<int>::max();
    int64_t magnitude = 0;
    bool negative = false;
    bool seenDigit = false;
    bool seenDot = false;
    bool rounded = false;
    for (const char c : text) {
        if (c == '-' && !seenDigit) {
            negative = true;
        } else if (c == '.' && !seenDot) {
            seenDot = true;
        } else if (is_digit(c)) {
            if (!seenDot) {
                // Saturate rather than overflow on an absurdly long number.
                magnitude = std::min(limit, magnitude * 10 + (c - '0'));
            } else if (!rounded) {
                // Only the first decimal decides, and halves go away from zero: "-2.5" gives -3,
                // "2.49" gives 2.
                rounded = true;
                if (c >= '5')
                    magnitude = std::min(limit, magnitude + 1);
            }
            seenDigit = true;
        }
    }
    return int(negative ? -magnitude : magnitude);
}

std::vector<int64_t> extract_numbers(const std::string_view text)
{
    constexpr uint64_t limit = uint64_t(std::numeric_limits<int64_t>::max());
    std::vector<int64_t> numbers;
    size_t i = 0;
    while (i < text.size()) {
        if (!is_digit(text[i])) {
            ++i;
            continue;
        }
        // A minus directly behind a digit is a separator: "10-5" gives 10 and 5, while "x-5" gives
        // -5.
        const bool negative = i > 0 && text[i - 1] == '-' && !(i > 1 && is_digit(text[i - 2]));
        uint64_t magnitude = 0;
        for (; i < text.size() && is_digit(text[i]); ++i)
            magnitude = std::min(limit, magnitude * 10 + uint64_t(text[i] - '0'));
        numbers.push_back(negative ? -int64_t(magnitude) : int64_t(magnitude));
    }
    // The result is never empty, so a caller may read its first element without a check.
    if (numbers.empty())
        numbers.push_back(0);
    return numbers;
}

uint32_t adler32(const uint8_t* const bytes, const size_t size)
{
    // 1 is the start value of Adler-32 and so the result for no bytes.
    return uint32_t(::adler32_z(1, bytes, size));
}

uint32_t adler32(const std::string_view bytes)
{
    return adler32(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size());
}

std::u16string utf8_to_utf16(const std::string_view text)
{
    std::u16string wide;
    wide.reserve(text.size());
    const bool valid = forEachCodePoint(text, [&](const uint32_t codePoint) {
        if (codePoint < 0x10000) {
            wide += char16_t(codePoint);
        } else {
            // 0xD7C0 is 0xD800 less 0x40, which takes off the 0x10000 that surrogate pairs leave
            // out: U+1F600 becomes 0xD83D, 0xDE00.
            wide += char16_t((codePoint >> 10) + 0xD7C0);
            wide += char16_t(0xDC00 + (codePoint & 0x3FF));
        }
    });
    return valid ? wide : std::u16string();
}

std::string utf16_to_utf8(const std::u16string_view text)
{
    std::string narrow;
    try {
        utf8::utf16to8(text.begin(), text.end(), std::back_inserter(narrow));
    } catch (const utf8::exception&) {
        return {};
    }
    return narrow;
}

std::string utf8_to_latin1(const std::string_view text)
{
    std::string latin1;
    latin1.reserve(text.size());
    // Code points outside these ranges, such as U+20AC or the controls 128 to 159, are dropped one
    // by one; only malformed UTF-8 empties the whole result.
    const bool valid = forEachCodePoint(text, [&](const uint32_t codePoint) {
        if (codePoint == 9 || codePoint == 10 || codePoint == 13 || (codePoint >= 32 && codePoint <= 127)
            || (codePoint >= 160 && codePoint <= 255))
            latin1 += char(codePoint);
    });
    return valid ? latin1 : std::string();
}

std::string latin1_to_utf8(const std::string_view text)
{
    std::string utf8;
    utf8.reserve(text.size());
    // A Latin-1 byte is its own code point. Going through uint8_t keeps 0xE9 from being
    // sign-extended; it becomes the bytes 0xC3 0xA9.
    for (const char c : text)
        utf8::append(uint32_t(uint8_t(c)), std::back_inserter(utf8));
    return utf8;
}

std::u16string latin1_to_utf16(const std::string_view text)
{
    return utf8_to_utf16(latin1_to_utf8(text));
}

std::string utf16_to_latin1(const std::u16string_view text)
{
    // An unpaired surrogate already empties the text in the first step.
    return utf8_to_latin1(utf16_to_utf8(text));
}

bool is_valid_utf8(const std::string_view text)
{
    return utf8::is_valid(text.begin(), text.end());
}

} // namespace stdext
