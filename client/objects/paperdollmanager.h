// The registered paperdoll templates by id (g_paperdolls). Scripts register and configure them; the
// server's attach messages take clones, so a creature's paperdoll never changes its template.
// Logic thread only.
#pragma once

#include <cstdint>

#include <absl/container/flat_hash_map.h>

#include "declarations.h"

class PaperdollManager
{
public:
    // A new template of that id drawing the creature type thingId; null, with the error logged, when
    // the id is taken.
    PaperdollPtr registerPaperdoll(uint16_t id, uint16_t thingId);
    // The template itself, its creature type resolved on first lookup; null, with the error logged,
    // for an unknown id or a thing id past the creature types.
    PaperdollPtr getById(uint16_t id);
    void remove(const uint16_t id) { m_paperdolls.erase(id); }
    void clear() { m_paperdolls.clear(); }

private:
    absl::flat_hash_map<uint16_t, PaperdollPtr> m_paperdolls;
};

extern PaperdollManager g_paperdolls;
