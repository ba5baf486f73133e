/*
 * Owns the scripts' main settings object and a list of further configs looked up by file name, and
 * reads the start-up values from an INI file. init must run first, as it creates the settings
 * object and hands the asset password to the resource manager; terminate saves the main settings
 * and drops everything. The other configs are unloaded there without being saved. A mutex guards
 * replacing the settings pointer, so that a write from another thread does not meet an object
 * being torn down.
 */
#include "configmanager.h"

#include <algorithm>
#include <mutex>

#include <INIReader.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>

ConfigManager g_configs;

namespace {

// Typed as uint16_t because std::max needs both arguments of one type.
constexpr uint16_t MinimumMaxAtlasSize = 2048;

// Guards which object the settings are, for the write of a forced exit from the signal watcher.
std::mutex settingsMutex;

// A value outside the field's range keeps the field as it was.
uint16_t readSize(const INIReader& reader, const char* key, const uint16_t current)
{
    // The current value is also the default, so a missing key changes nothing. The check is made
    // on the long before narrowing: 65536 cast straight to uint16_t would become 0.
    const long value = reader.GetInteger("graphics", key, current);
    if (value < 0 || value > 65535) {
        g_logger.warning("Ignoring out-of-range value {} of graphics/{} in the start-up settings", value, key);
        return current;
    }
    return static_cast<uint16_t>(value);
}

} // namespace

void ConfigManager::init()
{
    {
        const std::lock_guard lock(settingsMutex);
        m_settings = std::make_shared<Config>();
    }
    // Must precede the test below, because it is what fills in the password.
    loadPublicConfig("config.ini");
    // The asset-scrambling password is a start-up setting, never a constant of the program; the
    // resource manager gets a copy, as any thread may unscramble.
    if (m_assetPassword.empty())
        g_resources.setAssetPasswordSource({});
    else
        g_resources.setAssetPasswordSource([password = m_assetPassword] { return password; });
}

void ConfigManager::terminate()
{
    g_resources.setAssetPasswordSource({});
    // Held to the end, so a forced-exit write that comes meanwhile fails its try-lock and gives up
    // instead of using settings being unloaded.
    const std::unique_lock lock(settingsMutex);
    if (m_settings) {
        // The save has to come before unload, which clears both the file name and the document.
        // Settings that never got a file name are skipped without an error.
        if (!m_settings->getFileName().empty() && !m_settings->save())
            g_logger.error("Unable to save the settings to '{}': the changes of this run are lost",
                g_resources.getWritePath(m_settings->getFileName()));
        m_settings->unload();
        m_settings.reset();
    }
    for (const auto& config : m_configs)
        config->unload();
    m_configs.clear();
}

// Compares names exactly as given, so two spellings of one path count as two configs. The main
// settings are not searched.
ConfigPtr ConfigManager::get(const std::string& file) const
{
    const auto it = std::find_if(
        m_configs.begin(), m_configs.end(), [&](const ConfigPtr& config) { return config->getFileName() == file; });
    return it == m_configs.end() ? nullptr : *it;
}

ConfigPtr ConfigManager::loadSettings(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    {
        const std::lock_guard lock(settingsMutex);
        if (!m_settings)
            m_settings = std::make_shared<Config>();
    }
    // Told now rather than at exit, when the changes of the whole run would already be lost.
    if (const std::string problem = g_resources.writeProblem(file); !problem.empty())
        g_logger.warning("The settings file '{}' cannot be written ({}): changes made in this run will not be kept",
            g_resources.getWritePath(file), problem);
    // A null result does not mean the settings are detached from the file: the object keeps the
    // name, so a file missing now is created by the save in terminate. The same object is reused
    // on each call, and pointers handed out earlier see the newly loaded contents.
    return m_settings->load(file) ? m_settings : nullptr;
}

void ConfigManager::saveSettingsForExit()
{
    // Keeping this lock during the write stops terminate from unloading the settings halfway
    // through.
    const std::unique_lock lock(settingsMutex, std::try_to_lock);
    if (!lock.owns_lock() || !m_settings || m_settings->getFileName().empty())
        return;
    if (m_settings->saveUnlessBusy())
        g_logger.logAndFlush(Fw::LogInfo, fmt::format("The settings were written to '{}'", m_settings->getFileName()));
    else
        g_logger.logAndFlush(Fw::LogError,
            "The settings were not written: a change or a write of them was in progress, or the write failed");
}

// A config already in the list is returned as it is, without reading the file again, so callers
// share one object and its unsaved changes. One that fails to load is not added.
ConfigPtr ConfigManager::load(const std::string& file)
{
    if (file.empty()) {
        g_logger.error("Must provide a configuration file to load.");
        return nullptr;
    }
    if (ConfigPtr config = get(file))
        return config;

    auto config = std::make_shared<Config>();
    if (!config->load(file))
        return nullptr;
    m_configs.push_back(config);
    return config;
}

ConfigPtr ConfigManager::create(const std::string& file)
{
    if (ConfigPtr config = load(file))
        return config;

    auto config = std::make_shared<Config>();
    // load has just failed for this name, but running it on the new object records the name and
    // whether the file was unreadable, which the save below relies on. With an empty name nothing
    // is written, yet the config is still listed.
    config->load(file);
    if (!file.empty())
        config->save();
    m_configs.push_back(config);
    return config;
}

bool ConfigManager::unload(const std::string& file)
{
    const ConfigPtr config = get(file);
    if (!config)
        return false;
    // unload clears the config's file name, so the removal goes by pointer; a lookup by name would
    // no longer find it.
    config->unload();
    remove(config);
    return true;
}

// Only takes the config off the list: it stays loaded for whoever still holds it, but terminate
// will no longer unload it.
void ConfigManager::remove(const ConfigPtr& config)
{
    std::erase(m_configs, config);
}

bool ConfigManager::saveSettings()
{
    if (!m_settings || m_settings->getFileName().empty())
        return false;
    return m_settings->save();
}

void ConfigManager::loadPublicConfig(const std::string& file)
{
    std::string text;
    try {
        text = g_resources.readFileContents(file);
    } catch (const std::exception& e) {
        g_logger.error("Failed to parse public config '{}': {}", file, e.what());
        return;
    }

    const INIReader reader(text.data(), text.size());
    // Negative means the text could not be processed at all. A positive result is the line of the
    // first syntax error, and the values that did parse are still used.
    if (reader.ParseError() < 0) {
        g_logger.error("Failed to read config qvml '{}''", file);
        return;
    }

    // The floor applies after the range check: 1024 is in range but is raised to 2048, while 70000
    // is ignored and the current size kept.
    m_maxAtlasSize = std::max(readSize(reader, "maxAtlasSize", m_maxAtlasSize), MinimumMaxAtlasSize);
    m_mapAtlasSize = readSize(reader, "mapAtlasSize", m_mapAtlasSize);
    m_foregroundAtlasSize = readSize(reader, "foregroundAtlasSize", m_foregroundAtlasSize);
    m_widgetFont = reader.Get("font", "widget", m_widgetFont);
    m_staticTextFont = reader.Get("font", "static-text", m_staticTextFont);
    m_animatedTextFont = reader.Get("font", "animated-text", m_animatedTextFont);
    m_creatureTextFont = reader.Get("font", "creature-text", m_creatureTextFont);
    m_itemCountFont = reader.Get("font", "item-count", m_itemCountFont);
    m_assetPassword = reader.Get("assets", "password", m_assetPassword);
}
