/*
 * Reads a double in two passes: a strict check of the characters, which rejects exponents and
 * names such as "inf", then the conversion itself.
 */
#include "cast.h"

namespace stdext {

bool cast(const std::string_view text, double& out)
{
    size_t dots = 0;
    for (size_t i = 0; i < text.size(); ++i) {
        const char c = text[i];
        if (c == '-') {
            if (i != 0)
                return false;
        } else if (c == '.') {
            // So "5.", ".5" and "1.2.3" all fail.
            if (++dots > 1 || i == 0 || i + 1 == text.size())
                return false;
        } else if (c < '0' || c > '9') {
            return false;
        }
    }

    // from_chars reads the classic notation whatever the process locale says.
    out = 0.0;
    if (text.empty() || text == "-")
        return true;
    std::from_chars(text.data(), text.data() + text.size(), out);
    return true;
}

} // namespace stdext
