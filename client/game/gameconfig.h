// The game configuration: fixed client settings read by the loaders and drawing code. It lives for
// the whole run as the global g_gameConfig; used on the logic thread.
#pragma once

#include <cstdint>

class GameConfig
{
public:
    uint8_t getSpriteSize() const { return m_spriteSize; }
    void setSpriteSize(const uint8_t size) { m_spriteSize = size; }

    // The newest client version the session setters accept; versions from 740 up to it are valid.
    uint16_t getLastSupportedVersion() const { return m_lastSupportedVersion; }
    void setLastSupportedVersion(const uint16_t version) { m_lastSupportedVersion = version; }

private:
    uint8_t m_spriteSize { 32 };
    uint16_t m_lastSupportedVersion { 740 };
};

extern GameConfig g_gameConfig;
