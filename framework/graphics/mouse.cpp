/*
 * Maps cursor names to the integer ids the window gives loaded pictures, and decides which id the
 * window shows. The stack holds ids rather than names, so a push looks its name up once and a pop
 * shows whatever id is left on top. With the stack empty, the display falls back to the default
 * cursor.
 */
#include "mouse.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/graphics/image.h>
#include <framework/platform/platformwindow.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/stdext/string.h>

Mouse g_mouse(g_window);

Mouse::Mouse(PlatformWindow& window)
    : m_window(window)
{ }

void Mouse::loadCursors(const std::string& file)
{
    const QVMLDocumentPtr document = QVMLDocument::parse(ResourceManager::guessFilePath(file, "qvml"), {});
    const QVMLNodePtr cursors = document->at("Cursors");
    for (const QVMLNodePtr& cursor : cursors->children()) {
        const std::string image = stdext::resolve_path(cursor->at("image")->value<std::string>(), cursor->source());
        addCursor(cursor->tag(), image, cursor->at("hot-spot")->value<Point>());
    }
    // Shown without a push, so isCursorChanged does not count it.
    if (const auto it = m_cursors.find("default"); it != m_cursors.end())
        m_window.setMouseCursor(it->second);
}

void Mouse::addCursor(const std::string& name, const std::string& file, const Point& hotSpot)
{
    const int cursorId = m_window.loadMouseCursor(Image::loadWindowImage(file), file, hotSpot);
    if (cursorId < 0) {
        g_logger.error("Unable to load cursor {}", name);
        return;
    }
    // Loading a name again replaces its id here, but entries already on the stack keep the old id.
    m_cursors[name] = cursorId;
}

bool Mouse::pushCursor(const std::string& name)
{
    const auto it = m_cursors.find(name);
    if (it == m_cursors.end())
        return false;
    m_window.setMouseCursor(it->second);
    m_cursorStack.push_back(it->second);
    checkStackSize();
    return true;
}

void Mouse::popCursor(const std::string& name)
{
    if (m_cursorStack.empty())
        return;
    // end() stands for both an empty and an unknown name, and either one takes the top entry
    // below.
    const auto known = name.empty() ? m_cursors.end() : m_cursors.find(name);
    if (known != m_cursors.end()) {
        const auto entry = std::find(m_cursorStack.rbegin(), m_cursorStack.rend(), known->second);
        if (entry == m_cursorStack.rend())
            return;
        // A reverse iterator's base lies one element further on, hence the step. With ids 4, 7, 4,
        // 9 and a pop of 4, the search from the top stops at the second 4 and leaves 4, 7, 9.
        m_cursorStack.erase(std::next(entry).base());
    } else {
        m_cursorStack.pop_back();
    }

    if (!m_cursorStack.empty())
        m_window.setMouseCursor(m_cursorStack.back());
    else
        showDefaultCursor();
}

void Mouse::showDefaultCursor()
{
    if (const auto it = m_cursors.find("default"); it != m_cursors.end())
        m_window.setMouseCursor(it->second);
    else
        m_window.restoreMouseCursor();
}

bool Mouse::isPressed(const Fw::MouseButton button) const
{
    if (button != Fw::MouseNoButton)
        return m_window.isMouseButtonPressed(button);
    // Relies on the button values from left to XButton2 being consecutive.
    for (uint8_t any = Fw::MouseLeftButton; any <= Fw::MouseXButton2; ++any) {
        if (m_window.isMouseButtonPressed(any))
            return true;
    }
    return false;
}

int Mouse::getCursorId(const std::string& name) const
{
    const auto it = m_cursors.find(name);
    return it == m_cursors.end() ? -1 : it->second;
}

void Mouse::checkStackSize()
{
    if (m_cursorStack.size() <= MaxStackSize)
        return;
    g_logger.error("Mouse cursor stack is too long");
    // The check follows each push, so one removal is enough: a sixth push leaves the newest five.
    m_cursorStack.pop_front();
}
