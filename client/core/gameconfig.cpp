/*
 * Reads the setup file's tree of tagged nodes into the configuration's fields and later turns the
 * font names into fonts. init sends the top-level nodes to readGame or readFont, and readGame
 * hands its nested groups to a reader each; they fill a copy that replaces the object once the
 * whole file has been read. Font names are mere text until loadFonts runs, so that call needs a
 * font source and belongs after init. Unknown tags are passed over without a message, and when a
 * tag is repeated the last accepted value stays.
 */
#include "gameconfig.h"

#include <array>
#include <exception>
#include <string_view>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/stdext/cast.h>
#include <framework/stdext/string.h>

GameConfig g_gameConfig;

namespace {

constexpr std::string_view SetupFile = "/data/setup";

// Integers are read as signed numbers and kept in the field's width, so 300 becomes 44 in 8 bits.
template <typename T> T narrowed(const QVMLNode& node)
{
    return static_cast<T>(node.value<int>());
}

// A field that divides a time or a length: 0 after the width cut would divide by zero wherever it
// is used, so such a value is refused and the field keeps what it holds.
template <typename T> void readDivisor(const QVMLNode& node, T& field)
{
    const T value = narrowed<T>(node);
    // The test has to follow the cut: 256 for the 8-bit sprite size and 65536 for a 16-bit
    // duration are not 0 in the file but arrive here as 0.
    if (value == 0) {
        // Only this one value is dropped and reading goes on, whereas a value that does not
        // convert throws and makes init discard the whole file.
        g_logger.error("{}: {} {} is 0 in {} bits and cannot be used; {} is kept", node.source(), node.tag(),
            node.rawValue(), sizeof(T) * 8, field);
        return;
    }
    field = value;
}

} // namespace

void GameConfig::init(const FontNames& startupFonts)
{
    const std::string file = ResourceManager::guessFilePath(std::string(SetupFile), "qvml");
    try {
        // Read into a copy, so a file that breaks off half way changes nothing.
        GameConfig read = *this;
        const QVMLDocumentPtr document = QVMLDocument::parse(file, {});
        for (const QVMLNodePtr& node : document->children()) {
            if (node->tag() == "game")
                read.readGame(node);
            else if (node->tag() == "font")
                read.readFont(node);
        }
        *this = read;
    } catch (const std::exception& e) {
        // The copy is gone by now, so the program carries on with the values it had before, on a
        // first start the built-in defaults.
        g_logger.error("Unable to read the game configuration '{}', no value of it is taken: {}", file, e.what());
    }

    // Applied after the file and outside the try block: a start-up name wins over the file's name,
    // and it still counts when the file could not be read.
    const std::array<std::pair<const std::string*, std::string*>, 5> overrides { {
        { &startupFonts.widget, &m_widgetTextFontName },
        { &startupFonts.staticText, &m_staticTextFontName },
        { &startupFonts.animatedText, &m_animatedTextFontName },
        { &startupFonts.creatureText, &m_creatureTextFontName },
        { &startupFonts.itemCount, &m_itemCountFontName },
    } };
    for (const auto& [startup, name] : overrides) {
        if (!startup->empty())
            *name = *startup;
    }
}

// Drops the font pointers but leaves the configured and the fetched names, so the name getters
// still answer and loadFonts can fetch the fonts again.
void GameConfig::terminate()
{
    for (GameFontSource::Font* font :
        { &m_creatureTextFont, &m_animatedTextFont, &m_staticTextFont, &m_widgetTextFont, &m_itemCountFont })
        font->font.reset();
}

void GameConfig::readGame(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        // The sprite size is the one plain number at this level and goes through readDivisor, so
        // it never becomes 0 from the file.
        if (tag == "sprite-size")
            readDivisor(*child, m_spriteSize);
        else if (tag == "map")
            readMap(child);
        else if (tag == "tile")
            readTile(child);
        else if (tag == "creature")
            readCreature(child);
        else if (tag == "player")
            readPlayer(child);
        else if (tag == "render")
            readRender(child);
        else if (tag == "draw-typing")
            m_drawTyping = child->value<bool>();
        else if (tag == "typing-icon")
            m_typingIcon = child->value<std::string>();
    }
}

// Floors and ranges are cut to 8 bits, so -1 is stored as 255; 0 is accepted here, as these fields
// do not go through readDivisor.
void GameConfig::readMap(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "viewport")
            m_mapViewPort = child->value<Size>();
        else if (tag == "max-z")
            m_mapMaxZ = narrowed<uint8_t>(*child);
        else if (tag == "sea-floor")
            m_mapSeaFloor = narrowed<uint8_t>(*child);
        else if (tag == "underground-floor")
            m_mapUndergroundFloorRange = narrowed<uint8_t>(*child);
        else if (tag == "aware-underground-floor-range")
            m_mapAwareUndergroundFloorRange = narrowed<uint8_t>(*child);
        else if (tag == "extended-view-ui")
            m_extendedViewUI = child->value<bool>();
    }
}

// 255 is the largest limit that is stored unchanged.
void GameConfig::readTile(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "max-elevation")
            m_tileMaxElevation = narrowed<uint8_t>(*child);
        else if (tag == "max-things")
            m_tileMaxThings = narrowed<uint8_t>(*child);
        else if (tag == "transparent-floor-view-range")
            m_tileTransparentFloorViewRange = narrowed<uint8_t>(*child);
    }
}

// The two durations are kept in 16 bits, up to 65535 unchanged, while the walk speed is a double
// and keeps its fraction.
void GameConfig::readCreature(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "draw-information-by-widget-beta")
            m_drawInformationByWidget = child->value<bool>();
        else if (tag == "force-new-walking-formula")
            m_forceNewWalkingFormula = child->value<bool>();
        else if (tag == "adjust-creature-information-based-crop-size")
            m_adjustCreatureInformationBasedCropSize = child->value<bool>();
        else if (tag == "use-crop-size-for-ui-draw")
            m_useCropSizeForUIDraw = child->value<bool>();
        else if (tag == "shield-blink-ticks")
            m_shieldBlinkTicks = narrowed<uint16_t>(*child);
        else if (tag == "volatile-square-duration")
            m_volatileSquareDuration = narrowed<uint16_t>(*child);
        else if (tag == "diagonal-walk-speed")
            m_creatureDiagonalWalkSpeed = child->value<double>();
    }
}

// The tag has the same name as one in readCreature; the enclosing node alone decides which of the
// two speeds is set.
void GameConfig::readPlayer(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        if (child->tag() == "diagonal-walk-speed")
            m_playerDiagonalWalkSpeed = child->value<double>();
    }
}

// The frame times and the animated text duration are divisors and refuse 0. The two static text
// durations are not, so 0 is stored for them.
void GameConfig::readRender(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "invisible-ticks-per-frame")
            readDivisor(*child, m_invisibleTicksPerFrame);
        else if (tag == "item-ticks-per-frame")
            readDivisor(*child, m_itemTicksPerFrame);
        else if (tag == "effect-ticks-per-frame")
            readDivisor(*child, m_effectTicksPerFrame);
        else if (tag == "missile-ticks-per-frame")
            readDivisor(*child, m_missileTicksPerFrame);
        else if (tag == "animated-text-duration")
            readDivisor(*child, m_animatedTextDuration);
        else if (tag == "static-duration-per-character")
            m_staticDurationPerCharacter = narrowed<uint16_t>(*child);
        else if (tag == "min-static-text-duration")
            m_minStaticTextDuration = narrowed<uint16_t>(*child);
    }
}

// Stores the names as written, TrueType descriptors included. No font is looked up here, so a
// missing font cannot make init reject the file.
void GameConfig::readFont(const QVMLNodePtr& node)
{
    for (const QVMLNodePtr& child : node->children()) {
        const std::string& tag = child->tag();
        if (tag == "widget")
            m_widgetTextFontName = child->value<std::string>();
        else if (tag == "static-text")
            m_staticTextFontName = child->value<std::string>();
        else if (tag == "animated-text")
            m_animatedTextFontName = child->value<std::string>();
        else if (tag == "creature-text")
            m_creatureTextFontName = child->value<std::string>();
        else if (tag == "item-count")
            m_itemCountFontName = child->value<std::string>();
    }
}

void GameConfig::loadFonts()
{
    // Leaves before any name is changed, so a later call with a source set starts from the same
    // descriptors.
    if (!m_fontSource) {
        g_logger.error("The game's fonts cannot be loaded: there is no font manager");
        return;
    }

    // All names are resolved before the first getFont, which looks fonts up by registered name and
    // would answer a raw descriptor with the default font. The loop changes the members
    // themselves: a loaded descriptor is replaced by its font's name.
    for (std::string* name : { &m_creatureTextFontName, &m_animatedTextFontName, &m_staticTextFontName,
             &m_widgetTextFontName, &m_itemCountFontName })
        resolveFontName(*name);

    m_creatureTextFont = m_fontSource->getFont(m_creatureTextFontName);
    m_animatedTextFont = m_fontSource->getFont(m_animatedTextFontName);
    m_staticTextFont = m_fontSource->getFont(m_staticTextFontName);
    m_widgetTextFont = m_fontSource->getFont(m_widgetTextFontName);
    m_itemCountFont = m_fontSource->getFont(m_itemCountFontName);

    // Without a widget font the font manager's current default is left alone.
    if (m_widgetTextFont.font)
        m_fontSource->setDefaultWidgetFont(m_widgetTextFont.font);
}

// A faulty descriptor is a warning, not a debug message: those are never written, and the user
// would not learn why the font is missing.
void GameConfig::resolveFontName(std::string& name)
{
    // A name without a bar is taken as already registered and needs no loading.
    if (name.find('|') == std::string::npos)
        return;
    const std::vector<std::string> parts = stdext::split(name, "|");
    if (parts.size() < 2)
        return;

    // File and size are required, so a bad size ends the attempt and the descriptor stays as the
    // name. For example, "a.ttf|14|2" loads a.ttf at size 14 with a stroke width of 2 in black.
    int size = 0;
    if (!stdext::cast(parts[1], size)) {
        g_logger.warning("Invalid TTF size in font descriptor: {}", name);
        return;
    }
    if (size <= 0) {
        g_logger.warning("TTF size must be > 0 in font descriptor: {}", name);
        return;
    }

    // The stroke is optional: a missing, unreadable or negative width becomes 0 without a warning,
    // and the font is still loaded.
    int strokeWidth = 0;
    if (parts.size() >= 3 && (!stdext::cast(parts[2], strokeWidth) || strokeWidth < 0))
        strokeWidth = 0;

    // Black stands unless a fourth part converts; parsing into a separate variable keeps a failed
    // conversion from touching it.
    Color strokeColor = Color::black;
    if (parts.size() >= 4) {
        Color parsed;
        if (stdext::cast(parts[3], parsed))
            strokeColor = parsed;
        else
            g_logger.warning("Invalid stroke color in font descriptor: {}", name);
    }

    // An empty result means the load failed. The descriptor then stays in place, and loadFonts
    // gets the default font for it.
    const std::string loaded = m_fontSource->loadTTFFont(parts[0], size, strokeWidth, strokeColor);
    if (!loaded.empty())
        name = loaded;
}
