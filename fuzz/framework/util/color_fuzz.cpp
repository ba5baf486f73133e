// Colour text as styles, settings and scripts write it: hexadecimal, the functional notations and
// the names. A colour that reads must write as "#rrggbbaa" and read back as the same colour, and
// only the framework's exception may come out.
#include <sstream>

#include <framework/stdext/cast.h>
#include <framework/stdext/exception.h>
#include <framework/util/color.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();

    const std::string_view text = fuzz::asText(data, size);
    Color colour = Color::teal;
    bool read = false;
    try {
        read = stdext::cast(text, colour);
    } catch (const stdext::exception&) {
        return 0;
    }
    if (!read)
        return 0;
    std::ostringstream written;
    written << colour;
    Color again = Color::alpha;
    fuzz::check(stdext::cast(written.str(), again) && again == colour && written.str().size() == 9);
    return 0;
}
