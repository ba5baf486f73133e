/*
 * Runs a layout's passes over its widget, either at once or as one deferred event. Flags for a
 * running pass, a queued pass and a queued resize keep passes from nesting and requests from
 * piling up, while the disable counter drops requests instead of saving them for later.
 */
#include "uilayout.h"

#include <framework/events/eventdispatcher.h>

#include "uiwidget.h"

UILayout::UILayout(UIWidgetPtr parentWidget)
    : m_parentWidget(std::move(parentWidget))
{ }

void UILayout::setParent(UIWidgetPtr parentWidget)
{
    m_parentWidget = std::move(parentWidget);
}

void UILayout::update()
{
    if (!m_parentWidget || m_updateDisabled != 0)
        return;
    if (m_updating) {
        updateLater();
        return;
    }
    // The widget may drop its layout from a Lua handler of the pass.
    const UIWidgetPtr widget = m_parentWidget;
    m_updating = true;
    internalUpdate();
    widget->onLayoutUpdate();
    m_updating = false;
}

void UILayout::updateLater()
{
    if (m_updateDisabled != 0 || m_updateScheduled || !m_parentWidget)
        return;
    auto self = std::static_pointer_cast<UILayout>(shared_from_this());
    g_dispatcher.deferEvent([self] {
        self->m_updateScheduled = false;
        self->update();
    });
    m_updateScheduled = true;
}

void UILayout::fitParentLater(const bool height, const int size)
{
    const UIWidgetPtr widget = m_parentWidget;
    // A size equal to the current one is skipped only while no resize is queued. With height 20, a
    // pass that wants 30 followed by one that wants 20 must still store 20, or the queued event
    // would apply 30.
    if (!widget || (!m_fitScheduled && (height ? widget->getHeight() : widget->getWidth()) == size))
        return;
    // Later passes of the same cycle only change the size the one queued event applies.
    m_fitHeight = height;
    m_fitSize = size;
    if (m_fitScheduled)
        return;
    m_fitScheduled = true;
    g_dispatcher.addEvent([self = std::static_pointer_cast<UILayout>(shared_from_this())] {
        self->m_fitScheduled = false;
        const UIWidgetPtr widget = self->m_parentWidget;
        if (!widget || widget->isDestroyed())
            return;
        Rect rect = widget->getRect();
        if (self->m_fitHeight)
            rect.setHeight(self->m_fitSize);
        else
            rect.setWidth(self->m_fitSize);
        widget->setRect(rect);
    });
}
