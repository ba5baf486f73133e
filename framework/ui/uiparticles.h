// A widget that shows live particle effects, centred on the widget. The effects run in g_particles
// as long as the widget holds them. Logic thread.
#pragma once

#include <string>
#include <vector>

#include <framework/graphics/declarations.h>

#include "uiwidget.h"

class UIParticles : public UIWidget
{
public:
    ~UIParticles() override;

    // An unknown type or one that does not build is logged and adds nothing.
    void addEffect(const std::string& name);
    // The named effect alone.
    void setEffect(const std::string& name);
    void clearEffects();

    // Adds the quads of the effects, centred on the widget, to the frame's batch.
    void drawEffects(ParticleBatch& batch) const;
    // The widget's parts, then its effects over them.
    void drawSelf(DrawPoolType drawPane) override;

    const std::vector<ParticleEffectPtr>& getEffects() const { return m_effects; }

private:
    std::vector<ParticleEffectPtr> m_effects;
};
