// A window built by scripts in the running program under its own X server: one from Lua alone
// (widgets, texts, an image, anchors, a layout and a click handler) and one from a .qvui file,
// read back from the screen.
#include <filesystem>
#include <fstream>
#include <vector>

#include <gtest/gtest.h>

#include <framework/graphics/image.h>

#include "programrun.h"
#include "xpeer.h"

namespace fs = std::filesystem;

namespace {

// InitScript sets the same text, and the window is looked up by it, so both must change together.
const char* const Title = "widget script test";

// Saved as panel.qvui and loaded by the script's displayUI('/panel'). In a 640 by 480 window the
// panel covers x 540 to 640 and y 420 to 480, and the centred child x 570 to 610 and y 440 to 460,
// which is where the last two probes look.
const char* const PanelMarkup = R"(Panel < UIWidget
  background-color: #00ff00

Panel
  id: markupPanel
  size: 100 60
  anchors.bottom: parent.bottom
  anchors.right: parent.right
  layout: anchor
  UIWidget
    id: inner
    size: 40 20
    anchors.centerIn: parent
    background-color: #ff00ff
)";

// Edges: 1 top, 2 bottom, 3 left, 4 right.
const char* const InitScript = R"(
g_window.setTitle('widget script test')
g_window.resize({ width = 640, height = 480 })
local root = g_ui.getRootWidget()
root:setLayout(UIAnchorLayout.create(root))
local panel = UIWidget.create()
panel:setId('scriptPanel')
root:addChild(panel)
panel:fill('parent')
panel:setBackgroundColor('#203040ff')
panel:setLayout(UIAnchorLayout.create(panel))

local column = UIWidget.create()
panel:addChild(column)
column:setSize({ width = 120, height = 200 })
column:addAnchor(1, 'parent', 1)
column:addAnchor(3, 'parent', 3)
column:setMarginTop(20) column:setMarginLeft(20)
column:setLayout(UIVerticalLayout.create(column))
column:getLayout():setSpacing(10)
local colours = { '#ff0000ff', '#0000ffff' }
for i = 1, 2 do
  local row = UIWidget.create()
  column:addChild(row)
  row:setId('row' .. i)
  row:setSize({ width = 120, height = 40 })
  row:setBackgroundColor(colours[i])
  row:setText('row ' .. i)
end
local picture = UIWidget.create()
column:addChild(picture)
picture:setId('picture')
picture:setSize({ width = 120, height = 40 })
picture:setImageSource('/yellow')

function picture:onClick(pos)
  g_logger.info('MARK clicked ' .. self:getId())
  return true
end

local markup = g_ui.displayUI('/panel')
g_logger.info('MARK built ' .. column:getChildCount() .. ' ' .. column:getChildByIndex(2):getText() .. ' '
  .. tostring(column:getLayout():isUIVerticalLayout()) .. ' ' .. markup:getId() .. ' '
  .. markup:getChildById('inner'):getWidth())
)";

// A point in window coordinates and the pixel expected there as 0xRRGGBB, without the alpha byte
// that the script's colours carry.
struct Probe
{
    const char* what;
    int x;
    int y;
    long colour;
};

TEST(WidgetScriptProgram, ScriptsBuildAWindowFromLuaAndFromMarkup)
{
    // mkdtemp writes the generated name over the X's, so this has to be a writable array.
    char pattern[] = "/tmp/quarvel-widget-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work");
    fs::create_directories(root / "home");
    // The temporary stream is closed at the end of the statement, so the file is complete before
    // the program starts.
    std::ofstream(root / "work" / "init.lua") << InitScript;
    std::ofstream(root / "work" / "panel.qvui") << PanelMarkup;
    std::vector<uint8_t> yellow(16 * 16 * 4);
    for (size_t i = 0; i < yellow.size(); i += 4) {
        yellow[i] = 255;
        yellow[i + 1] = 255;
        yellow[i + 2] = 0;
        yellow[i + 3] = 255;
    }
    std::ofstream(root / "work" / "yellow.png", std::ios::binary) << Image(Size(16, 16), std::move(yellow)).encodePNG();

    {
        // Leaving this inner scope ends the peer, the program run and the display, in that order,
        // before their directory is removed.
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + (root / "user").string() }, root / "home", display.name());
        // The script logs this last, so by then everything is built: 3 children in the column, the
        // text of the second, a vertical layout, the markup's id and its inner width of 40.
        ASSERT_TRUE(run.waitFor("MARK built 3 row 2 true markupPanel 40")) << run.output();

        Peer peer(display.name());
        ASSERT_NE(peer.get(), nullptr);
        const ::Window window = peer.waitForWindow(Title, 640, 480);
        ASSERT_NE(window, 0u) << run.output();
        // Rows of 40 with a spacing of 10 from (20, 20); the markup panel in the bottom-right corner.
        const Probe probes[] = {
            { "script panel", 300, 200, 0x203040 },
            { "first row", 30, 25, 0xff0000 },
            { "second row", 30, 75, 0x0000ff },
            { "picture", 30, 125, 0xffff00 },
            { "markup panel", 635, 475, 0x00ff00 },
            { "markup child", 590, 450, 0xff00ff },
        };
        // The marker says nothing about drawing, so a point is polled until its colour appears.
        // The second row starts at 20 + 40 + 10 = 70 and the picture at 120, so y 75 and 125 fall
        // 5 pixels inside them.
        for (const Probe& probe : probes)
            EXPECT_TRUE(
                Peer::waitUntil([&] { return peer.pixel(window, probe.x, probe.y) == probe.colour; }, LeastProgramWait))
                << probe.what << ": " << std::hex << peer.pixel(window, probe.x, probe.y);

        // The picture covers x 20 to 140 and y 120 to 160, so this point hits it and its onClick
        // logs the id.
        peer.moveTo(window, 130, 135);
        peer.click();
        EXPECT_TRUE(run.waitFor("MARK clicked picture")) << run.output();
        run.signal(SIGTERM);
    }
    std::error_code error;
    // With an error_code a failed removal does not throw, and so does not fail the test.
    fs::remove_all(root, error);
}

} // namespace
