// What the widgets that show one effect or one missile share: the thing drawn through the thing
// frame into the padding rect, the shader name kept for a thing made later, and the "virtual" and
// "show-id" switches of their styles. Logic thread.
#pragma once

#include <memory>
#include <string>

#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uiwidget.h>

#include "uithingframe.h"

template <typename ThingT> class UISingleThingWidget : public UIWidget
{
public:
    UISingleThingWidget() { setProp(PropDraggable, true); }

    void drawSelf(const DrawPoolType drawPane) override
    {
        if (drawPane != FOREGROUND)
            return;
        uithingframe::drawUnder(*this);
        if (m_thingVisible && m_thing)
            uithingframe::drawThing(*this, *m_thing);
        uithingframe::drawOver(*this);
    }
    void setShader(const std::string& name) override
    {
        m_shaderName = name;
        if (m_thing)
            m_thing->setShader(name);
    }
    bool hasShader() const override { return m_thing && m_thing->getShader() != nullptr; }

    void setVirtual(const bool isVirtual) { m_virtual = isVirtual; }
    bool isVirtual() const { return m_virtual; }
    bool isShowingId() const { return m_showId; }

protected:
    // 0 drops the thing and answers null; another id goes to the thing, made when there is none,
    // which takes the widget's shader.
    ThingT* setThingId(const int id)
    {
        if (id == 0) {
            m_thing.reset();
            return nullptr;
        }
        if (!m_thing)
            m_thing = std::make_shared<ThingT>();
        m_thing->setId(static_cast<uint32_t>(id));
        m_thing->setShader(m_shaderName);
        return m_thing.get();
    }
    // The style tags every such widget reads; false for any other.
    bool applySharedTag(const QVMLNodePtr& node)
    {
        const std::string& tag = node->tag();
        if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "show-id")
            m_showId = node->value<bool>();
        else
            return false;
        return true;
    }

    std::shared_ptr<ThingT> m_thing;
    bool m_thingVisible { true };

private:
    std::string m_shaderName;
    bool m_virtual { false };
    bool m_showId { false };
};
