// The interface of a widget fuzz target: a generated font of 8 x 10 glyphs of varied widths as the
// default widget font, the Lua state with the interface classes, the dispatcher, g_ui with an
// 800 x 600 root and the draw pools, made once and taken down at exit.
#pragma once

#include <cstdlib>
#include <string>

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/image.h>
#include <framework/graphics/texturemanager.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>

#include <fuzz/fuzzsupport.h>

namespace fuzz {

// A glyph sheet of 8 x 10 cells whose glyphs are 1 to 7 pixels wide, as a PNG file in the scratch folder.
inline void writeGlyphSheet(const std::string& file, const Size& size)
{
    Image sheet(size);
    for (int y = 0; y < size.height(); ++y)
        for (int x = 0; x < size.width(); ++x)
            if (x % 8 < 1 + (x / 8 + y / 10) % 7)
                sheet.setPixel(x, y, 0xFFFFFFFFu);
    ScratchFolder::get().write(file, sheet.encodePNG());
}

inline void setUpInterfaceWithFont(const std::string& fontName)
{
    quietLogs();
    writeGlyphSheet("sheet.png", Size(128, 140));
    ScratchFolder::get().write(fontName + ".qvfont",
        "Font\n  name: " + fontName + "\n  texture: sheet.png\n  height: 10\n  glyph-size: 8 10\n");
    g_textures.init();
    g_lua.init();
    registerUserInterface();
    g_dispatcher.init(1);
    g_ui.init();
    g_ui.resize(Size(800, 600));
    g_drawPool.init(0);
    if (!g_fonts.importFont("/" + fontName))
        std::abort();
    g_fonts.setDefaultWidgetFont(g_fonts.getFont(fontName));
    std::atexit([] {
        g_ui.terminate();
        g_dispatcher.shutdown();
        g_drawPool.terminate();
        g_lua.terminate();
    });
}

} // namespace fuzz
