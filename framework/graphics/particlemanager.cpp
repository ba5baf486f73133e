#include "particlemanager.h"

ParticleManager g_particles;

void ParticleManager::poll()
{
    // No particle system exists yet; the pass count tells the frame loop's tests it was advanced.
    ++m_polls;
}

void ParticleManager::terminate()
{
    m_polls = 0;
}
