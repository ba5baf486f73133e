// A widget that shows one missile in an interface, such as spell lists and previews: the missile
// drawn into a frame buffer copied into the padding rect, facing the way it is turned, its shader
// name passed on to it. No texts, no events. Logic thread.
#pragma once

#include <memory>
#include <string>

#include <client/core/const.h>
#include <client/objects/missile.h>

#include "uisinglethingwidget.h"

class UIMissile : public UISingleThingWidget<Missile>
{
public:
    // 0 drops the missile; another id makes one when needed, facing south.
    void setMissileId(int id);
    void setMissileVisible(const bool visible) { m_thingVisible = visible; }
    void setMissile(const MissilePtr& missile) { m_thing = missile; }
    void clearMissile() { m_thing.reset(); }
    // Nothing without a missile.
    void setDirection(Qrv::Direction direction);

    int getMissileId() const { return m_thing ? static_cast<int>(m_thing->getId()) : 0; }
    const MissilePtr& getMissile() const { return m_thing; }
    bool isMissileVisible() const { return m_thingVisible; }
    Qrv::Direction getDirection() const { return m_thing ? m_thing->getDirection() : Qrv::InvalidDirection; }

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
};

using UIMissilePtr = std::shared_ptr<UIMissile>;
