// A widget that shows one missile in an interface, such as spell lists and previews: the missile
// drawn into a frame buffer copied into the padding rect, facing the way it is turned, its shader
// name passed on to it. No texts, no events. Logic thread.
#pragma once

#include <memory>
#include <string>

#include <framework/ui/uiwidget.h>

#include <client/core/const.h>
#include <client/objects/missile.h>

class UIMissile : public UIWidget
{
public:
    UIMissile();

    void drawSelf(DrawPoolType drawPane) override;
    void setShader(const std::string& name) override;
    bool hasShader() const override;

    // 0 drops the missile; another id makes one when needed, facing south.
    void setMissileId(int id);
    void setMissileVisible(const bool visible) { m_missileVisible = visible; }
    void setMissile(const MissilePtr& missile) { m_missile = missile; }
    void setVirtual(const bool isVirtual) { m_virtual = isVirtual; }
    void clearMissile() { m_missile.reset(); }
    // Nothing without a missile.
    void setDirection(Qrv::Direction direction);

    int getMissileId() const { return m_missile ? static_cast<int>(m_missile->getId()) : 0; }
    const MissilePtr& getMissile() const { return m_missile; }
    bool isVirtual() const { return m_virtual; }
    bool isMissileVisible() const { return m_missileVisible; }
    bool isShowingId() const { return m_showId; }
    Qrv::Direction getDirection() const { return m_missile ? m_missile->getDirection() : Qrv::InvalidDirection; }

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    MissilePtr m_missile;
    bool m_virtual { false };
    bool m_showId { false };
    bool m_missileVisible { true };
};

using UIMissilePtr = std::shared_ptr<UIMissile>;
