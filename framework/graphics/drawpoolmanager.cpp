#include "drawpoolmanager.h"

#include <GL/gl.h>

#include "graphics.h"

DrawPoolManager g_drawPool;

namespace {
thread_local DrawPoolType currentPoolType = LAST;
}

DrawPoolManager::DrawPoolManager()
{
    for (uint8_t type = 0; type < LAST; ++type)
        m_pools[type] = std::make_unique<DrawPool>(static_cast<DrawPoolType>(type));
}

void DrawPoolManager::init(const uint8_t flag)
{
    m_flag = flag;
    m_initialized = true;
}

void DrawPoolManager::terminate()
{
    for (auto& pool : m_pools) {
        pool->setInUse(false);
        pool->setState(DrawPool::Empty);
    }
    m_initialized = false;
}

void DrawPoolManager::draw()
{
    const Size viewport = g_graphics.getViewport();
    if (viewport.width() > 0 && viewport.height() > 0)
        glViewport(0, 0, viewport.width(), viewport.height());
    glClearColor(0.0f, 0.0f, 0.0f, 1.0f);
    glClear(GL_COLOR_BUFFER_BIT);

    // The map first, the interface last, so later pools lie on top.
    for (const DrawPoolType type : { MAP, CREATURE_INFORMATION, LIGHT, FOREGROUND_MAP, FOREGROUND }) {
        DrawPool& pool = get(type);
        if (pool.getState() != DrawPool::Ready)
            continue;
        pool.setInUse(true);
        pool.countDrawn();
        pool.setInUse(false);
    }
}

void DrawPoolManager::select(const DrawPoolType type)
{
    currentPoolType = type;
}

DrawPoolType DrawPoolManager::getCurrentType() const
{
    return currentPoolType;
}

DrawPoolSelection::DrawPoolSelection(const DrawPoolType type)
    : m_previous(g_drawPool.getCurrentType())
{
    g_drawPool.select(type);
}

DrawPoolSelection::~DrawPoolSelection()
{
    g_drawPool.select(m_previous);
}
