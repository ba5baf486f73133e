// Line breaking of BitmapFont::wrapText: one pass over the bytes, reading UTF-8, that remembers the
// last place on the current line where a break may go and puts the newline there (or before the
// character that does not fit). Colour ranges index the text and move with every byte put in.
#include "bitmapfont.h"

#include <algorithm>

namespace {

constexpr uint32_t ZeroWidthSpace = 0x200B;
constexpr uint32_t WordJoiner = 0x2060;
constexpr uint32_t NoBreakSpace = 0x00A0;
constexpr uint32_t SoftHyphen = 0x00AD;

bool isCjk(const uint32_t codePoint)
{
    return (codePoint >= 0x4E00 && codePoint <= 0x9FFF) || (codePoint >= 0x3400 && codePoint <= 0x4DBF)
        || (codePoint >= 0x3040 && codePoint <= 0x30FF) || (codePoint >= 0xAC00 && codePoint <= 0xD7AF);
}

// The length of the UTF-8 sequence a lead byte starts; 1 for a byte that starts none.
size_t sequenceLength(const uint8_t lead)
{
    if (lead >= 0xC0 && lead <= 0xDF)
        return 2;
    if (lead >= 0xE0 && lead <= 0xEF)
        return 3;
    if (lead >= 0xF0 && lead <= 0xF7)
        return 4;
    return 1;
}

// The code point of a whole sequence; continuation bytes are taken as they come.
uint32_t decode(const std::string_view sequence)
{
    static constexpr uint8_t leadMasks[] = { 0, 0xFF, 0x1F, 0x0F, 0x07 };
    uint32_t codePoint = static_cast<uint8_t>(sequence[0]) & leadMasks[sequence.size()];
    for (size_t i = 1; i < sequence.size(); ++i)
        codePoint = codePoint << 6 | (static_cast<uint8_t>(sequence[i]) & 0x3F);
    return codePoint;
}

} // namespace

class BitmapFont::Wrapper
{
public:
    Wrapper(const BitmapFont& font, const std::string_view text, const int maxWidth, const TextWrapOptions& options,
        ColorRanges* const colors)
        : m_font(font)
        , m_maxWidth(maxWidth)
        , m_options(options)
        , m_colors(colors)
        , m_line(font)
    {
        m_out.reserve(text.size() + text.size() / 8);
    }

    std::string run(const std::string_view text)
    {
        for (size_t i = 0; i < text.size();) {
            const auto byte = static_cast<uint8_t>(text[i]);
            if (byte < 128) {
                scanAscii(byte);
                ++i;
                continue;
            }
            size_t length = sequenceLength(byte);
            if (length > 1 && i + length > text.size())
                length = 1;
            const std::string_view character = text.substr(i, length);
            scanCharacter(character, length > 1 ? decode(character) : byte);
            i += length;
        }
        return std::move(m_out);
    }

private:
    void scanAscii(const uint8_t byte)
    {
        if (byte == '\n') {
            m_out += '\n';
            resetLine();
            return;
        }
        const std::string_view character(reinterpret_cast<const char*>(&byte), 1);
        if (byte == '\t' || byte == ' ') {
            if (overflows(" ")) {
                breakLine(false);
                put(" ");
            } else {
                put(" ");
                recordBreak(m_out.size(), false);
            }
            return;
        }
        if (byte == '-') {
            if (overflows(character))
                breakLine(false);
            put(character);
            recordBreak(m_out.size(), false);
            return;
        }
        if (overflows(character))
            breakOrForce(false);
        put(character);
    }

    void scanCharacter(const std::string_view character, const uint32_t codePoint)
    {
        const bool sequence = character.size() > 1;
        if (sequence && codePoint == ZeroWidthSpace && m_options.handleZeroWidthSpace) {
            recordBreak(m_out.size(), false);
            return;
        }
        if (codePoint == SoftHyphen && m_options.handleSoftHyphen) {
            recordBreak(m_out.size(), m_options.hyphens != TextWrapOptions::HyphensNone);
            return;
        }
        const bool neverBreaks = (sequence && codePoint == WordJoiner && m_options.handleWordJoiner)
            || (codePoint == NoBreakSpace && m_options.handleNbsp);
        if (overflows(character)) {
            if (neverBreaks)
                breakLine(true);
            else
                breakOrForce(!m_options.keepCjk && isCjk(codePoint));
        }
        put(character);
    }

    // Whether the line would be wider than the width with the character at its end.
    bool overflows(const std::string_view character) const { return m_line.widthWith(character) > m_maxWidth; }

    void put(const std::string_view character)
    {
        m_out += character;
        m_line.add(character);
    }

    void recordBreak(const size_t position, const bool softHyphen)
    {
        m_breakPos = static_cast<int64_t>(position);
        m_softHyphen = softHyphen;
    }

    // A character that does not fit: the line breaks where it may (with an automatic hyphen when
    // there is no opportunity), or a newline goes in without one.
    void breakOrForce(const bool breaksAnywhere)
    {
        if (m_breakPos >= 0 || m_options.overflowWrap != TextWrapOptions::OverflowWrapNormal
            || m_options.wordBreak == TextWrapOptions::WordBreakAll || breaksAnywhere)
            breakLine(true);
        else
            forceNewline();
    }

    void breakLine(const bool hyphenWhenNone)
    {
        // A break never makes an empty line: a character wider than the whole width stays on the
        // line it starts, and an opportunity at the line's start is no opportunity.
        if (m_breakPos <= static_cast<int64_t>(m_lineStart))
            m_breakPos = -1;
        if (m_breakPos < 0) {
            if (m_out.size() == m_lineStart)
                return;
            if (hyphenWhenNone && m_options.hyphens == TextWrapOptions::HyphensAuto)
                append('-');
            append('\n');
            resetLine();
            return;
        }
        auto position = static_cast<size_t>(m_breakPos);
        if (m_softHyphen)
            insert(position++, '-');
        insert(position, '\n');
        m_lineStart = position + 1;
        // What follows the break starts the new line; it holds no opportunity, as the break took
        // the last one, and is measured as the new line's text box will be.
        m_line = LineMeasure(m_font);
        m_line.add(std::string_view(m_out).substr(m_lineStart));
        m_breakPos = -1;
        m_softHyphen = false;
    }

    void forceNewline()
    {
        if (m_out.size() == m_lineStart)
            return;
        append('\n');
        resetLine();
    }

    // What is put at the end moves every range from the new end on.
    void append(const char character)
    {
        m_out += character;
        shiftColors(m_out.size(), true);
    }

    // What is put inside moves every range that starts after the place.
    void insert(const size_t position, const char character)
    {
        m_out.insert(m_out.begin() + static_cast<ptrdiff_t>(position), character);
        shiftColors(position, false);
    }

    void shiftColors(const size_t from, const bool inclusive)
    {
        if (!m_colors)
            return;
        const auto bound = static_cast<int64_t>(from);
        for (ColorRange& range : *m_colors) {
            if (range.first > bound || (inclusive && range.first == bound))
                ++range.first;
        }
    }

    void resetLine()
    {
        m_lineStart = m_out.size();
        m_line = LineMeasure(m_font);
        m_breakPos = -1;
        m_softHyphen = false;
    }

    const BitmapFont& m_font;
    const int m_maxWidth;
    const TextWrapOptions& m_options;
    ColorRanges* const m_colors;
    std::string m_out;
    LineMeasure m_line;
    size_t m_lineStart { 0 };
    int64_t m_breakPos { -1 };
    bool m_softHyphen { false };
};

std::string BitmapFont::wrapText(const std::string_view text, const int maxWidth, const TextWrapOptions& options,
    ColorRanges* const textColors) const
{
    if (text.empty() || maxWidth <= 0)
        return std::string(text);
    return Wrapper(*this, text, maxWidth, options, textColors).run(text);
}
