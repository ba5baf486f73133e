// The settings file of the scripts (written back when the program ends), the further settings
// files that scripts load by name, and the start-up settings read from "config.ini" before any
// script runs. Logic thread only, but for the write of the settings at a forced exit.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "config.h"

class ConfigManager
{
public:
    void init();
    void terminate();

    ConfigPtr getSettings() const { return m_settings; }
    ConfigPtr get(const std::string& file) const;
    ConfigPtr loadSettings(const std::string& file);
    ConfigPtr load(const std::string& file);
    ConfigPtr create(const std::string& file);
    bool unload(const std::string& file);
    void remove(const ConfigPtr& config);
    bool saveSettings();
    // Writes the settings file from the thread that ends the program at once, unless a change or a
    // write of them is in progress; it never waits for the logic thread.
    void saveSettingsForExit();

    // Start-up settings.
    void loadPublicConfig(const std::string& file);
    uint16_t getMaxAtlasSize() const { return m_maxAtlasSize; }
    uint16_t getMapAtlasSize() const { return m_mapAtlasSize; }
    uint16_t getForegroundAtlasSize() const { return m_foregroundAtlasSize; }
    // An empty name leaves the game configuration's own font of that kind in place.
    const std::string& getWidgetFont() const { return m_widgetFont; }
    const std::string& getStaticTextFont() const { return m_staticTextFont; }
    const std::string& getAnimatedTextFont() const { return m_animatedTextFont; }
    const std::string& getCreatureTextFont() const { return m_creatureTextFont; }
    const std::string& getItemCountFont() const { return m_itemCountFont; }

private:
    ConfigPtr m_settings;
    std::vector<ConfigPtr> m_configs;

    uint16_t m_maxAtlasSize { 8192 };
    uint16_t m_mapAtlasSize { 0 };
    uint16_t m_foregroundAtlasSize { 2048 };
    std::string m_widgetFont;
    std::string m_staticTextFont;
    std::string m_animatedTextFont;
    std::string m_creatureTextFont;
    std::string m_itemCountFont;
    std::string m_assetPassword;
};

extern ConfigManager g_configs;
