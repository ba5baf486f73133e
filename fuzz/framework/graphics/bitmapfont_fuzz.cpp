// Feeds a font file and a text to the bitmap font as a data folder and a server would: the font file
// (before the first NUL byte) over a glyph sheet in the scratch folder, then the text laid out,
// clipped into a rectangle, split by colour and wrapped with options taken from its first bytes.
// Refused fonts are exceptions; anything else is a finding, and so is a quad that leaves its
// rectangle or is not one texel per pixel, or a colour range lost by wrapping.
#include <sstream>
#include <string>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texturemanager.h>
#include <framework/qvml/qvmldocument.h>

#include <fuzz/fuzzsupport.h>

namespace {

// Every vertex of the buffer inside the rectangle, and each source as large as its destination.
void checkQuads(const CoordsBuffer& coords, const Rect& rect)
{
    const auto& vertices = coords.vertices();
    const auto& sources = coords.textureCoords();
    fuzz::check(vertices.size() == sources.size() && vertices.size() % 12 == 0);
    for (size_t at = 0; at < vertices.size(); at += 12) {
        fuzz::check(vertices[at] >= rect.left() && vertices[at + 10] <= rect.right() + 1);
        fuzz::check(vertices[at + 1] >= rect.top() && vertices[at + 11] <= rect.bottom() + 1);
        fuzz::check(vertices[at + 10] - vertices[at] == sources[at + 10] - sources[at]);
        fuzz::check(vertices[at + 11] - vertices[at + 1] == sources[at + 11] - sources[at + 1]);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        Image sheet(Size(64, 70));
        for (int y = 0; y < 70; ++y)
            for (int x = 0; x < 64; ++x)
                if (x % 8 < 1 + (x / 8 + y / 10) % 7)
                    sheet.setPixel(x, y, 0xFF000000u | static_cast<uint32_t>(x * 4) | static_cast<uint32_t>(y) << 8);
        fuzz::ScratchFolder::get().write("sheet.png", sheet.encodePNG());
        g_textures.init();
        return true;
    }();
    (void)ready;

    const std::string_view input = fuzz::asText(data, size);
    const size_t split = std::min(input.find('\0'), input.size());
    const std::string_view text = split < input.size() ? input.substr(split + 1) : std::string_view();

    const auto font = std::make_shared<BitmapFont>("fuzz");
    try {
        std::istringstream in { std::string(input.substr(0, split)) };
        const auto document = QVMLDocument::parse(in, "/fuzz.qvfont", {});
        font->load(*document->at("Font"));
    } catch (const std::exception&) {
        return 0;
    }

    const uint8_t flags = text.empty() ? 0 : static_cast<uint8_t>(text[0]);
    const auto align = static_cast<Fw::AlignmentFlag>(flags & 0x3F);
    std::vector<Point> positions;
    Size box;
    font->calculateGlyphsPositions(text, align, positions, &box);
    const Rect rect(-3 + flags % 7, -2 + flags % 5, 1 + flags % 61, 1 + flags % 37);
    CoordsBuffer coords;
    font->fillTextCoords(coords, text, box, align, rect, positions);
    checkQuads(coords, rect);

    BitmapFont::ColorRanges ranges;
    for (size_t i = 1; i < text.size() && ranges.size() < 8; i += 1 + static_cast<uint8_t>(text[i]) % 13)
        ranges.emplace_back(static_cast<int>(i), Color(static_cast<uint32_t>(0xFF000000u | (text[i] & 0x3))));
    BitmapFont::ColorCoords colorCoords;
    font->fillTextColorCoords(colorCoords, text, ranges, box, align, rect, positions);
    for (const auto& [color, buffer] : colorCoords)
        checkQuads(*buffer, rect);

    TextWrapOptions options;
    options.wordBreak = flags & 0x3;
    options.overflowWrap = (flags >> 2) & 0x3;
    options.hyphens = (flags >> 4) & 0x3;
    options.keepCjk = (flags & 0x40) != 0;
    options.handleNbsp = options.handleSoftHyphen = options.handleZeroWidthSpace = options.handleWordJoiner
        = (flags & 0x80) == 0;
    const size_t rangeCount = ranges.size();
    const std::string wrapped = font->wrapText(text, 1 + flags % 90, options, &ranges);
    fuzz::check(ranges.size() == rangeCount);
    for (const auto& range : ranges)
        fuzz::check(range.first >= 0 && static_cast<size_t>(range.first) <= wrapped.size() + text.size());
    g_textures.clearCache();
    return 0;
}
