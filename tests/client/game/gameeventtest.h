// A fixture for the game protocol's parsers: a session of g_game with the game layer's Lua API, the
// named events of g_game recorded by a script (each appends its name and plain arguments to `events`
// and keeps its arguments under its name in `args`), bodies dispatched with a check that they were read
// to their last byte, and the key sets of the tables the events received.
#pragma once

#include <algorithm>
#include <string>
#include <string_view>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/map/map.h>
#include <client/things/thingtypemanager.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <tools/gameserver/bytes.h>
#include <tools/gameserver/catalogue.h>
#include <tools/gameserver/world.h>

#include "client/game/sessionstate.h"
#include "client/game/worldthings.h"
#include "framework/lua/luaapifixture.h"
#include "testsupport.h"

class GameEventTest : public LuaApiTest
{
protected:
    explicit GameEventTest(std::vector<std::string> names)
        : m_names(std::move(names))
    { }

    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_game.init();
        // Each handler appends its name and plain arguments to `events` and keeps its arguments under its
        // name in `args`; `keysOf` gives a table's keys joined by commas.
        std::string names;
        for (const std::string& name : m_names)
            names += "'" + name + "', ";
        run(R"lua(
            events, args = {}, {}
            for _, name in ipairs({ )lua"
            + names + R"lua( }) do
                g_game[name] = function(...)
                    local line = name
                    for _, v in ipairs({ ... }) do
                        if type(v) ~= 'table' then line = line .. ' ' .. tostring(v) end
                    end
                    events[#events + 1] = line
                    args[name] = { ... }
                end
            end
            function keysOf(t)
                local keys = {}
                for key in pairs(t) do keys[#keys + 1] = tostring(key) end
                return table.concat(keys, ',')
            end
        )lua");
        m_log.restart();
    }

    void TearDown() override
    {
        g_game.terminate();
        for (int i = 0; i < 5; ++i)
            Connection::poll();
        LuaApiTest::TearDown();
    }

    // The first in-game opcode of a protocol starts the game, and versions change only offline.
    static void setVersion(const uint16_t version, const std::vector<int>& features)
    {
        if (g_game.isOnline()) {
            g_game.terminate();
            g_game.init();
        }
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(version);
        g_game.setProtocolVersion(version);
        for (int f = 0; f < Qrv::LastGameFeature; ++f)
            g_game.setFeature(static_cast<Qrv::GameFeature>(f), false);
        for (const int f : features)
            g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
    }

    static InputMessagePtr message(const gameserver::Bytes& bytes)
    {
        const auto input = InputMessage::create();
        input->reset();
        input->setHeaderSize(0);
        input->fillBuffer(bytes.data(), static_cast<uint32_t>(bytes.size()));
        return input;
    }

    // Dispatches the body followed by 0x1A 01, which sets the bug-report flag: the flag is set only when
    // the body took exactly its own bytes and the dispatcher went on to the next opcode.
    static bool consumedExactly(const ProtocolGamePtr& protocol, gameserver::Bytes bytes)
    {
        g_game.setCanReportBugs(false);
        bytes.push_back(0x1A);
        bytes.push_back(0x01);
        const auto input = message(bytes);
        protocol->dispatchServerMessage(input);
        return g_game.canReportBugs() && input->getUnreadSize() == 0;
    }

    static std::string events()
    {
        g_lua.evaluateExpression("table.concat(events, '; ')");
        return g_lua.popString();
    }

    static std::string lua(const std::string& expression)
    {
        g_lua.evaluateExpression("tostring(" + expression + ")");
        return g_lua.popString();
    }

    // The keys of the table the expression gives, sorted here: Lua's string order follows the locale.
    static std::string keys(const std::string& table);

    // The bodies of the stand-in's catalogue that the named parsers read, at each profile with a fresh
    // protocol of that profile: each must be read to its last byte.
    void expectCatalogueBodiesConsumed(
        const std::vector<gameserver::Profile>& profiles, const std::vector<std::string>& parsers, size_t atLeast);

    std::vector<std::string> m_names;
    SavedSessionState m_saved;
    LogCapture m_log;
};

// The readers' fixture over a fresh map and the stand-in world's thing types, loaded by client id.
class WorldEventTest : public GameEventTest
{
protected:
    using GameEventTest::GameEventTest;

    void SetUp() override
    {
        GameEventTest::SetUp();
        g_things.init();
        ASSERT_TRUE(worldthings::load());
        g_map.clean();
        g_map.init();
        m_log.restart();
    }

    void TearDown() override
    {
        g_map.setCentralPosition(Position());
        g_map.clean();
        g_things.terminate();
        GameEventTest::TearDown();
    }
};

// The stand-in world's thing types as the client loads them at the profile, written below the folder of
// the resource tree's root (the item ids of catalogue bodies name them, and tiers follow their types).
inline void loadWorldThings(const std::filesystem::path& root, const gameserver::Profile& profile)
{
    const std::string folder = "things" + profile.name;
    gameserver::World::standard().writeThingFiles(root / folder, profile);
    g_things.init();
    ASSERT_TRUE(profile.usesAssets() ? g_things.loadAppearances("/" + folder + "/")
                                     : g_things.loadDat("/" + folder + "/Vorlen"));
}

inline std::string sortedKeys(std::vector<std::string> keys)
{
    std::sort(keys.begin(), keys.end());
    keys.erase(std::unique(keys.begin(), keys.end()), keys.end());
    std::string out;
    for (const std::string& key : keys)
        out += (out.empty() ? "" : ",") + key;
    return out;
}

inline std::vector<std::string> operator+(std::vector<std::string> a, const std::vector<std::string>& b)
{
    a.insert(a.end(), b.begin(), b.end());
    return a;
}

// The bytes of a text of hex digits, spaces between them as the eye likes.
inline gameserver::Bytes wire(const std::string_view hex)
{
    return gameserver::fromHex(hex);
}

inline std::string GameEventTest::keys(const std::string& table)
{
    const std::string joined = lua("keysOf(" + table + ")");
    std::vector<std::string> list;
    for (size_t start = 0; start < joined.size();) {
        const size_t comma = std::min(joined.find(',', start), joined.size());
        list.push_back(joined.substr(start, comma - start));
        start = comma + 1;
    }
    return sortedKeys(list);
}

inline void GameEventTest::expectCatalogueBodiesConsumed(
    const std::vector<gameserver::Profile>& profiles, const std::vector<std::string>& parsers, const size_t atLeast)
{
    size_t bodies = 0;
    for (const gameserver::Profile& profile : profiles) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        const auto protocol = ProtocolGame::create();
        gameserver::Scene scene(gameserver::World::standard(), profile);
        const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
        for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
            if (std::find(parsers.begin(), parsers.end(), entry->parser) == parsers.end())
                continue;
            SCOPED_TRACE(fmt::format("0x{:02X} {}", entry->opcode, entry->variant));
            run("events = {}");
            EXPECT_TRUE(consumedExactly(protocol, catalogue.render(*entry, scene).bytes));
            ++bodies;
        }
    }
    EXPECT_GE(bodies, atLeast);
    EXPECT_TRUE(m_log.messages().empty()) << m_log.messages().front().message;
}
