/*
 * Keeps effect templates in a map by id and hands out copies of them. Both register functions
 * refuse an id already in use, then have add store a fresh effect and fill in its source, a thing
 * type or an image file, through the stored pointer. A thing id is not checked at registration but
 * each time getById is asked for the effect.
 */
#include "attachedeffectmanager.h"

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>

#include <client/things/thingtypemanager.h>

#include "attachedeffect.h"

AttachedEffectManager g_attachedEffects;

AttachedEffectPtr AttachedEffectManager::getById(const uint16_t id)
{
    const auto it = m_effects.find(id);
    if (it == m_effects.end()) {
        g_logger.error("AttachedEffectManager::getById({}): not found.", id);
        return nullptr;
    }
    const AttachedEffectPtr& effect = it->second;
    // A thing id of 0 skips the check, because an image template has no type to find.
    if (effect->m_thingId != 0 && !effect->getThingType()) {
        g_logger.error("AttachedEffectManager::getById({}): invalid thing with id {}.", id, effect->m_thingId);
        return nullptr;
    }
    return effect->clone();
}

const AttachedEffectPtr& AttachedEffectManager::add(const uint16_t id, const std::string& name)
{
    auto effect = std::make_shared<AttachedEffect>();
    effect->m_id = id;
    effect->m_name = name;
    // On a taken id emplace would keep the old entry and return it, so callers test for the id
    // first.
    return m_effects.emplace(id, std::move(effect)).first->second;
}

AttachedEffectPtr AttachedEffectManager::registerByThing(
    const uint16_t id, const std::string& name, const uint16_t thingId, const ThingCategory category)
{
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByThing({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    const AttachedEffectPtr& effect = add(id, name);
    effect->m_thingId = thingId;
    effect->m_category = category;
    return effect;
}

AttachedEffectPtr AttachedEffectManager::registerByImage(
    const uint16_t id, const std::string& name, const std::string& path, const bool smooth)
{
    if (m_effects.contains(id)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): has already been registered.", id, name);
        return nullptr;
    }
    // Resolved now, while the registering script is the caller, and stored as a full path for
    // later clones.
    const std::string file = ResourceManager::guessFilePath(g_resources.resolvePath(path), "png");
    if (!g_resources.fileExists(file)) {
        g_logger.error("AttachedEffectManager::registerByImage({}, {}): Texture({}) not found.", id, name, file);
        return nullptr;
    }
    const AttachedEffectPtr& effect = add(id, name);
    effect->m_texturePath = file;
    effect->m_smooth = smooth;
    return effect;
}
