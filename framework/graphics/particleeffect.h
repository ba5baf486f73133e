// A live particle effect: the systems built from its type's markup, updated once per logic pass
// until all of them have finished. Logic thread.
#pragma once

#include <vector>

#include <framework/util/point.h>

#include "declarations.h"

class ParticleEffect
{
public:
    // Builds one system per System child of the type's markup; throws stdext::exception when a
    // system does not load.
    void load(const ParticleEffectTypePtr& type);
    // Drops the finished systems, keeping the order of the others, and updates the rest.
    void update();
    void render(ParticleBatch& batch, const Point& offset) const;

    bool hasFinished() const { return m_systems.empty(); }
    const ParticleEffectTypePtr& getEffectType() const { return m_effectType; }
    const std::vector<ParticleSystemPtr>& getSystems() const { return m_systems; }

private:
    std::vector<ParticleSystemPtr> m_systems;
    ParticleEffectTypePtr m_effectType;
};
