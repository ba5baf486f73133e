/*
 * Tests the command line mode that turns a .dat file into JSON, from argument parsing to the
 * finished document. The parsing test works on argument lists alone; the other two write a small
 * fixture file below the root of a ScopedVfs, run the dump on it and read the text back. The dump
 * works through the global g_game and g_things, so the client version and features it sets can
 * still be seen after it returns, while the thing manager is left terminated.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include <client/things/datdump.h>
#include <tools/fixturemaker/fixtureset.h>

#include "thingsfixture.h"

namespace {

std::vector<std::string> argsOf(std::initializer_list<const char*> list)
{
    return { list.begin(), list.end() };
}

// An unreadable file gives an empty string and no error, which is why the caller asserts that the
// text is not empty before parsing it. Binary mode keeps the line ends as written.
std::string readText(const std::filesystem::path& path)
{
    std::ifstream in(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>() };
}

} // namespace

TEST(DatDumpOptions, Parsing)
{
    auto args = argsOf({ "quarvel" });
    EXPECT_FALSE(DatDump::parseOptions(args).present);

    args = argsOf({ "quarvel", "--dump-dat-to-json=1098" });
    auto options = DatDump::parseOptions(args);
    EXPECT_TRUE(options.present);
    // A value made of digits is used twice: as the client version and to build the path under
    // data/things.
    EXPECT_EQ(options.datPath, "data/things/1098/Vorlen.dat");
    EXPECT_EQ(options.clientVersion, 1098);
    EXPECT_FALSE(options.compact);
    // parseOptions takes the list by reference and removes the options it consumed, value
    // included, so that just the program name is left. Since args is changed, it is filled anew
    // before each call.
    EXPECT_EQ(args, argsOf({ "quarvel" }));

    args = argsOf({ "quarvel", "--dump-dat-to-json", "1098", "--dump-dat-output", "out.json", "--dump-dat-compact" });
    options = DatDump::parseOptions(args);
    EXPECT_EQ(options.datPath, "data/things/1098/Vorlen.dat");
    EXPECT_EQ(options.outputPath, "out.json");
    EXPECT_TRUE(options.compact);
    EXPECT_EQ(args, argsOf({ "quarvel" }));

    args = argsOf({ "quarvel", "--dump-dat-to-json=860", "--dump-dat-output=x.json" });
    EXPECT_EQ(DatDump::parseOptions(args).outputPath, "x.json");

    // A value that is no number is the path of the file, read with the client version untouched.
    args = argsOf({ "quarvel", "--dump-dat-to-json=data/Vorlen.dat" });
    options = DatDump::parseOptions(args);
    EXPECT_EQ(options.datPath, "data/Vorlen.dat");
    EXPECT_EQ(options.clientVersion, 0);

    // The unknown option is refused both before and after the dump option, and an output option
    // without its value is reported as unknown instead of as lacking an argument.
    const struct
    {
        std::vector<std::string> args;
        const char* message;
    } failures[] = {
        { argsOf({ "quarvel", "--dump-dat-to-json" }),
            "--dump-dat-to-json requires an argument (e.g. --dump-dat-to-json=version)" },
        { argsOf({ "quarvel", "--dump-dat-to-json=1098", "--user-dir=/tmp" }),
            "unknown datdump argument: --user-dir=/tmp" },
        { argsOf({ "quarvel", "--verbose", "--dump-dat-to-json=1098" }), "unknown datdump argument: --verbose" },
        { argsOf({ "quarvel", "--dump-dat-to-json=1098", "--dump-dat-output" }),
            "unknown datdump argument: --dump-dat-output" },
    };
    for (const auto& failure : failures) {
        auto list = failure.args;
        try {
            DatDump::parseOptions(list);
            ADD_FAILURE() << failure.message;
        } catch (const std::runtime_error& e) {
            EXPECT_STREQ(e.what(), failure.message);
        }
    }
    args = argsOf({ "quarvel", "--dump-dat-to-json=99999999999" });
    // Eleven digits still count as a number and not as a path, but the value is beyond the 32-bit
    // range. std::out_of_range is no std::runtime_error, so a handler for the cases above would
    // not catch it.
    EXPECT_THROW(DatDump::parseOptions(args), std::out_of_range);
}

TEST(DatDump, WritesTheDocumentOfAGeneratedFile)
{
    const thingstest::ScopedVfs work;

    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1098);
    spec.signature = 0xABCD1234;
    // Each attribute is a code, its numbers and a text. Codes 0, 21, 25 and 24 of the first item
    // come back below as ground speed, light, elevation and displacement; codes 4, 28, 29 and 251
    // of the second as container, minimap colour, lens help and default action.
    spec.categories[0] = {
        thingstest::itemWith({ { 0, { 150 }, {} }, { 21, { 4, 200 }, {} }, { 25, { 16 }, {} }, { 24, { 3, 5 }, {} } }),
        thingstest::itemWith({ { 4, {}, {} }, { 28, { 12 }, {} }, { 29, { 1100 & 0xFF }, {} }, { 251, { 2 }, {} } }),
    };
    fixtures::ThingSpec creature;
    creature.groups.front().patternX = 4;
    creature.groups.front().phases = 3;
    spec.categories[1] = { creature };
    spec.categories[2] = { fixtures::ThingSpec {}, fixtures::ThingSpec {} };
    // The folder and base name have to match the path parseOptions builds from 1098,
    // data/things/1098/Vorlen.dat.
    fixtures::writeFixtureSet(work.root() / "data" / "things" / "1098", "Vorlen", spec);

    const std::string output = (work.root() / "dump.json").string();
    std::vector<std::string> args = { "quarvel", "--dump-dat-to-json=1098", "--dump-dat-output=" + output };
    const auto options = DatDump::parseOptions(args);
    g_gameConfig.setLastSupportedVersion(740); // the dump is not held to the limit
    std::ostringstream console;
    ASSERT_TRUE(DatDump::run(options, console));
    EXPECT_TRUE(console.str().empty());

    // The version's features are on: 32-bit sprites, animators and creature frame groups.
    EXPECT_EQ(g_game.getClientVersion(), 1098);
    EXPECT_TRUE(g_game.getFeature(Qrv::GameSpritesU32));
    EXPECT_TRUE(g_game.getFeature(Qrv::GameEnhancedAnimations));
    EXPECT_TRUE(g_game.getFeature(Qrv::GameIdleAnimations));

    const std::string text = readText(output);
    ASSERT_FALSE(text.empty());
    EXPECT_EQ(text.back(), '\n');
    // Many newlines mean the indented form; the compact form has exactly one, at its end.
    EXPECT_GT(std::count(text.begin(), text.end(), '\n'), 10);
    const auto document = nlohmann::json::parse(text);

    EXPECT_EQ(document["datSignature"], 0xABCD1234u);
    // The content revision is the low 16 bits of the signature: 0xABCD1234 gives 0x1234.
    EXPECT_EQ(document["contentRevision"], 0x1234);
    EXPECT_EQ(document["clientVersion"], 1098);
    const auto& categories = document["categories"];
    ASSERT_EQ(categories.size(), 4u);
    ASSERT_EQ(categories["items"].size(), 2u); // ids below 100 are left out
    EXPECT_EQ(categories["creatures"].size(), 1u);
    EXPECT_EQ(categories["effects"].size(), 2u);
    EXPECT_EQ(categories["missiles"].size(), 0u);

    const auto& ground = categories["items"][0];
    EXPECT_EQ(ground["id"], 100);
    EXPECT_EQ(ground["category"], "items");
    EXPECT_EQ(ground["name"], "");
    EXPECT_FALSE(ground.contains("description"));
    EXPECT_EQ(ground["groundSpeed"], 150);
    EXPECT_EQ(ground["elevation"], 16);
    EXPECT_EQ(ground["light"], (nlohmann::json { { "intensity", 4 }, { "color", 200 } }));
    EXPECT_EQ(ground["displacement"], (nlohmann::json { { "x", 3 }, { "y", 5 } }));
    // An attribute the item lacks is written as the string "none" and its key stays, so a reader
    // of the JSON meets two types under one key: 12 for the second item, "none" here.
    EXPECT_EQ(ground["minimapColor"], "none");
    EXPECT_EQ(ground["lensHelp"], "none");
    ASSERT_EQ(ground["flags"].size(), 45u);
    EXPECT_EQ(ground["flags"]["ground"], true);
    EXPECT_EQ(ground["flags"]["hasLight"], true);
    EXPECT_EQ(ground["flags"]["container"], "none");

    const auto& box = categories["items"][1];
    EXPECT_EQ(box["id"], 101);
    EXPECT_EQ(box["groundSpeed"], "none");
    EXPECT_EQ(box["displacement"], "none");
    EXPECT_EQ(box["minimapColor"], 12);
    EXPECT_EQ(box["lensHelp"], 1100 & 0xFF);
    EXPECT_EQ(box["flags"]["container"], true);
    EXPECT_EQ(box["flags"]["defaultAction"], true);

    const auto& outfit = categories["creatures"][0];
    EXPECT_EQ(outfit["category"], "creatures");
    EXPECT_EQ(outfit["patterns"], (nlohmann::json { { "x", 4 }, { "y", 1 }, { "z", 1 } }));
    EXPECT_EQ(outfit["size"], (nlohmann::json { { "width", 1 }, { "height", 1 }, { "layers", 1 } }));
    EXPECT_EQ(outfit["animationPhases"], 3);
    // Creatures leave these keys out altogether, unlike items, which keep them with "none".
    for (const char* key : { "groundSpeed", "elevation", "light", "minimapColor", "lensHelp", "flags" })
        EXPECT_FALSE(outfit.contains(key)) << key;

    // Keys in byte order.
    EXPECT_LT(text.find("\"animationPhases\""), text.find("\"category\""));
    EXPECT_LT(text.find("\"category\""), text.find("\"displacement\""));
    EXPECT_LT(text.find("\"patterns\""), text.find("\"size\""));

    // The manager is left terminated.
    EXPECT_FALSE(g_things.getNullThingType());
}

TEST(DatDump, CompactToStandardOutputAndFailures)
{
    const thingstest::ScopedVfs work;
    fixtures::DatSpec spec;
    spec.format = fixtures::DatFormat::forVersion(1057);
    spec.categories[0] = { fixtures::ThingSpec {} };
    fixtures::writeFixtureSet(work.root() / "data" / "things" / "1057", "Vorlen", spec);

    auto args = argsOf({ "quarvel", "--dump-dat-to-json=1057", "--dump-dat-compact" });
    std::ostringstream console;
    ASSERT_TRUE(DatDump::run(DatDump::parseOptions(args), console));
    const std::string text = console.str();
    EXPECT_EQ(std::count(text.begin(), text.end(), '\n'), 1);
    EXPECT_EQ(text.back(), '\n');
    EXPECT_EQ(nlohmann::json::parse(text)["categories"]["items"].size(), 1u);
    EXPECT_TRUE(g_game.getFeature(Qrv::GameIdleAnimations));

    // The options are filled in by hand here and below, so these failures come from run itself and
    // not from parseOptions.
    DatDumpOptions missing;
    missing.present = true;
    missing.datPath = "data/things/1000/Vorlen.dat";
    missing.clientVersion = 1000;
    try {
        DatDump::run(missing, console);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_STREQ(e.what(), "unable to load DAT file: data/things/1000/Vorlen.dat");
    }

    DatDumpOptions empty;
    try {
        DatDump::run(empty, console);
        ADD_FAILURE();
    } catch (const std::invalid_argument& e) {
        EXPECT_STREQ(e.what(), "--dump-dat-to-json requires a DAT file path (e.g. --dump-dat-to-json=data/Vorlen.dat)");
    }

    // The input exists this time, so the failure is that of the output: its parent folders are not
    // created on demand.
    DatDumpOptions unwritable;
    unwritable.datPath = "data/things/1057/Vorlen.dat";
    unwritable.outputPath = (work.root() / "no" / "such" / "folder" / "out.json").string();
    try {
        DatDump::run(unwritable, console);
        ADD_FAILURE();
    } catch (const std::runtime_error& e) {
        EXPECT_EQ(std::string(e.what()), "unable to open output file: " + unwritable.outputPath);
    }
}
