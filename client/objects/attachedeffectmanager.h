// The registered attached-effect templates by id (g_attachedEffects). Scripts register them; the
// server's attach messages and scripts take copies, so changing a copy never changes its template.
// Logic thread only.
#pragma once

#include <cstdint>
#include <string>

#include <absl/container/flat_hash_map.h>

#include <client/things/declarations.h>

#include "declarations.h"

class AttachedEffectManager
{
public:
    // A copy of the template; null, with the error logged, for an unknown id or a template whose
    // thing type is no longer loaded.
    AttachedEffectPtr getById(uint16_t id);
    AttachedEffectPtr registerByThing(uint16_t id, const std::string& name, uint16_t thingId, ThingCategory category);
    // The path is taken relative to the calling script, with ".png" added when it has no ending.
    AttachedEffectPtr registerByImage(uint16_t id, const std::string& name, const std::string& path, bool smooth);
    void remove(const uint16_t id) { m_effects.erase(id); }
    void clear() { m_effects.clear(); }

private:
    // A new template of that id and name, stored.
    const AttachedEffectPtr& add(uint16_t id, const std::string& name);

    absl::flat_hash_map<uint16_t, AttachedEffectPtr> m_effects;
};

extern AttachedEffectManager g_attachedEffects;
