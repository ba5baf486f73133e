/*
 * Converts between raw bytes and base64 text with OpenSSL's block functions, adding the strictness
 * they lack. Both directions size the result for the worst case, feed the library slice by slice,
 * add up what it reports as written and cut the result to length. The shape and alphabet of a text
 * are checked before decoding begins.
 */
#include "base64.h"

#include <algorithm>

#include <openssl/evp.h>

#include "exception.h"

namespace stdext {

namespace {

// The library counts in int; large inputs go through in slices of whole groups.
constexpr size_t encodeSlice = 3 * 16384;
constexpr size_t decodeSlice = 4 * 16384;

constexpr bool isAlphabet(const char c)
{
    return (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') || (c >= '0' && c <= '9') || c == '+' || c == '/';
}

[[noreturn]] void throwInvalid()
{
    throw exception(std::string("invalid base64 text"));
}

} // namespace

std::string base64_encode(const std::string_view bytes)
{
    // Four characters for each started group of three, plus one for the zero byte EVP_EncodeBlock
    // writes behind its output: 4 bytes need 8 + 1. The next slice overwrites that zero byte.
    std::string text((bytes.size() + 2) / 3 * 4 + 1, '\0');
    size_t written = 0;
    for (size_t pos = 0; pos < bytes.size(); pos += encodeSlice) {
        const size_t length = std::min(encodeSlice, bytes.size() - pos);
        written += size_t(EVP_EncodeBlock(reinterpret_cast<unsigned char*>(text.data() + written),
            reinterpret_cast<const unsigned char*>(bytes.data() + pos), int(length)));
    }
    text.resize(written);
    return text;
}

std::string base64_decode(const std::string_view text)
{
    // The library skips white space and reads "=" as zero bytes, so the shape is checked here.
    if (text.size() % 4 != 0)
        throwInvalid();
    size_t padding = 0;
    while (padding < 2 && padding < text.size() && text[text.size() - 1 - padding] == '=')
        ++padding;
    if (!std::all_of(text.begin(), text.end() - padding, isAlphabet))
        throwInvalid();

    std::string bytes(text.size() / 4 * 3, '\0');
    size_t written = 0;
    for (size_t pos = 0; pos < text.size(); pos += decodeSlice) {
        const size_t length = std::min(decodeSlice, text.size() - pos);
        const int decoded = EVP_DecodeBlock(reinterpret_cast<unsigned char*>(bytes.data() + written),
            reinterpret_cast<const unsigned char*>(text.data() + pos), int(length));
        if (decoded < 0)
            throwInvalid();
        written += size_t(decoded);
    }
    // The library counts padding as decoded zero bytes: "QQ==" reports 3, and 3 - 2 leaves the
    // single byte "A".
    bytes.resize(written - padding);
    return bytes;
}

} // namespace stdext
