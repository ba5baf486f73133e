/*
 * Keeps the state of one game session and passes what the server reports on to scripts as events
 * of g_game. loginWorld and playRecord open a session by clearing the old state, then making a
 * local player and a protocol; processGameStart turns it online and starts the periodic connection
 * check. cancelLogin and processConnectionError close it, through processDisconnect when it was
 * online and then through endProtocol. Script handlers run in the middle of these methods and may
 * themselves end the session, so code that follows an event tests m_protocolGame again or works on
 * its own copy of the pointer.
 */
#include "game.h"

#include <boost/asio/error.hpp>

#include <client/core/gameconfig.h>
#include <client/map/map.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/objects/thingworld.h>
#include <client/things/spritemanager.h>

#include <framework/app/graphicalapplication.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/net/clientversion.h>
#include <framework/net/packetplayer.h>
#include <framework/net/packetrecorder.h>
#include <framework/sound/soundmanager.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/time.h>

#include "messagemodetable.h"
#include "protocolgame.h"

namespace {

// Without data for this long the connection counts as failing.
constexpr int ConnectionFailingMillis = 5000;
// With a check each second and a limit of five, scripts hear of a silent connection roughly five
// to six seconds after the last data.
constexpr int ConnectionCheckPeriod = 1000;
constexpr uint16_t DisconnectedFps = 60;
constexpr std::string_view LoginClosedText = "The server closed the connection during the login.";

// The default clock, as a plain function whose address fits m_micros.
int64_t steadyMicros()
{
    return stdext::micros();
}

} // namespace

Game g_game;

// Hooks the session into the creatures, the map and the walking code, which reach it through these
// registrations; the destructor takes each of them back. m_pingStart gets a real reading so that
// it never holds garbage.
Game::Game()
    : m_micros(&steadyMicros)
    , m_pingStart(steadyMicros())
{
    Creature::setTargets(this);
    Map::setSession(this);
    registerWalkingSession(true);
    LocalPlayer::setBalanceListener([](const uint8_t type, const uint64_t amount, const uint64_t old) {
        // The listener receives the type first, while the script event carries it last: amount,
        // old amount, type.
        g_lua.callGlobalField("g_game", "onResourcesBalanceChange", amount, old, type);
    });
}

// The registrations hold this object's address, so they must be cleared before it is gone.
Game::~Game()
{
    Creature::setTargets(nullptr);
    Map::setSession(nullptr);
    registerWalkingSession(false);
    LocalPlayer::setBalanceListener(nullptr);
}

// Null brings back the steady clock. A source has to count in microseconds, as processPingBack
// divides by 1000, and is best changed with no ping outstanding, since m_pingStart keeps a reading
// of the previous one.
void Game::setMicrosSource(const MicrosSource source)
{
    m_micros = source ? source : &steadyMicros;
}

// For events without arguments; those with arguments call g_lua directly.
void Game::raise(const std::string_view event)
{
    g_lua.callGlobalField("g_game", event);
}

void Game::init()
{
    resetGameStates();
    registerOpenContainers();
    // A player action like any other: nothing goes out unless the session could act.
    ThingWorld::setSendTyping([](const bool typing) {
        if (g_game.canPerformGameAction())
            g_game.getProtocolGame()->sendTyping(typing);
    });
}

// The states are reset while the open containers are still registered, and the protocol goes last.
// Neither a logout message nor onGameEnd is sent from here, so a running session has to be ended
// beforehand if scripts are to hear of it.
void Game::terminate()
{
    resetGameStates();
    unregisterOpenContainers();
    ThingWorld::setSendTyping(nullptr);
    m_protocolGame = nullptr;
}

// Brings the session back to its starting values, both before a new session and after an old one.
// The protocol pointer and the character and world names are left alone: callers set or clear
// those themselves.
void Game::resetGameStates()
{
    m_online = false;
    m_dead = false;
    g_gameFeatures.setServerBeat(50);
    m_seq = 0;
    // Means that no answer has been measured yet. A first result of 0 ms still differs from it and
    // is therefore reported.
    m_ping = -1;
    m_canExivaOptions = false;
    m_fightMode = Qrv::FightBalanced;
    m_chaseMode = Qrv::DontChase;
    m_pvpMode = Qrv::PvpPeaceful;
    m_safeFight = true;
    m_canReportBugs = false;
    m_followingCreature = nullptr;
    m_attackingCreature = nullptr;
    m_localPlayer = nullptr;
    // Equal counters mean that no ping is outstanding. Both have to be reset together, or ping()
    // would wait for an answer that belongs to the old session.
    m_pingsSent = 0;
    m_pingsReceived = 0;
    m_unjustifiedPoints = {};
    closeAllContainers();
    // Cancelled before being let go of: dropping the pointer alone would leave the event
    // scheduled, to fire into the next session.
    if (m_pingEvent) {
        m_pingEvent->cancel();
        m_pingEvent = nullptr;
    }
    // This one repeats, so without the cancel it would go on checking after the session ended.
    if (m_connectionCheckEvent) {
        m_connectionCheckEvent->cancel();
        m_connectionCheckEvent = nullptr;
    }
    m_vips.clear();
    m_gmActions.clear();
    m_loginAnswered = false;
    // A range one server set must not frame the next server's map descriptions.
    g_map.resetAwareRange();
}

// Runs before anything is changed, so a refused start leaves the present session as it is. A
// protocol without m_online is a login still under way and blocks a second one too. Version 0 can
// be set but cannot be used to log in.
void Game::checkCanStartSession() const
{
    if (m_protocolGame || m_online)
        throw stdext::exception("Unable to login into a world while already online or logging.");
    if (getProtocolVersion() == 0)
        throw stdext::exception("Must set a valid game protocol version before logging.");
}

void Game::loginWorld(const std::string& account, const std::string& password, const std::string& worldName,
    const std::string& worldHost, const int worldPort, const std::string& characterName,
    const std::string& authenticatorToken, const std::string& sessionKey, const std::string& recordTo)
{
    checkCanStartSession();
    // Checked here so that the later cast to 16 bits loses nothing: 65535 passes, while 65536
    // would have become port 0.
    if (worldPort < 0 || worldPort > UINT16_MAX)
        throw stdext::exception("Invalid world port {}", worldPort);
    resetGameStates();

    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->onCreate();
    m_localPlayer->setName(characterName);

    m_protocolGame = ProtocolGame::create();
    // Attached before login() so that the recording can cover the connection from its first
    // message.
    if (!recordTo.empty())
        m_protocolGame->setRecorder(std::make_shared<PacketRecorder>(recordTo));
    // The base sends the world name first on the servers that expect it.
    net::setWorldName(worldName);
    m_protocolGame->login(
        account, password, worldHost, static_cast<uint16_t>(worldPort), characterName, authenticatorToken, sessionKey);
    m_characterName = characterName;
    m_worldName = worldName;
}

// Replays a recorded session through the same protocol class. The file is opened and checked for
// incoming packets before the reset, so an empty record throws without touching the state.
void Game::playRecord(const std::string& file)
{
    checkCanStartSession();
    const auto player = std::make_shared<PacketPlayer>(file);
    if (player->getIncoming().empty())
        throw stdext::exception("Invalid record file.");

    resetGameStates();
    m_localPlayer = std::make_shared<LocalPlayer>();
    m_localPlayer->setName("Player");
    m_protocolGame = ProtocolGame::create();
    // A record never connects, so the protocol is handed the player its messages describe.
    m_protocolGame->setLocalPlayer(m_localPlayer);
    m_protocolGame->playRecord(player);
    m_characterName = "Player";
    m_worldName = "Record";
}

// Ends a login under way as well as a running game. The logout message goes first, while the
// connection is still there to carry it; onGameEnd is raised only if the game had started.
void Game::cancelLogin()
{
    // The protocol may be dropped by what the logout or the disconnect raises.
    const ProtocolGamePtr protocol = m_protocolGame;
    if (protocol)
        protocol->sendLogout();
    if (m_online)
        processDisconnect();
    endProtocol(protocol);
}

void Game::forceLogout()
{
    // Online, cancelling the login is exactly the forced logout.
    if (m_online)
        cancelLogin();
}

// Callers pass a copy of their own, not m_protocolGame itself. Through the reference the member
// would always equal itself, and a session begun by a handler would be dropped along with the old
// one. The copy also keeps the protocol alive until this returns.
void Game::endProtocol(const ProtocolGamePtr& protocol)
{
    if (!protocol)
        return;
    protocol->disconnect();
    // A handler of the disconnect may have started a new session already: that one stays.
    if (m_protocolGame == protocol)
        m_protocolGame = nullptr;
}

// Only asks the server to log out. The state stays online until the connection ends and
// processConnectionError cleans up.
void Game::safeLogout()
{
    if (!m_online || !m_protocolGame)
        return;
    m_protocolGame->sendLogout();
}

// Ends a game that had started, without closing the connection; that is left to endProtocol.
void Game::processDisconnect()
{
    if (g_app.getTargetFps() != DisconnectedFps)
        g_app.setTargetFps(DisconnectedFps);
    // Music on channel 1 goes on over the game's end; every other sound of the session stops.
    g_sounds.resetGameSounds(1);
    // Cleared before the event, so handlers of onGameEnd already see the session as offline. The
    // local player and the names are still there for them, as the reset comes after.
    m_online = false;
    raise("onGameEnd");
    // The reset does not touch this flag, so the warning is withdrawn here; otherwise scripts
    // would keep showing it after the game.
    if (m_connectionFailing) {
        m_connectionFailing = false;
        g_lua.callGlobalField("g_game", "onConnectionFailing", false);
    }
    resetGameStates();
    m_worldName.clear();
    m_characterName.clear();
    // Nothing of the session's world outlives it: the next session starts on an empty map.
    g_map.cleanDynamicThings();
}

// Errors that arrive once the protocol is gone are ignored. An error other than the end of the
// stream is raised first, then the session is closed according to whether the game had started.
void Game::processConnectionError(const boost::system::error_code& error)
{
    if (!m_protocolGame)
        return;
    // The end of the stream is how a server closes a session: no error to report.
    const bool endOfStream = error == boost::asio::error::eof;
    if (!endOfStream)
        g_lua.callGlobalField("g_game", "onConnectionError", error.message(), error.value());
    // Taken after the event above: if its handler dropped the protocol, this is null and
    // endProtocol does nothing.
    const ProtocolGamePtr protocol = m_protocolGame;
    if (m_online)
        processDisconnect();
    else
        reportLoginEnd(error);
    endProtocol(protocol);
}

// Decides what to say when the connection ends before the game starts: nothing if the server gave
// its answer, a log line for a network error, and a log line with onLoginError for a silent close.
void Game::reportLoginEnd(const boost::system::error_code& error)
{
    // A refusal, a wait or an update request the server sent tells why it closed the connection.
    if (m_loginAnswered)
        return;
    if (error != boost::asio::error::eof) {
        // Scripts have heard of this one through onConnectionError already.
        g_logger.error("The connection ended during the login: {}", error.message());
        return;
    }
    // A clean close before the game started would otherwise reach no script at all, and a login
    // screen would wait for ever.
    g_logger.error(LoginClosedText);
    g_lua.callGlobalField("g_game", "onLoginError", std::string(LoginClosedText));
}

void Game::processUpdateNeeded(const std::string& signature)
{
    // Set before the event, so the close that follows is not reported as a second, unexplained
    // failure.
    m_loginAnswered = true;
    g_lua.callGlobalField("g_game", "onUpdateNeeded", signature);
}

void Game::processLoginError(const std::string& error)
{
    m_loginAnswered = true;
    g_lua.callGlobalField("g_game", "onLoginError", error);
}

// Does not set m_loginAnswered: advice does not explain a close, so a connection that ends after
// it is still reported as a login error.
void Game::processLoginAdvice(const std::string& message)
{
    g_lua.callGlobalField("g_game", "onLoginAdvice", message);
}

void Game::processLoginWait(const std::string& message, const uint8_t time)
{
    m_loginAnswered = true;
    g_lua.callGlobalField("g_game", "onLoginWait", message, static_cast<int>(time));
}

void Game::processSessionEnd(const uint8_t reason)
{
    m_loginAnswered = true;
    g_lua.callGlobalField("g_game", "onSessionEnd", static_cast<int>(reason));
}

void Game::processLogin()
{
    raise("onLogin");
}

void Game::processPendingGame()
{
    raise("onPendingGame");
    // Tested after the event, since a handler of onPendingGame may have cancelled the login.
    if (m_protocolGame)
        m_protocolGame->sendEnterGame();
}

void Game::processEnterGame()
{
    raise("onEnterGame");
}

// Goes online first and raises onGameStart last, so handlers find the ping and the connection
// check already set up.
void Game::processGameStart()
{
    m_online = true;
    g_app.resetTargetFps();
    // Tells the server the modes held on this side: the reset's balanced, no chase, safe and
    // peaceful, unless processPlayerModes has changed them since.
    if (m_protocolGame)
        m_protocolGame->sendChangeFightModes(m_fightMode, m_chaseMode, m_safeFight, m_pvpMode);
    if (getFeature(Qrv::GameClientPing) || getFeature(Qrv::GameExtendedClientPing))
        schedulePing();
    // A repeated game start would otherwise leave two cycles running.
    if (m_connectionCheckEvent)
        m_connectionCheckEvent->cancel();
    m_connectionCheckEvent = g_dispatcher.cycleEvent([this] { checkConnection(); }, ConnectionCheckPeriod);
    raise("onGameStart");
}

void Game::schedulePing()
{
    // The event before it has run or is replaced: it is let go of, not cancelled.
    m_pingEvent = g_dispatcher.scheduleEvent([this] { ping(); }, m_pingDelay);
}

// Raises onConnectionFailing on a change only, not on each check. Silence of 4999 ms still counts
// as fine and 5000 ms as failing; having no protocol counts as failing as well.
void Game::checkConnection()
{
    const int elapsed = m_protocolGame ? m_protocolGame->getElapsedSinceLastRead() : 0;
    const bool silent = !m_protocolGame || elapsed >= ConnectionFailingMillis;
    if (silent && !m_connectionFailing) {
        m_connectionFailing = true;
        g_lua.callGlobalField("g_game", "onConnectionFailing", true);
    } else if (!silent && m_connectionFailing) {
        m_connectionFailing = false;
        g_lua.callGlobalField("g_game", "onConnectionFailing", false);
    }
}

// Asks the protocol at the moment of the call, so it can be ahead of the last event by up to one
// check period.
bool Game::isConnectionOk() const
{
    return m_protocolGame && m_protocolGame->getElapsedSinceLastRead() < ConnectionFailingMillis;
}

// Counted by the protocol, so this reads 0 when there is none.
uint64_t Game::getRecivedPacketsCount() const
{
    return m_protocolGame ? m_protocolGame->getReceivedMessageCount() : 0;
}

uint64_t Game::getRecivedPacketsSize() const
{
    return m_protocolGame ? m_protocolGame->getReceivedMessageBytes() : 0;
}

// Keeps one ping outstanding at most. It schedules nothing itself: the next one is planned by
// processPingBack when the answer arrives.
void Game::ping()
{
    if (!m_protocolGame || !m_protocolGame->isConnected() || m_pingsSent != m_pingsReceived)
        return;
    m_protocolGame->sendPing();
    ++m_pingsSent;
    m_pingStart = m_micros();
}

void Game::processPingBack()
{
    if (m_pingsReceived == m_pingsSent) {
        // No ping of ours is outstanding: counting this answer would leave the counters apart for
        // good, and no ping would ever go out again.
        g_logger.error("Got an invalid ping from server");
    } else {
        ++m_pingsReceived;
        // Microseconds to whole milliseconds, cut down: sent at 1000000 and answered at 1042700
        // gives 42. Scripts hear of it only if it differs from the last value.
        const int64_t ping = (m_micros() - m_pingStart) / 1000;
        if (ping != m_ping) {
            m_ping = ping;
            g_lua.callGlobalField("g_game", "onPingBack", static_cast<int>(ping));
        }
    }
    schedulePing();
}

// The server's own ping, answered at once. It has no part in the counters, which follow only the
// pings sent from here.
void Game::processPing()
{
    raise("onPing");
    if (m_protocolGame)
        m_protocolGame->sendPingBack();
}

void Game::processDeath(const uint8_t deathType, const uint8_t penalty)
{
    m_dead = true;
    // A step in progress ends where the player fell.
    if (m_localPlayer)
        m_localPlayer->stopWalk();
    g_lua.callGlobalField("g_game", "onDeath", static_cast<int>(deathType), static_cast<int>(penalty));
}

// The modes as the server states them. All four are stored before the first event, so a handler
// that reads another mode gets the new set, not a mixture. Nothing is sent back, and the events
// come even if no mode changed.
void Game::processPlayerModes(
    const Qrv::FightModes fightMode, const Qrv::ChaseModes chaseMode, const bool safeFight, const Qrv::PVPModes pvpMode)
{
    m_fightMode = fightMode;
    m_chaseMode = chaseMode;
    m_safeFight = safeFight;
    m_pvpMode = pvpMode;
    g_lua.callGlobalField("g_game", "onFightModeChange", static_cast<int>(fightMode));
    g_lua.callGlobalField("g_game", "onChaseModeChange", static_cast<int>(chaseMode));
    g_lua.callGlobalField("g_game", "onSafeFightChange", safeFight);
    g_lua.callGlobalField("g_game", "onPVPModeChange", static_cast<int>(pvpMode));
}

// Points are dropped, not kept for later, while the player cannot act or the feature is off. The
// reset leaves them at zero, so a first report of zeros raises no event.
void Game::processUnjustifiedPoints(const UnjustifiedPoints& points)
{
    if (!canPerformGameAction() || !getFeature(Qrv::GameUnjustifiedPoints) || points == m_unjustifiedPoints)
        return;
    m_unjustifiedPoints = points;
    g_lua.callGlobalField("g_game", "onUnjustifiedPointsChange", points);
}

// This and the methods that follow, up to processTutorialHint, store nothing and check nothing:
// they hand their arguments to the script event of the matching name.
void Game::processOpenNpcTrade(const std::vector<NpcTradeEntry>& entries)
{
    g_lua.callGlobalField("g_game", "onOpenNpcTrade", entries);
}

void Game::processPlayerGoods(const uint64_t money, const std::vector<std::tuple<ItemPtr, uint16_t>>& goods)
{
    g_lua.callGlobalField("g_game", "onPlayerGoods", money, goods);
}

void Game::processCloseNpcTrade()
{
    g_lua.callGlobalField("g_game", "onCloseNpcTrade");
}

void Game::processOwnTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    g_lua.callGlobalField("g_game", "onOwnTrade", name, items);
}

void Game::processCounterTrade(const std::string& name, const std::vector<ItemPtr>& items)
{
    g_lua.callGlobalField("g_game", "onCounterTrade", name, items);
}

void Game::processCloseTrade()
{
    g_lua.callGlobalField("g_game", "onCloseTrade");
}

void Game::processRuleViolationChannel(const uint16_t channelId)
{
    g_lua.callGlobalField("g_game", "onRuleViolationChannel", channelId);
}

void Game::processRuleViolationRemove(const std::string& name)
{
    g_lua.callGlobalField("g_game", "onRuleViolationRemove", name);
}

void Game::processRuleViolationCancel(const std::string& name)
{
    g_lua.callGlobalField("g_game", "onRuleViolationCancel", name);
}

void Game::processRuleViolationLock()
{
    g_lua.callGlobalField("g_game", "onRuleViolationLock");
}

void Game::processCloseChannel(const uint16_t channelId)
{
    g_lua.callGlobalField("g_game", "onCloseChannel", channelId);
}

void Game::processTutorialHint(const uint8_t hintId)
{
    g_lua.callGlobalField("g_game", "onTutorialHint", hintId);
}

// A repeated count raises nothing: 2 followed by 2 gives one event. The new value is stored first,
// so it agrees with what the handler is told.
void Game::processOpenPvpSituations(const uint8_t count)
{
    if (!canPerformGameAction() || count == m_openPvpSituations)
        return;
    m_openPvpSituations = count;
    g_lua.callGlobalField("g_game", "onOpenPvpSituationsChange", count);
}

void Game::processPlayerHelpers(const uint16_t helpers)
{
    g_lua.callGlobalField("g_game", "onPlayerHelpersUpdate", helpers);
}

void Game::processQuestLog(const std::vector<std::tuple<uint16_t, std::string, bool>>& quests)
{
    g_lua.callGlobalField("g_game", "onQuestLog", quests);
}

void Game::processQuestLine(
    const uint16_t questId, const std::vector<std::tuple<std::string, std::string, uint16_t>>& missions)
{
    g_lua.callGlobalField("g_game", "onQuestLine", questId, missions);
}

// The list is kept for later queries as well as raised, and is emptied by resetGameStates.
void Game::processGMActions(const std::vector<uint8_t>& actions)
{
    m_gmActions = actions;
    g_lua.callGlobalField("g_game", "onGMActions", actions);
}

// Accepts 0, which stands for no version chosen, and 740 up to the configured last one: 739 is
// refused, 740 passes.
bool Game::isAcceptedVersion(const uint16_t version)
{
    return version == 0 || (version >= 740 && version <= g_gameConfig.getLastSupportedVersion());
}

// Setting the same version again returns quietly, even online. The checks come before any change,
// so a throw leaves the old version in force. The number is kept both by the features and by the
// net layer, and both have to change together.
void Game::setClientVersion(const uint16_t version)
{
    if (version == getClientVersion())
        return;
    if (isOnline())
        throw stdext::exception("Unable to change client version while online");
    if (!isAcceptedVersion(version))
        throw stdext::exception("Client version {} not supported", version);
    g_gameFeatures.setClientVersion(version);
    net::setClientVersion(version);
    g_lua.callGlobalField("g_game", "onClientVersionChange", version);
}

void Game::setProtocolVersion(const uint16_t version)
{
    if (version == getProtocolVersion())
        return;
    if (isOnline())
        throw stdext::exception("Unable to change protocol version while online");
    if (!isAcceptedVersion(version))
        throw stdext::exception("Protocol version {} not supported", version);
    g_gameFeatures.setProtocolVersion(version);
    // The message mode table depends on the protocol version, so it is refilled before scripts are
    // told and can use it.
    g_messageModes.fill(version);
    g_lua.callGlobalField("g_game", "onProtocolVersionChange", version);
}

// A system chosen by hand goes before the real one. Any name other than "windows" and "mac" is
// reported as Linux.
Qrv::OperatingSystem_t Game::getOs() const
{
    if (m_customOs != Qrv::OsNone)
        return m_customOs;
    const std::string os = g_app.getOs();
    if (os == "windows")
        return Qrv::OsWindows;
    if (os == "mac")
        return Qrv::OsMac;
    return Qrv::OsLinux;
}

// Follows how the sprites were loaded, not the version numbers.
bool Game::isUsingProtobuf() const
{
    return SpriteManager::isUsingSheets();
}

// With the feature on, capitalises the first letter of each word: "old war-wolf" becomes "Old
// War-wolf", since only a space starts a new word. Letters outside a to z are left as they are,
// and an empty name stays empty.
std::string Game::formatCreatureName(const std::string& name) const
{
    std::string formatted = name;
    if (!getFeature(Qrv::GameFormatCreatureName))
        return formatted;
    bool wordStart = true;
    for (char& c : formatted) {
        if (wordStart && c >= 'a' && c <= 'z')
            c = static_cast<char>(c - 'a' + 'A');
        wordStart = c == ' ';
    }
    return formatted;
}
