// The session's attack and follow targets: choosing, changing and dropping them, with the request to
// the server and the events scripts hear. Logic thread only.
#include <utility>

#include <framework/luaengine/luainterface.h>

#include <client/objects/localplayer.h>

#include "game.h"
#include "protocolgame.h"

namespace {

// Below this protocol version the sequence number counts the requests; from it on it is the id of
// the target last chosen.
constexpr uint16_t TargetIdSequenceVersion = 963;

} // namespace

uint32_t Game::nextTargetSequence(const CreaturePtr& target)
{
    if (getProtocolVersion() < TargetIdSequenceVersion)
        ++m_seq;
    else if (target)
        m_seq = target->getId();
    return m_seq;
}

void Game::attack(CreaturePtr creature)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || (creature && creature == m_localPlayer))
        return;
    if (creature == m_attackingCreature)
        creature = nullptr;
    if (creature && isFollowing())
        cancelFollow();
    if (creature != m_attackingCreature) {
        const CreaturePtr old = std::exchange(m_attackingCreature, creature);
        g_lua.callGlobalField("g_game", "onAttackingCreatureChange", creature, old);
    }
    const uint32_t sequence = nextTargetSequence(creature);
    protocol->sendAttack(creature ? creature->getId() : 0, sequence);
}

void Game::follow(CreaturePtr creature)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || (creature && creature == m_localPlayer))
        return;
    if (creature == m_followingCreature)
        creature = nullptr;
    if (creature && isAttacking())
        cancelAttack();
    if (creature != m_followingCreature) {
        const CreaturePtr old = std::exchange(m_followingCreature, creature);
        g_lua.callGlobalField("g_game", "onFollowingCreatureChange", creature, old);
    }
    const uint32_t sequence = nextTargetSequence(creature);
    protocol->sendFollow(creature ? creature->getId() : 0, sequence);
}

void Game::cancelAttackAndFollow()
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    if (isFollowing()) {
        const CreaturePtr old = std::exchange(m_followingCreature, nullptr);
        g_lua.callGlobalField("g_game", "onFollowingCreatureChange", CreaturePtr(), old);
    }
    if (isAttacking()) {
        const CreaturePtr old = std::exchange(m_attackingCreature, nullptr);
        g_lua.callGlobalField("g_game", "onAttackingCreatureChange", CreaturePtr(), old);
    }
    protocol->sendCancelAttackAndFollow();
    g_lua.callGlobalField("g_game", "onCancelAttackAndFollow");
}

void Game::onCreatureGone(const CreaturePtr& creature)
{
    if (!creature)
        return;
    if (creature == m_attackingCreature)
        cancelAttack();
    else if (creature == m_followingCreature)
        cancelFollow();
}
