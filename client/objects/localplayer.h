// The player's own character, one per session: the game session makes it at login and holds it until
// the session ends, and the game protocol keeps its own reference for the parsers. For now it carries
// the identity the login gives it; its state and walking come with the player's own messages. Logic
// thread only.
#pragma once

#include <cstdint>
#include <string>

#include "creature.h"

class LocalPlayer : public Creature
{
public:
    void setId(const uint32_t id) override { m_id = id; }
    uint32_t getId() const override { return m_id; }
    bool isPlayer() const override { return true; }
    bool isLocalPlayer() const override { return true; }

    void setName(std::string name) { m_name = std::move(name); }
    const std::string& getName() const { return m_name; }

private:
    uint32_t m_id { 0 };
    std::string m_name;
};
