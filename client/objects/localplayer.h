// The player's own character, one per session: the game session makes it at login and holds it until
// the session ends, and the game protocol keeps its own reference for the parsers. For now it carries
// what every creature carries and the resource balances; its other state and walking come with the
// player's own messages. Logic thread only.
#pragma once

#include <array>
#include <cstdint>

#include "creature.h"

class LocalPlayer : public Player
{
public:
    bool isLocalPlayer() const override { return true; }

    // A balance the server never sent counts as 0. A change raises onResourcesBalanceChange(amount,
    // old amount, type) of g_game.
    void setResourceBalance(uint8_t type, uint64_t amount);
    uint64_t getResourceBalance(uint8_t type) const { return m_resourceBalances[type]; }

private:
    // Indexed by the server's 8-bit resource type.
    std::array<uint64_t, 256> m_resourceBalances {};
};
