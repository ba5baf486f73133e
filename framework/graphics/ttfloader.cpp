/*
 * Rasterises the characters of a font file with FreeType and packs them into one texture, together
 * with the size, offset and advance of each character. The FreeType library is shared state: init
 * must succeed before load, and terminate ends it. load works in passes: it renders the characters
 * into memory, sizes the cells of the sheet by the largest of them, composes the sheet, and then
 * derives the line metrics from the bitmaps it kept. Trouble with the file, the size or the sheet
 * gives null, while trouble with an outline or a single character only costs that outline or
 * character.
 */
#include "ttfloader.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <vector>

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_GLYPH_H
#include FT_STROKER_H

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/format.h>
#include <framework/stdext/string.h>

#include "bitmapfont.h"
#include "graphics.h"
#include "image.h"
#include "texture.h"

namespace {

// Null except between a successful init and terminate.
FT_Library s_library = nullptr;
bool s_initialized = false;

// Codes below this are never looked up in the face, so their entries stay blank and the first two
// rows of the sheet are unused.
constexpr int FirstCode = 32;
// The code alone decides the cell: column code % 16, row code / 16, so 'A' (65) sits in column 1
// of row 4.
constexpr int SheetCells = 16;

// One 8-bit coverage bitmap, rows from the top whatever order FreeType stored them in.
struct Coverage
{
    int width { 0 };
    int rows { 0 };
    // Pixels from the pen position to the left edge of the bitmap; negative when the glyph starts
    // before the pen.
    int left { 0 };
    // Pixels from the baseline up to the first row, counted upwards, unlike the row numbers.
    int top { 0 };
    std::vector<uint8_t> pixels;

    // Unchecked: x must be below width and y below rows.
    uint8_t at(const int x, const int y) const { return pixels[static_cast<size_t>(y) * width + x]; }
};

// Copies the pixels out, because the bitmap belongs to FreeType: the next character loaded reuses
// the glyph slot, and a stroked glyph is freed right after this call.
Coverage coverageOf(const FT_Bitmap& bitmap, const int left, const int top)
{
    Coverage coverage;
    const int pitch = std::abs(bitmap.pitch);
    // Only the bytes of a row that hold pixels are read: a pitch narrower than the width would run
    // past the row.
    coverage.width = std::min(static_cast<int>(bitmap.width), pitch);
    coverage.rows = static_cast<int>(bitmap.rows);
    coverage.left = left;
    coverage.top = top;
    // An empty bitmap, or one that is not 8-bit grey, becomes a coverage of size zero. The rest of
    // load takes that as "nothing to draw".
    if (coverage.width <= 0 || coverage.rows <= 0 || !bitmap.buffer || bitmap.pixel_mode != FT_PIXEL_MODE_GRAY) {
        coverage.width = coverage.rows = 0;
        return coverage;
    }
    coverage.pixels.resize(static_cast<size_t>(coverage.width) * coverage.rows);
    for (int y = 0; y < coverage.rows; ++y) {
        // A bitmap stored bottom-up starts in memory with its last row.
        const int memoryRow = bitmap.pitch < 0 ? coverage.rows - 1 - y : y;
        // With 3 rows and a pitch of -4, row 0 is read from byte 8 and row 2 from byte 0.
        std::copy_n(bitmap.buffer + static_cast<size_t>(memoryRow) * pitch, coverage.width,
            coverage.pixels.begin() + static_cast<ptrdiff_t>(y) * coverage.width);
    }
    return coverage;
}

struct Glyph
{
    Coverage fill;
    // Only with a stroke: the outline, which gives the glyph its size and place.
    Coverage stroke;
    // Set only once the outline bitmap exists, so a glyph whose stroking failed falls back to its
    // plain fill.
    bool stroked { false };
    // In whole pixels, with the stroke width included; 0 for a character the face lacks.
    int advance { 0 };

    const Coverage& outer() const { return stroked ? stroke : fill; }
};

// "Over" compositing of an 8-bit source pixel onto the sheet, in floating point.
void blend(uint8_t* const dst, const float r, const float g, const float b, const float alpha)
{
    // Colours are stored unmultiplied, hence the division by the resulting alpha. White at alpha
    // 0.5 over opaque black gives an alpha of 1 and channels of 0.5 * 255, cut to 127.
    const float dstAlpha = dst[3] / 255.0f;
    const float outAlpha = alpha + dstAlpha * (1.0f - alpha);
    // Transparent over transparent: there is no colour to compute, and the division below would be
    // by zero.
    if (outAlpha <= 0.0f) {
        std::fill_n(dst, 4, uint8_t { 0 });
        return;
    }
    const auto channel = [&](const float src, const uint8_t under) {
        const float value = (src * alpha + (under / 255.0f) * dstAlpha * (1.0f - alpha)) / outAlpha;
        return static_cast<uint8_t>(std::clamp(value * 255.0f, 0.0f, 255.0f));
    };
    dst[0] = channel(r, dst[0]);
    dst[1] = channel(g, dst[1]);
    dst[2] = channel(b, dst[2]);
    dst[3] = static_cast<uint8_t>(std::clamp(outAlpha * 255.0f, 0.0f, 255.0f));
}

// Releases the face, the stroker and the glyph copies on every path out of load.
struct FreeTypeObjects
{
    // Null members are skipped on destruction, so load must leave null whatever it failed to
    // create. The glyph copies made for outlines are not held here; the loop in load frees them.
    FT_Face face = nullptr;
    FT_Stroker stroker = nullptr;
    ~FreeTypeObjects()
    {
        if (stroker)
            FT_Stroker_Done(stroker);
        if (face)
            FT_Done_Face(face);
    }
};

// The first candidate that exists wins, and an empty result means none does. A name starting with
// "/" is tried only as it stands.
std::string findFontFile(const std::string& name)
{
    std::vector<std::string> candidates;
    if (name.starts_with('/'))
        candidates = { name };
    else
        candidates = { name, "/data/fonts/ttf/" + name, "data/fonts/ttf/" + name };
    for (const std::string& candidate : candidates) {
        if (g_resources.fileExists(candidate))
            return candidate;
    }
    return {};
}

} // namespace

void TTFLoader::init()
{
    // A second call changes nothing, while a call after a failed one tries again.
    if (s_initialized)
        return;
    if (FT_Init_FreeType(&s_library) != 0) {
        s_library = nullptr;
        g_logger.error("Failed to initialize FreeType library");
        return;
    }
    s_initialized = true;
}

void TTFLoader::terminate()
{
    if (!s_initialized)
        return;
    // Fonts made earlier stay usable: load closes its face and stroker before returning, and a
    // font holds only its own texture and numbers.
    FT_Done_FreeType(s_library);
    s_library = nullptr;
    s_initialized = false;
}

bool TTFLoader::isInitialized()
{
    return s_initialized;
}

// "fonts/title.ttf" at size 12 gives "title_12"; with an opaque black stroke of 2 it gives
// "title_12_s2_000000ff".
std::string TTFLoader::fontName(
    const std::string& file, const int size, const int strokeWidth, const Color& strokeColor)
{
    std::string name = file;
    if (const size_t dot = name.rfind('.'); dot != std::string::npos)
        name.erase(dot);
    if (const size_t slash = name.find_last_of("/\\"); slash != std::string::npos)
        name.erase(0, slash + 1);
    name += stdext::format("_{}", size);
    if (strokeWidth > 0)
        name += stdext::format("_s{}_{:02x}{:02x}{:02x}{:02x}", strokeWidth, strokeColor.r8(), strokeColor.g8(),
            strokeColor.b8(), strokeColor.a8());
    return name;
}

BitmapFontPtr TTFLoader::load(const std::string& file, const int size, int strokeWidth, const Color& strokeColor)
{
    if (!s_initialized) {
        g_logger.error("FreeType library not initialized. Call TTFLoader::init() first");
        return nullptr;
    }

    std::string fileName = file;
    // The lower-case copy serves only the test of the extension, so the path keeps its case:
    // "Title.TTF" is left alone and "title" becomes "title.ttf".
    std::string lower = file;
    stdext::tolower(lower);
    if (!lower.ends_with(".ttf") && !lower.ends_with(".otf"))
        fileName += ".ttf";

    const std::string path = findFontFile(fileName);
    if (path.empty()) {
        g_logger.error("TTF font file not found: {} (searched in /data/fonts/ and other locations)", file);
        return nullptr;
    }
    // Must stay declared before the FreeType objects: locals are destroyed in reverse order, and
    // the face has to be closed while these bytes still exist.
    std::string bytes;
    try {
        bytes = g_resources.readFileContents(path);
    } catch (const std::exception& error) {
        g_logger.error("Failed to read TTF file: {} ({})", file, error.what());
        return nullptr;
    }
    if (bytes.empty()) {
        g_logger.error("Failed to read TTF file: {}", file);
        return nullptr;
    }

    // FreeType reads the face from these bytes for as long as it is open.
    FreeTypeObjects objects;
    if (FT_New_Memory_Face(s_library, reinterpret_cast<const FT_Byte*>(bytes.data()),
            static_cast<FT_Long>(bytes.size()), 0, &objects.face)
        != 0) {
        objects.face = nullptr;
        g_logger.error("Failed to load TTF font: {}", file);
        return nullptr;
    }
    FT_Face face = objects.face;
    // A size of no pixels draws nothing, and one far past any screen's text would ask for a
    // sheet no texture can hold.
    if (size < 1 || size > MaxSize || strokeWidth > MaxStrokeWidth
        || FT_Set_Pixel_Sizes(face, 0, static_cast<FT_UInt>(size)) != 0) {
        g_logger.error("Failed to set font size: {}", file);
        return nullptr;
    }

    // A negative width is no outline; it would otherwise shorten every advance.
    strokeWidth = std::max(strokeWidth, 0);
    // Taken after the clamp but before the stroker is made, so the name keeps the stroke that was
    // asked for even when the font ends up without one.
    const std::string name = fontName(file, size, strokeWidth, strokeColor);

    if (strokeWidth > 0) {
        if (FT_Stroker_New(s_library, &objects.stroker) != 0) {
            objects.stroker = nullptr;
            g_logger.error("Failed to create FreeType stroker");
            // The font is still made, just without an outline; everything below sees a width of 0.
            strokeWidth = 0;
        } else {
            // The radius is in 1/64 pixel: a width of 2 is passed as 128.
            FT_Stroker_Set(objects.stroker, static_cast<FT_Fixed>(strokeWidth) * 64, FT_STROKER_LINECAP_ROUND,
                FT_STROKER_LINEJOIN_ROUND, 0);
        }
    }
    const bool stroked = strokeWidth > 0;

    // Kept whole until the end, since the cell size, the sheet and the line metrics each need all
    // the glyphs.
    std::array<Glyph, BitmapFont::GlyphCount> glyphs {};
    int largestWidth = 0;
    int largestHeight = 0;
    for (int code = FirstCode; code < BitmapFont::GlyphCount; ++code) {
        Glyph& glyph = glyphs[code];
        // A character the face has no glyph for would otherwise show the face's missing-glyph box.
        if (FT_Get_Char_Index(face, static_cast<FT_ULong>(code)) == 0)
            continue;
        if (FT_Load_Char(face, static_cast<FT_ULong>(code), FT_LOAD_DEFAULT) != 0)
            continue;
        const FT_GlyphSlot slot = face->glyph;
        // The advance comes in 1/64 pixel and is rounded to the nearest: 480 (7.5 pixels) gives
        // 512 >> 6 = 8. The stroke width moves outlined characters further apart.
        glyph.advance = static_cast<int>((slot->advance.x + 32) >> 6) + strokeWidth;
        // Every glyph gets a cell as large as the largest one, so a single glyph drawn far outside
        // its em square (a broken or hostile file) would blow the sheet up to hundreds of
        // megabytes and take seconds to compose: such a glyph keeps its advance and shows nothing.
        const long reach = 4L * size + 2L * strokeWidth + 8;
        // The metrics are in 1/64 pixel too. At size 12 with a stroke of 2 the limit is 48 + 4 + 8
        // = 60 pixels. The test comes before any rendering, so an oversized bitmap is never made.
        if ((slot->metrics.width >> 6) > reach || (slot->metrics.height >> 6) > reach) {
            g_logger.warning("TTF font {}: glyph {} is far larger than the font size and is left blank", file, code);
            continue;
        }
        // The outline has to be taken before FT_Render_Glyph below, which turns the slot's vector
        // shape into a bitmap that can no longer be stroked.
        if (stroked) {
            FT_Glyph outline = nullptr;
            if (FT_Get_Glyph(slot, &outline) == 0) {
                // Only the outer border is wanted. Both calls replace the glyph they are given and
                // free the old one, so the pointer is left with exactly one glyph to release, also
                // when a call fails.
                if (FT_Glyph_StrokeBorder(&outline, objects.stroker, false, true) == 0
                    && FT_Glyph_To_Bitmap(&outline, FT_RENDER_MODE_NORMAL, nullptr, true) == 0) {
                    const auto* bitmapGlyph = reinterpret_cast<FT_BitmapGlyph>(outline);
                    glyph.stroke = coverageOf(bitmapGlyph->bitmap, bitmapGlyph->left, bitmapGlyph->top);
                    glyph.stroked = true;
                }
                FT_Done_Glyph(outline);
            }
        }
        if (FT_Render_Glyph(slot, FT_RENDER_MODE_NORMAL) == 0)
            glyph.fill = coverageOf(slot->bitmap, slot->bitmap_left, slot->bitmap_top);
        largestWidth = std::max(largestWidth, glyph.outer().width);
        largestHeight = std::max(largestHeight, glyph.outer().rows);
    }

    // Glyphs are drawn at the top left of their cell, so the two spare pixels separate neighbours
    // and smooth filtering does not pick up the next glyph. A largest glyph of 14 x 18 gives cells
    // of 16 x 20 and a sheet of 256 x 320.
    const Size cell(largestWidth + 2, largestHeight + 2);
    const Size sheetSize(cell.width() * SheetCells, cell.height() * SheetCells);
    // Checked before the image is allocated; the product is computed in 64 bits so that it cannot
    // wrap.
    if (sheetSize.width() > Image::MaxDimension || sheetSize.height() > Image::MaxDimension
        || static_cast<uint64_t>(sheetSize.width()) * sheetSize.height() * 4 > Image::MaxTotalBytes) {
        g_logger.error("Failed to load TTF font: {} (a glyph sheet of {} x {} pixels is beyond any texture)", file,
            sheetSize.width(), sheetSize.height());
        return nullptr;
    }

    const auto image = std::make_shared<Image>(sheetSize);
    uint8_t* const sheet = image->getPixelData();
    const auto pixel
        = [&](const int x, const int y) { return sheet + (static_cast<size_t>(y) * sheetSize.width() + x) * 4; };
    const float strokeR = strokeColor.r8() / 255.0f;
    const float strokeG = strokeColor.g8() / 255.0f;
    const float strokeB = strokeColor.b8() / 255.0f;

    auto font = std::make_shared<BitmapFont>(name);
    for (int code = FirstCode; code < BitmapFont::GlyphCount; ++code) {
        const Glyph& glyph = glyphs[code];
        const Coverage& outer = glyph.outer();
        // With cells of 16 x 20, 'A' starts at (16, 80).
        const Point origin((code % SheetCells) * cell.width(), (code / SheetCells) * cell.height());
        font->m_glyphsSize[code] = Size(outer.width, outer.rows);
        if (outer.width == 0 || outer.rows == 0) {
            font->m_glyphsTextureCoords[code] = Rect(Point(0, 0), Point(-1, -1));
            continue;
        }
        font->m_glyphsTextureCoords[code] = Rect(origin, Size(outer.width, outer.rows));
        // Without an outline the colour is white even where the coverage is 0, and only the alpha
        // carries the shape; filtered edges therefore do not darken.
        if (!glyph.stroked) {
            for (int y = 0; y < outer.rows; ++y) {
                for (int x = 0; x < outer.width; ++x) {
                    uint8_t* const dst = pixel(origin.x + x, origin.y + y);
                    std::fill_n(dst, 3, uint8_t { 255 });
                    dst[3] = outer.at(x, y);
                }
            }
            continue;
        }
        for (int y = 0; y < outer.rows; ++y) {
            // The stroke's own alpha scales the coverage: alpha 128 with coverage 200 gives 100.
            for (int x = 0; x < outer.width; ++x) {
                const auto alpha
                    = static_cast<uint8_t>(std::lround(strokeColor.a8() / 255.0 * 255.0 * outer.at(x, y) / 255.0));
                if (alpha == 0)
                    continue;
                blend(pixel(origin.x + x, origin.y + y), strokeR, strokeG, strokeB, alpha / 255.0f);
            }
        }
        // Both bitmaps are placed from the same pen position and baseline, so the difference of
        // their bearings puts the fill inside the outline. Fill left 1, top 10 and stroke left -1,
        // top 12 give a shift of (2, 2).
        const Point shift(glyph.fill.left - glyph.stroke.left, glyph.stroke.top - glyph.fill.top);
        for (int y = 0; y < glyph.fill.rows; ++y) {
            const int cellY = y + shift.y;
            // A pixel outside the outline's bitmap is dropped, as it could land in a neighbour's
            // cell.
            if (cellY < 0 || cellY >= outer.rows)
                continue;
            for (int x = 0; x < glyph.fill.width; ++x) {
                const int cellX = x + shift.x;
                if (cellX < 0 || cellX >= outer.width)
                    continue;
                const uint8_t coverage = glyph.fill.at(x, y);
                if (coverage == 0)
                    continue;
                blend(pixel(origin.x + cellX, origin.y + cellY), 1.0f, 1.0f, 1.0f, coverage / 255.0f);
            }
        }
    }

    const auto texture = std::make_shared<Texture>(image, false, false);
    texture->setSmooth(true);
    // The font can be returned before its texture has a GL object. A queued event holds its own
    // reference, so the texture outlives even a font dropped in the meantime.
    font->m_texture = texture;
    // GL objects are made on the render thread only.
    if (g_graphics.isRenderThread())
        texture->create();
    else
        g_renderDispatcher.addEvent([texture] { texture->create(); });

    const int ascender = static_cast<int>(face->size->metrics.ascender >> 6);
    const int lineHeight = static_cast<int>(face->size->metrics.height >> 6);
    // Starting from 0 means that glyphs which stay below the ascender move nothing.
    int minTop = 0;
    int maxBottom = 0;
    for (int code = FirstCode; code < BitmapFont::GlyphCount; ++code) {
        const Coverage& outer = glyphs[code].outer();
        if (outer.rows == 0)
            continue;
        // Distance from the ascender line down to the glyph's first row. With an ascender of 12, a
        // glyph with top 14 and 18 rows gives -2 and a bottom of 16.
        const int topOffset = ascender - outer.top;
        minTop = std::min(minTop, topOffset);
        maxBottom = std::max(maxBottom, topOffset + outer.rows);
    }
    // In that example the height is 18, unless the face's own line height is larger, and
    // everything moves down by 2.
    font->m_glyphHeight = std::max(maxBottom - minTop, lineHeight);
    font->m_firstGlyph = FirstCode;
    font->m_yOffset = -minTop;
    font->m_glyphSpacing = Size(0, 0);

    // Starts at 0, not at FirstCode, so that the control codes get a defined offset and advance as
    // well.
    for (int code = 0; code < BitmapFont::GlyphCount; ++code) {
        const Glyph& glyph = glyphs[code];
        const Coverage& outer = glyph.outer();
        const Size& glyphSize = font->m_glyphsSize[code];
        // Never negative vertically, because minTop is at or below every glyph's top offset.
        font->m_glyphsOffset[code]
            = glyphSize.height() > 0 ? Point(outer.left, ascender - outer.top - minTop) : Point(0, 0);
        int advance = glyph.advance;
        // A glyph without an advance of its own moves the pen past its visible pixels, including a
        // positive left bearing; a blank one does not move it.
        if (advance < 1) {
            if (outer.left >= 1)
                advance = glyphSize.width() + outer.left;
            else if (glyphSize.width() > 0)
                advance = glyphSize.width();
            else
                advance = 0;
        }
        font->m_glyphsAdvance[code] = advance;
    }

    // These special cases must follow the loop, which would overwrite their advances. A face
    // without a usable space gets a third of the size, 4 pixels at size 12.
    if (font->m_glyphsAdvance[' '] < 1)
        font->m_glyphsAdvance[' '] = size / 3;
    font->m_glyphsSize[' '].setWidth(0);
    font->m_glyphsOffset[' '] = Point(0, 0);
    font->m_glyphsSize[127].setWidth(1);
    font->m_glyphsAdvance[127] = 1;
    // A line break is as tall as a line but does not move the pen.
    font->m_glyphsSize['\n'] = Size(1, font->m_glyphHeight);
    font->m_glyphsAdvance['\n'] = 0;
    return font;
}
