// The game configuration read from a setup file of the test, and the game's fonts loaded through a
// font source of the test.
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <framework/core/resourcemanager.h>

#include "testsupport.h"

namespace {

// Fonts made by name; a name it does not know answers with the default font, as the font manager
// does. Loading a TrueType font registers "<file>@<size>" (empty for the file "missing.ttf").
class TestFontSource : public GameFontSource
{
public:
    // The arguments of one loadTTFFont call, kept so that a test can see how a descriptor was
    // split.
    struct Load
    {
        std::string file;
        int size;
        int strokeWidth;
        Color strokeColor;
    };

    std::string loadTTFFont(
        const std::string& file, const int size, const int strokeWidth, const Color& strokeColor) override
    {
        // Recorded before the file name is looked at, so a failed load counts as well:
        // "missing.ttf|12" expects one load.
        loads.push_back({ file, size, strokeWidth, strokeColor });
        if (file == "missing.ttf")
            return {};
        // The stroke is not part of the name, so the same file and size with another stroke
        // replaces the font stored before.
        const std::string name = file + "@" + std::to_string(size);
        fonts[name] = makeFont();
        return name;
    }

    Font getFont(const std::string& name) override
    {
        // Unknown names are recorded too. Tests compare the whole list in order: creature,
        // animated, static, widget, item count.
        requests.push_back(name);
        const auto it = fonts.find(name);
        if (it == fonts.end())
            return { defaultFont, "default" };
        return { it->second, name };
    }

    void setDefaultWidgetFont(const BitmapFontPtr& font) override { widgetDefault = font; }

    // A font is never looked into here, so a shared owner of an unrelated object stands for one.
    BitmapFontPtr makeFont()
    {
        // The pointer shares ownership of the int but has the type of a font. The last copy
        // therefore frees an int and no BitmapFont destructor runs. Each call gives a new address,
        // which lets tests tell fonts apart by pointer; reading through it would be undefined
        // behaviour.
        auto owner = std::make_shared<int>(0);
        return BitmapFontPtr(owner, reinterpret_cast<BitmapFont*>(owner.get()));
    }

    std::map<std::string, BitmapFontPtr> fonts;
    // Built while the members are being initialised, which works because makeFont touches no
    // member.
    BitmapFontPtr defaultFont { makeFont() };
    // Null until setDefaultWidgetFont is called.
    BitmapFontPtr widgetDefault;
    std::vector<Load> loads;
    std::vector<std::string> requests;
};

// Runs each test on a default configuration, with an empty temporary folder as a search path, and
// puts the global configuration back afterwards. A test writes its setup file, calls init, sets a
// font source and then loads the fonts.
class GameConfigTest : public testing::Test
{
protected:
    void SetUp() override
    {
        // mkdtemp replaces the X's in this buffer, so the string must be writable and m_root can
        // be taken from it only after the call.
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-gameconfig-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string()));
        // The copy has to come before the reset on the next line, or TearDown would have only the
        // defaults to put back.
        m_saved = g_gameConfig;
        g_gameConfig = GameConfig();
        m_log.restart();
    }

    void TearDown() override
    {
        // A test's font source is a local that is gone by now. Putting the saved configuration
        // back also replaces the one that was given its address.
        g_gameConfig = m_saved;
        g_resources.terminate();
        // With an error code, a folder that cannot be removed does not throw out of TearDown.
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    void writeSetup(const std::string& text) const
    {
        // A stream does not create missing folders. A folder that already exists is no error, so
        // loops can call this for every row.
        std::filesystem::create_directories(m_root / "data");
        // Opening truncates the file, so each call replaces the whole setup. The temporary stream
        // closes at the end of the statement, which puts the text on disk before init reads it.
        std::ofstream(m_root / "data" / "setup.qvml") << text;
    }

    bool loggedHere(const std::string& text) const { return m_log.contains(text); }

    std::filesystem::path m_root;
    GameConfig m_saved;
    LogCapture m_log;
};

TEST_F(GameConfigTest, WithoutGameNodeEveryValueKeepsItsDefault)
{
    // The sprite size of 64 stands under "other", so the 32 expected below shows that only the
    // game node counts.
    writeSetup("other\n  sprite-size: 64\nfont\n  widget: my-widget-font\n");
    g_gameConfig.init();
    const GameConfig& c = g_gameConfig;

    EXPECT_EQ(c.getSpriteSize(), 32);
    EXPECT_EQ(c.getLastSupportedVersion(), 740);
    EXPECT_FALSE(c.isDrawingTyping());
    EXPECT_EQ(c.getTypingIcon(), "/images/game/console/typing");
    EXPECT_EQ(c.getMapViewPort(), Size(8, 6));
    EXPECT_EQ(c.getMapMaxZ(), 15);
    EXPECT_EQ(c.getMapSeaFloor(), 7);
    EXPECT_EQ(c.getMapUndergroundFloorRange(), 2);
    EXPECT_EQ(c.getMapAwareUndergroundFloorRange(), 2);
    EXPECT_FALSE(c.isExtendedViewUI());
    EXPECT_EQ(c.getTileMaxElevation(), 24);
    EXPECT_EQ(c.getTileMaxThings(), 10);
    EXPECT_EQ(c.getTileTransparentFloorViewRange(), 2);
    EXPECT_FALSE(c.isDrawingInformationByWidget());
    EXPECT_TRUE(c.isForcingNewWalkingFormula());
    EXPECT_FALSE(c.isAdjustCreatureInformationBasedCropSize());
    EXPECT_TRUE(c.isUseCropSizeForUIDraw());
    EXPECT_EQ(c.getShieldBlinkTicks(), 500);
    EXPECT_EQ(c.getVolatileSquareDuration(), 1000);
    EXPECT_EQ(c.getCreatureDiagonalWalkSpeed(), 3.0);
    EXPECT_EQ(c.getPlayerDiagonalWalkSpeed(), 3.0);
    EXPECT_EQ(c.getInvisibleTicksPerFrame(), 500);
    EXPECT_EQ(c.getItemTicksPerFrame(), 500);
    EXPECT_EQ(c.getEffectTicksPerFrame(), 75);
    EXPECT_EQ(c.getMissileTicksPerFrame(), 75);
    EXPECT_EQ(c.getAnimatedTextDuration(), 1000);
    EXPECT_EQ(c.getStaticDurationPerCharacter(), 60);
    EXPECT_EQ(c.getMinStaticTextDuration(), 3000);

    // The font node stands beside the game node, so it is read without one.
    TestFontSource fonts;
    g_gameConfig.setFontSource(&fonts);
    g_gameConfig.loadFonts();
    // Only the widget name comes from the file; the other four are built-in names, with the
    // smaller font for item counts.
    EXPECT_EQ(fonts.requests,
        (std::vector<std::string> { "verdana-11px-rounded", "verdana-11px-rounded", "verdana-11px-rounded",
            "my-widget-font", "verdana-8px-rounded" }));
}

TEST_F(GameConfigTest, EveryKeyIsReadFromItsNode)
{
    // Every value differs from its default, so a key that was skipped would show. The unknown key
    // near the end must not stop the reading, because the map node after it still has to change
    // max-z from 14 to 13.
    writeSetup("game\n"
               "  sprite-size: 64\n"
               "  draw-typing: true\n"
               "  typing-icon: /images/typing\n"
               "  map\n"
               "    viewport: 10 7\n"
               "    max-z: 14\n"
               "    sea-floor: 6\n"
               "    underground-floor: 3\n"
               "    aware-underground-floor-range: 4\n"
               "    extended-view-ui: true\n"
               "  tile\n"
               "    max-elevation: 20\n"
               "    max-things: 12\n"
               "    transparent-floor-view-range: 5\n"
               "  creature\n"
               "    draw-information-by-widget-beta: true\n"
               "    force-new-walking-formula: false\n"
               "    adjust-creature-information-based-crop-size: true\n"
               "    use-crop-size-for-ui-draw: false\n"
               "    shield-blink-ticks: 250\n"
               "    volatile-square-duration: 800\n"
               "    diagonal-walk-speed: 2.5\n"
               "  player\n"
               "    diagonal-walk-speed: 1.5\n"
               "  render\n"
               "    invisible-ticks-per-frame: 400\n"
               "    item-ticks-per-frame: 300\n"
               "    effect-ticks-per-frame: 50\n"
               "    missile-ticks-per-frame: 60\n"
               "    animated-text-duration: 900\n"
               "    static-duration-per-character: 70\n"
               "    min-static-text-duration: 2000\n"
               "  unknown-key: 5\n"
               "  map\n"
               "    max-z: 13\n");
    g_gameConfig.init();
    const GameConfig& c = g_gameConfig;

    EXPECT_EQ(c.getSpriteSize(), 64);
    EXPECT_TRUE(c.isDrawingTyping());
    EXPECT_EQ(c.getTypingIcon(), "/images/typing");
    EXPECT_EQ(c.getMapViewPort(), Size(10, 7));
    // A key read again wins, also from a second node of the same name.
    EXPECT_EQ(c.getMapMaxZ(), 13);
    // The second map node holds only max-z, and the values read from the first one stay.
    EXPECT_EQ(c.getMapSeaFloor(), 6);
    EXPECT_EQ(c.getMapUndergroundFloorRange(), 3);
    EXPECT_EQ(c.getMapAwareUndergroundFloorRange(), 4);
    EXPECT_TRUE(c.isExtendedViewUI());
    EXPECT_EQ(c.getTileMaxElevation(), 20);
    EXPECT_EQ(c.getTileMaxThings(), 12);
    EXPECT_EQ(c.getTileTransparentFloorViewRange(), 5);
    EXPECT_TRUE(c.isDrawingInformationByWidget());
    EXPECT_FALSE(c.isForcingNewWalkingFormula());
    EXPECT_TRUE(c.isAdjustCreatureInformationBasedCropSize());
    EXPECT_FALSE(c.isUseCropSizeForUIDraw());
    EXPECT_EQ(c.getShieldBlinkTicks(), 250);
    EXPECT_EQ(c.getVolatileSquareDuration(), 800);
    // Creature and player share the key name diagonal-walk-speed; the different values 2.5 and 1.5
    // show that each node fills its own field.
    EXPECT_EQ(c.getCreatureDiagonalWalkSpeed(), 2.5);
    EXPECT_EQ(c.getPlayerDiagonalWalkSpeed(), 1.5);
    EXPECT_EQ(c.getInvisibleTicksPerFrame(), 400);
    EXPECT_EQ(c.getItemTicksPerFrame(), 300);
    EXPECT_EQ(c.getEffectTicksPerFrame(), 50);
    EXPECT_EQ(c.getMissileTicksPerFrame(), 60);
    EXPECT_EQ(c.getAnimatedTextDuration(), 900);
    EXPECT_EQ(c.getStaticDurationPerCharacter(), 70);
    EXPECT_EQ(c.getMinStaticTextDuration(), 2000);
}

// Values are cut to their field's width; a divisor that the cut leaves at 0 is refused with a
// logged error, while every other cut stays.
TEST_F(GameConfigTest, WidthCutsStayAndZeroDivisorsAreRefused)
{
    struct Case
    {
        // Empty for a key that stands directly under the game node.
        const char* node;
        const char* key;
        const char* value;
        // Reads the global configuration when called, so it sees what the current row loaded and
        // not the state at the time the table was built.
        std::function<int()> read;
        int expected;
        // True when init must log the error and leave the default in place.
        bool refused;
    };
    // The sprite size, max-things and max-z keep 8 bits: 300 - 256 = 44, -1 becomes 255 and 256
    // becomes 0. The render values keep 16 bits: 65536 and 131072 become 0, and 65611 - 65536 =
    // 75. That 75 equals the default, so this row differs from a refused one only by the absent
    // error. A 0 is refused for some keys but stays for max-z and min-static-text-duration.
    const std::vector<Case> cases {
        { "", "sprite-size", "300", [] { return g_gameConfig.getSpriteSize(); }, 44, false },
        { "", "sprite-size", "256", [] { return g_gameConfig.getSpriteSize(); }, 32, true },
        { "", "sprite-size", "-1", [] { return g_gameConfig.getSpriteSize(); }, 255, false },
        { "tile", "max-things", "300", [] { return g_gameConfig.getTileMaxThings(); }, 44, false },
        { "map", "max-z", "256", [] { return g_gameConfig.getMapMaxZ(); }, 0, false },
        { "render", "item-ticks-per-frame", "65536", [] { return g_gameConfig.getItemTicksPerFrame(); }, 500, true },
        { "render", "effect-ticks-per-frame", "65611", [] { return g_gameConfig.getEffectTicksPerFrame(); }, 75,
            false },
        { "render", "missile-ticks-per-frame", "0", [] { return g_gameConfig.getMissileTicksPerFrame(); }, 75, true },
        { "render", "invisible-ticks-per-frame", "0", [] { return g_gameConfig.getInvisibleTicksPerFrame(); }, 500,
            true },
        { "render", "animated-text-duration", "131072", [] { return g_gameConfig.getAnimatedTextDuration(); }, 1000,
            true },
        { "render", "min-static-text-duration", "0", [] { return g_gameConfig.getMinStaticTextDuration(); }, 0, false },
    };
    for (const Case& c : cases) {
        // Each row is measured against the defaults: sprite size 256 expects 32, not the 44 read
        // by the row before it.
        g_gameConfig = GameConfig();
        // For "tile" this gives a "  tile" line and a four-space indent for the key; for an empty
        // node just the two spaces that place the key under game.
        const std::string node = *c.node ? std::string("  ") + c.node + "\n    " : "  ";
        writeSetup("game\n" + node + c.key + ": " + c.value + "\n");
        // Made before init so that it catches the error, and anew for each row so that an earlier
        // row's error cannot answer for this one.
        const LogCapture mark;
        g_gameConfig.init();
        EXPECT_EQ(c.read(), c.expected) << c.key << " " << c.value;
        // The message quotes the value as written, "sprite-size 256 is 0 in", not as cut.
        // Comparing with the flag also checks that accepted rows log no such error.
        EXPECT_EQ(mark.contains(std::string(c.key) + " " + c.value + " is 0 in"), c.refused) << c.key << " " << c.value;
    }
}

TEST_F(GameConfigTest, AFileThatFailsChangesNothingAndTheStartupFontsStillApply)
{
    // The sprite size is valid and stands before the bad max-z, yet 32 is expected below: a file
    // that fails part-way applies none of its values.
    writeSetup("game\n  sprite-size: 64\n  map\n    max-z: deep\n");
    GameConfig::FontNames startup;
    startup.widget = "startup-widget";
    g_gameConfig.init(startup);
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 32);
    EXPECT_EQ(g_gameConfig.getMapMaxZ(), 15);
    EXPECT_TRUE(loggedHere("Unable to read the game configuration '/data/setup.qvml'"));
    EXPECT_TRUE(loggedHere("failed to cast node value 'deep' to type 'int'"));

    // The second way to fail is a file that is not there at all.
    std::filesystem::remove(m_root / "data" / "setup.qvml");
    // This clears the widget name in the argument only. The requests below still expect
    // "startup-widget" from the first init, since an empty start-up name leaves the name already
    // set.
    startup = {};
    startup.staticText = "startup-static";
    startup.itemCount = "startup-count";
    g_gameConfig.init(startup);
    EXPECT_EQ(g_gameConfig.getSpriteSize(), 32);

    TestFontSource fonts;
    g_gameConfig.setFontSource(&fonts);
    g_gameConfig.loadFonts();
    EXPECT_EQ(fonts.requests,
        (std::vector<std::string> {
            "verdana-11px-rounded", "verdana-11px-rounded", "startup-static", "startup-widget", "startup-count" }));
}

TEST_F(GameConfigTest, StartupFontsOverrideTheSetupFile)
{
    // The file names all five fonts and the start-up names only two, so the expected list shows
    // both the override and the file names kept where the start-up name is empty.
    writeSetup("font\n  widget: file-widget\n  static-text: file-static\n  animated-text: file-animated\n"
               "  creature-text: file-creature\n  item-count: file-count\n");
    GameConfig::FontNames startup;
    startup.animatedText = "startup-animated";
    startup.creatureText = "startup-creature";
    g_gameConfig.init(startup);
    TestFontSource fonts;
    g_gameConfig.setFontSource(&fonts);
    g_gameConfig.loadFonts();
    EXPECT_EQ(fonts.requests,
        (std::vector<std::string> {
            "startup-creature", "startup-animated", "file-static", "file-widget", "file-count" }));
}

TEST_F(GameConfigTest, TrueTypeDescriptorsBecomeTheNamesOfTheLoadedFonts)
{
    // The stroke fields are compared only when one load is expected; in rows with no load they are
    // fillers. An empty warning means that the log is not checked, not that it must be quiet.
    struct Case
    {
        std::string descriptor;
        // The name the font is fetched by afterwards.
        std::string fetched;
        int loads;
        int strokeWidth;
        Color strokeColor;
        std::string warning;
    };
    // A descriptor reads as file, size, stroke width and stroke colour, split by bars. A size that
    // is missing, not a number or not above 0 means no load, and the whole descriptor is then
    // asked for as a name. Bad stroke parts do not prevent the load: width -3 or "wide" becomes 0
    // and an unreadable colour becomes black. When the load itself fails, as for missing.ttf, the
    // descriptor also stays the name.
    const std::vector<Case> cases {
        { "x.ttf|12", "x.ttf@12", 1, 0, Color::black, "" },
        { "x.ttf|0", "x.ttf|0", 0, 0, Color::black, "TTF size must be > 0 in font descriptor: x.ttf|0" },
        { "x.ttf|-4", "x.ttf|-4", 0, 0, Color::black, "TTF size must be > 0 in font descriptor: x.ttf|-4" },
        { "x.ttf|big", "x.ttf|big", 0, 0, Color::black, "Invalid TTF size in font descriptor: x.ttf|big" },
        { "x.ttf|14|2|#ff0000", "x.ttf@14", 1, 2, Color::red, "" },
        { "x.ttf|14|-3|no-colour", "x.ttf@14", 1, 0, Color::black,
            "Invalid stroke color in font descriptor: x.ttf|14|-3|no-colour" },
        { "x.ttf|14|wide", "x.ttf@14", 1, 0, Color::black, "" },
        { "plain-font", "plain-font", 0, 0, Color::black, "" },
        { "x.ttf|", "x.ttf|", 0, 0, Color::black, "" },
        { "missing.ttf|12", "missing.ttf|12", 1, 0, Color::black, "" },
    };
    for (const Case& c : cases) {
        // Besides restoring the default names, this drops the configuration that was given the
        // previous row's font source, which died with that pass of the loop.
        g_gameConfig = GameConfig();
        writeSetup("font\n  creature-text: \"" + c.descriptor + "\"\n");
        g_gameConfig.init();
        TestFontSource fonts;
        g_gameConfig.setFontSource(&fonts);
        const LogCapture mark;
        g_gameConfig.loadFonts();

        // The other four fonts keep built-in names without a bar, so every load counted here comes
        // from the creature text. The assertion must stop the test on a mismatch, because loads[0]
        // is read next.
        ASSERT_EQ(fonts.loads.size(), size_t(c.loads)) << c.descriptor;
        if (c.loads == 1) {
            EXPECT_EQ(fonts.loads[0].file, c.descriptor.substr(0, c.descriptor.find('|'))) << c.descriptor;
            EXPECT_EQ(fonts.loads[0].strokeWidth, c.strokeWidth) << c.descriptor;
            EXPECT_EQ(fonts.loads[0].strokeColor, c.strokeColor) << c.descriptor;
        }
        // The creature font is fetched first, so its name is at index 0.
        EXPECT_EQ(fonts.requests.at(0), c.fetched) << c.descriptor;
        if (!c.warning.empty()) {
            EXPECT_TRUE(mark.contains(c.warning)) << c.descriptor;
        }
    }
}

TEST_F(GameConfigTest, LoadedFontsAnswerByNameAndTheWidgetFontBecomesTheDefault)
{
    writeSetup("font\n  widget: \"w.ttf|11\"\n  static-text: known\n");
    g_gameConfig.init();
    TestFontSource fonts;
    // Registered by hand before loadFonts, so that a plain name can be found without a TrueType
    // load.
    fonts.fonts["known"] = fonts.makeFont();
    g_gameConfig.setFontSource(&fonts);
    g_gameConfig.loadFonts();

    EXPECT_EQ(g_gameConfig.getWidgetTextFontName(), "w.ttf@11");
    EXPECT_EQ(g_gameConfig.getStaticTextFontName(), "known");
    // A name the font manager does not know gives its default font, with that font's name.
    EXPECT_EQ(g_gameConfig.getCreatureNameFontName(), "default");
    EXPECT_EQ(g_gameConfig.getAnimatedTextFontName(), "default");
    EXPECT_EQ(g_gameConfig.getStaticTextFont(), fonts.fonts["known"]);
    EXPECT_EQ(g_gameConfig.getItemCountFont(), fonts.defaultFont);
    ASSERT_NE(g_gameConfig.getWidgetTextFont(), nullptr);
    EXPECT_EQ(fonts.widgetDefault, g_gameConfig.getWidgetTextFont());

    // The descriptor was replaced: loading again fetches the loaded font instead of loading anew.
    g_gameConfig.loadFonts();
    // The widget name is now "w.ttf@11", which has no bar and so is only looked up; the count
    // stays at the one load of the first call.
    EXPECT_EQ(fonts.loads.size(), 1u);

    // The test's font source still owns its fonts here, so the null pointers expected below can
    // come only from the configuration letting go of its own.
    g_gameConfig.terminate();
    for (const BitmapFontPtr& font : { g_gameConfig.getCreatureNameFont(), g_gameConfig.getAnimatedTextFont(),
             g_gameConfig.getStaticTextFont(), g_gameConfig.getWidgetTextFont(), g_gameConfig.getItemCountFont() })
        EXPECT_EQ(font, nullptr);
}

} // namespace
