#include <framework/net/proxymanager.h>

#include <algorithm>
#include <cstdio>

#include <gtest/gtest.h>

#include <framework/net/session.h>
#include <framework/stdext/format.h>

#include "fakerelay.h"
#include "testsupport.h"

namespace {

using namespace std::chrono_literals;
using nettest::FakeRelay;
using Frames = std::vector<FakeRelay::Frame>;

// What the worker thread handed to one session. The callbacks share the record, so a session that
// ends after the test's locals are gone (at the fixture's terminate) still writes somewhere valid.
class SessionLog
{
public:
    ProxyManager::ReceiveCallback receiver()
    {
        return [state = m_state](const SharedBuffer& buffer) {
            const std::lock_guard lock(state->mutex);
            state->received.push_back(*buffer);
        };
    }
    ProxyManager::DisconnectCallback disconnector()
    {
        return [state = m_state](const boost::system::error_code& error) {
            const std::lock_guard lock(state->mutex);
            state->errors.push_back(error);
        };
    }
    std::vector<std::vector<uint8_t>> received() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->received;
    }
    std::vector<boost::system::error_code> errors() const
    {
        const std::lock_guard lock(m_state->mutex);
        return m_state->errors;
    }

private:
    struct State
    {
        std::mutex mutex;
        std::vector<std::vector<uint8_t>> received;
        std::vector<boost::system::error_code> errors;
    };
    std::shared_ptr<State> m_state = std::make_shared<State>();
};

// A framed game message as the protocol hands it over: its u16 size, then the bytes.
SharedBuffer gameMessage(const std::vector<uint8_t>& body)
{
    auto out = std::make_shared<std::vector<uint8_t>>();
    out->push_back(static_cast<uint8_t>(body.size()));
    out->push_back(static_cast<uint8_t>(body.size() >> 8));
    out->insert(out->end(), body.begin(), body.end());
    return out;
}

std::vector<uint8_t> framed(const std::vector<uint8_t>& body)
{
    return *gameMessage(body);
}

// Data frames of one session, in arrival order, as (packet id, ack) pairs.
std::vector<std::pair<uint32_t, uint32_t>> dataOf(const Frames& frames, const uint32_t sessionId)
{
    std::vector<std::pair<uint32_t, uint32_t>> out;
    for (const auto& frame : frames)
        if (frame.isData() && frame.sessionId == sessionId)
            out.emplace_back(frame.packetId, frame.third);
    return out;
}

size_t countOf(const Frames& frames, const uint32_t sessionId, bool (FakeRelay::Frame::*kind)() const)
{
    return std::count_if(frames.begin(), frames.end(),
        [&](const FakeRelay::Frame& frame) { return frame.sessionId == sessionId && (frame.*kind)(); });
}

bool waitUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit = 5s)
{
    return FakeRelay::waitUntil(done, limit);
}

class ProxyManagerTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ProxyTimings timings;
        timings.checkPeriod = 40ms;
        timings.connectTimeout = 400ms;
        timings.firstPingTimeout = 300ms;
        timings.pingTimeout = 200ms;
        timings.pingMargin = 50ms;
        timings.sessionCheckPeriod = 20ms;
        timings.sessionIdleTimeout = 20s;
        m_manager.setTimings(timings);
        m_manager.init();
    }
    void TearDown() override { m_manager.terminate(); }

    void addRelay(const FakeRelay& relay, const int priority)
    {
        m_manager.addProxy("127.0.0.1", relay.port(), priority);
    }
    // Waits until the relay has seen this session's open frame.
    static bool waitForOpen(const FakeRelay& relay, const uint32_t sessionId)
    {
        return relay.waitFor(
            [&](const Frames& frames) { return countOf(frames, sessionId, &FakeRelay::Frame::isOpen) > 0; });
    }

    ProxyManager m_manager;
};

TEST_F(ProxyManagerTest, RelayListKeepsOneEntryPerHostTextAndPort)
{
    m_manager.addProxy("127.0.0.1", 7001, 0);
    m_manager.addProxy("127.0.0.1", 7001, 50);
    m_manager.addProxy("127.0.0.1", 7002, 0);
    m_manager.addProxy("localhost", 7001, 0);
    EXPECT_TRUE(m_manager.isActive());
    auto proxies = m_manager.getProxies();
    EXPECT_EQ(proxies.size(), 3u);
    EXPECT_TRUE(proxies.contains("127.0.0.1:7001"));
    EXPECT_TRUE(proxies.contains("localhost:7001"));

    m_manager.removeProxy("127.0.0.1", 7001);
    proxies = m_manager.getProxies();
    EXPECT_EQ(proxies.size(), 2u);
    EXPECT_FALSE(proxies.contains("127.0.0.1:7001"));

    m_manager.clear();
    EXPECT_FALSE(m_manager.isActive());
    EXPECT_EQ(m_manager.getPing(), 0);

    for (const auto& [given, kept] :
        std::vector<std::pair<int, int>> { { 0, 1 }, { -5, 1 }, { 1, 1 }, { 2, 2 }, { 3, 3 } }) {
        m_manager.setMaxActiveProxies(given);
        EXPECT_EQ(m_manager.getMaxActiveProxies(), kept) << given;
    }
}

TEST_F(ProxyManagerTest, PingsMeasureTheRoundTripAndRankTheRelays)
{
    FakeRelay answering;
    answering.setPingDelay(40ms);
    FakeRelay silent;
    silent.setAnswerPings(false);
    uint16_t unreachablePort = 0;
    {
        FakeRelay gone;
        unreachablePort = gone.port();
    }

    m_manager.addProxy("127.0.0.1", answering.port(), 7);
    addRelay(silent, 0);
    m_manager.addProxy("127.0.0.1", unreachablePort, 0);

    // The first ping right after the connect carries no measurement yet; the next one carries it.
    ASSERT_TRUE(answering.waitFor([](const Frames& frames) {
        return std::count_if(frames.begin(), frames.end(), [](const auto& f) { return f.isPing(); }) >= 2;
    }));
    const auto pings = answering.frames();
    ASSERT_TRUE(pings[0].isPing());
    EXPECT_EQ(pings[0].length, 16);
    EXPECT_EQ(pings[0].packetId, 0u);
    EXPECT_EQ(pings[0].third, ProxyManager::getInstanceId());
    EXPECT_EQ(pings[0].rest, (std::vector<uint8_t> { 0, 0, 0, 0 }));
    const uint32_t reported = pings[1].rest[0] | pings[1].rest[1] << 8;
    EXPECT_GE(reported, 40u);

    // A relay that never answers is dropped after its first ping and shows the down figure; one that
    // cannot be reached was never measured.
    ASSERT_TRUE(
        waitUntil([&] { return m_manager.getProxies()["127.0.0.1:" + std::to_string(silent.port())] == 5000; }));
    EXPECT_TRUE(waitUntil([&] { return silent.closedByClient() >= 1; }));
    const auto proxies = m_manager.getProxies();
    EXPECT_EQ(proxies.at("127.0.0.1:" + std::to_string(unreachablePort)), 0u);
    const uint32_t measured = proxies.at("127.0.0.1:" + std::to_string(answering.port()));
    EXPECT_GE(measured, 40u);
    EXPECT_LT(measured, 5000u);
    EXPECT_EQ(static_cast<uint32_t>(m_manager.getPing()), measured);

    const std::string line = m_manager.getProxiesDebugInfo().at("127.0.0.1:" + std::to_string(answering.port()));
    // The figures are read back, and the line rebuilt from them must be the line shown, text and
    // spacing included. (No std::regex: g++ 12 warns inside its automaton in the address sanitizer build.)
    unsigned long ping = 0, rawPing = 0, packetsIn = 0, bytesIn = 0, packetsOut = 0, bytesOut = 0;
    ASSERT_EQ(std::sscanf(line.c_str(), "P: %lu RP: %lu In: %lu (%lu)  Out: %lu (%lu)", &ping, &rawPing, &packetsIn,
                  &bytesIn, &packetsOut, &bytesOut),
        6)
        << line;
    EXPECT_EQ(line,
        stdext::format("P: {} RP: {} In: {} ({})  Out: {} ({}) Conns: 1 Sess: 0 R: 127.0.0.1", ping, rawPing, packetsIn,
            bytesIn, packetsOut, bytesOut));
    EXPECT_EQ(ping, rawPing + 7);
    // Every reply is a 14-byte frame and every ping an 18-byte one; the line may be taken between a
    // reply's length and its body.
    EXPECT_TRUE(bytesIn == packetsIn * 14 || bytesIn == packetsIn * 14 - 12) << line;
    EXPECT_EQ(bytesOut, packetsOut * 18);
}

TEST_F(ProxyManagerTest, MessagesAreNumberedAndDeliveredInOrderOnce)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    EXPECT_GE(id, 1u);
    ASSERT_TRUE(waitForOpen(relay, id));
    const auto open = relay.frames();
    const auto openFrame = std::find_if(open.begin(), open.end(), [](const auto& f) { return f.isOpen(); });
    EXPECT_EQ(openFrame->length, 12);
    EXPECT_EQ(openFrame->third, 4000u);

    for (uint8_t i = 1; i <= 3; ++i)
        m_manager.send(id, gameMessage({ i, i }));
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 3; }));
    EXPECT_EQ(
        dataOf(relay.frames(), id), (std::vector<std::pair<uint32_t, uint32_t>> { { 1, 0 }, { 2, 0 }, { 3, 0 } }));
    for (const auto& frame : relay.frames())
        if (frame.isData() && frame.packetId == 2) {
            EXPECT_EQ(frame.rest, framed({ 2, 2 }));
        }

    // Out of order, with copies of frames already held or already delivered.
    relay.sendData(id, 1, 0, { 0xA1 });
    relay.sendData(id, 3, 0, { 0xC3, 0xC3 });
    relay.sendData(id, 2, 0, { 0xB2 });
    relay.sendData(id, 2, 0, { 0xEE });
    relay.sendData(id, 1, 0, { 0xEE });
    relay.sendData(id, 4, 0, { 0xD4 });
    ASSERT_TRUE(waitUntil([&] { return log.received().size() >= 4; }));
    std::this_thread::sleep_for(50ms);
    EXPECT_EQ(log.received(),
        (std::vector<std::vector<uint8_t>> {
            framed({ 0xA1 }), framed({ 0xB2 }), framed({ 0xC3, 0xC3 }), framed({ 0xD4 }) }));

    // The next message acknowledges everything delivered in order.
    m_manager.send(id, gameMessage({ 9 }));
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 4; }));
    EXPECT_EQ(dataOf(relay.frames(), id).back(), std::make_pair(4u, 4u));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ProxyManagerTest, HeldMessagesGoToTheFirstRelayAndOnlyUnacknowledgedOnesToAJoiningOne)
{
    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    for (uint8_t i = 1; i <= 6; ++i)
        m_manager.send(id, gameMessage({ i }));

    FakeRelay first;
    addRelay(first, 0);
    ASSERT_TRUE(first.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 6; }));
    const auto seen = first.frames();
    const auto open = std::find_if(seen.begin(), seen.end(), [&](const auto& f) { return f.isOpen(); });
    const auto data = std::find_if(seen.begin(), seen.end(), [&](const auto& f) { return f.isData(); });
    EXPECT_LT(open, data) << "the open frame comes before the session's data";

    // The relay acknowledges 1 to 5 in its first data frame.
    first.sendData(id, 1, 5, { 0x42 });
    ASSERT_TRUE(waitUntil([&] { return log.received().size() == 1; }));

    FakeRelay second;
    addRelay(second, 100);
    ASSERT_TRUE(second.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 1; }));
    EXPECT_EQ(dataOf(second.frames(), id), (std::vector<std::pair<uint32_t, uint32_t>> { { 6, 0 } }));

    // From now on every message goes over both relays.
    m_manager.send(id, gameMessage({ 7 }));
    for (const FakeRelay* relay : { &first, &second })
        ASSERT_TRUE(relay->waitFor([&](const Frames& frames) {
            const auto data = dataOf(frames, id);
            return !data.empty() && data.back() == std::make_pair(7u, 1u);
        }));
}

TEST_F(ProxyManagerTest, SessionMovesToTheNextRelayWhenItsRelayGoesAway)
{
    m_manager.setMaxActiveProxies(1);
    FakeRelay preferred;
    FakeRelay spare;
    addRelay(preferred, 0);
    addRelay(spare, 1000);
    // Both relays active before the session starts, so it picks by rank.
    ASSERT_TRUE(waitUntil([&] {
        const auto proxies = m_manager.getProxies();
        return std::all_of(proxies.begin(), proxies.end(), [](const auto& entry) { return entry.second < 5000; })
            && preferred.frames().size() >= 2 && spare.frames().size() >= 2;
    }));

    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    ASSERT_TRUE(waitForOpen(preferred, id));
    m_manager.send(id, gameMessage({ 1 }));
    m_manager.send(id, gameMessage({ 2 }));
    ASSERT_TRUE(preferred.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 2; }));
    EXPECT_EQ(countOf(spare.frames(), id, &FakeRelay::Frame::isOpen), 0u);

    preferred.shutDown();
    ASSERT_TRUE(spare.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 2; }));
    EXPECT_EQ(dataOf(spare.frames(), id), (std::vector<std::pair<uint32_t, uint32_t>> { { 1, 0 }, { 2, 0 } }));

    spare.sendData(id, 1, 2, { 0x77 });
    ASSERT_TRUE(waitUntil([&] { return log.received().size() == 1; }));
    m_manager.send(id, gameMessage({ 3 }));
    ASSERT_TRUE(spare.waitFor([&](const Frames& frames) {
        const auto data = dataOf(frames, id);
        return !data.empty() && data.back() == std::make_pair(3u, 1u);
    }));
    EXPECT_TRUE(log.errors().empty()) << "the game connection does not notice the failover";
}

TEST_F(ProxyManagerTest, RemovedRelayLeavesItsSessionsForAnother)
{
    m_manager.setMaxActiveProxies(1);
    FakeRelay preferred;
    addRelay(preferred, 0);
    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    ASSERT_TRUE(waitForOpen(preferred, id));
    FakeRelay spare;
    addRelay(spare, 1000);
    ASSERT_TRUE(waitUntil([&] { return spare.frames().size() >= 2; }));

    m_manager.removeProxy("127.0.0.1", preferred.port());
    ASSERT_TRUE(waitForOpen(spare, id));
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ProxyManagerTest, UnansweredPingsDropTheConnectionAndTheRelayIsRetried)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    ASSERT_TRUE(waitForOpen(relay, id));

    m_manager.send(id, gameMessage({ 1 }));
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) { return dataOf(frames, id).size() == 1; }));
    relay.setAnswerPings(false);
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitUntil([&] { return relay.closedByClient() >= 1; }));
    // Dropped only once elapsed + margin passed the ping limit, seen at a check.
    EXPECT_GE(std::chrono::steady_clock::now() - started, 150ms - 40ms);
    EXPECT_TRUE(waitUntil([&] { return m_manager.getPing() == 5000; }));

    relay.setAnswerPings(true);
    ASSERT_TRUE(waitUntil([&] { return relay.accepted() >= 2 && m_manager.getPing() < 5000; }));
    // A reconnected relay is a new connection: the session announces itself there again before any
    // of its data, and the unacknowledged message follows.
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) {
        return std::any_of(frames.begin(), frames.end(), [&](const auto& f) { return f.isData() && f.connection > 1; });
    }));
    for (int connection = 1; connection <= relay.accepted(); ++connection) {
        std::vector<const FakeRelay::Frame*> ofSession;
        const auto frames = relay.frames();
        for (const auto& frame : frames)
            if (frame.connection == connection && frame.sessionId == id)
                ofSession.push_back(&frame);
        if (!ofSession.empty()) {
            EXPECT_TRUE(ofSession.front()->isOpen()) << "connection " << connection;
        }
    }
    EXPECT_TRUE(log.errors().empty());
}

TEST_F(ProxyManagerTest, FramesThatBreakTheFormatDropTheConnection)
{
    struct Case
    {
        const char* what;
        std::vector<uint8_t> bytes;
    };
    const std::vector<Case> cases {
        { "length 11", { 0x0B, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0 } },
        { "data frame without a message size", { 0x0C, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0 } },
        { "message running past the frame", { 0x0F, 0x00, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0x02, 0x00, 0xAA } },
    };
    for (const auto& testCase : cases) {
        FakeRelay relay;
        addRelay(relay, 0);
        SessionLog log;
        m_manager.addSession(4000, log.receiver(), log.disconnector());
        ASSERT_TRUE(relay.waitFor([](const Frames& frames) { return frames.size() >= 2; })) << testCase.what;
        relay.sendRaw(testCase.bytes);
        EXPECT_TRUE(waitUntil([&] { return relay.closedByClient() >= 1; })) << testCase.what;
        EXPECT_TRUE(waitUntil([&] { return relay.accepted() >= 2; })) << testCase.what << ": reconnects";
        EXPECT_TRUE(log.received().empty()) << testCase.what;
        m_manager.clear();
    }
}

// Frames that come early are held until the gap before them fills, but only so far ahead: a relay
// that numbers a frame past that is dropped with an error, and the session carries on over the
// next connection with what it held.
TEST_F(ProxyManagerTest, RelayNumberingTooFarAheadIsDropped)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog log;
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    ASSERT_TRUE(waitForOpen(relay, id));
    const LogCapture capture;
    relay.sendData(id, Session::MaxHeldAhead, 0, { 0xEE });
    relay.sendData(id, Session::MaxHeldAhead + 1, 0, { 0xFF });
    ASSERT_TRUE(waitUntil([&] { return relay.closedByClient() >= 1; }));
    ASSERT_TRUE(
        relay.waitFor([&](const Frames& frames) { return countOf(frames, id, &FakeRelay::Frame::isOpen) >= 2; }));

    for (uint32_t packet = 1; packet < Session::MaxHeldAhead; ++packet)
        relay.sendData(id, packet, 0, { static_cast<uint8_t>(packet) });
    ASSERT_TRUE(waitUntil([&] { return log.received().size() == Session::MaxHeldAhead; }));
    EXPECT_EQ(log.received().back(), framed({ 0xEE }));
    EXPECT_TRUE(log.errors().empty());
    // Read once the worker has handed over the later frames, so the line is surely written.
    EXPECT_TRUE(capture.contains(
        stdext::format("sent packet {} of session {}, {} or more past the one it is waiting for; dropping the relay",
            Session::MaxHeldAhead + 1, id, Session::MaxHeldAhead)));
}

TEST_F(ProxyManagerTest, SessionEndsByRelayCloseByRemovalAndWhenIdle)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog closedByRelay, removed;
    const uint32_t first = m_manager.addSession(4000, closedByRelay.receiver(), closedByRelay.disconnector());
    const uint32_t second = m_manager.addSession(4001, removed.receiver(), removed.disconnector());
    ASSERT_TRUE(waitForOpen(relay, first));
    ASSERT_TRUE(waitForOpen(relay, second));

    relay.sendClose(first);
    ASSERT_TRUE(waitUntil([&] { return !closedByRelay.errors().empty(); }));
    EXPECT_EQ(closedByRelay.errors(), std::vector<boost::system::error_code> { asio::error::eof });

    m_manager.removeSession(second);
    ASSERT_TRUE(waitUntil([&] { return !removed.errors().empty(); }));
    EXPECT_EQ(removed.errors(), std::vector<boost::system::error_code> { asio::error::eof });
    ASSERT_TRUE(
        relay.waitFor([&](const Frames& frames) { return countOf(frames, second, &FakeRelay::Frame::isClose) == 1; }));

    // Data keeps a session alive; silence past the limit ends it with a time-out.
    auto timings = m_manager.getTimings();
    timings.sessionIdleTimeout = 300ms;
    m_manager.setTimings(timings);
    SessionLog idle;
    const uint32_t third = m_manager.addSession(4002, idle.receiver(), idle.disconnector());
    const auto started = std::chrono::steady_clock::now();
    ASSERT_TRUE(waitForOpen(relay, third));
    std::this_thread::sleep_for(200ms);
    relay.sendData(third, 1, 0, { 1 });
    ASSERT_TRUE(waitUntil([&] { return !idle.errors().empty(); }));
    EXPECT_GE(std::chrono::steady_clock::now() - started, 500ms);
    EXPECT_EQ(idle.errors(), std::vector<boost::system::error_code> { asio::error::timed_out });
    EXPECT_EQ(idle.received().size(), 1u);
}

TEST_F(ProxyManagerTest, SendRefusesEmptyAndOverlongMessages)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog largest, overlong, empty;
    const uint32_t ok = m_manager.addSession(4000, largest.receiver(), largest.disconnector());
    const uint32_t tooLong = m_manager.addSession(4000, overlong.receiver(), overlong.disconnector());
    const uint32_t none = m_manager.addSession(4000, empty.receiver(), empty.disconnector());

    m_manager.send(ok, std::make_shared<std::vector<uint8_t>>(65521, 0x5A));
    m_manager.send(tooLong, std::make_shared<std::vector<uint8_t>>(65522, 0x5A));
    m_manager.send(none, std::make_shared<std::vector<uint8_t>>());
    ASSERT_TRUE(relay.waitFor([&](const Frames& frames) { return dataOf(frames, ok).size() == 1; }));
    ASSERT_TRUE(waitUntil([&] { return !overlong.errors().empty() && !empty.errors().empty(); }));
    EXPECT_EQ(overlong.errors(), std::vector<boost::system::error_code> { asio::error::eof });
    EXPECT_EQ(empty.errors(), std::vector<boost::system::error_code> { asio::error::eof });
    EXPECT_TRUE(largest.errors().empty());
    for (const auto& frame : relay.frames())
        if (frame.isData()) {
            EXPECT_EQ(frame.length, 65533);
        }
}

TEST_F(ProxyManagerTest, ClearEndsSessionsBeforeTheRelaysCloseAndTerminateReturns)
{
    FakeRelay relay;
    addRelay(relay, 0);
    SessionLog one, two;
    const uint32_t first = m_manager.addSession(4000, one.receiver(), one.disconnector());
    const uint32_t second = m_manager.addSession(4000, two.receiver(), two.disconnector());
    ASSERT_TRUE(waitForOpen(relay, first));
    ASSERT_TRUE(waitForOpen(relay, second));

    m_manager.clear();
    ASSERT_TRUE(waitUntil([&] { return relay.closedByClient() >= 1; }));
    // The close frames are queued before the relay's connection is dropped. Those still behind a
    // write in flight (the open frames' completions may not have run yet on a loaded machine) are
    // cut off by the drop, which ends the sessions on the relay anyway; a close frame that arrives
    // is the last frame of its session.
    const auto frames = relay.frames();
    for (const uint32_t session : { first, second }) {
        const auto last = std::find_if(
            frames.rbegin(), frames.rend(), [&](const FakeRelay::Frame& frame) { return frame.sessionId == session; });
        ASSERT_NE(last, frames.rend()) << session;
        EXPECT_LE(countOf(frames, session, &FakeRelay::Frame::isClose), 1u) << session;
        if (countOf(frames, session, &FakeRelay::Frame::isClose) == 1) {
            EXPECT_TRUE(last->isClose()) << session;
        }
    }
    EXPECT_EQ(one.errors(), std::vector<boost::system::error_code> { asio::error::eof });
    EXPECT_EQ(two.errors(), std::vector<boost::system::error_code> { asio::error::eof });
    EXPECT_FALSE(m_manager.isActive());

    // With a relay and a session running, terminate ends both and joins without waiting out timers.
    addRelay(relay, 0);
    SessionLog three;
    m_manager.addSession(4000, three.receiver(), three.disconnector());
    const auto started = std::chrono::steady_clock::now();
    m_manager.terminate();
    EXPECT_LT(std::chrono::steady_clock::now() - started, 1s);
    EXPECT_EQ(three.errors(), std::vector<boost::system::error_code> { asio::error::eof });
}

TEST(RelaySelectionTest, AddsUpToTheLimitAndSwapsOnlyForAClearGain)
{
    struct Case
    {
        const char* what;
        std::vector<relay::RelayRank> relays;
        size_t maxActive;
        std::optional<size_t> add;
        std::optional<size_t> remove;
    };
    const std::vector<Case> cases {
        { "nothing active", {}, 2, {}, {} },
        { "first relay joins", { { 70, false }, { 40, false } }, 2, 1, {} },
        { "second relay joins", { { 70, false }, { 40, true } }, 2, 0, {} },
        { "both in use, none idle", { { 70, true }, { 40, true } }, 2, {}, {} },
        { "45 beats 70 by more than 20", { { 70, true }, { 40, true }, { 45, false } }, 2, 2, 0 },
        { "50 + 20 is not below 70", { { 70, true }, { 40, true }, { 50, false } }, 2, {}, {} },
        { "one relay in use is kept", { { 500, true }, { 10, false } }, 1, {}, {} },
        { "the lowest idle rank is the candidate", { { 90, true }, { 10, true }, { 30, false }, { 20, false } }, 2, 3,
            0 },
        { "equal ranks keep the first walked", { { 30, false }, { 30, false } }, 1, 0, {} },
        { "a rank at the top does not wrap the margin", { { 4000, true }, { 10, true }, { 0xFFFFFFF0u, false } }, 2, {},
            {} },
        { "priority is a penalty: 100+30 ranks behind 0+120", { { 130, false }, { 120, false } }, 1, 1, {} },
    };
    for (const auto& testCase : cases) {
        const auto pick = relay::pickRelays(testCase.relays, testCase.maxActive);
        EXPECT_EQ(pick.add, testCase.add) << testCase.what;
        EXPECT_EQ(pick.remove, testCase.remove) << testCase.what;
    }
}

TEST_F(ProxyManagerTest, BetterRelaySwapsOutTheWorstInUse)
{
    FakeRelay fast, slow;
    addRelay(fast, 0);
    addRelay(slow, 600);
    SessionLog log;
    ASSERT_TRUE(waitUntil([&] { return fast.frames().size() >= 2 && slow.frames().size() >= 2; }));
    const uint32_t id = m_manager.addSession(4000, log.receiver(), log.disconnector());
    ASSERT_TRUE(waitForOpen(fast, id));
    ASSERT_TRUE(waitForOpen(slow, id));

    FakeRelay better;
    addRelay(better, 200);
    ASSERT_TRUE(waitForOpen(better, id));
    ASSERT_TRUE(
        slow.waitFor([&](const Frames& frames) { return countOf(frames, id, &FakeRelay::Frame::isClose) == 1; }));
    EXPECT_EQ(countOf(fast.frames(), id, &FakeRelay::Frame::isClose), 0u);
}

} // namespace
