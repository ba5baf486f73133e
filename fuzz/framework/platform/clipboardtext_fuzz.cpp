// Reads the input as clipboard text another program offers, in both of the types it may come as:
// UTF-8 repaired, Latin-1 widened, and the repaired text narrowed again for a Latin-1 peer. What
// scripts get is valid UTF-8 without NUL bytes, within the size cap; repairing it again changes
// nothing; valid text passes unchanged.
#include <framework/platform/clipboardtext.h>

#include <fuzz/fuzzsupport.h>

namespace {

// An independent reading of the rules: the shortest form of a code point up to U+10FFFF that is
// no surrogate and no NUL.
bool isCleanUtf8(const std::string_view text)
{
    size_t at = 0;
    while (at < text.size()) {
        const auto lead = static_cast<uint8_t>(text[at]);
        const size_t length = lead < 0x80  ? 1
            : lead >= 0xC2 && lead <= 0xDF ? 2
            : lead >= 0xE0 && lead <= 0xEF ? 3
            : lead >= 0xF0 && lead <= 0xF4 ? 4
                                           : 0;
        if (length == 0 || lead == 0 || at + length > text.size())
            return false;
        uint32_t codePoint = length == 1 ? lead : lead & (0x7F >> length);
        for (size_t i = 1; i < length; ++i) {
            const auto next = static_cast<uint8_t>(text[at + i]);
            if ((next & 0xC0) != 0x80)
                return false;
            codePoint = (codePoint << 6) | (next & 0x3F);
        }
        const uint32_t minimum = length == 1 ? 0 : length == 2 ? 0x80 : length == 3 ? 0x800 : 0x10000;
        if (codePoint < minimum || codePoint > 0x10FFFF || (codePoint >= 0xD800 && codePoint <= 0xDFFF))
            return false;
        at += length;
    }
    return true;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    const std::string_view bytes = fuzz::asText(data, size);

    const std::string repaired = ClipboardText::sanitizeUtf8(bytes);
    fuzz::check(repaired.size() <= ClipboardText::MaxBytes);
    fuzz::check(isCleanUtf8(repaired));
    fuzz::check(ClipboardText::sanitizeUtf8(repaired) == repaired);
    if (isCleanUtf8(bytes))
        fuzz::check(repaired == bytes);

    const std::string widened = ClipboardText::latin1ToUtf8(bytes);
    fuzz::check(widened.size() <= ClipboardText::MaxBytes);
    fuzz::check(isCleanUtf8(widened));

    // Every character of the repaired text becomes one Latin-1 byte; Latin-1 text comes back whole.
    const std::string narrowed = ClipboardText::utf8ToLatin1(repaired);
    fuzz::check(narrowed.size() <= repaired.size());
    const std::string latin1 = ClipboardText::utf8ToLatin1(widened);
    std::string withoutNul;
    for (const char c : bytes)
        if (c != 0)
            withoutNul += c;
    if (!widened.empty() || withoutNul.empty())
        fuzz::check(latin1 == withoutNul);
    return 0;
}
