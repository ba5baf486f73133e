// Shared set-up of the thing-type tests: the game's version and features for a file format, and
// loading a generated file from memory.
#pragma once

#include <cstdlib>
#include <filesystem>
#include <string>
#include <string_view>

#include <framework/core/filestream.h>
#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/stdext/exception.h>

#include "testsupport.h"

#include <client/core/gameconfig.h>
#include <client/game/game.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>

#include <tools/fixturemaker/datwriter.h>

namespace thingstest {

// Counts the log lines written since it was made that contain a text.
class LogWatch : public LogCapture
{
public:
    int count(const std::string_view text) const { return static_cast<int>(LogCapture::count(text)); }
};

inline void applyFormat(const fixtures::DatFormat& format)
{
    g_gameConfig.setLastSupportedVersion(2000);
    g_game.setClientVersion(format.clientVersion);
    g_game.setFeature(Qrv::GameSpritesU32, format.spritesU32);
    g_game.setFeature(Qrv::GameEnhancedAnimations, format.enhancedAnimations);
    g_game.setFeature(Qrv::GameIdleAnimations, format.idleAnimations);
    g_game.setFeature(Qrv::GameNegativeOffset, format.negativeOffset);
}

inline bool loadBytes(const std::vector<uint8_t>& bytes, const std::string& name = "fixture.dat")
{
    FileStream stream(name, std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    return g_things.loadDat(stream);
}

// Writes the description, sets the game up for its format and loads it.
inline bool loadSpec(const fixtures::DatSpec& spec)
{
    applyFormat(spec.format);
    return loadBytes(fixtures::writeDat(spec).bytes);
}

// The virtual file system over a fresh temporary folder, mounted at its root, for one test.
class ScopedVfs
{
public:
    ScopedVfs()
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-things-XXXXXX").string();
        if (!mkdtemp(pattern.data()))
            throw std::runtime_error("unable to make a temporary folder");
        m_root = pattern;
        g_resources.init(nullptr);
        if (!g_resources.addSearchPath(m_root.string()))
            throw std::runtime_error("unable to mount " + m_root.string());
    }
    ~ScopedVfs()
    {
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }
    ScopedVfs(const ScopedVfs&) = delete;
    ScopedVfs& operator=(const ScopedVfs&) = delete;

    const std::filesystem::path& root() const { return m_root; }

private:
    std::filesystem::path m_root;
};

inline fixtures::ThingSpec itemWith(std::vector<fixtures::AttrSpec> attrs)
{
    fixtures::ThingSpec thing;
    thing.attrs = std::move(attrs);
    return thing;
}

} // namespace thingstest
