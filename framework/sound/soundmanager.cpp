#include "soundmanager.h"

SoundManager g_sounds;

void SoundManager::init()
{
    m_initialized = true;
}

void SoundManager::terminate()
{
    m_initialized = false;
}

void SoundManager::poll()
{
    // No sound source exists yet, so there is nothing to advance or collect.
    ++m_polls;
}
