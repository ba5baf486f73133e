#include "uiparticles.h"

#include <framework/core/logger.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particlemanager.h>

UIParticles::~UIParticles()
{
    clearEffects();
}

void UIParticles::addEffect(const std::string& name)
{
    try {
        m_effects.push_back(g_particles.createEffect(name));
    } catch (const std::exception& e) {
        g_logger.error("Unable to add particle effect '{}': {}", name, e.what());
    }
}

void UIParticles::setEffect(const std::string& name)
{
    clearEffects();
    addEffect(name);
}

void UIParticles::clearEffects()
{
    for (const ParticleEffectPtr& effect : m_effects)
        g_particles.removeEffect(effect);
    m_effects.clear();
}

void UIParticles::drawEffects(ParticleBatch& batch) const
{
    const Point center = getRect().center();
    for (const ParticleEffectPtr& effect : m_effects)
        effect->render(batch, center);
}
