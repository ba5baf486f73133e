/*
 * Passes the configuration's font requests straight on to g_fonts and keeps no state of its own.
 */
#include "fontmanagersource.h"

#include <utility>

#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/fontmanager.h>

std::string FontManagerSource::loadTTFFont(
    const std::string& file, const int size, const int strokeWidth, const Color& strokeColor)
{
    return g_fonts.loadTTFFont(file, size, strokeWidth, strokeColor);
}

GameFontSource::Font FontManagerSource::getFont(const std::string& name)
{
    // An unknown name gives the default font, known by its own name.
    BitmapFontPtr font = g_fonts.getFont(name);
    // The name is taken before the return moves the pointer out of font; a null font gives an
    // empty name.
    std::string fontName = font ? font->getName() : std::string();
    return { std::move(font), std::move(fontName) };
}

void FontManagerSource::setDefaultWidgetFont(const BitmapFontPtr& font)
{
    g_fonts.setDefaultWidgetFont(font);
}
