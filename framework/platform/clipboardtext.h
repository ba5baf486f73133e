// Checks on clipboard text that arrives from other programs: a size cap and UTF-8 repair, so that
// scripts only ever see bounded, valid UTF-8. Pure functions, usable on any thread.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace ClipboardText {

// Larger selections are refused whole: a paste of this size is no typing, and a peer that offers
// more is not trusted to offer the rest honestly either.
constexpr size_t MaxBytes = 1 << 20;

// Valid UTF-8 passes unchanged; each invalid or truncated sequence, overlong form, surrogate or
// value above U+10FFFF becomes U+FFFD, and NUL bytes are dropped. Text over MaxBytes gives "".
std::string sanitizeUtf8(std::string_view bytes);

// Latin-1 (the X11 STRING type) to UTF-8, capped like the above.
std::string latin1ToUtf8(std::string_view bytes);

// UTF-8 to Latin-1 for peers that only take STRING; characters outside Latin-1 become '?'.
std::string utf8ToLatin1(std::string_view text);

} // namespace ClipboardText
