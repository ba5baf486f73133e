// What the game configuration asks of the font manager when scripts load the game's fonts: load a
// TrueType font by file and size, fetch a font by name, and make one the default font of widgets.
// The font manager answers it on the logic thread, where scripts call loadFonts.
#pragma once

#include <string>

#include <framework/graphics/declarations.h>
#include <framework/util/color.h>

class GameFontSource
{
public:
    // A font with the name it is registered under: for a name the manager does not know, its
    // default font and that font's own name.
    struct Font
    {
        BitmapFontPtr font;
        std::string name;
    };

    virtual ~GameFontSource() = default;

    // The name of the loaded font, or empty when it could not be loaded.
    virtual std::string loadTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor) = 0;
    virtual Font getFont(const std::string& name) = 0;
    virtual void setDefaultWidgetFont(const BitmapFontPtr& font) = 0;
};
