// A widget that shows one magic effect in an interface, such as spell lists and previews: the
// effect drawn into a frame buffer copied into the padding rect, its shader name passed on to it.
// No texts, no events. Logic thread.
#pragma once

#include <memory>
#include <string>

#include <framework/ui/uiwidget.h>

#include <client/objects/effect.h>

class UIEffect : public UIWidget
{
public:
    UIEffect();

    void drawSelf(DrawPoolType drawPane) override;
    void setShader(const std::string& name) override;
    bool hasShader() const override;

    // 0 drops the effect; an id the effect types do not hold leaves the effect's id as it was.
    void setEffectId(int id);
    void setEffectVisible(const bool visible) { m_effectVisible = visible; }
    void setEffect(const EffectPtr& effect) { m_effect = effect; }
    void setVirtual(const bool isVirtual) { m_virtual = isVirtual; }
    void clearEffect() { m_effect.reset(); }

    int getEffectId() const { return m_effect ? static_cast<int>(m_effect->getId()) : 0; }
    const EffectPtr& getEffect() const { return m_effect; }
    bool isVirtual() const { return m_virtual; }
    bool isEffectVisible() const { return m_effectVisible; }
    bool isShowingId() const { return m_showId; }

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

private:
    std::string m_shaderName;
    EffectPtr m_effect;
    bool m_virtual { false };
    bool m_showId { false };
    bool m_effectVisible { true };
};

using UIEffectPtr = std::shared_ptr<UIEffect>;
