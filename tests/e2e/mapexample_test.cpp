// The worked example of the scripting guide, "log in and show the map": its work directory
// docs/examples/map-session run as the guide says, with server.lua written for the game-server
// stand-in, under a display of the test's own. The window's close logs the player out and ends the
// program in order.

#include <gtest/gtest.h>

#include <tools/fixturemaker/sprwriter.h>
#include <tools/gameserver/world.h>

#include "e2e/standin.h"
#include "xpeer.h"

namespace {

using namespace e2e;

const fs::path ExampleDir = fs::path(QUARVEL_SOURCE_DIR) / "docs" / "examples" / "map-session";

TEST(MapExample, LogsInShowsTheMapAndLogsOutOnClose)
{
    PrivateDisplay display;
    if (display.missing())
        GTEST_SKIP() << "needs Xvfb to give the program a display";
    ASSERT_FALSE(display.name().empty()) << display.failure();

    char pattern[] = "/tmp/quarvel-example-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    const fs::path work = root / "work";
    fs::copy(ExampleDir, work, fs::copy_options::recursive);
    fs::create_directories(root / "home");
    std::ofstream(root / "scenario.json") << R"({ "steps": [], "limit": 90000 })";

    StandInProcess standIn({ "--profile", "860", "--scenario", (root / "scenario.json").string(), "--log",
                               (root / "standin.jsonl").string(), "--things", (work / "things").string() },
        root / "standin.err");
    const json& hello = standIn.hello();
    ASSERT_FALSE(hello.is_discarded()) << readFile(root / "standin.err");

    // server.lua as a user fills it in, with the stand-in's values.
    const gameserver::World world = gameserver::World::standard();
    const gameserver::LoginData& login = world.login();
    const auto quoted = [](const std::string& text) { return json(text).dump(); };
    {
        std::ofstream server(work / "server.lua");
        server << "return {\n  host = '127.0.0.1',\n  port = " << hello["port"]
               << ",\n  clientVersion = " << hello["clientVersion"]
               << ",\n  protocolVersion = " << hello["protocolVersion"] << ",\n  features = { ";
        for (const json& feature : hello["features"])
            server << feature << ", ";
        server << "},\n  modulus = " << quoted(hello["rsa"]["modulus"])
               << ",\n  exponent = " << quoted(hello["rsa"]["exponent"]) << ",\n  world = " << quoted(world.name())
               << ",\n  account = " << quoted(login.account) << ",\n  password = " << quoted(login.password)
               << ",\n  character = " << quoted(login.character) << ",\n  token = " << quoted(login.token)
               << ",\n  sessionKey = " << quoted(login.sessionKey) << ",\n  things = '/things/Vorlen',\n}\n";
    }

    const gameserver::Position& start = world.player().position;
    const std::string inGame = "In the game as " + login.character + " at " + std::to_string(start.x) + " "
        + std::to_string(start.y) + " " + std::to_string(start.z);
    std::string output;
    int programExit = -1;
    {
        ProgramRun program(
            work, { "--user-dir=" + (root / "user").string() }, root / "home", display.name(), false, childSettings());
        const bool entered = program.waitFor(inGame, RunLimit);
        // The map is on the screen: the window shows the colour of the ground around the player.
        const auto rgba = fixtures::spriteColor(world.firstSprite(0, world.tile(start).front().item));
        const Peer peer(display.name());
        const ::Window window = peer.waitForWindow("Quarvel - Sarvoth", 800, 600);
        EXPECT_NE(window, 0u) << program.output();
        const bool groundShown = window != 0
            && Peer::waitUntil(
                [&] {
                    const std::vector<uint8_t> shot = peer.capture(window, 0, 0, 800, 600);
                    for (size_t i = 0; i + 3 < shot.size(); i += 4)
                        if (shot[i] == rgba[0] && shot[i + 1] == rgba[1] && shot[i + 2] == rgba[2])
                            return true;
                    return false;
                },
                RunLimit);
        EXPECT_TRUE(groundShown) << program.output();
        // The user closes the window, as the window manager asks for it.
        program.signal(SIGTERM);
        programExit = program.wait(RunLimit);
        output = program.output();
        EXPECT_TRUE(entered) << output;
    }
    const int standInExit = standIn.wait(RunLimit);
    SCOPED_TRACE(output);
    EXPECT_EQ(programExit, 0);
    EXPECT_EQ(standInExit, 0) << readFile(root / "standin.err");
    EXPECT_NE(output.find("Left the game"), std::string::npos);
    // The map drew its texts with the fonts the setup file names, and nothing failed.
    EXPECT_EQ(logLines(output, "error"), std::vector<std::string>());
    EXPECT_NE(readFile(root / "standin.jsonl").find("\"logout\""), std::string::npos);

    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
