// The base of the objects that place a widget's children: the link to the widget laid out, a
// counter that switches passes off, a guard against passes inside passes and one deferred pass at
// a time. Logic thread, like the widgets.
#pragma once

#include <cstdint>

#include <framework/luaengine/luaobject.h>
#include <framework/qvml/declarations.h>

#include "declarations.h"

class UILayout : public LuaObject
{
public:
    explicit UILayout(UIWidgetPtr parentWidget);

    // One pass now; a pass asked for while one runs becomes one deferred pass.
    void update();
    void updateLater();

    virtual void applyStyle(const QVMLNodePtr&) { }
    virtual void addWidget(const UIWidgetPtr&) { }
    virtual void removeWidget(const UIWidgetPtr&) { }

    void disableUpdates() { ++m_updateDisabled; }
    void enableUpdates()
    {
        if (m_updateDisabled > 0)
            --m_updateDisabled;
    }
    void setParent(UIWidgetPtr parentWidget);
    UIWidgetPtr getParentWidget() const { return m_parentWidget; }
    bool isUpdateDisabled() const { return m_updateDisabled != 0; }
    bool isUpdating() const { return m_updating; }

    virtual bool isUIAnchorLayout() const { return false; }
    virtual bool isUIBoxLayout() const { return false; }
    virtual bool isUIHorizontalLayout() const { return false; }
    virtual bool isUIVerticalLayout() const { return false; }
    virtual bool isUIGridLayout() const { return false; }

protected:
    // Places the children; true when any rect changed.
    virtual bool internalUpdate() { return false; }
    // After this pass, the widget's height (or width) becomes what its children take. The resize
    // waits for the dispatcher's next poll, so that the widget's own notifications report it once,
    // and so that a size two layouts disagree on (a fitted box stretched by its parent's anchors)
    // changes once a poll instead of holding the logic thread in one poll for ever.
    void fitParentLater(bool height, int size);

    uint8_t m_updateDisabled { 0 };
    bool m_updating { false };
    bool m_updateScheduled { false };
    bool m_fitScheduled { false };
    bool m_fitHeight { true };
    int m_fitSize { 0 };
    UIWidgetPtr m_parentWidget;
};
