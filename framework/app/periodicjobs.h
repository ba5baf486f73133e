// The clean-up jobs of the logic task, tested once per pass over g_clock: the texture sweep of thing
// types (every 2 s), the release of cached textures (every 30 min) and a full Lua garbage collection
// (every 15 min). Each timer starts again when its job runs. Logic thread only.
#pragma once

#include <functional>

#include <framework/core/timer.h>

class PeriodicJobs
{
public:
    using Job = std::function<void()>;

    static constexpr int TextureSweepMillis = 2000; // runs at this age or more
    static constexpr int TextureCacheMillis = 1'799'999; // runs above this age
    static constexpr int LuaGarbageMillis = 899'999; // runs above this age

    // The subsystems that own the textures install their jobs; a job not installed is skipped.
    void setTextureSweep(Job job) { m_textureSweep = std::move(job); }
    void setTextureCacheRelease(Job job) { m_textureCacheRelease = std::move(job); }
    void setLuaGarbageCollection(Job job) { m_luaGarbage = std::move(job); }

    void run();
    // All three timers start at now.
    void restart();

private:
    Timer m_textureSweepTimer;
    Timer m_textureCacheTimer;
    Timer m_luaGarbageTimer;
    Job m_textureSweep;
    Job m_textureCacheRelease;
    Job m_luaGarbage;
};
