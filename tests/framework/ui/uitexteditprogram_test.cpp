// The text editor inside the running program: keys typed through XTEST into the program's window
// edit a real text field, copy and paste go through the X11 clipboard, and a hidden field never
// hands its text to it.
#include <filesystem>
#include <fstream>

#include <X11/keysym.h>

#include <gtest/gtest.h>

#include "programrun.h"
#include "xpeer.h"

namespace fs = std::filesystem;

namespace {

const char* const Title = "text edit input test";

const char* const FormMarkup = R"(TextEdit < UITextEdit

Form < UIWidget

Form
  id: form
  TextEdit
    id: field
    multiline: true
  TextEdit
    id: secret
    text: hunter2
    text-hidden: true
)";

// Each change of a field is logged with a running count, line feeds shown as '|'; F5 logs the
// clipboard and the secret's text.
const char* const InitScript = R"(
g_window.setTitle('text edit input test')
g_window.resize({ width = 640, height = 480 })
local form = g_ui.displayUI('/form')
local field = form:getChildById('field')
local secret = form:getChildById('secret')
form:setRect({ x = 0, y = 0, width = 640, height = 480 })
field:setRect({ x = 10, y = 10, width = 300, height = 100 })
secret:setRect({ x = 10, y = 120, width = 300, height = 20 })
local changes = 0
local function shown(text) return (text:gsub('\n', '|')) end
function field:onTextChange(text) changes = changes + 1 g_logger.info('MARK field ' .. changes .. ' [' .. shown(text) .. ']') end
function secret:onTextChange(text) g_logger.info('MARK secret changed') end
local reads = 0
function form:onKeyDown(key)
  if key == 132 then
    reads = reads + 1
    g_logger.info('MARK clip ' .. reads .. ' [' .. shown(g_window.getClipboardText()) .. '] ' .. secret:getText())
    return true
  end
  return false
end
field:focus()
function g_app.onRun() g_logger.info('MARK focused ' .. tostring(field:isFocused())) end
)";

TEST(TextEditProgram, TypedKeysEditARealFieldAndTheHiddenOneKeepsItsSecret)
{
    char pattern[] = "/tmp/quarvel-textedit-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work");
    fs::create_directories(root / "home");
    std::ofstream(root / "work" / "init.lua") << InitScript;
    std::ofstream(root / "work" / "form.qvui") << FormMarkup;

    {
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + (root / "user").string() }, root / "home", display.name());
        ASSERT_TRUE(run.waitFor("MARK focused true")) << run.output();

        Peer peer(display.name());
        ASSERT_NE(peer.get(), nullptr);
        const ::Window window = peer.waitForWindow(Title, 640, 480, std::chrono::seconds(30));
        ASSERT_NE(window, 0u) << run.output();
        peer.moveTo(window, 100, 200);
        XSetInputFocus(peer.get(), window, RevertToParent, CurrentTime);

        peer.key(XK_a);
        peer.key(XK_b);
        peer.key(XK_c);
        ASSERT_TRUE(run.waitFor("MARK field 3 [abc]")) << run.output();
        peer.key(XK_BackSpace);
        ASSERT_TRUE(run.waitFor("MARK field 4 [ab]")) << run.output();
        // Enter breaks the line of a multiline field; Home goes to the start of the cursor's line.
        peer.key(XK_Return);
        ASSERT_TRUE(run.waitFor("MARK field 5 [ab|]")) << run.output();
        peer.key(XK_c);
        ASSERT_TRUE(run.waitFor("MARK field 6 [ab|c]")) << run.output();
        peer.key(XK_Home);
        peer.key(XK_d);
        ASSERT_TRUE(run.waitFor("MARK field 7 [ab|dc]")) << run.output();
        // Shift+Left selects the character before the cursor; typing replaces it.
        peer.chord(XK_Shift_L, XK_Left);
        peer.key(XK_e);
        ASSERT_TRUE(run.waitFor("MARK field 9 [ab|ec]")) << run.output();

        // Ctrl+A and Ctrl+C put the whole text on the clipboard.
        peer.chord(XK_Control_L, XK_a);
        peer.chord(XK_Control_L, XK_c);
        peer.key(XK_F5);
        ASSERT_TRUE(run.waitFor("MARK clip 1 [")) << run.output();
        int reads = 1;
        while (run.output().find("[ab|ec] hunter2") == std::string::npos && reads < 40) {
            peer.key(XK_F5);
            ++reads;
            run.waitFor("MARK clip " + std::to_string(reads) + " [");
        }
        ASSERT_NE(run.output().find("[ab|ec] hunter2"), std::string::npos) << run.output();

        // Tab goes on to the hidden field; its copy and cut keys take nothing out of it.
        peer.key(XK_Tab);
        peer.chord(XK_Control_L, XK_a);
        peer.chord(XK_Control_L, XK_c);
        peer.chord(XK_Control_L, XK_x);
        // Back in the field, Ctrl+Backspace deletes the selection Ctrl+A made.
        peer.key(XK_Tab);
        peer.chord(XK_Control_L, XK_a);
        peer.chord(XK_Control_L, XK_BackSpace);
        ASSERT_TRUE(run.waitFor("MARK field 10 []")) << run.output();
        peer.key(XK_F5);
        const std::string last = "MARK clip " + std::to_string(reads + 1) + " [";
        ASSERT_TRUE(run.waitFor(last)) << run.output();
        const std::string output = run.output();
        EXPECT_NE(output.find(last + "ab|ec] hunter2"), std::string::npos) << output;
        EXPECT_EQ(output.find("MARK secret changed"), std::string::npos) << output;
        // Ctrl+V pastes what the clipboard holds, line break included in a multiline field.
        peer.chord(XK_Control_L, XK_v);
        EXPECT_TRUE(run.waitFor("MARK field 11 [ab|ec]")) << run.output();

        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << run.output();
    }
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
