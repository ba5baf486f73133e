// The program end to end: the game-server stand-in's program started for a profile, and the program
// started beside it on the work directory tests/e2e/work under a display of the test's own. The work
// directory's module logs in, walks, talks, opens the backpack and then listens to the stand-in's
// catalogue (or to its faults), writing one "e2e: " line per step; the test reads those lines, the
// stand-in's log of what the client sent, and the program's own log.
#include <chrono>
#include <csignal>
#include <filesystem>
#include <fstream>
#include <regex>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include <fcntl.h>
#include <poll.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <framework/graphics/image.h>
#include <tools/fixturemaker/sprwriter.h>
#include <tools/gameserver/profile.h>
#include <tools/gameserver/world.h>

#include "e2e/standin.h"
#include "programrun.h"

namespace fs = std::filesystem;
using nlohmann::json;
using namespace std::chrono_literals;

namespace {

using e2e::childSettings;
using e2e::readFile;
using e2e::RunLimit;
using e2e::StandInPath;
using e2e::StandInProcess;

const fs::path WorkDir = fs::path(QUARVEL_SOURCE_DIR) / "tests" / "e2e" / "work";

// What one run left: the module's lines, the program's whole log, the stand-in's log and packet.log.
struct RunResult
{
    int programExit { -1 };
    int standInExit { -1 };
    std::string output;
    std::vector<std::string> steps; // the module's lines, without "e2e: "
    std::vector<json> standInLog;
    std::string standInErrors;
    std::string packetLog;
    std::string screenshot; // the last of the module's screenshots, as a PNG

    size_t count(const std::string& step) const { return std::count(steps.begin(), steps.end(), step); }
    bool has(const std::string& step) const { return count(step) > 0; }
    size_t countStarting(const std::string& prefix) const
    {
        return std::count_if(
            steps.begin(), steps.end(), [&](const std::string& line) { return line.rfind(prefix, 0) == 0; });
    }
    // The client messages the stand-in decoded with this name.
    std::vector<json> received(const std::string& name) const
    {
        std::vector<json> out;
        for (const json& line : standInLog)
            if (line.value("dir", "") == "in" && line.value("name", "") == name)
                out.push_back(line);
        return out;
    }
    // The server messages the stand-in sent before its catalogue that held this body ("0x6D
    // parseCreatureMove"); the catalogue holds one of each body again.
    size_t sent(const std::string& body) const
    {
        size_t n = 0;
        for (const json& line : standInLog) {
            if (line.value("event", "") == "step" && line["step"].value("kind", "") == "catalogue")
                break;
            if (line.value("dir", "") == "out")
                for (const json& message : line["messages"])
                    n += message.get<std::string>().rfind(body, 0) == 0;
        }
        return n;
    }
    // The program's log lines of a level ("error", "warning"), their colours taken out.
    std::vector<std::string> logLines(const std::string& level) const { return e2e::logLines(output, level); }
};

size_t occurrences(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + what.size()))
        ++n;
    return n;
}

// The warnings the protocol-gaps document sets down, as patterns: each quoted text that names a parser,
// with its "{}" standing for any value.
std::vector<std::regex> documentedWarnings()
{
    // A quoted text may run over a line break of the document.
    const std::string doc = std::regex_replace(
        readFile(fs::path(QUARVEL_SOURCE_DIR) / "docs" / "protocol-gaps.md"), std::regex("\\n *"), " ");
    std::vector<std::regex> out;
    const std::regex quoted("\"(ProtocolGame::[^\"]+)\"");
    for (auto it = std::sregex_iterator(doc.begin(), doc.end(), quoted); it != std::sregex_iterator(); ++it) {
        std::string text = (*it)[1].str();
        std::string pattern;
        for (size_t i = 0; i < text.size(); ++i) {
            if (text.compare(i, 2, "{}") == 0) {
                pattern += ".+";
                ++i;
            } else if (std::string("\\^$.|?*+()[]{}").find(text[i]) != std::string::npos) {
                pattern += std::string("\\") + text[i];
            } else {
                pattern += text[i];
            }
        }
        out.emplace_back(pattern);
    }
    return out;
}

class EndToEndTest : public testing::TestWithParam<std::string>
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(fs::exists(ProgramPath)) << ProgramPath;
        ASSERT_TRUE(fs::exists(StandInPath)) << StandInPath;
        m_display = std::make_unique<PrivateDisplay>();
        if (m_display->missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(m_display->name().empty()) << m_display->failure();
    }

    void TearDown() override
    {
        m_display.reset();
        for (const fs::path& root : m_roots) {
            std::error_code error;
            fs::remove_all(root, error);
        }
    }

    const gameserver::Profile& profile() const { return gameserver::Profile::byName(GetParam()); }

    // One run: the stand-in with the scenario, the program beside it, both waited for.
    RunResult run(const std::string& kind, const json& scenario)
    {
        char pattern[] = "/tmp/quarvel-e2e-XXXXXX";
        RunResult result;
        if (!mkdtemp(pattern)) {
            ADD_FAILURE() << "no temporary folder";
            return result;
        }
        const fs::path root = pattern;
        m_roots.push_back(root);
        const fs::path work = root / "work";
        fs::copy(WorkDir, work, fs::copy_options::recursive);
        fs::create_directories(root / "home");
        std::ofstream(root / "scenario.json") << scenario.dump(2);

        StandInProcess standIn({ "--profile", GetParam(), "--scenario", (root / "scenario.json").string(), "--log",
                                   (root / "standin.jsonl").string(), "--things", (work / "things").string() },
            root / "standin.err");
        const json& hello = standIn.hello();
        if (hello.is_discarded()) {
            ADD_FAILURE() << "the stand-in printed no first line: " << readFile(root / "standin.err");
            return result;
        }

        const gameserver::World world = gameserver::World::standard();
        const gameserver::LoginData& login = world.login();
        std::ofstream session(work / "session.lua");
        const auto quoted = [](const std::string& text) { return json(text).dump(); };
        session << "return {\n  scenario = " << quoted(kind) << ",\n  profile = " << quoted(GetParam())
                << ",\n  clientVersion = " << hello["clientVersion"]
                << ",\n  protocolVersion = " << hello["protocolVersion"] << ",\n  features = { ";
        for (const json& feature : hello["features"])
            session << feature << ", ";
        session << "},\n  assets = " << (profile().usesAssets() ? "true" : "false") << ",\n  port = " << hello["port"]
                << ",\n  modulus = " << quoted(hello["rsa"]["modulus"])
                << ",\n  exponent = " << quoted(hello["rsa"]["exponent"]) << ",\n  worldName = " << quoted(world.name())
                << ",\n  account = " << quoted(login.account) << ",\n  password = " << quoted(login.password)
                << ",\n  character = " << quoted(login.character) << ",\n  token = " << quoted(login.token)
                << ",\n  sessionKey = " << quoted(login.sessionKey) << ",\n}\n";
        session.close();

        {
            ProgramRun program(work, { "--user-dir=" + (root / "user").string() }, root / "home", m_display->name(),
                false, childSettings());
            result.programExit = program.wait(RunLimit);
            result.output = program.output();
        }
        result.standInExit = standIn.wait(RunLimit);

        std::istringstream lines(result.output);
        for (std::string line; std::getline(lines, line);)
            if (const size_t at = line.find("e2e: "); at != std::string::npos)
                result.steps.push_back(line.substr(at + 5));
        std::istringstream logLines(readFile(root / "standin.jsonl"));
        for (std::string line; std::getline(logLines, line);)
            result.standInLog.push_back(json::parse(line));
        result.standInErrors = readFile(root / "standin.err");
        result.packetLog = readFile(root / "user" / "logs" / "packet.log");
        result.screenshot = readFile(root / "user" / "map3.png");
        return result;
    }

    std::unique_ptr<PrivateDisplay> m_display;
    std::vector<fs::path> m_roots;
};

std::string positionText(const gameserver::Position& position)
{
    return std::to_string(position.x) + " " + std::to_string(position.y) + " " + std::to_string(position.z);
}

// Login, the two steps east, the talk, the backpack, and then the whole catalogue of the profile with a
// ping answered after each body; the player leaves after the session's last message.
TEST_P(EndToEndTest, TheSessionAndTheWholeCatalogue)
{
    const json scenario = json::parse(R"({
      "steps": [
        { "expect": "walkEast", "within": 60000 },
        { "expect": "walkEast", "within": 30000 },
        { "expect": "talk", "within": 30000 },
        { "expect": "useItem", "within": 30000 },
        { "catalogue": { "skip": ["0x1F"] }, "within": 30000 }
      ],
      "replies": { "walks": ["confirm", "refuse"] },
      "limit": 90000
    })");
    const RunResult result = run("session", scenario);
    ASSERT_FALSE(HasFailure());
    SCOPED_TRACE(result.output);
    EXPECT_EQ(result.programExit, 0);
    EXPECT_EQ(result.standInExit, 0) << result.standInErrors;

    // The session as the module saw it.
    EXPECT_EQ(result.count("onGameStart"), 1u);
    const gameserver::Position start = gameserver::World::standard().player().position;
    const gameserver::Position east = start.translated(1, 0);
    EXPECT_TRUE(result.has("start position " + positionText(start) + " centre " + positionText(start)));
    EXPECT_TRUE(result.has("walked position " + positionText(east) + " centre " + positionText(east)));
    EXPECT_TRUE(result.has("onCancelWalk 1"));
    EXPECT_TRUE(result.has("after cancel position " + positionText(east) + " centre " + positionText(east)));
    EXPECT_TRUE(result.has("talk Hero|1|0|hello|" + positionText(east)));
    EXPECT_TRUE(result.has("onOpen 0 104 backpack items 103:7 105:0 109:0"));
    EXPECT_TRUE(result.has("onGameEnd"));

    // The screenshot after the map description: each tile in view whose stack in the stand-in's world is a
    // ground alone shows that ground's generated colour, and the centre tile the player's outfit as it faces.
    const ImagePtr shot = Image::loadFromMemory(result.screenshot, "map3.png");
    ASSERT_TRUE(shot);
    const gameserver::World world = gameserver::World::standard();
    const gameserver::Creature& player = world.player();
    const auto colourOf = [](const uint32_t sprite) {
        const auto rgba = fixtures::spriteColor(sprite);
        return static_cast<uint32_t>(rgba[0] | rgba[1] << 8 | rgba[2] << 16);
    };
    const std::regex tileLine(R"(tile (\d+) (\d+) (\d+) rect (-?\d+) (-?\d+) (\d+) (\d+))");
    std::set<uint16_t> groundsSeen;
    bool playerSeen = false;
    size_t tiles = 0;
    for (const std::string& step : result.steps) {
        std::smatch match;
        if (!std::regex_match(step, match, tileLine))
            continue;
        ++tiles;
        const gameserver::Position position { std::stoi(match[1]), std::stoi(match[2]), std::stoi(match[3]) };
        const int x = std::stoi(match[4]) + std::stoi(match[6]) / 2;
        const int y = std::stoi(match[5]) + std::stoi(match[7]) / 2;
        const auto& stack = world.tile(position);
        uint32_t expected = 0;
        if (position == player.position) {
            expected = colourOf(world.firstSprite(1, player.outfit.lookType) + static_cast<uint32_t>(player.direction));
            playerSeen = true;
        } else if (stack.size() == 1 && !stack.front().isCreature()) {
            expected = colourOf(world.firstSprite(0, stack.front().item));
            groundsSeen.insert(stack.front().item);
        } else {
            continue;
        }
        ASSERT_TRUE(x >= 0 && y >= 0 && x < shot->getWidth() && y < shot->getHeight()) << step;
        EXPECT_EQ(shot->getPixel(x, y) & 0xFFFFFF, expected) << step;
    }
    EXPECT_EQ(tiles, 15u * 11u);
    EXPECT_TRUE(playerSeen);
    EXPECT_EQ(groundsSeen, (std::set<uint16_t> { 100, 101, 102 }));

    // The session as the stand-in saw it.
    EXPECT_EQ(result.received("walkEast").size(), 2u);
    EXPECT_EQ(result.sent("0x6D parseCreatureMove"), 1u);
    EXPECT_EQ(result.sent("0xB5 parseCancelWalk"), 1u);
    const auto talks = result.received("talk");
    ASSERT_EQ(talks.size(), 1u);
    EXPECT_EQ(talks[0]["fields"].value("mode", -1), 1);
    EXPECT_EQ(talks[0]["fields"].value("channelId", 0), 0);
    EXPECT_EQ(talks[0]["fields"].value("text", ""), "hello");
    const auto uses = result.received("useItem");
    ASSERT_EQ(uses.size(), 1u);
    EXPECT_EQ(uses[0]["fields"].value("itemId", 0), 104);
    EXPECT_EQ(uses[0]["fields"]["position"], json::parse("[65535, 3, 0]"));
    EXPECT_EQ(result.sent("0x6E parseOpenContainer"), 1u);
    EXPECT_EQ(result.received("logout").size(), 1u);

    // Every body parsed: nothing unhandled, no exception, no error, only the documented warnings.
    EXPECT_EQ(occurrences(result.output, "Unhandled opcode"), 0u);
    EXPECT_EQ(occurrences(result.output, "ProtocolGame parse message exception"), 0u);
    EXPECT_TRUE(result.logLines("error").empty());
    const auto allowed = documentedWarnings();
    ASSERT_FALSE(allowed.empty());
    for (const std::string& warning : result.logLines("warning")) {
        const bool documented = std::any_of(allowed.begin(), allowed.end(),
            [&](const std::regex& pattern) { return std::regex_search(warning, pattern); });
        EXPECT_TRUE(documented) << warning;
    }
    EXPECT_EQ(result.packetLog, "");
    // Each body was followed by a ping the client answered; no step failed.
    for (const json& line : result.standInLog)
        EXPECT_NE(line.value("event", ""), "step failed") << line.dump();
}

// The stand-in's faults: each broken message is logged once (the three that throw with their packet.log
// record), the client answers the ping after each, and the message after them applies.
TEST_P(EndToEndTest, FaultsAreLoggedOnceAndTheSessionGoesOn)
{
    const json scenario = json::parse(R"({
      "steps": [
        { "fault": "truncated", "within": 60000 },
        { "fault": "thingIdZero", "within": 30000 },
        { "fault": "zAbove15", "within": 30000 },
        { "fault": "unknownOpcode", "within": 30000 },
        { "send": ["0xAA/plain", "0x28"], "within": 30000 }
      ],
      "limit": 90000
    })");
    const RunResult result = run("faults", scenario);
    ASSERT_FALSE(HasFailure());
    SCOPED_TRACE(result.output);
    EXPECT_EQ(result.programExit, 0);
    EXPECT_EQ(result.standInExit, 0) << result.standInErrors;
    EXPECT_EQ(result.count("onGameStart"), 1u);

    EXPECT_EQ(occurrences(result.output, "ProtocolGame parse message exception"), 3u);
    EXPECT_EQ(result.logLines("error").size(), 3u);
    EXPECT_EQ(occurrences(result.output, "Unhandled opcode 0x0C"), 1u);
    EXPECT_EQ(occurrences(result.output, "Unhandled opcode"), 1u);
    EXPECT_EQ(occurrences(result.packetLog, "[EXCEPTION]"), 3u) << result.packetLog;
    for (const char* opcode : { "current: 0xA0", "current: 0x6A", "current: 0x64" })
        EXPECT_EQ(occurrences(result.packetLog, opcode), 1u) << opcode << "\n" << result.packetLog;

    // The talk after the faults reached the module, and so did the death that ends the session.
    EXPECT_EQ(result.countStarting("talk Speaker|4|"), 1u);
    EXPECT_TRUE(result.has("onDeath"));
    EXPECT_TRUE(result.has("onGameEnd"));
    EXPECT_EQ(result.received("logout").size(), 1u);
    for (const json& line : result.standInLog)
        EXPECT_NE(line.value("event", ""), "step failed") << line.dump();
}

INSTANTIATE_TEST_SUITE_P(Profiles, EndToEndTest, testing::Values("860", "1098", "1340"),
    [](const testing::TestParamInfo<std::string>& info) { return "v" + info.param; });

} // namespace
