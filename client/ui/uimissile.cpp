#include "uimissile.h"

#include <framework/qvml/qvmlnode.h>

#include "uithingframe.h"

UIMissile::UIMissile()
{
    setProp(PropDraggable, true);
}

void UIMissile::setMissileId(const int id)
{
    if (id == 0) {
        m_missile.reset();
        return;
    }
    if (!m_missile)
        m_missile = std::make_shared<Missile>();
    m_missile->setId(static_cast<uint32_t>(id));
    m_missile->setDirection(Qrv::South);
    m_missile->setShader(m_shaderName);
}

void UIMissile::setDirection(const Qrv::Direction direction)
{
    if (m_missile)
        m_missile->setDirection(direction);
}

void UIMissile::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_missile)
        m_missile->setShader(name);
}

bool UIMissile::hasShader() const
{
    return m_missile && m_missile->getShader() != nullptr;
}

void UIMissile::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    uithingframe::drawUnder(*this);
    if (m_missileVisible && m_missile)
        uithingframe::drawThing(*this, *m_missile);
    uithingframe::drawOver(*this);
}

void UIMissile::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "missile-id")
            setMissileId(node->value<int>());
        else if (tag == "missile-visible")
            setMissileVisible(node->value<bool>());
        else if (tag == "direction")
            setDirection(static_cast<Qrv::Direction>(node->value<int>()));
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "show-id")
            m_showId = node->value<bool>();
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
