// The client's own readings, written out for the second reading of the game messages in this folder
// (compare.py): what the dispatcher makes of every body of the stand-in's catalogue at each profile (the
// events of g_game raised, with their arguments, and the values of the Lua expressions asked for after
// each opcode), and what the request functions of g_game send when a script calls them in a session with
// the stand-in (the frames as they crossed the connection, with the session's XTEA key). compare.py runs
// these cases with QUARVEL_READINGS naming a folder that holds requests.json; each case writes its own
// file beside it. Without the variable there is nothing to write, and the cases are skipped.
#include <cstdlib>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <client/game/protocolgame.h>
#include <client/objects/localplayer.h>
#include <client/things/thingtype.h>
#include <client/things/thingtypemanager.h>
#include <framework/util/crypt.h>
#include <tools/gameserver/rsakey.h>

#include "client/game/gameeventtest.h"
#include "client/game/standinrequests.h"
#include "client/things/thingsfixture.h"

namespace {

using gameserver::Profile;
using nlohmann::json;

// Every event of g_game that has no handler of its own is recorded in `raised`, in order, with its
// arguments; toJson turns a Lua value into JSON text (strings byte for byte as \u00XX escapes, objects
// as their class and the getters that tell them apart).
constexpr const char* Recorder = R"lua(
    raised = {}
    local function escape(s)
        return (s:gsub('[%c"\\\128-\255]', function(c) return string.format('\\u%04x', c:byte()) end))
    end
    local function try(object, method)
        local ok, value = pcall(function() return object[method](object) end)
        if ok then return value end
    end
    function toJson(v, depth)
        depth = depth or 0
        local t = type(v)
        if t == 'nil' then return 'null' end
        if t == 'boolean' then return tostring(v) end
        if t == 'number' then
            if v ~= v or v == math.huge or v == -math.huge then return 'null' end
            if v == math.floor(v) then return string.format('%.0f', v) end
            return string.format('%.17g', v)
        end
        if t == 'string' then return '"' .. escape(v) .. '"' end
        if depth > 12 then return '"<deeper>"' end
        if t == 'table' then
            local count = 0
            for _ in pairs(v) do count = count + 1 end
            local parts = {}
            if count == #v then
                for i = 1, #v do parts[i] = toJson(v[i], depth + 1) end
                return '[' .. table.concat(parts, ',') .. ']'
            end
            local keys = {}
            for key in pairs(v) do keys[#keys + 1] = key end
            table.sort(keys, function(a, b) return tostring(a) < tostring(b) end)
            for _, key in ipairs(keys) do
                parts[#parts + 1] = '"' .. escape(tostring(key)) .. '":' .. toJson(v[key], depth + 1)
            end
            return '{' .. table.concat(parts, ',') .. '}'
        end
        if t == 'userdata' then
            local summary = { class = try(v, 'getClassName') }
            for _, getter in ipairs({ 'getId', 'getName', 'getCountOrSubType', 'getPosition' }) do
                summary[getter:sub(4, 4):lower() .. getter:sub(5)] = try(v, getter)
            end
            return toJson(summary, depth + 1)
        end
        return '"<' .. t .. '>"'
    end
    local meta = getmetatable(g_game) or {}
    local index = meta.__index
    meta.__index = function(self, key)
        local found
        if type(index) == 'function' then found = index(self, key) elseif index then found = index[key] end
        if found ~= nil or type(key) ~= 'string' or key:sub(1, 2) ~= 'on' then return found end
        return function(...)
            local list = {}
            for i = 1, select('#', ...) do list[i] = toJson((select(i, ...))) end
            raised[#raised + 1] = '{"name":"' .. key .. '","args":[' .. table.concat(list, ',') .. ']}'
        end
    end
    setmetatable(g_game, meta)
)lua";

// The folder compare.py gave, or "" when the cases run without it.
std::string readingsFolder()
{
    const char* folder = std::getenv("QUARVEL_READINGS");
    return folder ? folder : "";
}

json readJson(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("unable to read " + path);
    return json::parse(in);
}

void writeJson(const std::string& path, const json& value)
{
    std::ofstream out(path);
    out << value.dump(1) << '\n';
    if (!out)
        throw std::runtime_error("unable to write " + path);
}

std::vector<Profile> profilesOf(const json& requests)
{
    std::vector<Profile> profiles;
    for (const auto& name : requests.at("profiles"))
        profiles.push_back(Profile::byName(name.get<std::string>()));
    return profiles;
}

json logSince(const LogCapture& log)
{
    json lines = json::array();
    for (const Logger::LogMessage& message : log.messages())
        lines.push_back(message.message);
    return lines;
}

// The thing attributes the message layouts hang on, for every item type the client loaded, by the names
// the second reading gives them.
json itemAttributes()
{
    json items = json::object();
    for (const ThingTypePtr& type : g_things.getThingTypes(ThingCategoryItem)) {
        if (!type || type->isNull() || type->getId() == 0)
            continue;
        json names = json::array();
        const std::pair<const char*, bool> attributes[] = { { "stackable", type->isStackable() },
            { "fluid_container", type->isFluidContainer() }, { "splash", type->isSplash() },
            { "chargeable", type->isChargeable() }, { "animation", type->getAnimationPhases() >= 2 },
            { "container", type->isContainer() }, { "podium", type->isPodium() },
            { "classification", type->getClassification() != 0 }, { "wear_out", type->hasWearOut() },
            { "clock_expire", type->hasClockExpire() }, { "expire", type->hasExpire() },
            { "expire_stop", type->hasExpireStop() }, { "flag_221_5", type->hasExtraItemField() } };
        for (const auto& [name, on] : attributes)
            if (on)
                names.push_back(name);
        items[std::to_string(type->getId())] = names;
    }
    return items;
}

json popRaised()
{
    json events = json::array();
    g_lua.evaluateExpression("'[' .. table.concat(raised, ',') .. ']'");
    events = json::parse(g_lua.popString());
    runLuaChunk("raised = {}");
    return events;
}

class ServerReadings : public WorldEventTest
{
protected:
    ServerReadings()
        : WorldEventTest({})
    { }

    void SetUp() override
    {
        WorldEventTest::SetUp();
        // The challenge answers with the login, which is encrypted with the server's key.
        static const gameserver::RsaKey key = gameserver::RsaKey::generate();
        g_crypt.rsaSetPublicKey(key.modulus(), key.exponent());
        run(Recorder);
        m_log.restart();
    }

    json probe(const std::string& expression)
    {
        try {
            g_lua.evaluateExpression("toJson(" + expression + ")");
            return json::parse(g_lua.popString());
        } catch (const std::exception& e) {
            return json { { "probeError", e.what() } };
        }
    }

    thingstest::ScopedVfs m_vfs;
};

TEST_F(ServerReadings, EveryCatalogueBodyAsTheDispatcherReadsIt)
{
    const std::string folder = readingsFolder();
    if (folder.empty())
        GTEST_SKIP() << "run by tests/reference/compare.py";
    const json requests = readJson(folder + "/requests.json");
    // By profile, then by the body's place in the catalogue: the expressions to evaluate after it.
    const json probes = requests.value("probes", json::object());
    json out = json::array();
    const gameserver::Catalogue& catalogue = gameserver::Catalogue::instance();
    for (const Profile& profile : profilesOf(requests)) {
        setVersion(profile.clientVersion, profile.featureList());
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        g_map.clean();
        const auto protocol = ProtocolGame::create();
        // The player the messages describe, as a session hands it to its protocol; the probes see it as
        // `player`.
        const auto player = std::make_shared<LocalPlayer>();
        protocol->setLocalPlayer(player);
        g_lua.pushObject(player);
        g_lua.setGlobal("player");
        gameserver::Scene scene(gameserver::World::standard(), profile);
        const json asked = probes.value(profile.name, json::object());
        json bodies = json::array();
        for (const gameserver::CatalogueEntry* entry : catalogue.entriesFor(scene)) {
            const gameserver::Body body = catalogue.render(*entry, scene);
            // The view's centre and size before the body: the moves and floor changes are read against them.
            const Position centre = g_map.getCentralPosition();
            const AwareRange& range = g_map.getAwareRange();
            json reading { { "opcode", body.opcode }, { "parser", body.parser }, { "variant", body.variant },
                { "bytes", gameserver::hex(body.bytes) }, { "centre", { centre.x, centre.y, centre.z } },
                { "aware", { range.left + range.right + 1, range.top + range.bottom + 1 } } };
            run("raised = {}");
            m_log.restart();
            reading["consumed"] = consumedExactly(protocol, body.bytes);
            reading["events"] = popRaised();
            reading["log"] = logSince(m_log);
            json values = json::object();
            for (const auto& expression : asked.value(std::to_string(bodies.size()), json::array()))
                values[expression.get<std::string>()] = probe(expression.get<std::string>());
            reading["probes"] = values;
            bodies.push_back(reading);
        }
        out.push_back({ { "profile", profile.name }, { "version", profile.clientVersion },
            { "protocol_version", profile.protocolVersion }, { "features", profile.featureList() },
            { "items", itemAttributes() }, { "bodies", bodies } });
        g_things.terminate();
    }
    writeJson(folder + "/server.json", out);
}

class BuilderReadings : public StandInRequestsTest
{
protected:
    void SetUp() override
    {
        StandInRequestsTest::SetUp();
        run(Recorder);
        m_log.restart();
    }
};

TEST_F(BuilderReadings, EveryRequestAsItCrossesTheConnection)
{
    const std::string folder = readingsFolder();
    if (folder.empty())
        GTEST_SKIP() << "run by tests/reference/compare.py";
    const json requests = readJson(folder + "/requests.json");
    json out = json::array();
    for (const Profile& profile : profilesOf(requests)) {
        SCOPED_TRACE(profile.name);
        // The profile before left its features on.
        for (int f = 0; f < Qrv::LastGameFeature; ++f)
            g_game.setFeature(static_cast<Qrv::GameFeature>(f), false);
        ASSERT_NO_FATAL_FAILURE(startSession(profile));
        // The item requests read their items' types; loaded once the login, which checks the data files
        // the stand-in expects, is over.
        ASSERT_NO_FATAL_FAILURE(loadThings(profile));
        const std::vector<uint32_t> key = g_game.getProtocolGame()->getXteaKey();
        json calls = json::array();
        for (const json& call : requests.at("calls")) {
            if (call.contains("profiles")) {
                const auto& only = call.at("profiles");
                if (std::find(only.begin(), only.end(), profile.name) == only.end())
                    continue;
            }
            const std::string chunk = call.at("chunk").get<std::string>();
            m_log.restart();
            std::string error;
            json log;
            const std::vector<json> lines = linesBy([&] {
                try {
                    g_lua.runBuffer(chunk, "request");
                } catch (const std::exception& e) {
                    error = e.what();
                }
                log = logSince(m_log);
            });
            json frames = json::array();
            json standIn = json::array();
            for (const json& line : lines) {
                frames.push_back(line.value("frame", ""));
                standIn.push_back(line.value("name", ""));
            }
            calls.push_back({ { "id", call.at("id") }, { "frames", frames }, { "stand_in", standIn }, { "log", log },
                { "error", error }, { "events", popRaised() } });
        }
        out.push_back({ { "profile", profile.name }, { "version", profile.clientVersion },
            { "protocol_version", profile.protocolVersion }, { "features", profile.featureList() },
            { "items", itemAttributes() }, { "xtea_key", key }, { "calls", calls } });
        g_game.forceLogout();
        ASSERT_TRUE(sessiontest::pollUntil([] { return !g_game.isOnline(); }, std::chrono::seconds(15)));
        m_server.reset();
        g_things.terminate();
    }
    writeJson(folder + "/client.json", out);
}

} // namespace
