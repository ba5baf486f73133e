#include "uiparticles.h"

#include <memory>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/particlebatch.h>
#include <framework/graphics/particleeffect.h>
#include <framework/graphics/particlemanager.h>
#include <framework/stdext/hash.h>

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

void UIParticles::drawSelf(const DrawPoolType drawPane)
{
    UIWidget::drawSelf(drawPane);
    if (drawPane != FOREGROUND || m_effects.empty())
        return;
    // Each frame gets a batch of its own: the render thread draws the last one while this is built.
    auto batch = std::make_shared<ParticleBatch>();
    drawEffects(*batch);
    if (batch->getQuadCount() == 0)
        return;
    // Particles move with time, so a frame holding them is never the same as the last.
    const uint64_t hash = stdext::hash_combine(batch->getQuadCount(), static_cast<uint64_t>(g_clock.micros()) | 1);
    g_drawPool.addAction([batch] { batch->draw(); }, hash);
}
