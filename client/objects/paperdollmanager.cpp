/*
 * Keeps paperdoll templates by id and hands out the stored shared objects, so a change made
 * through a returned pointer shows in later lookups. Registering only records the thing id; the
 * first getById finds the creature type in g_things and keeps it in the template.
 */
#include "paperdollmanager.h"

#include <framework/core/logger.h>

#include <client/things/thingtypemanager.h>

#include "paperdoll.h"

PaperdollManager g_paperdolls;

PaperdollPtr PaperdollManager::registerPaperdoll(const uint16_t id, const uint16_t thingId)
{
    if (m_paperdolls.contains(id)) {
        // Scripts match the manager's texts as they have always been written, placeholders and all.
        g_logger.error("PaperdollManager::register(%d, %d): has already been registered.");
        return nullptr;
    }
    auto paperdoll = std::make_shared<Paperdoll>();
    paperdoll->m_id = id;
    paperdoll->m_thingId = thingId;
    m_paperdolls.emplace(id, paperdoll);
    return paperdoll;
}

PaperdollPtr PaperdollManager::getById(const uint16_t id)
{
    const auto it = m_paperdolls.find(id);
    if (it == m_paperdolls.end()) {
        g_logger.error("PaperdollManager::getById({}): not found.", id);
        return nullptr;
    }
    const PaperdollPtr& paperdoll = it->second;
    // Thing id 0 skips this and the template is returned as it is. A failed lookup stores nothing,
    // so the next call tries again: with 100 creature types, 99 is the last id accepted.
    if (paperdoll->m_thingId != 0 && !paperdoll->m_thingType) {
        const ThingTypeList& creatures = g_things.getThingTypes(ThingCategoryCreature);
        if (paperdoll->m_thingId >= creatures.size()) {
            g_logger.error("PaperdollManager::getById({}): invalid thing with id {}.", id, paperdoll->m_thingId);
            return nullptr;
        }
        paperdoll->m_thingType = creatures[paperdoll->m_thingId];
    }
    return paperdoll;
}
