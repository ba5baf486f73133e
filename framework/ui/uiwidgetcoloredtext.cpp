// Coloured text and the text outline, which every widget has: "{colour, text}" groups and the
// text-event tags taken out of the text as set, and the TrueType font made again with an outline.
// Logic thread.
#include <charconv>
#include <regex>

#include <framework/graphics/bitmapfont.h>
#include <framework/stdext/string.h>

#include "uiwidget.h"

namespace {

// One colour group: "{colour, text}". The colour part is greedy, so a text after the last comma
// of the group is the piece.
const std::regex& colorGroupPattern()
{
    // Built once, on the first call, and shared afterwards. Neither part may be empty or hold a
    // closing brace, so "{#ff0000, Hello}" gives "#ff0000" and "Hello", while "{red,}" is no group
    // and stays as plain text.
    static const std::regex pattern("\\{([^\\}]+),[ ]*([^\\}]+)\\}");
    return pattern;
}

const std::regex& textEventPattern()
{
    // The lazy middle stops at the nearest closing tag, so two tagged pieces in a row give two
    // matches and not one long one.
    static const std::regex pattern("\\[text-event\\](.*?)\\[/text-event\\]");
    return pattern;
}

constexpr std::string_view TextEventOpenTag = "[text-event]";
constexpr char MarkedPieceByte = 0x01;

} // namespace

void UIWidget::setColoredText(const std::string& text, const bool silent)
{
    m_colorRanges.clear();
    m_wrappedColorRanges.clear();
    m_colorCoords.clear();
    m_textEventPieces.clear();
    m_textEvents.clear();
    const Color base = m_color;
    // Text outside the groups gets the widget's colour as it is at this call.
    m_coloredTextBaseColor = base;

    std::string output;
    const auto appendPiece = [&](const std::string& piece, const Color& color) {
        std::string cleaned;
        if (piece.find(TextEventOpenTag) != std::string::npos) {
            size_t from = 0;
            for (auto it = std::sregex_iterator(piece.begin(), piece.end(), textEventPattern());
                 it != std::sregex_iterator(); ++it) {
                const std::smatch& match = *it;
                cleaned.append(piece, from, static_cast<size_t>(match.position(0)) - from);
                std::string content = match[1].str();
                // The marker byte is taken off before the offsets are counted, so they match the
                // text that is kept.
                const bool marked = !content.empty() && content.front() == MarkedPieceByte;
                if (marked)
                    content.erase(0, 1);
                // Offsets count bytes in the finished text, and the end is exclusive. For "Hi
                // {red, [text-event]Bob[/text-event]!}" the output already holds 3 bytes and the
                // piece none, so Bob gets 3 to 6.
                const int start = static_cast<int>(output.size() + cleaned.size());
                m_textEventPieces.push_back({ content, start, start + static_cast<int>(content.size()), marked });
                cleaned += content;
                from = static_cast<size_t>(match.position(0) + match.length(0));
            }
            cleaned.append(piece, from);
        } else {
            cleaned = piece;
        }
        // Only the start is stored, and it must be taken before the piece is appended. "Hi {red,
        // Bob}!" records starts 0, 3 and 6.
        m_colorRanges.emplace_back(static_cast<int>(output.size()), color);
        output += cleaned;
    };

    size_t from = 0;
    for (auto it = std::sregex_iterator(text.begin(), text.end(), colorGroupPattern()); it != std::sregex_iterator();
         ++it) {
        const std::smatch& match = *it;
        const size_t at = static_cast<size_t>(match.position(0));
        // Adjacent groups have nothing between them, and no empty range is made for that.
        if (at > from)
            appendPiece(text.substr(from, at - from), base);
        appendPiece(match[2].str(), Color(match[1].str()));
        from = at + static_cast<size_t>(match.length(0));
    }
    if (from < text.size())
        appendPiece(text.substr(from), base);

    if (hasProp(PropTextOnlyUpperCase))
        stdext::toupper(output);
    // The text is copied into m_text first; output may be moved from only after that.
    const std::string oldText = std::exchange(m_text, output);
    m_eventFreeText = std::move(output);
    updateText();
    if (!silent)
        onTextChange(m_text, oldText);
}

void UIWidget::setStroke(const int width, const Color& color)
{
    if (m_ttfSize > 0 && !m_ttfFile.empty()) {
        setTTFFont(m_ttfFile, m_ttfSize, width, color);
        return;
    }
    // A bitmap font made from a TrueType face is named base_size, perhaps followed by _s and more.
    if (m_font) {
        std::string name = m_font->getName();
        // With the suffix cut, "arial_14_s1" becomes "arial_14", which then splits into the face
        // "arial" and size 14.
        if (const size_t stroke = name.find("_s"); stroke != std::string::npos)
            name.erase(stroke);
        const size_t separator = name.rfind('_');
        if (separator != std::string::npos && separator > 0) {
            const std::string_view digits = std::string_view(name).substr(separator + 1);
            int size = 0;
            const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), size);
            // The number must use up the whole tail, so a name ending in "_12px" is not taken for
            // a sized face.
            if (!digits.empty() && error == std::errc() && end == digits.data() + digits.size() && size > 0) {
                setTTFFont(name.substr(0, separator), size, width, color);
                return;
            }
        }
    }
    // With no face to rebuild from, the outline is only remembered.
    m_ttfStrokeWidth = width;
    m_ttfStrokeColor = color;
}
