/*
 * Keeps the loaded fonts in one list, looked up by name, and remembers a default font and a
 * default widget font. Fonts come from TrueType or OpenType files through TTFLoader, or from a
 * QVML description read into a BitmapFont, and both ways end in add(). init() and terminate()
 * bracket the use of the loader.
 */
#include "fontmanager.h"

#include <algorithm>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/qvml/qvmlnode.h>

#include "bitmapfont.h"
#include "ttfloader.h"

FontManager g_fonts;

void FontManager::init()
{
    TTFLoader::init();
}

void FontManager::terminate()
{
    // The manager's fonts are let go of before the loader is shut down.
    clearFonts();
    TTFLoader::terminate();
}

void FontManager::clearFonts()
{
    m_fonts.clear();
    m_defaultFont.reset();
    m_defaultWidgetFont.reset();
}

void FontManager::add(const BitmapFontPtr& font)
{
    // Names stay unique: a font loaded again under the same name replaces the earlier one.
    std::erase_if(m_fonts, [&](const BitmapFontPtr& loaded) { return loaded->getName() == font->getName(); });
    m_fonts.push_back(font);
}

bool FontManager::importFontWithSize(const std::string& file, const int size)
{
    // The ending is searched for anywhere in the name: "menu.ttf" goes to the loader, while
    // "menu.ttf.qvfont" is parsed as a description.
    const bool trueType = file.find(".ttf") != std::string::npos || file.find(".otf") != std::string::npos;
    if (trueType && file.find(".qvfont") == std::string::npos)
        return !loadTTFFont(file, size, 0, Color::alpha).empty();

    const QVMLDocumentPtr document = QVMLDocument::parse(ResourceManager::guessFilePath(file, "qvfont"), {});
    const QVMLNodePtr fontNode = document->at("Font");
    const std::string name = fontNode->at("name")->value<std::string>();
    auto font = std::make_shared<BitmapFont>(name);
    font->load(*fontNode);
    // Every key is read before the font is added: a file refused by its last key adds nothing and
    // leaves the font of that name in place.
    const bool isDefault = fontNode->valueAt<bool>("default", false);
    const bool isWidgetDefault = fontNode->valueAt<bool>("widget-default", false);
    add(font);

    if (!m_defaultFont || isDefault)
        m_defaultFont = font;
    else if (!m_defaultWidgetFont || isWidgetDefault)
        m_defaultWidgetFont = font;
    return true;
}

bool FontManager::fontExists(const std::string& name) const
{
    return std::ranges::any_of(m_fonts, [&](const BitmapFontPtr& font) { return font->getName() == name; });
}

BitmapFontPtr FontManager::getFont(const std::string& name) const
{
    for (const BitmapFontPtr& font : m_fonts) {
        if (font->getName() == name)
            return font;
    }
    g_logger.error("Font '{}' not found", name);
    // The result is null when no default font has been set yet, so callers cannot count on a font.
    return m_defaultFont;
}

std::string FontManager::loadTTFFont(
    const std::string& file, const int size, const int strokeWidth, const Color& strokeColor)
{
    const BitmapFontPtr font = TTFLoader::load(file, size, strokeWidth, strokeColor);
    if (!font) {
        g_logger.error("Failed to load TTF font: {}", file);
        // The empty name is the sign of failure, which importFontWithSize() turns into false.
        return {};
    }
    add(font);
    if (!m_defaultFont)
        m_defaultFont = font;
    return font->getName();
}
