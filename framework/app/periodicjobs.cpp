/*
 * Gates each clean-up job by its own timer; a due timer restarts even when its job is not
 * installed, so a job installed late may wait a whole interval.
 */
#include "periodicjobs.h"

void PeriodicJobs::restart()
{
    m_textureSweepTimer.restart();
    m_textureCacheTimer.restart();
    m_luaGarbageTimer.restart();
}

void PeriodicJobs::run()
{
    if (m_textureSweepTimer.ticksElapsed() >= TextureSweepMillis) {
        if (m_textureSweep)
            m_textureSweep();
        m_textureSweepTimer.restart();
    }
    // In whole milliseconds, above 1,799,999 means from 1,800,000 on.
    if (m_textureCacheTimer.ticksElapsed() > TextureCacheMillis) {
        if (m_textureCacheRelease)
            m_textureCacheRelease();
        m_textureCacheTimer.restart();
    }
    if (m_luaGarbageTimer.ticksElapsed() > LuaGarbageMillis) {
        if (m_luaGarbage)
            m_luaGarbage();
        m_luaGarbageTimer.restart();
    }
}
