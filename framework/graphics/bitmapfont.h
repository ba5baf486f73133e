// A font of up to 256 glyphs in one texture, indexed by the byte value of a character: where each
// glyph lies in the texture, how large it is, where it sits against its pen position and how far the
// pen moves. It lays text out (positions for an alignment, the text box), wraps it to a width and
// turns laid-out text into textured quads clipped to a rectangle. Loaded on the logic thread; its
// texture is made on the render thread; once loaded it is only read, by any thread that builds a
// draw pool, each with scratch buffers of its own.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include <framework/const.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"

// How wrapText may break a line, as a widget's style keys word-break, overflow-wrap and hyphens
// ask. The defaults are the ones cached texts wrap with.
struct TextWrapOptions
{
    enum WordBreak : int32_t
    {
        WordBreakNormal = 0,
        WordBreakAll = 1,
        // Carried for the widgets; wrapping treats it as normal.
        WordBreakKeepAll = 2,
    };
    enum OverflowWrap : int32_t
    {
        OverflowWrapNormal = 0,
        OverflowWrapBreakWord = 1,
        OverflowWrapAnywhere = 2,
    };
    enum Hyphens : int32_t
    {
        HyphensNone = 0,
        HyphensManual = 1,
        HyphensAuto = 2,
    };

    int32_t wordBreak { WordBreakNormal };
    int32_t overflowWrap { OverflowWrapBreakWord };
    int32_t hyphens { HyphensManual };
    // U+00A0 is a space that never breaks.
    bool handleNbsp { true };
    // U+00AD is an invisible break opportunity.
    bool handleSoftHyphen { true };
    // U+200B is an invisible break opportunity.
    bool handleZeroWidthSpace { true };
    // U+2060 never breaks.
    bool handleWordJoiner { true };
    // When false, CJK characters may break anywhere.
    bool keepCjk { false };
};

class BitmapFont
{
public:
    static constexpr int GlyphCount = 256;
    // From this byte index on, a text takes the range's colour, until the next range starts.
    using ColorRange = std::pair<int, Color>;
    using ColorRanges = std::vector<ColorRange>;
    // One vertex buffer per distinct colour of a text, in the order the colours first appear.
    using ColorCoords = std::vector<std::pair<Color, CoordsBufferPtr>>;

    explicit BitmapFont(std::string name);

    // Fills the font from a Font node of a font file. The markup layer's errors (a missing key, a
    // value of the wrong form) reach the caller as QVMLException, and so does a first glyph, cell
    // size or glyph grid no texture can hold, naming its key. A texture that cannot be decoded
    // leaves the tables empty.
    void load(const QVMLNode& fontNode);

    // The position of each drawable byte of the text, by byte index (positions grows to the text's
    // length), and the size of the text box when asked for.
    // Where each line of a laid-out text starts (its byte index) and how wide it is.
    struct TextLines
    {
        std::vector<int> starts;
        std::vector<int> widths;
    };
    void calculateGlyphsPositions(std::string_view text, Fw::AlignmentFlag align, std::vector<Point>& positions,
        Size* textBoxSize, TextLines* lines = nullptr) const;
    // Lays out one line (no line feed inside) of left-aligned text from pen, as the text's layout
    // places that line's glyphs, into positions[0 .. line size); gives the line's width.
    int layoutLine(std::string_view line, Point pen, Point* positions) const;
    // The text box of the text laid out top-left.
    Size calculateTextBoxSize(std::string_view text) const;

    // One textured rectangle per visible glyph into the calling thread's draw pool.
    void drawText(std::string_view text, const Rect& screenRect, const Color& color,
        Fw::AlignmentFlag align = Fw::AlignTopLeft) const;
    // Top-left from startPos to the bottom-right corner of the screen.
    void drawText(std::string_view text, const Point& startPos, const Color& color) const;

    // The glyph quads of text already laid out, in place of what the buffer held; their texture
    // coordinates are in the atlas layer when the font texture is in the current pool's atlas, and
    // that region is returned (null otherwise).
    const AtlasRegion* fillTextCoords(CoordsBuffer& coords, std::string_view text, const Size& textBoxSize,
        Fw::AlignmentFlag align, const Rect& screenRect, const std::vector<Point>& positions) const;
    // The same, one buffer per distinct 8-bit colour of the ranges (the list is emptied first).
    // Without any range the text is white.
    void fillTextColorCoords(ColorCoords& colorCoords, std::string_view text, const ColorRanges& textColors,
        const Size& textBoxSize, Fw::AlignmentFlag align, const Rect& screenRect,
        const std::vector<Point>& positions) const;

    // The text with newlines (and hyphens) put in so that no line is wider than maxWidth pixels,
    // reading UTF-8; the ranges move along with what is put in. An empty text or a width of 0 or
    // less comes back unchanged.
    std::string wrapText(std::string_view text, int maxWidth, const TextWrapOptions& options = {},
        ColorRanges* textColors = nullptr) const;

    // The screen and texture rects of one glyph drawn with its pen at pen (against clip's top-left),
    // both cut alike to clip so that one texel stays one pixel; false when nothing of it shows.
    bool clipGlyphQuad(uint8_t glyph, const Point& pen, const Rect& clip, Rect& dest, Rect& src) const;

    // The font texture's region in the current draw pool's atlas, when it is usable there.
    const AtlasRegion* getAtlasRegion() const;

    const std::string& getName() const { return m_name; }
    int getGlyphHeight() const { return m_glyphHeight; }
    int getFirstGlyph() const { return m_firstGlyph; }
    int getYOffset() const { return m_yOffset; }
    const Size& getGlyphSpacing() const { return m_glyphSpacing; }
    const TexturePtr& getTexture() const { return m_texture; }
    const Rect& getGlyphTextureCoords(uint8_t glyph) const { return m_glyphsTextureCoords[glyph]; }
    const Size& getGlyphSize(uint8_t glyph) const { return m_glyphsSize[glyph]; }
    const Point& getGlyphOffset(uint8_t glyph) const { return m_glyphsOffset[glyph]; }
    int getGlyphAdvance(uint8_t glyph) const { return m_glyphsAdvance[glyph]; }

private:
    class Wrapper;
    // Fills the tables of a font it rasterises from a TrueType file.
    friend class TTFLoader;

    // The width of a line (no newline inside) as its text box counts it, grown byte by byte: each
    // glyph's advance, and the spacing between a glyph and the byte after it. Wrapping measures
    // with it too, so that a wrapped line is never wider than the box measured for it.
    class LineMeasure
    {
    public:
        explicit LineMeasure(const BitmapFont& font)
            : m_font(&font)
        { }
        void add(std::string_view bytes)
        {
            for (const char byte : bytes)
                add(static_cast<uint8_t>(byte));
        }
        void add(const uint8_t byte)
        {
            if (m_afterGlyph)
                m_width += m_font->m_glyphSpacing.width();
            m_afterGlyph = byte >= 32;
            if (m_afterGlyph)
                m_width += m_font->m_glyphsAdvance[byte];
        }
        // The width the line would have with the bytes after it.
        int widthWith(const std::string_view bytes) const
        {
            LineMeasure longer = *this;
            longer.add(bytes);
            return longer.m_width;
        }
        int width() const { return m_width; }

    private:
        const BitmapFont* m_font;
        int m_width { 0 };
        bool m_afterGlyph { false };
    };
    int lineWidth(std::string_view line) const;
    // Calls quad(byte index, destination, source) for every glyph of the text that shows inside
    // the rectangle, both edges clipped alike so that one texel stays one pixel.
    template <typename Quad>
    void forEachGlyphQuad(std::string_view text, const Size& textBoxSize, Fw::AlignmentFlag align,
        const Rect& screenRect, const std::vector<Point>& positions, Quad&& quad) const;
    void measureGlyphs(const std::string& imageFile, const Size& cellSize);

    std::string m_name;
    int m_glyphHeight { 0 };
    int m_firstGlyph { 0 };
    int m_yOffset { 0 };
    Size m_glyphSpacing { 0, 0 };
    TexturePtr m_texture;
    std::array<Rect, GlyphCount> m_glyphsTextureCoords {};
    std::array<Size, GlyphCount> m_glyphsSize {};
    std::array<Point, GlyphCount> m_glyphsOffset {};
    std::array<int, GlyphCount> m_glyphsAdvance {};
};
