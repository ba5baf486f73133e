// Imports the input through the font manager as a data folder's font would come: as a font file
// under one of the names a script may give (with or without the extension, or one that holds ".ttf"
// and still names a font file), or as a TrueType file at a size the first byte picks. A refused font
// is a logged error or the markup's exception; an imported one is found by its name, once, and there
// is a default font from then on.
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/texturemanager.h>

#include <fuzz/framework/ui/fontfuzzsetup.h>
#include <fuzz/fuzzsupport.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = [] {
        fuzz::quietLogs();
        fuzz::writeGlyphSheet("sheet.png", Size(64, 70));
        g_textures.init();
        g_fonts.init();
        return true;
    }();
    (void)ready;
    if (size < 1)
        return 0;
    const std::string_view file = fuzz::asText(data + 1, size - 1);

    // The names a script passes and the file each one reads.
    static const std::pair<const char*, const char*> names[]
        = { { "/fuzz", "fuzz.qvfont" }, { "/fuzz.qvfont", "fuzz.qvfont" }, { "/fuzz.ttf.qvfont", "fuzz.ttf.qvfont" },
              { "/fuzz.ttf", "fuzz.ttf" }, { "/fuzz.otf", "fuzz.otf" } };
    const auto& [name, written] = names[data[0] % std::size(names)];
    fuzz::ScratchFolder::get().write(written, file);

    const size_t before = g_fonts.getFonts().size();
    bool imported = false;
    try {
        imported = g_fonts.importFontWithSize(name, 1 + (data[0] >> 3) % 40);
    } catch (const std::exception&) {
        fuzz::check(g_fonts.getFonts().size() == before);
    }
    if (imported) {
        const BitmapFontPtr& font = g_fonts.getFonts().back();
        fuzz::check(g_fonts.fontExists(font->getName()));
        fuzz::check(g_fonts.getFont(font->getName()) == font);
        fuzz::check(std::ranges::count_if(g_fonts.getFonts(), [&](const BitmapFontPtr& loaded) {
            return loaded->getName() == font->getName();
        }) == 1);
        // The first font imported becomes the default one.
        fuzz::check(g_fonts.getDefaultFont() != nullptr);
    } else {
        fuzz::check(g_fonts.getFonts().size() == before);
    }
    // A few fonts at a time, as a data folder has: the next input starts from none.
    if (g_fonts.getFonts().size() > 8)
        g_fonts.clearFonts();
    return 0;
}
