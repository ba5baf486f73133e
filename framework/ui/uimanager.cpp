#include "uimanager.h"

#include <framework/graphics/drawpoolmanager.h>

UIManager g_ui;

void UIManager::init()
{
    m_initialized = true;
}

void UIManager::terminate()
{
    m_initialized = false;
    resize(Size());
}

void UIManager::resize(const Size& size)
{
    const std::lock_guard lock(m_mutex);
    m_rootSize = size;
}

Size UIManager::getRootSize() const
{
    const std::lock_guard lock(m_mutex);
    return m_rootSize;
}

void UIManager::inputEvent(const InputEvent&)
{
    // The widget tree that would take the event does not exist yet.
    m_inputEvents.fetch_add(1, std::memory_order_relaxed);
}

void UIManager::render(const DrawPoolType type)
{
    const DrawPoolSelection selection(type);
    g_drawPool.get(type).markBuilt();
}
