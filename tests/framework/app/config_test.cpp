/*
 * Runs the configuration manager and its documents against real files in a write folder, checking
 * both what they answer in memory and what reaches the disk. The tests share two globals,
 * `g_resources` and `g_configs`, which the fixture sets up in that order and takes down in
 * reverse. Ending the manager saves the settings document, so tests call `terminate()` halfway,
 * look at the file, and call `init()` again to act as the next run of the program. Startup values
 * come from `config.ini`, which `init()` reads, so a test that needs one writes it first.
 */
#include <framework/app/configmanager.h>
#include <framework/core/logger.h>
#include <framework/qvml/qvmlnode.h>

#include "framework/core/vfsfixture.h"
#include "testsupport.h"

namespace fs = std::filesystem;

namespace {

// The manager is a global that tests end and restart in their own bodies, so the fixture's
// `terminate()` may be the second in a row, as after the asset password test.
class ConfigTest : public VfsTest
{
protected:
    void SetUp() override
    {
        VfsTest::SetUp();
        // The configurations read and write through the program's one resource manager.
        g_resources.init(nullptr);
        fs::create_directories(m_root / "write");
        // The write folder has to be in place before the manager's `init()`, which already looks
        // for `config.ini`. None exists here, so every test starts with the default startup
        // values.
        ASSERT_TRUE(g_resources.setWriteDir((m_root / "write").string()));
        g_configs.init();
    }
    void TearDown() override
    {
        // The manager goes first: ending it saves the settings, and that still needs the resource
        // manager and its write folder.
        g_configs.terminate();
        g_resources.terminate();
        VfsTest::TearDown();
    }

    // Reads the file under the real write folder instead of asking a `Config`, so a test sees what
    // was saved and not what is still held in memory.
    std::string written(const std::string& name) { return readRealFile(m_root / "write" / name); }
};

TEST_F(ConfigTest, ValuesListsAndNodes)
{
    Config config;
    config.setValue("name", "first");
    // A second value under the same key replaces the first. The size stays 0 because a plain value
    // has no children, unlike the list of three below.
    config.setValue("name", "second");
    EXPECT_EQ(config.getValue("name"), "second");
    EXPECT_EQ(config.getNodeSize("name"), 0);
    // Setting an empty value removes the key, and an empty list does the same below. `getValue`
    // answers an absent key with an empty string, so only `exists` shows the removal.
    config.setValue("name", "");
    EXPECT_FALSE(config.exists("name"));
    EXPECT_EQ(config.getValue("absent"), "");

    config.setList("list", { "a", "b", "c" });
    EXPECT_EQ(config.getList("list"), (std::vector<std::string> { "a", "b", "c" }));
    EXPECT_EQ(config.getNodeSize("list"), 3);
    config.setList("list", {});
    EXPECT_FALSE(config.exists("list"));

    const QVMLNodePtr node = QVMLNode::create("anything");
    node->addTaggedChild("x", "1");
    config.setNode("window", node);
    // Added to the caller's node after it was set: the stored size stays 1, which shows the two
    // are separate. Merging then gives 2, not 3, as `x` is already there and only `y` is new.
    node->addTaggedChild("y", "2");
    // The document holds a copy, retagged with the key.
    EXPECT_EQ(config.getNode("window")->tag(), "window");
    EXPECT_EQ(config.getNodeSize("window"), 1);
    config.mergeNode("window", node);
    EXPECT_EQ(config.getNodeSize("window"), 2);

    // This document was neither loaded from a file nor given a name, so there is nowhere to save
    // it.
    EXPECT_FALSE(config.save());
    EXPECT_FALSE(config.isLoaded());
}

TEST_F(ConfigTest, SettingsRememberTheirFileAndAreSavedAtTheEnd)
{
    // The null result only says that nothing was loaded. The settings document exists all the same
    // and keeps the name, so the first save can create the file.
    EXPECT_EQ(g_configs.loadSettings("/settings.qvml"), nullptr);
    ASSERT_TRUE(g_configs.getSettings());
    EXPECT_EQ(g_configs.getSettings()->getFileName(), "/settings.qvml");
    g_configs.getSettings()->setValue("volume", "75");
    // An empty name is refused and leaves the earlier one in force: the save at the end still goes
    // to `settings.qvml`.
    EXPECT_EQ(g_configs.loadSettings(""), nullptr);
    EXPECT_TRUE(logged("Must provide a configuration file to load."));

    g_configs.terminate();
    EXPECT_NE(written("settings.qvml").find("volume: 75"), std::string::npos);

    g_configs.init();
    const ConfigPtr settings = g_configs.loadSettings("/settings.qvml");
    ASSERT_TRUE(settings);
    EXPECT_EQ(settings->getValue("volume"), "75");
}

TEST_F(ConfigTest, LoadedConfigsAreCachedAndCreatedOnDisk)
{
    // `load` does not make a missing file, while `create` writes one at once. After that `load`
    // and `get` hand out the same object, so its holders see each other's changes.
    EXPECT_EQ(g_configs.load("/missing.qvml"), nullptr);
    const ConfigPtr created = g_configs.create("/hotkeys.qvml");
    ASSERT_TRUE(created);
    EXPECT_TRUE(fs::exists(m_root / "write/hotkeys.qvml"));
    EXPECT_EQ(g_configs.load("/hotkeys.qvml"), created);
    EXPECT_EQ(g_configs.get("/hotkeys.qvml"), created);

    // A default node is written at once.
    const QVMLNodePtr defaults = QVMLNode::create("defaults");
    defaults->addTaggedChild("f1", "say hi");
    EXPECT_EQ(created->getOrCreateNode("keys", defaults), defaults);
    EXPECT_NE(written("hotkeys.qvml").find("f1: say hi"), std::string::npos);
    EXPECT_EQ(created->getOrCreateNode("other", nullptr), nullptr);

    // Other configurations are not saved at the end, only by their own save.
    created->setValue("unsaved", "1");
    // The first call drops the document from the cache, the second finds nothing to drop.
    EXPECT_TRUE(g_configs.unload("/hotkeys.qvml"));
    EXPECT_FALSE(g_configs.unload("/hotkeys.qvml"));
    EXPECT_EQ(written("hotkeys.qvml").find("unsaved"), std::string::npos);
}

TEST_F(ConfigTest, UnreadableSettingsAreKeptAside)
{
    makeFile("write/settings.qvml", "good: 1\n  badly: indented\n\tstray tab\n");
    EXPECT_EQ(g_configs.loadSettings("/settings.qvml"), nullptr);
    EXPECT_TRUE(logged("Unable to parse configuration file '/settings.qvml': "));
    // The settings stay usable after the failed parse and are saved under the original name, so
    // the unreadable text must have been moved away by then to survive.
    g_configs.getSettings()->setValue("fresh", "1");
    g_configs.terminate();

    EXPECT_EQ(readRealFile(m_root / "write/settings.qvml.corrupt"), "good: 1\n  badly: indented\n\tstray tab\n");
    EXPECT_NE(written("settings.qvml").find("fresh: 1"), std::string::npos);

    // create() on an unreadable file keeps it the same way.
    g_configs.init();
    makeFile("write/broken.qvml", "a: 1\n    b: 2\n\tc\n");
    ASSERT_TRUE(g_configs.create("/broken.qvml"));
    EXPECT_TRUE(fs::exists(m_root / "write/broken.qvml.corrupt"));
}

TEST_F(ConfigTest, KeysTheFileCouldNotGiveBackAreRefused)
{
    // No such file yet: the settings only remember the name.
    EXPECT_EQ(g_configs.loadSettings("/settings.qvml"), nullptr);
    const ConfigPtr settings = g_configs.getSettings();
    ASSERT_TRUE(settings);
    settings->setValue("kept", "1");
    const QVMLNodePtr node = QVMLNode::create("node");
    node->addTaggedChild("x", "1");

    // A plain key may hold no colon at all, whereas one that starts as a web address is refused
    // only for a colon followed by a space.
    const struct
    {
        std::string key;
        std::string reason;
    } refused[] = {
        { "k:colon", "it holds ':'" },
        { "https://host/a: b", "it holds ': '" },
        { " padded", "it begins or ends with white space" },
        { "two\nlines", "it holds a line break" },
        { "-item", "it begins with '-'" },
        { "#note", "it begins like a comment" },
        { "//note", "it begins like a comment" },
        { "", "it is empty" },
    };
    for (const auto& r : refused) {
        // A new capture for each key, so a message logged for an earlier key cannot satisfy the
        // check.
        const LogCapture log;
        settings->setValue(r.key, "lost");
        settings->setList(r.key, { "a" });
        settings->setNode(r.key, node);
        settings->mergeNode(r.key, node);
        // The script keeps its default to work with; it is stored nowhere.
        EXPECT_EQ(settings->getOrCreateNode(r.key, node), node) << r.key;
        EXPECT_FALSE(settings->exists(r.key)) << r.key;
        EXPECT_TRUE(log.contains(
            "Configuration key '" + r.key + "' refused in '/settings.qvml': " + r.reason + "; nothing was set"))
            << r.key;
    }
    // With an accepted key, getOrCreateNode would have written the file at once.
    EXPECT_FALSE(fs::exists(m_root / "write/settings.qvml"));

    // A web address keeps its own colons, and such keys come back as they were set.
    settings->setValue("http://host:8080/path", "web");
    settings->setList("https://host:1/list", { "a", "b" });
    g_configs.terminate();
    EXPECT_EQ(written("settings.qvml").find("lost"), std::string::npos);
    g_configs.init();
    const ConfigPtr again = g_configs.loadSettings("/settings.qvml");
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getValue("kept"), "1");
    EXPECT_EQ(again->getValue("http://host:8080/path"), "web");
    EXPECT_EQ(again->getList("https://host:1/list"), (std::vector<std::string> { "a", "b" }));
}

// A settings file that cannot be written is reported when the script names it, with the real path
// and the reason, and again at the end; one that can be written is not, and the check leaves
// nothing behind in the folder.
TEST_F(ConfigTest, SettingsThatCannotBeSavedAreReportedAtTheStart)
{
    const fs::path write = m_root / "write";
    fs::create_directories(write / "locked");
    fs::permissions(write / "locked", fs::perms::owner_read | fs::perms::owner_exec);
    struct Case
    {
        std::string file;
        bool writable;
    };
    const FilePermissionsEnforced permissions;
    for (const Case& c : std::vector<Case> { { "/missing-folder/settings.qvml", false },
             { "/locked/settings.qvml", false }, { "/settings.qvml", true } }) {
        const LogCapture log;
        g_configs.loadSettings(c.file);
        // The leading slash is cut off because joining a path with an absolute one would discard
        // the write folder.
        const std::string real = (write / c.file.substr(1)).string();
        EXPECT_EQ(
            log.count("The settings file '" + real + "' cannot be written (", Fw::LogWarning), c.writable ? 0u : 1u)
            << c.file << ": " << log.last();
        g_configs.getSettings()->setValue("volume", "1");
        // Ending the manager attempts the save, which gives the error for the two files that
        // cannot be written. The `init()` below readies it for the next case.
        g_configs.terminate();
        EXPECT_EQ(
            log.count("Unable to save the settings to '" + real + "': the changes of this run are lost", Fw::LogError),
            c.writable ? 0u : 1u)
            << c.file;
        g_configs.init();
    }
    fs::permissions(write / "locked", fs::perms::owner_all);
    EXPECT_NE(written("settings.qvml").find("volume: 1"), std::string::npos);
    EXPECT_FALSE(fs::exists(write / "settings.qvml.tmp"));
    EXPECT_TRUE(fs::is_empty(write / "locked"));
}

TEST_F(ConfigTest, StartupSettingsFromConfigIni)
{
    // No config.ini: one error line and the defaults.
    EXPECT_TRUE(logged("Failed to parse public config 'config.ini'"));
    EXPECT_EQ(g_configs.getMaxAtlasSize(), 8192);
    EXPECT_EQ(g_configs.getMapAtlasSize(), 0);
    EXPECT_EQ(g_configs.getForegroundAtlasSize(), 2048);
    EXPECT_EQ(g_configs.getWidgetFont(), "");

    struct Case
    {
        const char* ini;
        uint16_t maxAtlas, mapAtlas, foregroundAtlas;
        const char* widgetFont;
    };
    // In the first case a largest atlas of 1024 is raised to 2048, while the map atlas keeps its
    // 4096 although that is larger. In the second, 99999 is not accepted and the map atlas falls
    // back to 0; the foreground atlas may go down to 1024.
    const Case cases[] = {
        { "[graphics]\nmaxAtlasSize = 1024\nmapAtlasSize = 4096\n[font]\nwidget = verdana-11px\n", 2048, 4096, 2048,
            "verdana-11px" },
        { "[graphics]\nmaxAtlasSize = 4096\nforegroundAtlasSize = 1024\nmapAtlasSize = 99999\n", 4096, 0, 1024, "" },
    };
    for (const auto& c : cases) {
        g_configs.terminate();
        // A new manager, so that no value of the previous case remains: the second case names no
        // font and must give an empty one.
        g_configs = ConfigManager();
        makeFile("write/config.ini", c.ini);
        g_configs.init();
        EXPECT_EQ(g_configs.getMaxAtlasSize(), c.maxAtlas) << c.ini;
        EXPECT_EQ(g_configs.getMapAtlasSize(), c.mapAtlas) << c.ini;
        EXPECT_EQ(g_configs.getForegroundAtlasSize(), c.foregroundAtlas) << c.ini;
        EXPECT_EQ(g_configs.getWidgetFont(), c.widgetFont) << c.ini;
    }
}

TEST_F(ConfigTest, TheAssetPasswordComesFromTheStartupSettings)
{
    std::string data;
    // 13 is odd, so the first 256 steps give every byte value once, zero and those above 127
    // included; `i = 20` gives 260, stored as 4.
    for (int i = 0; i < 300; ++i)
        data.push_back(static_cast<char>(i * 13));

    struct Case
    {
        const char* ini;
        const char* password;
    };
    // A null password means `decrypt` must refuse. An empty entry counts as none, and the last
    // case shows that `=` and `#` inside the value are kept.
    const Case cases[] = {
        { "[graphics]\nmaxAtlasSize = 4096\n", nullptr },
        { "[assets]\npassword =\n", nullptr },
        { "[assets]\npassword = s3cr=t#x\n", "s3cr=t#x" },
    };
    for (const auto& c : cases) {
        g_configs.terminate();
        g_configs = ConfigManager();
        makeFile("write/config.ini", c.ini);
        g_configs.init();
        if (!c.password) {
            EXPECT_EQ(errorOf([&] { g_resources.decrypt(data); }), "no asset scrambling password is set") << c.ini;
            continue;
        }
        // `encrypt` is given the password while `decrypt` uses the stored one, so the data comes
        // back only if the startup settings passed it on unchanged.
        EXPECT_EQ(g_resources.decrypt(ResourceManager::encrypt(data, c.password)), data) << c.ini;
    }

    // Once the settings are gone, so is their password.
    g_configs.terminate();
    EXPECT_EQ(errorOf([&] { g_resources.decrypt(data); }), "no asset scrambling password is set");
}

} // namespace
