// Feeds a TrueType file as a data folder would: the first byte picks the pixel size and the outline
// width, the rest is the file. A refused file is a logged error; anything else is a finding, and so
// is a font whose glyphs leave their sheet or their cell.
#include <string>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/ttfloader.h>

#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        TTFLoader::init();
        fuzz::ScratchFolder::get();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;

    const int pixels = 1 + data[0] % 32;
    const int stroke = (data[0] >> 5) % 3;
    fuzz::ScratchFolder::get().write("fuzz.ttf", fuzz::asText(data + 1, size - 1));
    const BitmapFontPtr font = TTFLoader::load("/fuzz.ttf", pixels, stroke, Color::black);
    if (!font)
        return 0;

    const Size sheet = font->getTexture()->getSize();
    fuzz::check(sheet.width() % 16 == 0 && sheet.height() % 16 == 0);
    const Size cell(sheet.width() / 16, sheet.height() / 16);
    for (int code = 32; code < BitmapFont::GlyphCount; ++code) {
        const Size& glyph = font->getGlyphSize(static_cast<uint8_t>(code));
        fuzz::check(glyph.width() >= 0 && glyph.height() >= 0);
        const Rect& coords = font->getGlyphTextureCoords(static_cast<uint8_t>(code));
        if (!coords.isValid())
            continue;
        fuzz::check(coords.left() == (code % 16) * cell.width() && coords.top() == (code / 16) * cell.height());
        fuzz::check(coords.width() + 2 <= cell.width() && coords.height() + 2 <= cell.height());
    }
    return 0;
}
