// The game configuration (g_gameConfig): the constants of the game world that the data files may
// change (sprite size, floors, view range, tile limits, walking and animation timings, text
// durations) and the fonts of the game's texts. Built with its defaults at program start, read
// from the setup file when the game layer starts, and changed afterwards only by scripts on the
// logic thread; everything else, pool tasks of the map views included, reads it without a lock.
#pragma once

#include <cstdint>
#include <string>

#include <framework/graphics/declarations.h>
#include <framework/qvml/declarations.h>
#include <framework/util/size.h>

#include "gamefontsource.h"

class GameConfig
{
public:
    // The font names that the start-up settings set; an empty one leaves the setup file's name.
    struct FontNames
    {
        std::string widget;
        std::string staticText;
        std::string animatedText;
        std::string creatureText;
        std::string itemCount;
    };

    // Reads "/data/setup.qvml", then lets the start-up settings override the font names. A file
    // that cannot be read or holds a value that does not convert throws the markup error and
    // leaves every value as it was.
    void init(const FontNames& startupFonts = {});
    // Releases the five fonts.
    void terminate();

    // Resolves the five font names (a "file|size[|stroke width[|stroke colour]]" name loads that
    // TrueType font first) and fetches the fonts from the font source; the widget font becomes
    // the default font of widgets. Without a font source nothing is loaded.
    void loadFonts();
    void setFontSource(GameFontSource* source) { m_fontSource = source; }

    uint8_t getSpriteSize() const { return m_spriteSize; }
    void setSpriteSize(const uint8_t size) { m_spriteSize = size; }

    // The newest version the session's version setters accept; versions from 740 up to it are valid.
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    void setLastSupportedVersion(const uint16_t version) { m_lastSupportedVersion = version; }

    bool isDrawingTyping() const { return m_drawTyping; }
    const std::string& getTypingIcon() const { return m_typingIcon; }

    const Size& getMapViewPort() const { return m_mapViewPort; }
    uint8_t getMapMaxZ() const { return m_mapMaxZ; }
    uint8_t getMapSeaFloor() const { return m_mapSeaFloor; }
    uint8_t getMapUndergroundFloorRange() const { return m_mapUndergroundFloorRange; }
    uint8_t getMapAwareUndergroundFloorRange() const { return m_mapAwareUndergroundFloorRange; }
    bool isExtendedViewUI() const { return m_extendedViewUI; }

    uint8_t getTileMaxElevation() const { return m_tileMaxElevation; }
    uint8_t getTileMaxThings() const { return m_tileMaxThings; }
    uint8_t getTileTransparentFloorViewRange() const { return m_tileTransparentFloorViewRange; }

    bool isDrawingInformationByWidget() const { return m_drawInformationByWidget; }
    bool isForcingNewWalkingFormula() const { return m_forceNewWalkingFormula; }
    void setForcingNewWalkingFormula(const bool force) { m_forceNewWalkingFormula = force; }
    bool isAdjustCreatureInformationBasedCropSize() const { return m_adjustCreatureInformationBasedCropSize; }
    bool isUseCropSizeForUIDraw() const { return m_useCropSizeForUIDraw; }
    uint16_t getShieldBlinkTicks() const { return m_shieldBlinkTicks; }
    uint16_t getVolatileSquareDuration() const { return m_volatileSquareDuration; }
    double getCreatureDiagonalWalkSpeed() const { return m_creatureDiagonalWalkSpeed; }
    double getPlayerDiagonalWalkSpeed() const { return m_playerDiagonalWalkSpeed; }

    uint16_t getInvisibleTicksPerFrame() const { return m_invisibleTicksPerFrame; }
    uint16_t getItemTicksPerFrame() const { return m_itemTicksPerFrame; }
    uint16_t getEffectTicksPerFrame() const { return m_effectTicksPerFrame; }
    uint16_t getMissileTicksPerFrame() const { return m_missileTicksPerFrame; }
    uint16_t getAnimatedTextDuration() const { return m_animatedTextDuration; }
    uint16_t getStaticDurationPerCharacter() const { return m_staticDurationPerCharacter; }
    uint16_t getMinStaticTextDuration() const { return m_minStaticTextDuration; }

    // The names of the fonts loadFonts fetched; empty before it has run.
    const std::string& getCreatureNameFontName() const { return m_creatureTextFont.name; }
    const std::string& getAnimatedTextFontName() const { return m_animatedTextFont.name; }
    const std::string& getStaticTextFontName() const { return m_staticTextFont.name; }
    const std::string& getWidgetTextFontName() const { return m_widgetTextFont.name; }

    const BitmapFontPtr& getCreatureNameFont() const { return m_creatureTextFont.font; }
    const BitmapFontPtr& getAnimatedTextFont() const { return m_animatedTextFont.font; }
    const BitmapFontPtr& getStaticTextFont() const { return m_staticTextFont.font; }
    const BitmapFontPtr& getWidgetTextFont() const { return m_widgetTextFont.font; }
    const BitmapFontPtr& getItemCountFont() const { return m_itemCountFont.font; }

private:
    void readGame(const QVMLNodePtr& node);
    void readMap(const QVMLNodePtr& node);
    void readTile(const QVMLNodePtr& node);
    void readCreature(const QVMLNodePtr& node);
    void readPlayer(const QVMLNodePtr& node);
    void readRender(const QVMLNodePtr& node);
    void readFont(const QVMLNodePtr& node);
    // A TrueType descriptor becomes the name of the font loaded from it; any other name stays.
    void resolveFontName(std::string& name);
    GameFontSource::Font fetchFont(const std::string& name);

    uint8_t m_spriteSize { 32 };
    uint16_t m_lastSupportedVersion { 740 };
    bool m_drawTyping { false };
    std::string m_typingIcon { "/images/game/console/typing" };

    Size m_mapViewPort { 8, 6 };
    uint8_t m_mapMaxZ { 15 };
    uint8_t m_mapSeaFloor { 7 };
    uint8_t m_mapUndergroundFloorRange { 2 };
    uint8_t m_mapAwareUndergroundFloorRange { 2 };
    bool m_extendedViewUI { false };

    uint8_t m_tileMaxElevation { 24 };
    uint8_t m_tileMaxThings { 10 };
    uint8_t m_tileTransparentFloorViewRange { 2 };

    bool m_drawInformationByWidget { false };
    bool m_forceNewWalkingFormula { true };
    bool m_adjustCreatureInformationBasedCropSize { false };
    bool m_useCropSizeForUIDraw { true };
    uint16_t m_shieldBlinkTicks { 500 };
    uint16_t m_volatileSquareDuration { 1000 };
    double m_creatureDiagonalWalkSpeed { 3.0 };
    double m_playerDiagonalWalkSpeed { 3.0 };

    uint16_t m_invisibleTicksPerFrame { 500 };
    uint16_t m_itemTicksPerFrame { 500 };
    uint16_t m_effectTicksPerFrame { 75 };
    uint16_t m_missileTicksPerFrame { 75 };
    uint16_t m_animatedTextDuration { 1000 };
    uint16_t m_staticDurationPerCharacter { 60 };
    uint16_t m_minStaticTextDuration { 3000 };

    std::string m_creatureTextFontName { "verdana-11px-rounded" };
    std::string m_animatedTextFontName { "verdana-11px-rounded" };
    std::string m_staticTextFontName { "verdana-11px-rounded" };
    std::string m_widgetTextFontName { "verdana-11px-antialised" };
    std::string m_itemCountFontName { "verdana-8px-rounded" };

    GameFontSource::Font m_creatureTextFont;
    GameFontSource::Font m_animatedTextFont;
    GameFontSource::Font m_staticTextFont;
    GameFontSource::Font m_widgetTextFont;
    GameFontSource::Font m_itemCountFont;

    GameFontSource* m_fontSource { nullptr };
};

extern GameConfig g_gameConfig;
