/*
 * Builds an effect's systems from its type's markup and passes updates and rendering on to them in
 * markup order.
 */
#include "particleeffect.h"

#include <framework/qvml/qvmlnode.h>

#include "particleeffecttype.h"
#include "particlesystem.h"

void ParticleEffect::load(const ParticleEffectTypePtr& type)
{
    m_effectType = type;
    for (const QVMLNodePtr& child : type->getNode()->children()) {
        if (child->tag() != "System")
            continue;
        auto system = std::make_shared<ParticleSystem>();
        // Loaded before it is stored, so a system that throws is not kept.
        system->load(child);
        m_systems.push_back(std::move(system));
    }
}

void ParticleEffect::update()
{
    // A system that finishes during this pass is dropped at the next one.
    std::erase_if(m_systems, [](const ParticleSystemPtr& system) { return system->hasFinished(); });
    for (const ParticleSystemPtr& system : m_systems)
        system->update();
}

void ParticleEffect::render(ParticleBatch& batch, const Point& offset) const
{
    for (const ParticleSystemPtr& system : m_systems)
        system->render(batch, offset);
}
