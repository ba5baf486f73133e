// A widget that shows a creature's outfit: character previews, outfit windows, battle lists. It
// draws the creature it is given, or a private one made to wear the outfit it is given, through the
// creature's own outfit drawing, and puts its own outfit back on the creature at every draw.
// Logic thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <framework/ui/uiwidget.h>

#include <client/objects/creature.h>
#include <client/things/outfit.h>

class UICreature : public UIWidget
{
public:
    void drawSelf(DrawPoolType drawPane) override;
    // Goes to the creature, not to the widget's own shader.
    void setShader(const std::string& name) override;
    bool hasShader() const override;

    // Takes the creature's direction and a copy of its outfit; nil leaves the empty outfit.
    void setCreature(const CreaturePtr& creature);
    // Makes a private creature when there is none, and dresses it in a copy of the outfit.
    void setOutfit(const Outfit& outfit);
    // The side of the square the outfit is drawn in; the widget becomes that square.
    void setCreatureSize(uint8_t size);
    void setDirection(Qrv::Direction direction);
    void setCenter(const bool centered) { m_centered = centered; }

    const CreaturePtr& getCreature() const { return m_creature; }
    uint8_t getCreatureSize() const { return m_creatureSize; }
    Qrv::Direction getDirection() const { return m_creature ? m_creature->getDirection() : Qrv::InvalidDirection; }
    bool isCentered() const { return m_centered; }
    const Outfit& getOutfit() const { return m_outfit; }

    // What the widget shows when no outfit is known: no category, no ids, every colour white.
    static Outfit emptyOutfit();

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

private:
    // The outfit a style key changes: the creature's, after the empty one made a creature to hold it.
    Outfit currentOutfit();

    std::string m_shaderName;
    CreaturePtr m_creature;
    Outfit m_outfit { emptyOutfit() };
    // What the creature wore right after the widget dressed it (the creature fills in what an
    // outfit leaves out), to tell a change made elsewhere from the widget's own.
    Outfit m_worn { emptyOutfit() };
    // 0 draws into the whole padding rect.
    uint8_t m_creatureSize { 0 };
    Qrv::Direction m_direction { Qrv::South };
    bool m_centered { false };
};

using UICreaturePtr = std::shared_ptr<UICreature>;
