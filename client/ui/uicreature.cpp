/*
 * Shows an outfit by dressing a Creature and letting it draw itself. m_outfit is what the widget
 * wants shown, m_worn what the creature wore when the widget last took or set its outfit; drawSelf
 * compares the creature's current outfit with m_worn and dresses it again on a difference. Outfit
 * keys in a style go through currentOutfit and setOutfit, so each builds on the ones before it.
 */
#include "uicreature.h"

#include <framework/qvml/qvmlnode.h>

Outfit UICreature::emptyOutfit()
{
    // A default outfit is exactly that: the invalid category, zero ids and white colours.
    return Outfit();
}

void UICreature::setCreature(const CreaturePtr& creature)
{
    m_creature = creature;
    if (m_creature) {
        m_direction = m_creature->getDirection();
        m_outfit = m_creature->getOutfit();
        // The creature wears this already, so a draw finds no difference until someone else
        // changes the outfit.
        m_worn = m_outfit;
    } else {
        m_outfit = emptyOutfit();
    }
}

void UICreature::setOutfit(const Outfit& outfit)
{
    m_outfit = outfit;
    // A creature received through setCreature is dressed in place, so whoever shares it sees the
    // new outfit too.
    if (!m_creature)
        m_creature = std::make_shared<Creature>();
    m_creature->setDirection(m_direction);
    m_creature->setOutfit(m_outfit);
    // Read back instead of copied from m_outfit: should the creature hold the outfit in altered
    // form, a plain copy would never match and every draw would dress it again.
    m_worn = m_creature->getOutfit();
    m_creature->setShader(m_shaderName);
}

void UICreature::setCreatureSize(const uint8_t size)
{
    m_creatureSize = size;
    setRect(Rect(getRect().topLeft(), Size(size, size)));
}

void UICreature::setDirection(const Qrv::Direction direction)
{
    m_direction = direction;
    if (m_creature)
        m_creature->setDirection(direction);
}

void UICreature::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_creature)
        m_creature->setShader(name);
}

bool UICreature::hasShader() const
{
    // A shader name kept while there is no creature does not count until setOutfit passes it on.
    return m_creature && m_creature->getShader() != nullptr;
}

void UICreature::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    UIWidget::drawSelf(drawPane);
    if (!m_creature)
        return;
    // Whoever else holds the creature may have dressed it otherwise; the widget shows its own.
    if (!(m_creature->getOutfit() == m_worn)) {
        m_creature->setOutfit(m_outfit);
        m_worn = m_creature->getOutfit();
    }
    m_creature->drawOutfit(getPaddingRect(), m_creatureSize, m_centered);
}

Outfit UICreature::currentOutfit()
{
    if (!m_creature)
        setOutfit(emptyOutfit());
    return m_creature->getOutfit();
}

void UICreature::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "creature-center") {
            setCenter(node->value<bool>());
        } else if (tag == "creature-size") {
            setCreatureSize(static_cast<uint8_t>(node->value<int>()));
        } else if (tag == "outfit-id") {
            const int id = node->value<int>();
            // Starting from the present outfit keeps the colours set by earlier keys; only
            // category and id change.
            Outfit outfit = currentOutfit();
            outfit.setCategory(ThingCategoryCreature);
            outfit.setId(static_cast<uint16_t>(id));
            setOutfit(outfit);
        } else if (tag == "outfit-head" || tag == "outfit-body" || tag == "outfit-legs" || tag == "outfit-feet") {
            const auto index = static_cast<uint8_t>(node->value<int>());
            Outfit outfit = currentOutfit();
            if (tag == "outfit-head")
                outfit.setHead(index);
            else if (tag == "outfit-body")
                outfit.setBody(index);
            else if (tag == "outfit-legs")
                outfit.setLegs(index);
            else
                outfit.setFeet(index);
            setOutfit(outfit);
        } else if (tag == "outfit-direction") {
            // Only stored: the next setOutfit turns the creature.
            m_direction = static_cast<Qrv::Direction>(static_cast<uint8_t>(node->value<int>()));
        }
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
