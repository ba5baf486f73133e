#include "uieffect.h"

#include <framework/qvml/qvmlnode.h>

#include "uithingframe.h"

UIEffect::UIEffect()
{
    setProp(PropDraggable, true);
}

void UIEffect::setEffectId(const int id)
{
    if (id == 0) {
        m_effect.reset();
        return;
    }
    if (!m_effect)
        m_effect = std::make_shared<Effect>();
    m_effect->setId(static_cast<uint32_t>(id));
    m_effect->setShader(m_shaderName);
}

void UIEffect::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_effect)
        m_effect->setShader(name);
}

bool UIEffect::hasShader() const
{
    return m_effect && m_effect->getShader() != nullptr;
}

void UIEffect::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    uithingframe::drawUnder(*this);
    if (m_effectVisible && m_effect)
        uithingframe::drawThing(*this, *m_effect);
    uithingframe::drawOver(*this);
}

void UIEffect::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "effect-id")
            setEffectId(node->value<int>());
        else if (tag == "effect-visible")
            setEffectVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "show-id")
            m_showId = node->value<bool>();
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
