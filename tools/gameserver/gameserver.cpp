/*
 * Plays the server for a single game client: it listens on a loopback port, takes the login, sends
 * the first map, then works through the scenario's steps while answering client messages by rule.
 * The connection's work happens in handlers of one io_context, run by the thread that start()
 * launches; post() and stop() hand their work to it. Outgoing bodies are rendered against one
 * scene, framed at once and queued. Incoming frames are unframed, decoded, answered and then shown
 * to the current step's waiter. Events go to a mutex-guarded log that other threads can read or
 * wait on.
 */
#include "gameserver.h"

#include <algorithm>
#include <deque>
#include <utility>

#include <boost/asio/io_context.hpp>
#include <boost/asio/ip/tcp.hpp>
#include <boost/asio/post.hpp>
#include <boost/asio/read.hpp>
#include <boost/asio/steady_timer.hpp>
#include <boost/asio/write.hpp>
#include <fmt/format.h>

#include "catalogue.h"
#include "clientmessages.h"
#include "framing.h"
#include "login.h"
#include "scene.h"

namespace gameserver {

namespace asio = boost::asio;
using tcp = asio::ip::tcp;
using nlohmann::json;
using namespace std::chrono_literals;

// One run: the connection and everything it does, on the server's thread only.
class GameServer::Run
{
public:
    // Binding port 0 lets the system pick a free port, which port() can tell before the run
    // starts. Both framings begin without encryption or sequence numbers; the handshake turns
    // those on.
    Run(GameServer& owner)
        : m_owner(owner)
        , m_profile(owner.m_options.profile)
        , m_scenario(owner.m_options.scenario)
        , m_acceptor(m_io, tcp::endpoint(asio::ip::address_v4::loopback(), 0))
        , m_socket(m_io)
        , m_scene(owner.m_options.world, m_profile)
        , m_deflater(m_scenario.compression == "stream")
        , m_limit(m_io)
        , m_stepTimer(m_io)
        , m_silence(m_io)
    {
        m_steps.assign(m_scenario.steps.begin(), m_scenario.steps.end());
        for (Framing* framing : { &m_in, &m_out }) {
            framing->version = m_profile.clientVersion;
            framing->checksum = m_profile.feature(1);
        }
    }

    uint16_t port() const { return m_acceptor.local_endpoint().port(); }
    asio::io_context& io() { return m_io; }

    // Arms the time limit and the accept, then stays in the io_context until finish() stops it.
    // The limit covers the wait for a client as well as the game.
    void run()
    {
        m_limit.expires_after(std::chrono::milliseconds(m_scenario.limit));
        m_limit.async_wait([this](const boost::system::error_code& error) {
            // A cancelled timer calls its handler too, with an error set; only a real expiry ends
            // the run.
            if (!error)
                finish("the time limit of the scenario ran out", false);
        });
        m_acceptor.async_accept(m_socket, [this](const boost::system::error_code& error) {
            if (error) {
                if (!m_ended)
                    finish("no client came: " + error.message(), false);
                return;
            }
            boost::system::error_code ignored;
            // One run serves one client, so listening ends as soon as one is in.
            m_acceptor.close(ignored);
            // Each step waits on the client's answer to a small message: none may wait for more to send.
            m_socket.set_option(tcp::no_delay(true), ignored);
            m_owner.note({ { "event", "connected" } });
            if (m_profile.clientVersion >= 1200)
                readWorldLine();
            else
                beginLogin();
        });
        m_io.run();
    }

    // Runs on the io_context's thread. A step that comes before the game, or while another runs,
    // just waits in the queue; in an idle game nothing else would start it, so it is started here.
    void addStep(Step step)
    {
        m_steps.push_back(std::move(step));
        if (m_phase == Phase::Game && !m_stepRunning)
            nextStep();
    }

    void stop() { finish("stopped", true); }

private:
    // Connecting covers the accept and the world line, Login the wait for the login packet,
    // Pending the time between an accepted login and the client's enterGame. Steps run in Game
    // only, and Ended stops further reads and writes.
    enum class Phase
    {
        Connecting,
        Login,
        Pending,
        Game,
        Ended
    };

    // ------------------------------------------------------------ the handshake

    // Byte by byte, so that nothing of the frames behind the line is read ahead.
    void readWorldLine()
    {
        asio::async_read(
            m_socket, asio::buffer(m_size.data(), 1), [this](const boost::system::error_code& error, size_t) {
                if (error)
                    return lost(error);
                // m_size serves as a one-byte buffer here; the size fields of frames use it only
                // after the line is complete.
                if (m_size[0] != '\n') {
                    m_line.push_back(static_cast<char>(m_size[0]));
                    if (m_line.size() > 1024) {
                        m_owner.fail("a world line of more than 1024 bytes");
                        return finish("the client sent no world line", false);
                    }
                    return readWorldLine();
                }
                const bool matches = m_line == m_scene.world().name();
                m_owner.note({ { "event", "world" }, { "name", m_line }, { "matches", matches } });
                // A wrong name does not end the connection yet: onLogin puts it ahead of the
                // login's own problems and refuses the login for it.
                if (!matches)
                    m_problems.push_back(fmt::format("world {} where {} was due", m_line, m_scene.world().name()));
                // From here every frame of the client's carries a sequence number, and so do the server's.
                m_in.sequenced = m_out.sequenced = true;
                beginLogin();
            });
    }

    void beginLogin()
    {
        m_phase = Phase::Login;
        if (m_profile.feature(3)) {
            // The references must be set before render(), which fills the challenge body from
            // them. The time depends on the port: port 50000 gives 1700050000. checkLogin later
            // gets the same challenge to compare with.
            m_challenge = Challenge { 1700000000u + static_cast<uint32_t>(m_owner.m_port), 0x5A };
            m_scene.setReference("time", layout::Value::of(int64_t { m_challenge->time }));
            m_scene.setReference("random", layout::Value::of(m_challenge->random));
            sendBodies({ render(0x1F) });
        }
        readFrame();
    }

    // The first login, or one again after a challenge in the game: that one is only logged and its key taken.
    void onLogin(const Bytes& message)
    {
        const bool again = m_phase != Phase::Login;
        LoginPacket login;
        try {
            login = readLogin(message, m_profile, m_owner.m_key);
        } catch (const std::exception& e) {
            m_owner.note({ { "event", "login" }, { "accepted", false }, { "problems", { e.what() } } });
            return refuse("The login packet could not be read.");
        }
        std::vector<std::string> problems = checkLogin(login, m_profile, m_scene.world().login(), m_challenge);
        // A world mismatch from before the login counts like any problem of the packet itself, so
        // it alone is enough to refuse.
        problems.insert(problems.begin(), m_problems.begin(), m_problems.end());
        const bool accepted = problems.empty();
        m_owner.note({ { "event", "login" }, { "accepted", accepted },
            { "fields", describeLogin(login, m_scene.world().login()) }, { "problems", problems } });
        // What the client turns on after sending its login packet applies to every later frame both ways.
        if (login.key) {
            // The login frame itself was read without this key. Everything framed from here on is
            // encrypted with it, a refusal included; frames already queued stay as they were
            // built.
            for (Framing* framing : { &m_in, &m_out }) {
                framing->xtea = true;
                framing->key = *login.key;
            }
        }
        // A connection that already counts frames, such as one that began with a world line, keeps
        // its counters. Otherwise counting starts at 0 with the next frame in each direction.
        if (m_profile.feature(90) && !m_out.sequenced) {
            m_in.sequenced = m_out.sequenced = true;
            m_in.counter = m_out.counter = 0;
        }
        if (again)
            return;
        // The cuts come before the verdict, so they happen even when the login has problems.
        if (m_scenario.loginCut == "beforeLoginReply")
            return closeConnection("the stand-in closed the connection before its login reply");
        if (m_scenario.loginCut == "resetBeforeLoginReply")
            return resetConnection("the stand-in reset the connection before its login reply");
        if (!accepted)
            return refuse(std::find(problems.begin(), problems.end(), "password") != problems.end()
                    ? "Account name or password is not correct."
                    : "The login was refused.");
        std::vector<Body> bodies { render(0x17) };
        // With the pending state the map is held back until the client sends enterGame, which
        // reply() turns into enterGame(). Without it the login reply and the map travel in one
        // message.
        if (m_profile.feature(35)) {
            bodies.push_back(renderEntry(*Catalogue::instance().find(0x0A)));
            m_phase = Phase::Pending;
            if (m_scenario.loginCut == "insideLoginReply")
                return sendCut(bodies, 0);
            sendBodies(bodies);
        } else {
            enterGame(std::move(bodies));
        }
    }

    // The text goes out under whatever framing is in force. finish() hangs on the write, so the
    // client can get the reason before the socket closes, and a refusal counts as a clean end.
    void refuse(const std::string& text)
    {
        Body body;
        body.opcode = 0x14;
        body.parser = "parseLoginError";
        ByteWriter out;
        out.addU8(0x14);
        out.addString(text);
        body.bytes = out.take();
        sendBodies({ body }, [this] { finish("the login was refused", true); });
    }

    // Sends the opening state of the game as one message, behind any bodies handed in, then starts
    // the steps. mapAt remembers the index of the map body, so that a cut can be placed inside it.
    void enterGame(std::vector<Body> bodies)
    {
        bodies.push_back(render(0x0F));
        const size_t mapAt = bodies.size();
        bodies.push_back(render(0x64));
        bodies.push_back(render(0xA0));
        bodies.push_back(render(0xA1));
        // The two references are overwritten for each slot, which works because renderText
        // produces the bytes at once.
        for (const auto& [slot, thing] : m_scene.world().inventory()) {
            m_scene.setReference("slot", layout::Value::of(slot));
            m_scene.setReference("slotItem", layout::Value::item(thing.item, thing.count));
            bodies.push_back(renderText(0x78, "parseAddInventoryItem", "u8=$slot item=$slotItem"));
        }
        bodies.push_back(render(0x82));
        bodies.push_back(render(0xA2));
        // Without the pending state the login reply leads the message that holds the map.
        if (m_scenario.loginCut == "insideLoginReply" && !m_profile.feature(35))
            return sendCut(bodies, 0);
        if (m_scenario.loginCut == "insideMapDescription")
            return sendCut(bodies, mapAt);
        sendBodies(bodies);
        // The phase must change before nextStep(), which does nothing outside the game.
        m_phase = Phase::Game;
        nextStep();
    }

    // ------------------------------------------------------------ reading

    void readFrame()
    {
        asio::async_read(m_socket, asio::buffer(m_size), [this](const boost::system::error_code& error, size_t) {
            if (error)
                return lost(error);
            // The size field is little-endian and its unit depends on the version: a value of 2
            // means 20 bytes from version 1405 and 2 bytes before it.
            m_frame.resize(m_in.followingBytes(static_cast<uint16_t>(m_size[0] | m_size[1] << 8)));
            asio::async_read(m_socket, asio::buffer(m_frame), [this](const boost::system::error_code& error, size_t) {
                if (error)
                    return lost(error);
                onFrame();
                // The next read starts only after the frame is handled. That lets m_size and
                // m_frame be reused, and a key taken from a login applies to the very next frame.
                if (m_phase != Phase::Ended)
                    readFrame();
            });
        });
    }

    void onFrame()
    {
        Bytes message;
        try {
            message = m_in.unframe(m_frame);
        } catch (const WireError& e) {
            // Once a challenge was sent in the game, unreadable frames are expected: they are
            // noted without counting as a failure, and reading goes on.
            if (m_keyUnknown) {
                m_owner.note({ { "dir", "in" }, { "unreadable", true },
                    { "detail", "a frame under the key of a login the stand-in cannot read" } });
                return;
            }
            m_owner.note({ { "dir", "in" }, { "error", e.what() }, { "bytes", hex(m_frame) },
                { "frame", hex(Bytes { m_size[0], m_size[1] }) + hex(m_frame) } });
            m_owner.fail(std::string("a client frame the stand-in could not read: ") + e.what());
            if (m_phase == Phase::Login)
                refuse("The login packet could not be read.");
            return;
        }
        // During the login phase the message is taken as the login packet whatever its first byte
        // is.
        if (m_phase == Phase::Login) {
            onLogin(message);
            return;
        }
        if (!message.empty() && message[0] == 0x0A) {
            // A login again, after a challenge: logged like the first.
            onLogin(message);
            return;
        }
        json decoded = ClientMessages::instance().decode(message, m_scene);
        decoded["dir"] = "in";
        // The frame as it came, size field first: a reader of the log can unframe it on its own.
        decoded["frame"] = hex(Bytes { m_size[0], m_size[1] }) + hex(m_frame);
        m_owner.note(decoded);
        if (decoded.contains("error") || decoded.contains("unknown")) {
            // Logged and counted, but neither answered nor waited for.
            m_owner.fail(fmt::format("a client message the stand-in could not read: {}", decoded.dump()));
            return;
        }
        // Stored before the waiter sees it: the waiter sets m_expectFrom to the inbox size, which
        // then lies just past this message.
        m_inbox.push_back(decoded);
        // The rule's reply is queued before the step can move on, so it precedes whatever the next
        // step sends. A logout ends the run here and clears the waiter.
        reply(decoded);
        // A waiter that is satisfied is let go of here, not inside itself.
        if (m_waiter && m_waiter(decoded))
            m_waiter = nullptr;
    }

    // Common end for failed reads and writes. After finish() the aborted operations may still
    // report errors, which are ignored. Only a loss with steps running or left in the game is a
    // failure; the finish itself is passed as clean in either case.
    void lost(const boost::system::error_code& error)
    {
        if (m_ended)
            return;
        const bool clean = error == asio::error::eof || error == asio::error::connection_reset;
        if (m_phase == Phase::Game && m_stepRunning)
            m_owner.fail(fmt::format("the client left during step {}", m_stepIndex));
        else if (m_stepIndex < m_steps.size() && m_phase == Phase::Game)
            m_owner.fail(fmt::format("the client left before step {}", m_stepIndex));
        finish(clean ? "the client closed the connection" : "the connection failed: " + error.message(), true);
    }

    // ------------------------------------------------------------ the reply rules

    std::string nameOf(const json& message) const { return message.value("name", std::string()); }

    // Answers a decoded client message by its name, as far as the scenario's rules allow. The
    // answers go through sendReply, so that a silence can hold them back; a message without a rule
    // gets no answer. The entry into the game from the pending state bypasses the hold, as no step
    // can be running yet.
    void reply(const json& message)
    {
        const std::string name = nameOf(message);
        const json fields = message.value("fields", json::object());
        const Replies& rules = m_scenario.replies;
        if (name == "ping" && rules.pings) {
            // The catalogue's answer to a client ping for the profile.
            for (const CatalogueEntry* entry : Catalogue::instance().entriesFor(m_scene))
                if (entry->use == Use::Answer)
                    return sendReply({ renderEntry(*entry) });
        } else if (name == "extendedOpcode" && fields.value("opcode", -1) == 2 && rules.pings) {
            sendReply({ renderText(0x32, "parseExtendedOpcode", "u8=2 str=\"\"") });
        } else if (name == "enterGame" && m_phase == Phase::Pending) {
            // The same message means two things: in the pending state it brings the whole opening
            // of the game, later only the 0x0F body.
            enterGame({});
        } else if (name == "enterGame") {
            sendReply({ render(0x0F) });
        } else if (name == "logout") {
            // Leaving early is a failure even though the end itself is clean.
            if (m_stepIndex < m_steps.size())
                m_owner.fail(fmt::format("the client logged out before step {} was done", m_stepIndex));
            finish("the client logged out", true);
        } else if (name.rfind("walk", 0) == 0 && name.size() > 4) {
            // "walkNorth" passes "North" on; a name whose rest is no known direction is dropped by
            // walk().
            walk(name.substr(4));
        } else if (name == "talk" && rules.talk) {
            echo(fields);
        } else if (name == "useItem" && rules.containers) {
            openContainer(fields);
        } else if (name == "closeContainer" && rules.containers) {
            m_scene.setReference("containerId", layout::Value::of(fields.value("containerId", 0)));
            sendReply({ renderText(0x6F, "parseCloseContainer", "u8=$containerId") });
        } else if (name == "requestTrade" && rules.trade) {
            sendReply({ renderText(0x7D, "parseOwnTrade", "str=$playerName u8=1 item=$item"),
                renderText(0x7E, "parseCounterTrade", "str=\"Trader\" u8=1 item=$stackable") });
        } else if ((name == "acceptTrade" || name == "rejectTrade") && rules.trade) {
            sendReply({ render(0x7F) });
        }
    }

    // Decides one step of the player. A confirmed walk is answered with the move and the newly
    // visible map edges in one message, a refused one with the direction alone.
    void walk(const std::string& way)
    {
        static const std::map<std::string, std::pair<int, int>> steps { { "North", { 0, -1 } }, { "East", { 1, 0 } },
            { "South", { 0, 1 } }, { "West", { -1, 0 } }, { "NorthEast", { 1, -1 } }, { "SouthEast", { 1, 1 } },
            { "SouthWest", { -1, 1 } }, { "NorthWest", { -1, -1 } } };
        static const std::map<std::string, int> directions { { "North", 0 }, { "East", 1 }, { "South", 2 },
            { "West", 3 }, { "NorthEast", 4 }, { "SouthEast", 5 }, { "SouthWest", 6 }, { "NorthWest", 7 } };
        const auto step = steps.find(way);
        if (step == steps.end())
            return;
        World& world = m_scene.world();
        const Creature& player = world.player();
        // A copy, not a reference: rendering the move below applies it to the scene, after which
        // the player's position is no longer the starting one. The stack position is read ahead of
        // the rendering for the same reason.
        const Position from = player.position;
        const Position to = from.translated(step->second.first, step->second.second);
        const auto& stack = std::as_const(world).tile(to);
        // A tile can be entered when it holds at least one thing, and neither a creature nor an
        // item of a blocking type. An empty tile counts as not walkable.
        const bool free = !stack.empty() && std::none_of(stack.begin(), stack.end(), [&](const Thing& thing) {
            const ItemType* type = thing.isCreature() ? nullptr : world.itemType(thing.item);
            return thing.isCreature() || (type && type->blocking);
        });
        const auto& rules = m_scenario.replies.walks;
        // The rules are used up one per walk, ignored walks included, and later walks are
        // "confirm". With the single rule "refuse" the first walk is refused and the second goes
        // through if its tile is free.
        const std::string rule = m_walks < rules.size() ? rules[m_walks] : "confirm";
        ++m_walks;
        if (rule == "ignore")
            return;
        // "confirm" cannot force a way onto a blocked tile; it only leaves the decision to the
        // map.
        const bool confirm = free && rule != "refuse";
        if (!confirm) {
            m_scene.setReference("direction", layout::Value::of(directions.at(way)));
            return sendReply({ renderText(0xB5, "parseCancelWalk", "u8=$direction") });
        }
        m_scene.setReference("walkFrom", layout::Value::of(from));
        m_scene.setReference("walkStack", layout::Value::of(world.stackPosition(world.playerId())));
        m_scene.setReference("walkTo", layout::Value::of(to));
        std::vector<Body> bodies { renderText(
            0x6D, "parseCreatureMove", "pos=$walkFrom:p u8=$walkStack:sp pos=$walkTo:to") };
        // The view follows: a row, a column or both come into sight.
        if (step->second.second < 0)
            bodies.push_back(render(0x65));
        // A diagonal sends two edges, the row before the column when going north: NorthEast is (1,
        // -1), so 0x65 and then 0x66. These are rendered after the move and so show the view from
        // the new position.
        if (step->second.first > 0)
            bodies.push_back(render(0x66));
        if (step->second.second > 0)
            bodies.push_back(render(0x67));
        if (step->second.first < 0)
            bodies.push_back(render(0x68));
        sendReply(bodies);
    }

    // Sends the client's own words back under the player's name. The layout picks what precedes
    // the text by mode: mode 1 carries the position, mode 7 the channel, mode 4 neither.
    void echo(const json& fields)
    {
        int mode = fields.value("mode", 1);
        // A private talk is heard back as plain speech.
        if (mode == 5 || mode == 15 || mode == 48)
            mode = 4;
        // A mode that has no byte for this scene gets no echo.
        if (!m_scene.modeByte(mode))
            return;
        m_scene.setReference("talkMode", layout::Value::of(mode));
        m_scene.setReference("talkText", layout::Value::of(fields.value("text", std::string())));
        m_scene.setReference("talkChannel", layout::Value::of(fields.value("channelId", 0)));
        m_scene.setReference("talkPosition", layout::Value::of(m_scene.world().player().position));
        sendReply({ renderText(0xAA, "parseTalk", R"([f45] (u32=1:stmt str=$playerName [v>=1281 & stmt!=0] u8)
            else str=$playerName [f46] u16=8 mode=$talkMode:mode [mode in 1,2,3,9,11,34,35,43,44,51,56] pos=$talkPosition
            else [mode in 6,7,8,13] u16=$talkChannel else [mode==47] u32 str=$talkText)") });
    }

    // Opens the container the client used, under the container number the client chose in "index".
    // Anything that does not name a known container of the stated item id goes unanswered.
    void openContainer(const json& fields)
    {
        // value() returns a temporary, which the const reference keeps alive to the end of the
        // function.
        const auto& position = fields.value("position", json::array());
        if (position.size() != 3)
            return;
        const World& world = m_scene.world();
        const Thing* used = nullptr;
        if (position[0].get<int>() == 0xFFFF) {
            // An inventory slot: y is the slot.
            const auto slot = world.inventory().find(position[1].get<int>());
            if (slot != world.inventory().end())
                used = &slot->second;
        } else {
            const auto& stack = world.tile({ position[0].get<int>(), position[1].get<int>(), position[2].get<int>() });
            const size_t index = fields.value("stackPosition", 0u);
            if (index < stack.size())
                used = &stack[index];
        }
        const ItemType* type = used && !used->isCreature() ? world.itemType(used->item) : nullptr;
        // The item found must also be the one the client says it used, so a client whose view of
        // the tile differs from the scene gets no reply.
        if (!type || !type->container || used->item != fields.value("itemId", 0))
            return;
        layout::Value contents;
        contents.kind = layout::Value::Kind::List;
        for (const Thing& inner : used->contents)
            contents.list.push_back(layout::Value::item(inner.item, inner.count));
        m_scene.setReference("containerId", layout::Value::of(fields.value("index", 0)));
        m_scene.setReference("containerItem", layout::Value::item(used->item, used->count));
        m_scene.setReference("containerName", layout::Value::of(type->name));
        m_scene.setReference("containerCapacity", layout::Value::of(type->capacity));
        m_scene.setReference("containerContents", contents);
        m_scene.setReference("containerCount", layout::Value::of(static_cast<int64_t>(used->contents.size())));
        sendReply({ renderText(0x6E, "parseOpenContainer", R"(u8=$containerId item=$containerItem str=$containerName
            u8=$containerCapacity u8=0 [v>=1281] u8 [f40] (u8=1 u8=0 u16=$containerCount u16=0)
            u8=$containerCount:n n*item=$containerContents [f113] (u8 u8=0) [v>=1340] (u8 u8))") });
    }

    // ------------------------------------------------------------ steps

    void nextStep()
    {
        // Cleared first, so that with no step left the run counts as idle and addStep() can start
        // the next one itself.
        m_stepRunning = false;
        if (m_phase != Phase::Game)
            return;
        if (m_stepIndex >= m_steps.size()) {
            // The end waits for queued writes, so the last messages still go out. A run that never
            // had a step stays open, since steps may still be posted.
            if (m_scenario.closeWhenDone && !m_steps.empty())
                afterWrites([this] { finish("the scenario is done", true); });
            return;
        }
        m_stepRunning = true;
        // The reference stays good while the step runs: nothing is removed from m_steps, and
        // appending to a deque leaves references to its elements intact.
        const Step& step = m_steps[m_stepIndex];
        m_owner.note({ { "event", "step" }, { "index", m_stepIndex }, { "step", step.describe() } });
        try {
            runStep(step);
        } catch (const std::exception& e) {
            stepFailed(e.what());
        }
    }

    // The next step is posted rather than called, so a long row of quick steps does not nest on
    // the stack. Until it runs m_stepRunning stays true, which keeps addStep() from starting a
    // second one.
    void stepDone()
    {
        m_owner.note({ { "event", "step done" }, { "index", m_stepIndex } });
        ++m_stepIndex;
        asio::post(m_io, [this] { nextStep(); });
    }

    // Counts the failure and goes on with the next step. The waiter is cleared so that a late
    // answer cannot be taken for the next step's.
    void stepFailed(const std::string& why)
    {
        m_owner.note({ { "event", "step failed" }, { "index", m_stepIndex }, { "why", why } });
        m_owner.fail(fmt::format("step {}: {}", m_stepIndex, why));
        m_waiter = nullptr;
        stepDone();
    }

    // Starts a step and returns; the step ends later through stepDone() or stepFailed(). An
    // exception thrown here is caught by nextStep() and fails the step.
    void runStep(const Step& step)
    {
        switch (step.kind) {
            case Step::Kind::Send: {
                std::vector<Body> bodies;
                // All bodies are rendered before the first is sent, so a name that cannot be
                // rendered fails the step with none of them sent.
                for (const std::string& what : step.what)
                    bodies.push_back(renderNamed(what));
                return sendEach(std::move(bodies), 0, step);
            }
            case Step::Kind::Raw: {
                Body body;
                // The opcode is only for the log; the bytes are sent as given.
                body.opcode = step.bytes.empty() ? 0 : step.bytes[0];
                body.parser = "raw";
                body.bytes = step.bytes;
                return sendEach({ body }, 0, step);
            }
            case Step::Kind::Catalogue:
                // The list is fixed when the step starts, and m_catalogueAt marks where
                // catalogueNext() resumes after each wait.
                m_catalogue = Catalogue::instance().entriesFor(m_scene);
                m_catalogueAt = 0;
                return catalogueNext(step);
            case Step::Kind::Expect:
                return expect(step);
            case Step::Kind::Ping:
                return pingAndThen(step.within, [this] { stepDone(); });
            case Step::Kind::Wait:
                m_stepTimer.expires_after(std::chrono::milliseconds(step.milliseconds));
                m_stepTimer.async_wait([this](const boost::system::error_code& error) {
                    if (!error)
                        stepDone();
                });
                return;
            case Step::Kind::Fault:
                return fault(step);
        }
    }

    // Sends the bodies one server message each, each followed by a ping when the step asks for one.
    void sendEach(std::vector<Body> bodies, const size_t at, const Step& step)
    {
        if (at >= bodies.size())
            return stepDone();
        sendBodies({ bodies[at] });
        if (!step.pingAfter)
            return sendEach(std::move(bodies), at + 1, step);
        const int within = step.within;
        // The continuation owns its bodies and a copy of the step, since it runs after this call
        // and its arguments are gone.
        pingAndThen(within,
            [this, bodies = std::move(bodies), at, step]() mutable { sendEach(std::move(bodies), at + 1, step); });
    }

    // Sends catalogue bodies until one has to wait for the client, then returns; the wait's
    // continuation calls it again. The index is advanced before anything else, so it resumes at
    // the following entry.
    void catalogueNext(const Step& step)
    {
        while (m_catalogueAt < m_catalogue.size()) {
            const CatalogueEntry& entry = *m_catalogue[m_catalogueAt++];
            const std::string name = fmt::format("0x{:02X}", entry.opcode);
            const std::string full = entry.variant.empty() ? name : name + "/" + entry.variant;
            // "0xAA" in the skip list leaves out every variant of the opcode, "0xAA/channel" just
            // that one.
            if (std::find(step.skip.begin(), step.skip.end(), name) != step.skip.end()
                || std::find(step.skip.begin(), step.skip.end(), full) != step.skip.end())
                continue;
            if (entry.use == Use::Answer) {
                // Sent by the reply rule when the client pings; a profile whose client never pings has none.
                waitFor(
                    "ping", step.answerWithin, [this, step] { catalogueNext(step); },
                    [this, step, full] {
                        m_owner.note(
                            { { "event", "skipped" }, { "body", full }, { "why", "the client sent no ping" } });
                        catalogueNext(step);
                    });
                return;
            }
            sendBodies({ renderEntry(entry) });
            if (entry.parser == "parsePing") {
                // The body is the server's ping itself: its answer is the one to wait for.
                waitFor(
                    "pingBack", step.within, [this, step] { catalogueNext(step); },
                    [this] { stepFailed("the client did not answer the ping"); });
                return;
            }
            if (entry.opcode == 0x1F) {
                // The client answers with a login under a key of its own, which no later frame can be read without.
                m_keyUnknown = true;
                continue;
            }
            if (!step.pingAfter)
                continue;
            pingAndThen(step.within, [this, step] { catalogueNext(step); });
            return;
        }
        stepDone();
    }

    // Looks first through messages that have already arrived but were not yet consumed, as the
    // client may have been quicker than the step, and waits only if none fits.
    void expect(const Step& step)
    {
        const std::string wanted = step.what.empty() ? std::string() : step.what.front();
        auto matches = [wanted](const json& message) {
            return message.value("name", std::string()) == wanted || message.value("opcode", std::string()) == wanted;
        };
        for (size_t i = m_expectFrom; i < m_inbox.size(); ++i)
            if (matches(m_inbox[i])) {
                // Consumes the match and all before it: with m_expectFrom at 1 and a match at
                // index 2, the next search begins at 3 and message 1 is passed over.
                m_expectFrom = i + 1;
                return stepDone();
            }
        waitFor(
            wanted, step.within, [this] { stepDone(); }, [this, wanted] { stepFailed("no " + wanted + " came"); });
    }

    // Waits for the next client message of that name (or opcode), for at most the limit.
    void waitFor(const std::string& name, const int within, std::function<void()> then, std::function<void()> otherwise)
    {
        // There is one timer and one waiter, so a run can have one wait at a time; setting a new
        // expiry cancels a wait still pending on the timer.
        m_stepTimer.expires_after(std::chrono::milliseconds(within));
        m_waiter = [this, name, then = std::move(then)](const json& message) {
            if (message.value("name", std::string()) != name && message.value("opcode", std::string()) != name)
                return false;
            m_expectFrom = m_inbox.size();
            m_stepTimer.cancel();
            // Posted, not called: the continuation may install a new waiter, which onFrame() would
            // wipe when it clears this one on return.
            asio::post(m_io, then);
            return true;
        };
        m_stepTimer.async_wait([this, otherwise = std::move(otherwise)](const boost::system::error_code& error) {
            if (error)
                return;
            m_waiter = nullptr;
            otherwise();
        });
    }

    // The pingBack shows that the client has read past everything sent before the ping, since the
    // stream keeps its order. No answer in time fails the step.
    void pingAndThen(const int within, std::function<void()> then)
    {
        // The server's ping: 0x1E, or 0x1D when the client pings by itself (feature 24).
        sendBodies({ render(m_profile.feature(24) ? 0x1D : 0x1E) });
        waitFor("pingBack", within, std::move(then), [this] { stepFailed("the client did not answer the ping"); });
    }

    // Sends a deliberately broken message or disturbs the connection. The kinds that build a body
    // share sendEach at the end and may be followed by a ping; the others end the step or the run
    // themselves.
    void fault(const Step& step)
    {
        const std::string kind = step.what.empty() ? std::string() : step.what.front();
        m_owner.note({ { "event", "fault" }, { "kind", kind } });
        Body body;
        if (kind == "unknownOpcode") {
            body.opcode = 0x0C;
            body.bytes = { 0x0C, 0x01, 0x02, 0x03 };
        } else if (kind == "truncated") {
            body = renderNamed(step.what.size() > 1 ? step.what[1] : "0xA0");
            // Drops the last two bytes, so the parser runs out of data near the end: a body of 10
            // is sent as 8. Bodies of two bytes or fewer are left whole.
            if (body.bytes.size() > 2)
                body.bytes.resize(body.bytes.size() - 2);
        } else if (kind == "thingIdZero") {
            body = renderText(0x6A, "parseTileAddThing", "pos=$tile [f124] u8=1 u16=0", false);
        } else if (kind == "oversizedCount") {
            body = renderText(0x63, "skipOpcode63", "u32=0xFFFFFFFF u8=1 u8=2 u8=3", false);
        } else if (kind == "zAbove15") {
            const Position centre = m_scene.centre();
            // The height of 200 lives in a reference only, and the body is not applied, so the
            // scene keeps its real centre.
            m_scene.setReference("beyond", layout::Value::of(Position { centre.x, centre.y, 200 }));
            body = renderText(0x64, "parseMapDescription", "pos=$beyond", false);
        } else if (kind == "awareZero") {
            body = renderText(0x33, "parseChangeMapAwareRange", "u8=0:w u8=0:h");
        } else if (kind == "silence") {
            // The step stays open for the whole silence. Client messages are still read, logged
            // and worked out, but sendReply() stores the answers.
            m_silenced = true;
            m_silence.expires_after(std::chrono::milliseconds(step.milliseconds));
            m_silence.async_wait([this](const boost::system::error_code& error) {
                if (error)
                    return;
                m_silenced = false;
                m_owner.note({ { "event", "silence over" } });
                // The held answers go out in the order they were made, one server message each;
                // exchange() leaves the list empty for another silence.
                for (auto& held : std::exchange(m_held, {}))
                    sendBodies(held);
                stepDone();
            });
            return;
        } else if (kind == "close" || kind == "reset") {
            // Counted ahead of the end, because finish() notes the number of steps done and no
            // stepDone() follows.
            ++m_stepIndex;
            return afterWrites([this, kind] {
                if (kind == "close")
                    return closeConnection("the stand-in closed the connection");
                resetConnection("the stand-in reset the connection");
            });
        } else {
            // Thrown inside runStep(), so it fails this step only.
            throw std::invalid_argument("no fault " + kind);
        }
        sendEach({ body }, 0, step);
    }

    // ------------------------------------------------------------ writing

    Body renderEntry(const CatalogueEntry& entry) { return Catalogue::instance().render(entry, m_scene); }

    // Takes the first entry of this opcode that fits the scene; other variants are reached through
    // renderNamed().
    Body render(const uint8_t opcode)
    {
        const Catalogue& catalogue = Catalogue::instance();
        for (const CatalogueEntry* entry : catalogue.entriesFor(m_scene))
            if (entry->opcode == opcode)
                return renderEntry(*entry);
        throw std::invalid_argument(fmt::format("no catalogue body for 0x{:02X} at this profile", opcode));
    }

    // "0xA0" or "0xAA/channel".
    Body renderNamed(const std::string& what)
    {
        const size_t slash = what.find('/');
        // Without a slash, substr takes the whole string. Base 16 accepts the "0x" prefix, and
        // text that is no number throws.
        const auto opcode = static_cast<uint8_t>(std::stoul(what.substr(0, slash), nullptr, 16));
        if (slash == std::string::npos)
            return render(opcode);
        const CatalogueEntry* entry = Catalogue::instance().find(opcode, what.substr(slash + 1));
        if (!entry || !Catalogue::instance().applies(*entry, m_scene))
            throw std::invalid_argument("no catalogue body " + what + " at this profile");
        return renderEntry(*entry);
    }

    // A body of the stand-in's own; applied to the scene like the catalogue's unless it is a broken one.
    Body renderText(const uint8_t opcode, const char* parser, const std::string& text, const bool apply = true)
    {
        CatalogueEntry entry;
        entry.opcode = opcode;
        // An entry with no parser is rendered without being applied to the scene. The name is put
        // on the body afterwards, so the log still shows it.
        entry.parser = apply ? parser : "";
        entry.layout = Catalogue::parse(text);
        Body body = renderEntry(entry);
        body.parser = parser;
        return body;
    }

    void sendReply(std::vector<Body> bodies)
    {
        if (m_silenced)
            m_held.push_back(std::move(bodies));
        else
            sendBodies(bodies);
    }

    // One server message of these game messages back to back.
    void sendBodies(const std::vector<Body>& bodies, std::function<void()> written = nullptr)
    {
        // Framing happens on queueing, so sequence numbers, deflate history and key follow the
        // order of the calls. A size of 1 means that no write was in flight, so this call must
        // start it.
        m_writes.push_back({ frameBodies(bodies), std::move(written) });
        if (m_writes.size() == 1)
            writeNext();
    }

    // The frame of these bodies sent only up to about the middle of body `at` (its plain bytes; within a
    // compressed frame the cut lands near there), then the connection closed: the client never reads
    // the message.
    void sendCut(const std::vector<Body>& bodies, const size_t at)
    {
        size_t before = 0;
        for (size_t i = 0; i < at && i < bodies.size(); ++i)
            before += bodies[i].bytes.size();
        const size_t within = at < bodies.size() ? bodies[at].bytes.size() / 2 : 0;
        Bytes frame = frameBodies(bodies);
        // Ahead of the message: the size field and the checksum or sequence word.
        const size_t header = m_out.wordField() ? 6 : 2;
        // With a 4-byte word the header is 6; 100 bytes of earlier bodies and a body of 40 give 6
        // + 100 + 20 = 126 bytes. The clamp sends at least one byte and leaves out at least one.
        frame.resize(std::clamp<size_t>(header + before + within, 1, frame.size() - 1));
        m_owner.note({ { "event", "cut" }, { "at", m_scenario.loginCut }, { "sent", frame.size() } });
        m_writes.push_back({ std::move(frame), nullptr });
        if (m_writes.size() == 1)
            writeNext();
        afterWrites([this] { closeConnection("the stand-in cut its message " + m_scenario.loginCut); });
    }

    // An orderly end: the client reads the end of the stream.
    void closeConnection(const std::string& reason)
    {
        boost::system::error_code ignored;
        m_socket.shutdown(tcp::socket::shutdown_both, ignored);
        finish(reason, true);
    }

    // An abortive end: the client's next read fails with a reset.
    void resetConnection(const std::string& reason)
    {
        boost::system::error_code ignored;
        // A linger time of zero makes the close in finish() reset the connection, so it has to be
        // set before that call.
        m_socket.set_option(asio::socket_base::linger(true, 0), ignored);
        finish(reason, true);
    }

    // Joins the bodies into one message, adds the prefix of a first message, compresses if due,
    // logs and frames. Each call uses up a sequence number on a sequenced connection, so its
    // result has to be sent, and in order.
    Bytes frameBodies(const std::vector<Body>& bodies)
    {
        Bytes message;
        json described = json::array();
        for (const Body& body : bodies) {
            message.insert(message.end(), body.bytes.begin(), body.bytes.end());
            described.push_back(body.variant.empty()
                    ? fmt::format("0x{:02X} {}", body.opcode, body.parser)
                    : fmt::format("0x{:02X} {} {}", body.opcode, body.parser, body.variant));
        }
        if (m_firstMessage) {
            // The first message of a connection starts with a byte the client drops (from 1405), or with the
            // length of the rest (feature 61).
            if (m_profile.clientVersion >= 1405)
                message.insert(message.begin(), 0);
            else if (m_profile.feature(61)) {
                // Taken before the insertion, so the two bytes do not count themselves: 300 bytes
                // give 2C 01.
                const size_t length = message.size();
                message.insert(message.begin(), { static_cast<uint8_t>(length), static_cast<uint8_t>(length >> 8) });
            }
            m_firstMessage = false;
        }
        bool compressed = false;
        Bytes payload = message;
        // The compression mark sits in the sequence word, so only sequenced frames can be
        // compressed. The size must exceed the limit, not just reach it, and includes the prefix.
        if (m_out.sequenced && m_scenario.compression != "none" && message.size() > m_scenario.compressAbove) {
            payload = m_deflater.deflate(message);
            compressed = true;
        }
        m_owner.note(
            { { "dir", "out" }, { "messages", described }, { "bytes", message.size() }, { "compressed", compressed } });
        return m_out.frame(payload, compressed);
    }

    // Runs the work once everything queued so far is written.
    void afterWrites(std::function<void()> work)
    {
        // With nothing queued the work runs inside this call, before it returns.
        if (m_writes.empty())
            return work();
        auto& last = m_writes.back().second;
        // Chains behind the callback already there, so several calls on the same frame run in the
        // order they were made.
        last = [first = std::move(last), work = std::move(work)] {
            if (first)
                first();
            work();
        };
    }

    void writeNext()
    {
        // At the end of the run the remaining frames are dropped.
        if (m_writes.empty() || m_phase == Phase::Ended)
            return;
        asio::async_write(
            m_socket, asio::buffer(m_writes.front().first), [this](const boost::system::error_code& error, size_t) {
                if (error)
                    return lost(error);
                // Moved out before the pop, which destroys the queue entry that holds it.
                auto done = std::move(m_writes.front().second);
                m_writes.pop_front();
                if (done)
                    done();
                writeNext();
            });
    }

    // ------------------------------------------------------------ the end

    void finish(const std::string& reason, const bool clean)
    {
        if (m_ended)
            return;
        // Set before the sockets close, so that the errors of aborted operations find the run
        // ended. The first reason given is the one that stands.
        m_ended = true;
        m_phase = Phase::Ended;
        if (!clean)
            m_owner.fail(reason);
        m_owner.note(
            { { "event", "end" }, { "reason", reason }, { "stepsDone", m_stepIndex }, { "steps", m_steps.size() } });
        boost::system::error_code ignored;
        m_acceptor.close(ignored);
        m_socket.close(ignored);
        m_limit.cancel();
        m_stepTimer.cancel();
        m_silence.cancel();
        m_waiter = nullptr;
        // Makes run() return, which ends the server's thread; handlers still queued are not
        // called.
        m_io.stop();
    }

    GameServer& m_owner;
    const Profile& m_profile;
    const Scenario& m_scenario;
    // Declared ahead of the sockets and timers that are built on it, so it is constructed before
    // them and destroyed after them.
    asio::io_context m_io;
    tcp::acceptor m_acceptor;
    tcp::socket m_socket;
    Scene m_scene;
    Framing m_in;
    Framing m_out;
    Deflater m_deflater;
    asio::steady_timer m_limit;
    asio::steady_timer m_stepTimer;
    asio::steady_timer m_silence;

    Phase m_phase { Phase::Connecting };
    bool m_ended { false };
    bool m_firstMessage { true };
    // Never cleared once set.
    bool m_keyUnknown { false };
    std::optional<Challenge> m_challenge;
    std::vector<std::string> m_problems;

    std::string m_line;
    std::array<uint8_t, 2> m_size {};
    Bytes m_frame;
    // Each frame with what to run once it is written. The front one is in flight and stays here
    // until its handler pops it, because the write uses its buffer.
    std::deque<std::pair<Bytes, std::function<void()>>> m_writes;

    std::deque<Step> m_steps;
    size_t m_stepIndex { 0 };
    bool m_stepRunning { false };
    std::vector<const CatalogueEntry*> m_catalogue;
    size_t m_catalogueAt { 0 };
    std::vector<json> m_inbox;
    // Index of the first inbox message that no expect step or wait has consumed.
    size_t m_expectFrom { 0 };
    // The step's wait for a client message: true when the message ended it.
    std::function<bool(const json&)> m_waiter;
    bool m_silenced { false };
    // Answers made during a silence, one inner list for each server message.
    std::vector<std::vector<Body>> m_held;
    size_t m_walks { 0 };
};

// Opens the log and binds the port, but serves nobody until start(). Without a key in the options
// a fresh one is generated; a log file that cannot be written throws.
GameServer::GameServer(Options options)
    : m_options(std::move(options))
    , m_key(m_options.key ? *m_options.key : RsaKey::generate())
    , m_started(std::chrono::steady_clock::now())
{
    if (!m_options.logFile.empty()) {
        m_logFile.open(m_options.logFile, std::ios::trunc);
        if (!m_logFile)
            throw std::runtime_error("unable to write " + m_options.logFile.string());
    }
    m_run = std::make_unique<Run>(*this);
    m_port = m_run->port();
}

// The thread uses this object, so it is told to stop and waited for before any member goes.
GameServer::~GameServer()
{
    stop();
    join();
}

// A second call while the thread has not been joined does nothing.
void GameServer::start()
{
    if (m_thread.joinable())
        return;
    note({ { "event", "listening" }, { "port", m_port }, { "profile", m_options.profile.name } });
    m_thread = std::thread([this] { m_run->run(); });
}

// Can be called from another thread: the step is moved onto the run's own. Steps posted before
// start() are held by the io_context until it runs.
void GameServer::post(Step step)
{
    asio::post(m_run->io(), [this, step = std::move(step)]() mutable { m_run->addStep(std::move(step)); });
}

// Only asks for the end; join() waits for it. After a run has ended by itself this changes
// nothing.
void GameServer::stop()
{
    if (m_run)
        asio::post(m_run->io(), [this] { m_run->stop(); });
}

void GameServer::join()
{
    if (m_thread.joinable())
        m_thread.join();
}

// Stamps the line with the milliseconds since construction. The lock is needed because the caller
// of start(), the server's thread and readers of the log all come here or to the same list.
void GameServer::note(json line)
{
    const auto elapsed
        = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - m_started).count();
    json stamped { { "t", elapsed } };
    stamped.update(line);
    const std::lock_guard lock(m_logMutex);
    if (m_logFile.is_open()) {
        m_logFile << stamped.dump() << '\n';
        // Flushed line by line, so the file can be followed during the run and keeps its lines if
        // the process dies.
        m_logFile.flush();
    }
    m_log.push_back(std::move(stamped));
    m_logChanged.notify_all();
}

void GameServer::fail(const std::string& what)
{
    m_failures.push_back(what);
}

std::vector<json> GameServer::log() const
{
    const std::lock_guard lock(m_logMutex);
    return m_log;
}

// Lines logged before the call count too. The match function runs with the log locked, so it must
// not call log() or received(), which take the same lock.
bool GameServer::waitForLog(const std::function<bool(const json&)>& match, const std::chrono::milliseconds limit) const
{
    std::unique_lock lock(m_logMutex);
    // Kept across wake-ups, so each line is tested once however often the log changes.
    size_t seen = 0;
    return m_logChanged.wait_for(lock, limit, [&] {
        for (; seen < m_log.size(); ++seen)
            if (match(m_log[seen]))
                return true;
        return false;
    });
}

// Gives the client's messages of that name so far, in order of arrival, as copies.
std::vector<json> GameServer::received(const std::string& name) const
{
    std::vector<json> out;
    const std::lock_guard lock(m_logMutex);
    for (const json& line : m_log)
        if (line.value("dir", std::string()) == "in" && line.value("name", std::string()) == name)
            out.push_back(line);
    return out;
}

} // namespace gameserver
