/*
 * Reads colours from text and writes them as "#" with eight hex digits. The input operator tries
 * the notations in a fixed order: hex after "#", the exact built-in names, the functional forms,
 * "transparent", and at last the CSS names in any letter case. A helper that cannot read its text
 * returns an empty optional, and the operator then rewinds the stream where it can and sets the
 * fail state. The target colour is assigned once a notation has been read, so a failure leaves its
 * old value.
 */
#include "color.h"

#include <algorithm>
#include <array>
#include <charconv>
#include <climits>
#include <cmath>
#include <cstdint>
#include <istream>
#include <iterator>
#include <optional>
#include <ostream>
#include <string>
#include <vector>

#include <framework/stdext/cast.h>
#include <framework/stdext/string.h>

namespace {

struct NamedColor
{
    std::string_view name;
    Color color;
};

// Compared exactly, before the CSS names: "green" is the built-in 0, 255, 0, "Green" the CSS 0, 128, 0.
constexpr std::array<NamedColor, 19> builtinColors { {
    { "red", Color::red },
    { "alpha", Color::alpha },
    { "black", Color::black },
    { "white", Color::white },
    { "darkRed", Color::darkRed },
    { "green", Color::green },
    { "darkGreen", Color::darkGreen },
    { "blue", Color::blue },
    { "darkBlue", Color::darkBlue },
    { "pink", Color::pink },
    { "darkPink", Color::darkPink },
    { "yellow", Color::yellow },
    { "darkYellow", Color::darkYellow },
    { "teal", Color::teal },
    { "darkTeal", Color::darkTeal },
    { "gray", Color::gray },
    { "darkGray", Color::darkGray },
    { "lightGray", Color::lightGray },
    { "orange", Color::orange },
} };

struct CssColor
{
    std::string_view name;
    uint32_t rgb; // 0xRRGGBB
};

// The named colours of CSS, sorted by name for a binary search; all opaque.
constexpr std::array<CssColor, 148> cssColors { {
    { "aliceblue", 0xf0f8ff },
    { "antiquewhite", 0xfaebd7 },
    { "aqua", 0x00ffff },
    { "aquamarine", 0x7fffd4 },
    { "azure", 0xf0ffff },
    { "beige", 0xf5f5dc },
    { "bisque", 0xffe4c4 },
    { "black", 0x000000 },
    { "blanchedalmond", 0xffebcd },
    { "blue", 0x0000ff },
    { "blueviolet", 0x8a2be2 },
    { "brown", 0xa52a2a },
    { "burlywood", 0xdeb887 },
    { "cadetblue", 0x5f9ea0 },
    { "chartreuse", 0x7fff00 },
    { "chocolate", 0xd2691e },
    { "coral", 0xff7f50 },
    { "cornflowerblue", 0x6495ed },
    { "cornsilk", 0xfff8dc },
    { "crimson", 0xdc143c },
    { "cyan", 0x00ffff },
    { "darkblue", 0x00008b },
    { "darkcyan", 0x008b8b },
    { "darkgoldenrod", 0xb8860b },
    { "darkgray", 0xa9a9a9 },
    { "darkgreen", 0x006400 },
    { "darkgrey", 0xa9a9a9 },
    { "darkkhaki", 0xbdb76b },
    { "darkmagenta", 0x8b008b },
    { "darkolivegreen", 0x556b2f },
    { "darkorange", 0xff8c00 },
    { "darkorchid", 0x9932cc },
    { "darkred", 0x8b0000 },
    { "darksalmon", 0xe9967a },
    { "darkseagreen", 0x8fbc8f },
    { "darkslateblue", 0x483d8b },
    { "darkslategray", 0x2f4f4f },
    { "darkslategrey", 0x2f4f4f },
    { "darkturquoise", 0x00ced1 },
    { "darkviolet", 0x9400d3 },
    { "deeppink", 0xff1493 },
    { "deepskyblue", 0x00bfff },
    { "dimgray", 0x696969 },
    { "dimgrey", 0x696969 },
    { "dodgerblue", 0x1e90ff },
    { "firebrick", 0xb22222 },
    { "floralwhite", 0xfffaf0 },
    { "forestgreen", 0x228b22 },
    { "fuchsia", 0xff00ff },
    { "gainsboro", 0xdcdcdc },
    { "ghostwhite", 0xf8f8ff },
    { "gold", 0xffd700 },
    { "goldenrod", 0xdaa520 },
    { "gray", 0x808080 },
    { "green", 0x008000 },
    { "greenyellow", 0xadff2f },
    { "grey", 0x808080 },
    { "honeydew", 0xf0fff0 },
    { "hotpink", 0xff69b4 },
    { "indianred", 0xcd5c5c },
    { "indigo", 0x4b0082 },
    { "ivory", 0xfffff0 },
    { "khaki", 0xf0e68c },
    { "lavender", 0xe6e6fa },
    { "lavenderblush", 0xfff0f5 },
    { "lawngreen", 0x7cfc00 },
    { "lemonchiffon", 0xfffacd },
    { "lightblue", 0xadd8e6 },
    { "lightcoral", 0xf08080 },
    { "lightcyan", 0xe0ffff },
    { "lightgoldenrodyellow", 0xfafad2 },
    { "lightgray", 0xd3d3d3 },
    { "lightgreen", 0x90ee90 },
    { "lightgrey", 0xd3d3d3 },
    { "lightpink", 0xffb6c1 },
    { "lightsalmon", 0xffa07a },
    { "lightseagreen", 0x20b2aa },
    { "lightskyblue", 0x87cefa },
    { "lightslategray", 0x778899 },
    { "lightslategrey", 0x778899 },
    { "lightsteelblue", 0xb0c4de },
    { "lightyellow", 0xffffe0 },
    { "lime", 0x00ff00 },
    { "limegreen", 0x32cd32 },
    { "linen", 0xfaf0e6 },
    { "magenta", 0xff00ff },
    { "maroon", 0x800000 },
    { "mediumaquamarine", 0x66cdaa },
    { "mediumblue", 0x0000cd },
    { "mediumorchid", 0xba55d3 },
    { "mediumpurple", 0x9370db },
    { "mediumseagreen", 0x3cb371 },
    { "mediumslateblue", 0x7b68ee },
    { "mediumspringgreen", 0x00fa9a },
    { "mediumturquoise", 0x48d1cc },
    { "mediumvioletred", 0xc71585 },
    { "midnightblue", 0x191970 },
    { "mintcream", 0xf5fffa },
    { "mistyrose", 0xffe4e1 },
    { "moccasin", 0xffe4b5 },
    { "navajowhite", 0xffdead },
    { "navy", 0x000080 },
    { "oldlace", 0xfdf5e6 },
    { "olive", 0x808000 },
    { "olivedrab", 0x6b8e23 },
    { "orange", 0xffa500 },
    { "orangered", 0xff4500 },
    { "orchid", 0xda70d6 },
    { "palegoldenrod", 0xeee8aa },
    { "palegreen", 0x98fb98 },
    { "paleturquoise", 0xafeeee },
    { "palevioletred", 0xdb7093 },
    { "papayawhip", 0xffefd5 },
    { "peachpuff", 0xffdab9 },
    { "peru", 0xcd853f },
    { "pink", 0xffc0cb },
    { "plum", 0xdda0dd },
    { "powderblue", 0xb0e0e6 },
    { "purple", 0x800080 },
    { "rebeccapurple", 0x663399 },
    { "red", 0xff0000 },
    { "rosybrown", 0xbc8f8f },
    { "royalblue", 0x4169e1 },
    { "saddlebrown", 0x8b4513 },
    { "salmon", 0xfa8072 },
    { "sandybrown", 0xf4a460 },
    { "seagreen", 0x2e8b57 },
    { "seashell", 0xfff5ee },
    { "sienna", 0xa0522d },
    { "silver", 0xc0c0c0 },
    { "skyblue", 0x87ceeb },
    { "slateblue", 0x6a5acd },
    { "slategray", 0x708090 },
    { "slategrey", 0x708090 },
    { "snow", 0xfffafa },
    { "springgreen", 0x00ff7f },
    { "steelblue", 0x4682b4 },
    { "tan", 0xd2b48c },
    { "teal", 0x008080 },
    { "thistle", 0xd8bfd8 },
    { "tomato", 0xff6347 },
    { "turquoise", 0x40e0d0 },
    { "violet", 0xee82ee },
    { "wheat", 0xf5deb3 },
    { "white", 0xffffff },
    { "whitesmoke", 0xf5f5f5 },
    { "yellow", 0xffff00 },
    { "yellowgreen", 0x9acd32 },
} };

// findCssColor depends on this order. An entry in the wrong place stops the build here instead of
// making some names impossible to find.
static_assert(std::is_sorted(
    cssColors.begin(), cssColors.end(), [](const CssColor& a, const CssColor& b) { return a.name < b.name; }));

// The name must already be in lower case, as the entries are.
std::optional<Color> findCssColor(const std::string_view lowerName)
{
    const auto it = std::lower_bound(cssColors.begin(), cssColors.end(), lowerName,
        [](const CssColor& entry, const std::string_view name) { return entry.name < name; });
    // lower_bound gives the first entry not less than the name, which need not be equal: "blux"
    // lands on "brown" and is refused here.
    if (it == cssColors.end() || it->name != lowerName)
        return std::nullopt;
    // Takes the bytes from the top down: "tomato", 0xff6347, becomes 255, 99, 71.
    return Color::from8bit((it->rgb >> 16) & 0xff, (it->rgb >> 8) & 0xff, it->rgb & 0xff);
}

// Stream reading with the classic white space, whatever locale the stream carries. A peek at the
// end of the input would turn the end-of-input state into a failure, so stop there.
void skipSpaces(std::istream& in)
{
    if (!in.good())
        return;
    for (int c = in.peek(); c != std::char_traits<char>::eof() && stdext::is_space(char(c)); c = in.peek())
        in.get();
}

// Returns an empty word when the stream has failed or holds nothing more. The white space that
// ends the word stays in the stream. A word that runs to the end of the input sets the end state
// but not the fail state, so it still counts as read.
std::string readWord(std::istream& in)
{
    skipSpaces(in);
    std::string word;
    if (!in.good())
        return word;
    for (int c = in.peek(); c != std::char_traits<char>::eof() && !stdext::is_space(char(c)); c = in.peek())
        word += char(in.get());
    return word;
}

// Leaves the stream where the text that is not a colour begins, in the fail state.
void putBack(std::istream& in, const std::istream::pos_type start)
{
    // The old state has to go first, because seekg does nothing on a failed stream. The fail state
    // is set last for the same reason.
    in.clear();
    // tellg answers -1 when the position is unknown, for example on a stream that cannot seek.
    // Then nothing is rewound and just the failure is reported.
    if (start != std::istream::pos_type(-1))
        in.seekg(start);
    in.setstate(std::ios::failbit);
}

bool startsWith(const std::string_view text, const std::string_view prefix)
{
    return text.substr(0, prefix.size()) == prefix;
}

// A leading decimal number (optional sign, digits, fraction, exponent); trailing text is ignored.
// Nothing numeric, an infinite or an out-of-range value is a failure.
std::optional<double> leadingNumber(std::string_view text)
{
    // from_chars accepts a minus but no plus, so the plus is removed by hand. Without this test
    // "+-5" would lose its plus and pass as -5.
    if (text.starts_with("+-"))
        return std::nullopt;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    double value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // from_chars also takes "inf" and "nan", which are not numbers in colour notation.
    if (ec != std::errc() || !std::isfinite(value))
        return std::nullopt;
    return value;
}

// A leading decimal integer (optional sign, digits); trailing text is ignored.
std::optional<long> leadingInteger(std::string_view text)
{
    if (text.starts_with("+-"))
        return std::nullopt;
    if (text.starts_with('+'))
        text.remove_prefix(1);
    long value = 0;
    const auto [end, ec] = std::from_chars(text.data(), text.data() + text.size(), value);
    // long is 64 bits wide on some platforms and 32 on others; the fixed limits make the same text
    // succeed or fail on both.
    if (ec != std::errc() || value < INT32_MIN || value > INT32_MAX)
        return std::nullopt;
    return value;
}

// The conversion cuts off a fraction, so callers with fractional values round first. Values
// outside the byte range stop at its ends: 300 gives 255 and -5 gives 0.
uint8_t clampByte(const double value)
{
    return uint8_t(std::clamp(value, 0.0, 255.0));
}

// "50%" is half of 255, rounded to nearest.
std::optional<uint8_t> percentOf255(const std::string_view token)
{
    const auto number = leadingNumber(token);
    if (!number)
        return std::nullopt;
    // "50%" gives 127.5 and so 128; "150%" gives 383 after rounding, which clampByte holds at 255.
    // The percent sign needs no removal, since leadingNumber stops in front of it.
    return clampByte(std::round(*number * 255.0 / 100.0));
}

std::optional<uint8_t> colorChannel(const std::string_view token)
{
    if (token.ends_with('%'))
        return percentOf255(token);
    // Without a percent sign the channel is read as an integer: "12.7" stops at the dot and gives
    // 12.
    const auto number = leadingInteger(token);
    if (!number)
        return std::nullopt;
    return clampByte(double(*number));
}

// Percent, a fraction from 0 to 1, or an integer from 0 to 255.
std::optional<uint8_t> alphaChannel(const std::string_view token)
{
    if (token.ends_with('%'))
        return percentOf255(token);
    // A dot or an exponent marks the value as a fraction: "0.5" gives 127.5, rounded to 128, and
    // "1.0" gives 255. A plain "1" has neither and means 1 out of 255.
    if (token.find_first_of(".Ee") != std::string_view::npos) {
        const auto number = leadingNumber(token);
        if (!number)
            return std::nullopt;
        return clampByte(std::round(std::clamp(*number, 0.0, 1.0) * 255.0));
    }
    return colorChannel(token);
}

// Saturation or lightness: a number, divided by 100 when given in percent, clamped to 0..1.
std::optional<double> unitValue(const std::string_view token)
{
    auto number = leadingNumber(token);
    if (!number)
        return std::nullopt;
    // "50%" and "0.5" both give 0.5. A bare "50" is not divided and is clamped to 1.
    if (token.ends_with('%'))
        *number /= 100.0;
    return std::clamp(*number, 0.0, 1.0);
}

// Gives one channel from its place t on the colour circle, where a full turn is 1. The value
// climbs from p to q in the first sixth, stays at q up to one half, falls back to p by two thirds
// and remains there.
double hueToChannel(const double p, const double q, double t)
{
    // Callers shift a hue from 0 to 1 by at most a third of a turn, so one correction brings t
    // back into range.
    if (t < 0)
        t += 1;
    if (t > 1)
        t -= 1;
    if (t < 1.0 / 6)
        return p + (q - p) * 6 * t;
    if (t < 1.0 / 2)
        return q;
    if (t < 2.0 / 3)
        return p + (q - p) * (2.0 / 3 - t) * 6;
    return p;
}

// The hue is in degrees and may be any finite number; saturation and lightness run from 0 to 1.
std::array<uint8_t, 3> hslToRgb(double h, double s, double l)
{
    // fmod keeps the sign of its argument, so a negative hue needs one more turn: -480 becomes
    // -120 and then 240.
    h = std::fmod(h, 360.0);
    if (h < 0)
        h += 360.0;
    h /= 360.0;
    s = std::clamp(s, 0.0, 1.0);
    l = std::clamp(l, 0.0, 1.0);

    // Without saturation the three channels equal the lightness, a grey, and the hue plays no
    // part.
    double r = l, g = l, b = l;
    if (s != 0) {
        // q is the highest and p the lowest channel value, with the lightness halfway between
        // them. For hue 120, saturation 1 and lightness 0.25, q is 0.5 and p is 0; green lies on
        // the plateau at q, red and blue at p, which gives 0, 128, 0.
        const double q = l < 0.5 ? l * (1 + s) : l + s - l * s;
        const double p = 2 * l - q;
        // Red and blue sit a third of a turn on either side of green.
        r = hueToChannel(p, q, h + 1.0 / 3);
        g = hueToChannel(p, q, h);
        b = hueToChannel(p, q, h - 1.0 / 3);
    }
    return { clampByte(std::round(r * 255)), clampByte(std::round(g * 255)), clampByte(std::round(b * 255)) };
}

// "rgb(r,g,b)", "rgba(r,g,b,a)", "hsl(h,s,l)" and "hsla(h,s,l,a)" with the white space already
// removed. A token that is not a number makes the whole notation unreadable.
std::optional<Color> parseFunctional(const std::string_view word)
{
    // The parenthesis belongs to the prefix, so "rgb(" does not match "rgba(" and at most one of
    // the four is true.
    const bool rgb = startsWith(word, "rgb(");
    const bool rgba = startsWith(word, "rgba(");
    const bool hsl = startsWith(word, "hsl(");
    const bool hsla = startsWith(word, "hsla(");
    if (!rgb && !rgba && !hsl && !hsla)
        return std::nullopt;

    const size_t open = word.find('(');
    const size_t close = word.rfind(')');
    // Refuses a missing closing parenthesis and an empty pair such as "rgb()".
    if (close == std::string_view::npos || close <= open + 1)
        return std::nullopt;
    std::vector<std::string_view> tokens;
    const std::string_view inner = word.substr(open + 1, close - open - 1);
    for (size_t begin = 0;;) {
        const size_t comma = inner.find(',', begin);
        // For the last token comma is npos, and the length npos - begin is still larger than what
        // remains, so substr takes the rest. Empty tokens are kept: "1,,3" gives three, and the
        // middle one later fails as a number.
        tokens.push_back(inner.substr(begin, comma - begin));
        if (comma == std::string_view::npos)
            break;
        begin = comma + 1;
    }
    const bool withAlpha = rgba || hsla;
    // The count must match the name exactly: "rgb" with an alpha value is refused, and so is
    // "rgba" without one.
    if (tokens.size() != (withAlpha ? 4u : 3u))
        return std::nullopt;

    // The forms without alpha are opaque.
    std::optional<uint8_t> alpha = uint8_t(255);
    if (withAlpha)
        alpha = alphaChannel(tokens[3]);
    if (!alpha)
        return std::nullopt;

    if (rgb || rgba) {
        const auto r = colorChannel(tokens[0]), g = colorChannel(tokens[1]), b = colorChannel(tokens[2]);
        if (!r || !g || !b)
            return std::nullopt;
        return Color::from8bit(*r, *g, *b, *alpha);
    }

    // The hue is not clamped like the other two values, because hslToRgb wraps it around the
    // circle.
    const auto h = leadingNumber(tokens[0]);
    const auto s = unitValue(tokens[1]), l = unitValue(tokens[2]);
    if (!h || !s || !l)
        return std::nullopt;
    const auto channels = hslToRgb(*h, *s, *l);
    return Color::from8bit(channels[0], channels[1], channels[2], *alpha);
}

// "#rgb", "#rgba", "#rrggbb" or "#rrggbbaa", the "#" already taken.
std::optional<Color> parseHex(std::string digits)
{
    // The short forms double every digit: "f80" becomes "ff8800" and "f808" becomes "ff880088".
    // The size test below then has just the two long forms to accept.
    if (digits.size() == 3 || digits.size() == 4) {
        std::string wide;
        for (const char c : digits)
            wide.append(2, c);
        digits = std::move(wide);
    }
    if (digits.size() != 6 && digits.size() != 8)
        return std::nullopt;
    const auto pair = [&](const size_t index) {
        // Pair 0 covers characters 0 and 1, pair 3 characters 6 and 7; the last exists only in the
        // form with alpha.
        return uint8_t(stdext::hex_to_dec(std::string_view(digits).substr(index * 2, 2)));
    };
    return Color::from8bit(pair(0), pair(1), pair(2), digits.size() == 8 ? pair(3) : 255);
}

} // namespace

Color::Color(const std::string_view text)
{
    // Parses into a separate colour, so text that cannot be read has no effect on this one.
    Color parsed;
    if (stdext::cast(text, parsed))
        *this = parsed;
}

// Writes nine characters in every case, alpha included, also for an opaque colour.
std::ostream& operator<<(std::ostream& out, const Color& color)
{
    static constexpr char digits[] = "0123456789abcdef";
    char text[10] = { '#' };
    for (int i = 0; i < 4; ++i) {
        // The lowest byte of rgba() is written first: a value of 0x804020ff would come out as
        // "#ff204080".
        const uint8_t byte = (color.rgba() >> (8 * i)) & 0xff;
        text[1 + 2 * i] = digits[byte >> 4];
        text[2 + 2 * i] = digits[byte & 0xf];
    }
    // The text is put together by hand, so a number base set on the stream does not affect it. The
    // stream is left in decimal with a blank as fill character for whatever is written next.
    out << std::string_view(text, 9);
    out << std::dec;
    out.fill(' ');
    return out;
}

std::istream& operator>>(std::istream& in, Color& color)
{
    skipSpaces(in);
    // Taken after the leading white space, so that putBack returns to the first character of the
    // unreadable text.
    const auto start = in.tellg();

    // A "#" settles the notation: when parseHex refuses the digits, the read fails without trying
    // the names.
    if (in.peek() == '#') {
        in.get();
        if (const auto parsed = parseHex(readWord(in)))
            color = *parsed;
        else
            putBack(in, start);
        return in;
    }

    std::string word = readWord(in);
    // Nothing but white space was left, so there is no text to put back and setting the fail state
    // is enough.
    if (word.empty()) {
        in.setstate(std::ios::failbit);
        return in;
    }
    // Functional notation may hold spaces: take the rest up to the closing parenthesis.
    const bool functional = startsWith(word, "rgb(") || startsWith(word, "rgba(") || startsWith(word, "hsl(")
        || startsWith(word, "hsla(");
    // readWord stops at white space, so "rgb(255, 0, 0)" arrives here as "rgb(255,". The loop adds
    // the rest and stops right behind the parenthesis, leaving later text in the stream. If none
    // comes, it reads to the end, parseFunctional refuses the text and putBack rewinds.
    if (functional && word.find(')') == std::string::npos) {
        for (int c = in.get(); c != std::char_traits<char>::eof(); c = in.get()) {
            word += char(c);
            if (c == ')')
                break;
        }
    }

    // Must run before the word is put in lower case: "darkGreen" is the built-in colour, while
    // "darkgreen" goes on to the CSS table and gives 0, 100, 0.
    for (const auto& named : builtinColors) {
        if (named.name == word) {
            color = named.color;
            return in;
        }
    }

    // from_chars does not skip leading white space, so the " 0" of "rgb(255, 0, 0)" would fail as
    // a number if the spaces stayed.
    std::string compact;
    std::copy_if(
        word.begin(), word.end(), std::back_inserter(compact), [](const char c) { return !stdext::is_space(c); });
    if (const auto parsed = parseFunctional(compact)) {
        color = *parsed;
        // The loop above may have stopped at the parenthesis without looking further. Skipping on
        // lets the stream notice its end when nothing but white space follows.
        skipSpaces(in);
        return in;
    }

    std::string lower = word;
    std::transform(lower.begin(), lower.end(), lower.begin(), stdext::to_lower);
    // Handled apart from the table, whose entries carry no alpha.
    if (lower == "transparent") {
        color = Color::alpha;
        return in;
    }
    if (const auto css = findCssColor(lower)) {
        color = *css;
        return in;
    }

    // No notation matched; the colour still has its old value.
    putBack(in, start);
    return in;
}
