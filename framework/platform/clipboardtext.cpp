#include "clipboardtext.h"

#include <cstdint>

namespace {
constexpr std::string_view ReplacementCharacter = "\xEF\xBF\xBD";

void appendUtf8(std::string& out, const uint32_t codePoint)
{
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// Length of the valid sequence at pos with its code point, or 0 when it is not valid.
size_t decodeUtf8(const std::string_view bytes, const size_t pos, uint32_t& codePoint)
{
    const auto lead = static_cast<uint8_t>(bytes[pos]);
    size_t length = 0;
    uint32_t minimum = 0;
    if (lead < 0x80) {
        codePoint = lead;
        return 1;
    } else if ((lead & 0xE0) == 0xC0) {
        length = 2;
        codePoint = lead & 0x1F;
        minimum = 0x80;
    } else if ((lead & 0xF0) == 0xE0) {
        length = 3;
        codePoint = lead & 0x0F;
        minimum = 0x800;
    } else if ((lead & 0xF8) == 0xF0) {
        length = 4;
        codePoint = lead & 0x07;
        minimum = 0x10000;
    } else {
        return 0;
    }
    if (pos + length > bytes.size())
        return 0;
    for (size_t i = 1; i < length; ++i) {
        const auto next = static_cast<uint8_t>(bytes[pos + i]);
        if ((next & 0xC0) != 0x80)
            return 0;
        codePoint = (codePoint << 6) | (next & 0x3F);
    }
    if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
        return 0;
    return length;
}
} // namespace

namespace ClipboardText {

std::string sanitizeUtf8(const std::string_view bytes)
{
    if (bytes.size() > MaxBytes)
        return {};

    std::string out;
    out.reserve(bytes.size());
    size_t pos = 0;
    while (pos < bytes.size()) {
        uint32_t codePoint = 0;
        const size_t length = decodeUtf8(bytes, pos, codePoint);
        if (length == 0) {
            out += ReplacementCharacter;
            ++pos;
            continue;
        }
        if (codePoint != 0)
            out.append(bytes.substr(pos, length));
        pos += length;
    }
    if (out.size() > MaxBytes)
        return {};
    return out;
}

std::string latin1ToUtf8(const std::string_view bytes)
{
    if (bytes.size() > MaxBytes)
        return {};
    std::string out;
    out.reserve(bytes.size());
    for (const char c : bytes) {
        if (c != 0)
            appendUtf8(out, static_cast<uint8_t>(c));
    }
    if (out.size() > MaxBytes)
        return {};
    return out;
}

std::string utf8ToLatin1(const std::string_view text)
{
    std::string out;
    out.reserve(text.size());
    size_t pos = 0;
    while (pos < text.size()) {
        uint32_t codePoint = 0;
        const size_t length = decodeUtf8(text, pos, codePoint);
        if (length == 0) {
            out += '?';
            ++pos;
            continue;
        }
        out += codePoint <= 0xFF ? static_cast<char>(codePoint) : '?';
        pos += length;
    }
    return out;
}

} // namespace ClipboardText
