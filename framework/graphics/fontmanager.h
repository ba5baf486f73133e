// The loaded fonts of the program (g_fonts), by name: bitmap fonts from font files and TrueType
// fonts rasterised at a size, with the default font (the answer for a name not loaded) and the
// default font of widgets. Logic thread.
#pragma once

#include <string>
#include <vector>

#include <framework/util/color.h>

#include "declarations.h"

class FontManager
{
public:
    // FreeType on; terminate clears the fonts and turns it off.
    void init();
    void terminate();

    void clearFonts();
    bool importFont(const std::string& file) { return importFontWithSize(file, 12); }
    // A name holding ".ttf" or ".otf" (and not ".qvfont") is a TrueType font rasterised at the
    // size; any other is a font file (".qvfont" added to a name without extension). True when a
    // font was added. A font file's markup errors reach the caller as exceptions.
    bool importFontWithSize(const std::string& file, int size);
    bool fontExists(const std::string& name) const;
    // The font of that name; otherwise, with an error logged, the default font (null while there
    // is none).
    BitmapFontPtr getFont(const std::string& name) const;
    // The name the rasterised font was added under, or empty with the error logged.
    std::string loadTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor);

    const BitmapFontPtr& getDefaultFont() const { return m_defaultFont; }
    const BitmapFontPtr& getDefaultWidgetFont() const { return m_defaultWidgetFont; }
    void setDefaultFont(const BitmapFontPtr& font) { m_defaultFont = font; }
    void setDefaultWidgetFont(const BitmapFontPtr& font) { m_defaultWidgetFont = font; }
    const std::vector<BitmapFontPtr>& getFonts() const { return m_fonts; }

private:
    // A font takes the place of the one of the same name, at the end of the list.
    void add(const BitmapFontPtr& font);

    std::vector<BitmapFontPtr> m_fonts;
    BitmapFontPtr m_defaultFont;
    BitmapFontPtr m_defaultWidgetFont;
};

extern FontManager g_fonts;
