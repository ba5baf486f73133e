// The particle systems of the interface (g_particles): advanced once per logic pass and released
// at the end. Logic thread only.
#pragma once

#include <cstdint>

class ParticleManager
{
public:
    void poll();
    void terminate();

    uint64_t getPolls() const { return m_polls; }

private:
    uint64_t m_polls { 0 };
};

extern ParticleManager g_particles;
