// The sound manager (g_sounds): started with the window, advanced once per logic pass and closed
// at the end. Logic thread only.
#pragma once

#include <cstdint>

class SoundManager
{
public:
    void init();
    void terminate();
    void poll();

    bool isInitialized() const { return m_initialized; }
    uint64_t getPolls() const { return m_polls; }

private:
    uint64_t m_polls { 0 };
    bool m_initialized { false };
};

extern SoundManager g_sounds;
