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
    chooseTarget(TargetKind::Attack, std::move(creature));
}

void Game::processAttackCancel(const uint32_t sequence)
{
    if (m_attackingCreature && !m_attackingCreature->isRemoved() && (sequence == 0 || sequence == m_seq))
        attack(nullptr);
}

void Game::follow(CreaturePtr creature)
{
    chooseTarget(TargetKind::Follow, std::move(creature));
}

void Game::chooseTarget(const TargetKind kind, CreaturePtr creature)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol || (creature && creature == m_localPlayer))
        return;
    const bool attacking = kind == TargetKind::Attack;
    CreaturePtr& target = attacking ? m_attackingCreature : m_followingCreature;
    if (creature == target)
        creature = nullptr;
    // A new target of one kind ends the other, with its own request.
    if (creature && attacking && isFollowing())
        cancelFollow();
    else if (creature && !attacking && isAttacking())
        cancelAttack();
    if (creature != target) {
        const CreaturePtr old = std::exchange(target, creature);
        g_lua.callGlobalField(
            "g_game", attacking ? "onAttackingCreatureChange" : "onFollowingCreatureChange", creature, old);
    }
    // A target of either kind ends the walk to a clicked destination.
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
    const uint32_t id = creature ? creature->getId() : 0;
    const uint32_t sequence = nextTargetSequence(creature);
    if (attacking)
        protocol->sendAttack(id, sequence);
    else
        protocol->sendFollow(id, sequence);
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
    if (m_localPlayer)
        m_localPlayer->stopAutoWalk();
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
