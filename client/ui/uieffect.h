// A widget that shows one magic effect in an interface, such as spell lists and previews: the
// effect drawn into a frame buffer copied into the padding rect, its shader name passed on to it.
// No texts, no events. Logic thread.
#pragma once

#include <memory>
#include <string>

#include <client/objects/effect.h>

#include "uisinglethingwidget.h"

class UIEffect : public UISingleThingWidget<Effect>
{
public:
    // 0 drops the effect; an id the effect types do not hold leaves the effect's id as it was.
    void setEffectId(int id);
    void setEffectVisible(const bool visible) { m_thingVisible = visible; }
    void setEffect(const EffectPtr& effect) { m_thing = effect; }
    void clearEffect() { m_thing.reset(); }

    int getEffectId() const { return m_thing ? static_cast<int>(m_thing->getId()) : 0; }
    const EffectPtr& getEffect() const { return m_thing; }
    bool isEffectVisible() const { return m_thingVisible; }

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
};

using UIEffectPtr = std::shared_ptr<UIEffect>;
