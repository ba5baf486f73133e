// Turns a TrueType or OpenType file into a BitmapFont: every character from 32 to 255 rasterised
// by FreeType into a 16 x 16 glyph sheet, optionally with a coloured outline drawn under the glyph.
// Logic thread; the sheet's texture is made on the render thread.
#pragma once

#include <string>

#include <framework/util/color.h>

#include "declarations.h"

class TTFLoader
{
public:
    // Sizes are in pixels; a sheet of 16 cells a side must fit the largest texture, so larger
    // sizes and strokes are refused.
    static constexpr int MaxSize = 512;
    static constexpr int MaxStrokeWidth = 64;

    static void init();
    static void terminate();
    static bool isInitialized();

    // The font, or null with the error logged. The file is looked for as given, then under
    // "/data/fonts/ttf/" and "data/fonts/ttf/"; ".ttf" is added when it ends in neither ".ttf"
    // nor ".otf".
    static BitmapFontPtr load(
        const std::string& file, int size, int strokeWidth = 0, const Color& strokeColor = Color::black);

    // The name a font of that file, size and stroke is registered under: the file's base name,
    // "_" and the size, and with a stroke "_s", its width, "_" and its colour as eight lower-case
    // hexadecimal digits (red, green, blue, alpha).
    static std::string fontName(const std::string& file, int size, int strokeWidth, const Color& strokeColor);
};
