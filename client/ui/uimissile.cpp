#include "uimissile.h"

void UIMissile::setMissileId(const int id)
{
    if (Missile* missile = setThingId(id))
        missile->setDirection(Qrv::South);
}

void UIMissile::setDirection(const Qrv::Direction direction)
{
    if (m_thing)
        m_thing->setDirection(direction);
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
        else
            applySharedTag(node);
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
