// The interface inside the running program: a window loaded from markup by init.lua, and synthetic
// X input (XTEST) on the program's window reaching the Lua handlers of the right widgets.
#include <filesystem>
#include <fstream>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include "programrun.h"
#include "xpeer.h"

namespace fs = std::filesystem;

namespace {

const char* const Title = "interface input test";

const char* const PanelMarkup = R"(Button < UIWidget
  $pressed:
    color: blue

Panel < UIWidget
  $hover:
    color: red

Panel
  id: panel
  Button
    id: button
  UIWidget
    id: edit
)";

const char* const InitScript = R"(
g_window.setTitle('interface input test')
g_window.resize({ width = 640, height = 480 })
local panel = g_ui.displayUI('/panel')
local button = panel:getChildById('button')
local edit = panel:getChildById('edit')
panel:setRect({ x = 0, y = 0, width = 640, height = 480 })
button:setRect({ x = 100, y = 100, width = 80, height = 40 })
edit:setRect({ x = 200, y = 200, width = 100, height = 20 })
edit:focus()
g_logger.info('MARK loaded ' .. panel:getChildCount() .. ' ' .. button:getStyleName() .. ' ' .. panel:getStyleName())

function button:onHoverChange(hovered) g_logger.info('MARK button hover ' .. tostring(hovered)) end
function button:onMousePress(pos, b) g_logger.info('MARK button press ' .. pos.x .. ' ' .. pos.y) return true end
function button:onClick(pos) g_logger.info('MARK button click') return true end
function panel:onMousePress(pos, b) g_logger.info('MARK panel press ' .. pos.x .. ' ' .. pos.y) return true end
function panel:onKeyDown(key) g_logger.info('MARK panel key ' .. key) return true end
function edit:onKeyDown(key) g_logger.info('MARK edit key ' .. key) return key == 65 end
function g_app.onRun()
  g_logger.info('MARK focused ' .. tostring(edit:isFocused()) .. ' ' .. tostring(panel:isFocused()))
end
)";

TEST(InterfaceProgram, SyntheticInputReachesTheRightWidget)
{
    char pattern[] = "/tmp/quarvel-ui-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work");
    fs::create_directories(root / "home");
    std::ofstream(root / "work" / "init.lua") << InitScript;
    std::ofstream(root / "work" / "panel.qvui") << PanelMarkup;

    {
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + (root / "user").string() }, root / "home", display.name());
        ASSERT_TRUE(run.waitFor("MARK focused true true")) << run.output();
        EXPECT_NE(run.output().find("MARK loaded 2 Button Panel"), std::string::npos) << run.output();

        Peer peer(display.name());
        ASSERT_NE(peer.get(), nullptr);
        ::Window window = 0;
        for (int attempt = 0; attempt < 200 && !window; ++attempt) {
            window = peer.findWindow(Title, 640, 480);
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_NE(window, 0u) << run.output();

        // A press on the child inside the panel goes to the child, which takes it.
        peer.moveTo(window, 140, 120);
        ASSERT_TRUE(run.waitFor("MARK button hover true")) << run.output();
        peer.click();
        ASSERT_TRUE(run.waitFor("MARK button click")) << run.output();
        EXPECT_NE(run.output().find("MARK button press 140 120"), std::string::npos) << run.output();
        EXPECT_EQ(run.output().find("MARK panel press"), std::string::npos) << run.output();

        // Leaving the child ends its hover; a press beside it reaches the panel.
        peer.moveTo(window, 20, 30);
        ASSERT_TRUE(run.waitFor("MARK button hover false")) << run.output();
        peer.click();
        ASSERT_TRUE(run.waitFor("MARK panel press 20 30")) << run.output();

        // The click on the child took the focus; a click on the editor gives it back. Keys go to the
        // focused widget, and what it leaves goes on to its parent.
        peer.moveTo(window, 210, 205);
        peer.click();
        ASSERT_TRUE(run.waitFor("MARK panel press 210 205")) << run.output();
        XSetInputFocus(peer.get(), window, RevertToParent, CurrentTime);
        peer.key(XK_a);
        ASSERT_TRUE(run.waitFor("MARK edit key 65")) << run.output();
        peer.key(XK_b);
        ASSERT_TRUE(run.waitFor("MARK panel key 66")) << run.output();
        EXPECT_EQ(run.output().find("MARK panel key 65"), std::string::npos) << run.output();

        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << run.output();
    }
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
