// The session's walking requests (steps, turns, stop, the auto-walk path) and its answers to the
// player's own walking, which lives below the session and asks for them through WalkingSession.
// Logic thread only.
#include <iterator>

#include <framework/core/logger.h>
#include <framework/luaengine/luainterface.h>

#include <client/map/map.h>
#include <client/map/tile.h>
#include <client/objects/localplayer.h>

#include "game.h"
#include "protocolgame.h"

namespace {

// Paths are sent with a one-byte count; the server takes fewer than this many steps.
constexpr size_t AutoWalkLimit = 128;

class SessionForWalking final : public WalkingSession
{
public:
    uint8_t getWalkMaxSteps() const override { return g_game.getWalkMaxSteps(); }
    int64_t getPing() const override { return g_game.getPing(); }
    void stopWalking() override { g_game.stop(); }
    void sendAutoWalk(const std::vector<Qrv::Direction>& path, const Position& start) override
    {
        g_game.autoWalk(path, start);
    }
    void findPath(const Position& start, const Position& goal, PathSearchDone done) override
    {
        g_map.findPathAsync(start, goal, [done = std::move(done)](const PathFindResultPtr& result) {
            done({ result->status, result->path, result->start, result->destination });
        });
    }
    bool isStepBlocked(const Position& position, const Creature& player) const override
    {
        const TilePtr& tile = g_map.getTile(position);
        if (!tile)
            return false;
        for (const CreaturePtr& creature : tile->getCreatures()) {
            if (creature.get() != &player && creature->getPosition() == position && !creature->isPassable())
                return true;
        }
        return false;
    }
};

SessionForWalking g_sessionForWalking;

} // namespace

void Game::registerWalkingSession(const bool active)
{
    WalkingSession::set(active ? &g_sessionForWalking : nullptr);
}

bool Game::walk(const Qrv::Direction direction)
{
    if (!canPerformGameAction() || direction == Qrv::InvalidDirection)
        return false;
    g_lua.callGlobalField("g_game", "onWalk", direction);
    forceWalk(direction);
    return true;
}

void Game::forceWalk(const Qrv::Direction direction)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    using Send = void (ProtocolGame::*)();
    static constexpr Send Steps[] = { &ProtocolGame::sendWalkNorth, &ProtocolGame::sendWalkEast,
        &ProtocolGame::sendWalkSouth, &ProtocolGame::sendWalkWest, &ProtocolGame::sendWalkNorthEast,
        &ProtocolGame::sendWalkSouthEast, &ProtocolGame::sendWalkSouthWest, &ProtocolGame::sendWalkNorthWest };
    if (direction < std::size(Steps))
        (protocol->*Steps[direction])();
    g_lua.callGlobalField("g_game", "onForceWalk", direction);
}

void Game::autoWalk(const std::vector<Qrv::Direction>& directions, const Position& startPosition)
{
    if (!canPerformGameAction() || directions.empty())
        return;
    if (directions.size() >= AutoWalkLimit) {
        g_logger.error("Auto walk path too great");
        return;
    }
    if (isFollowing())
        cancelFollow();

    // Scripts run below may end the session: the player is held and the protocol asked for again.
    const LocalPlayerPtr player = m_localPlayer;
    if (!player)
        return;
    // The first step shows at once when it continues the steps already walked ahead of the server.
    const Qrv::Direction first = directions.front();
    const TilePtr& tile = g_map.getTile(startPosition.translatedToDirection(first));
    if (tile && player->isPreWalking() && player->getPosition() == startPosition && tile->isWalkable(false)
        && !player->isWalking() && player->canWalk(true)) {
        player->preWalk(first);
    }
    g_lua.callGlobalField("g_game", "onAutoWalk", player, directions);
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    protocol->sendAutoWalk(directions);

    // Where this portion ends: arriving there asks for the next one.
    Position end = startPosition;
    for (const Qrv::Direction direction : directions)
        end = end.translatedToDirection(direction);
    player->setLastAutoWalkPosition(end);
}

void Game::turn(const Qrv::Direction direction)
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    using Send = void (ProtocolGame::*)();
    static constexpr Send Turns[] = { &ProtocolGame::sendTurnNorth, &ProtocolGame::sendTurnEast,
        &ProtocolGame::sendTurnSouth, &ProtocolGame::sendTurnWest };
    if (direction < std::size(Turns))
        (protocol->*Turns[direction])();
}

void Game::stop()
{
    ProtocolGame* const protocol = actionProtocol();
    if (!protocol)
        return;
    if (isFollowing())
        cancelFollow();
    protocol->sendStop();
}

void Game::processWalkCancel(const Qrv::Direction direction)
{
    if (m_localPlayer)
        m_localPlayer->cancelWalk(direction);
}
