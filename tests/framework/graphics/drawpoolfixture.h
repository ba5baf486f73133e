// The draw pools for one test, with atlases of a size the software driver draws quickly (it reports
// a maximum texture size whose layers would take hundreds of megabytes), let go of at the end.
#pragma once

#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/graphics.h>

class ScopedDrawPools
{
public:
    explicit ScopedDrawPools(const int mapAtlasSize = 1024, const int foregroundAtlasSize = 1024)
    {
        g_graphics.setAtlasSizes(mapAtlasSize, foregroundAtlasSize, 8192);
        g_drawPool.init(0);
    }
    ~ScopedDrawPools()
    {
        g_drawPool.terminate();
        g_graphics.setAtlasSizes(0, 2048, 8192);
    }
    ScopedDrawPools(const ScopedDrawPools&) = delete;
    ScopedDrawPools& operator=(const ScopedDrawPools&) = delete;
};
