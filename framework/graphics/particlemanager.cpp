/*
 * Keeps the types read from particle files by name and the list of live effects built from them.
 * Importing fills the type maps, createEffect builds a live effect from a stored type, and poll
 * advances the live ones until they finish. All random draws share one engine, so the order of
 * calls decides what a given seed produces.
 */
#include "particlemanager.h"

#include <algorithm>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>
#include <framework/stdext/exception.h>

#include "particleeffect.h"
#include "particleeffecttype.h"
#include "particletype.h"

ParticleManager g_particles;

// Seeded differently from run to run, until setRandomSeed fixes the sequence.
ParticleManager::ParticleManager()
    : m_random(std::random_device()())
{ }

bool ParticleManager::importParticle(const std::string& file)
{
    const std::string path = g_resources.guessFilePath(file, "qvps");
    try {
        importParticles(QVMLDocument::parse(path, {}));
    } catch (const std::exception& e) {
        g_logger.error("Failed to import particle file '{}': {}", path, e.what());
        return false;
    }
    return true;
}

void ParticleManager::importParticles(const QVMLNodePtr& document)
{
    std::vector<ParticleEffectTypePtr> imported;
    for (const QVMLNodePtr& node : document->children()) {
        if (node->tag() == "Effect") {
            auto type = std::make_shared<ParticleEffectType>();
            type->load(node);
            // Replacing a type leaves live effects alone, as they share ownership of the types
            // they were built from.
            m_effectsTypes[type->getName()] = type;
            imported.push_back(std::move(type));
        } else if (node->tag() == "Particle") {
            auto type = std::make_shared<ParticleType>();
            // Loaded before it is stored, so a node that throws leaves an earlier type of that
            // name in place.
            type->load(node);
            m_particleTypes[type->getName()] = std::move(type);
        }
    }
    // Built once here, so that an emitter naming no known particle type is reported with its file.
    for (const ParticleEffectTypePtr& type : imported)
        ParticleEffect().load(type);
}

ParticleEffectPtr ParticleManager::createEffect(const std::string& name)
{
    const auto it = m_effectsTypes.find(name);
    if (it == m_effectsTypes.end())
        throw stdext::exception("effect type not found");
    auto effect = std::make_shared<ParticleEffect>();
    // Joins the live list only once it has loaded; a failed effect is never polled.
    effect->load(it->second);
    m_effects.push_back(effect);
    return effect;
}

bool ParticleManager::removeEffect(const ParticleEffectPtr& effect)
{
    const auto it = std::find(m_effects.begin(), m_effects.end(), effect);
    if (it == m_effects.end())
        return false;
    m_effects.erase(it);
    return true;
}

void ParticleManager::poll()
{
    ++m_polls;
    // An effect that finishes in the updates below stays listed until the next poll.
    std::erase_if(m_effects, [](const ParticleEffectPtr& effect) { return effect->hasFinished(); });
    // An update never adds or removes live effects, so the list stays as it is meanwhile.
    for (const ParticleEffectPtr& effect : m_effects)
        effect->update();
}

void ParticleManager::terminate()
{
    m_effects.clear();
    m_effectsTypes.clear();
    m_particleTypes.clear();
    m_polls = 0;
}

std::shared_ptr<const ParticleType> ParticleManager::getParticleType(const std::string& name) const
{
    const auto it = m_particleTypes.find(name);
    return it == m_particleTypes.end() ? nullptr : it->second;
}

float ParticleManager::random(const ParticleRange& range)
{
    // Equal bounds, or a bound that is not a number, return the minimum without a draw, so the
    // engine does not advance.
    if (!(range.min < range.max) && !(range.max < range.min))
        return range.min;
    // The distribution needs its lower bound first, so reversed ranges are put in order here.
    std::uniform_real_distribution<float> distribution(std::min(range.min, range.max), std::max(range.min, range.max));
    return distribution(m_random);
}
