// A page of 2,000 elements styled by 100 rules, loaded by init.lua in the running program: its boxes
// land on the screenshot in their rule's colours, and a hover rule takes effect when synthetic X input
// puts the pointer on its element.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <X11/Xlib.h>
#include <X11/extensions/XTest.h>

#include <gtest/gtest.h>

#include <framework/graphics/image.h>

#include <tools/fixturemaker/fontwriter.h>

#include "programrun.h"

namespace fs = std::filesystem;

namespace {

// The boxes alone; the container is the two thousandth element. The literals 1999 in InitScript
// and in the expected "MARK page" line repeat this number and must change with it.
constexpr int Boxes = 1999;
constexpr int Rules = 100;

// Red and green of a rule add up to 255, so no rule yields the container's #203040 or the hover
// colour #ffffff, and a sampled pixel cannot be mistaken for either. Rule 76 gives 152, 103 and
// 2812 % 256 = 252, that is "#9867fc". Red repeats from rule 128 on, so more rules would lean on
// blue to differ.
std::string ruleColor(const int rule)
{
    const int r = (rule * 2) % 256;
    const int g = 255 - (rule * 2) % 256;
    const int b = (rule * 37) % 256;
    // Room for "#", six digits and the terminator; the remainders above keep each part below 256
    // and so at two digits.
    char text[8];
    std::snprintf(text, sizeof(text), "#%02x%02x%02x", r, g, b);
    return text;
}

// The page: a flex container holding the boxes, each of one of the rules' classes; the last element
// of the page is the container, so it is the document's widget.
std::string page()
{
    std::string text = "<style>\n";
    for (int rule = 0; rule < Rules; ++rule)
        text += ".c" + std::to_string(rule) + " { width: 12px; height: 12px; background-color: " + ruleColor(rule)
            + " }\n";
    text += ".box:hover { background-color: #ffffff }\n</style>\n<html><div id=page style=\"display: flex; "
            "flex-wrap: wrap; width: 640px; height: 480px; background-color: #203040\">\n";
    // The class follows the zero-based index, the number the script logs for a box, so the test
    // can work out a box's colour as ruleColor(index % Rules).
    for (int i = 0; i < Boxes; ++i)
        text += "<div class=\"box c" + std::to_string(i % Rules) + "\"></div>";
    return text + "</div></html>\n";
}

// The script talks to the test through "MARK" lines in the log. Lua counts from 1, so boxes[777]
// is logged as box 776. The space after the picture number ends it: a search for "MARK saved 1 "
// is not satisfied by picture 10. The window title is what the test later looks for on the
// display.
const char* const InitScript = R"(
g_window.setTitle('html page test')
g_window.resize({ width = 640, height = 480 })
g_resources.setupUserWriteDir(g_app.getCompactName())
local id = g_html.load('page', 'page.html', nil)
local page = g_html.getRootWidget(id)
page:layoutFlex()
local boxes = page:querySelectorAll('.box')
local out = {}
for _, i in ipairs({ 2, 3, 54, 777, 1500, 1999 }) do
  local r = boxes[i]:getRect()
  out[#out + 1] = (i - 1) .. ' ' .. r.x .. ' ' .. r.y .. ' ' .. r.width .. ' ' .. r.height
end
g_logger.info('MARK page ' .. id .. ' ' .. #boxes .. ' ' .. page:getChildCount())
g_logger.info('MARK rects ' .. table.concat(out, ' ') .. ' end')
local target = boxes[777]
function target:onHoverChange(hovered)
  -- Native code holds a callback weakly: the widget keeps it until it has run.
  self.reportHover = function()
    g_logger.info('MARK hover ' .. tostring(hovered) .. ' ' .. colortostring(self:getBackgroundColor()))
  end
  g_dispatcher.addEvent(self.reportHover)
end
-- A frame drawn before the page was built may still be the one read: the pictures go on, each saved
-- under its number, until the test has one that shows the page.
local shots = 0
local function shoot()
  shots = shots + 1
  local name = 'page' .. shots .. '.png'
  g_app.doScreenshot(name)
  local function whenSaved()
    if not g_resources.fileExists('/' .. name) then
      g_dispatcher.scheduleEvent(whenSaved, 10)
      return
    end
    g_logger.info('MARK saved ' .. shots .. ' ')
    if shots < 200 then shoot() end
  end
  whenSaved()
end
function g_app.onRun() shoot() end
)";

// One group of five numbers from the "MARK rects" line, the index being zero-based.
struct BoxRect
{
    int index { 0 };
    int x { 0 };
    int y { 0 };
    int width { 0 };
    int height { 0 };
};

// Gives an empty list when the line was never logged, which the caller's check for six boxes turns
// into a failure with the output shown.
std::vector<BoxRect> parseRects(const std::string& output)
{
    std::vector<BoxRect> rects;
    const size_t at = output.find("MARK rects ");
    if (at == std::string::npos)
        return rects;
    // 11 is the length of "MARK rects ", so reading starts at the first number.
    std::istringstream in(output.substr(at + 11));
    std::string word;
    // The word "end" stops the loop before the next log line; without it std::stoi would throw on
    // the first word that is no number.
    while (in >> word && word != "end") {
        BoxRect rect;
        rect.index = std::stoi(word);
        in >> rect.x >> rect.y >> rect.width >> rect.height;
        rects.push_back(rect);
    }
    return rects;
}

// The script logs the layout while it loads and then saves numbered pictures one after another.
// The test reads the layout from the log, finds a picture that shows the page, compares box
// colours with their rules, and last moves the pointer onto a box and off it again.
TEST(HtmlProgram, PageOfTwoThousandElementsDrawsItsBoxesAndAnswersHover)
{
    // mkdtemp writes the unique name over the X's, so this must be a writable array and not a
    // pointer to a literal.
    char pattern[] = "/tmp/quarvel-html-program-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work" / "modules" / "page");
    fs::create_directories(root / "home");
    // The temporary stream is closed at the end of the statement, so the file is complete on disk
    // before the program starts.
    std::ofstream(root / "work" / "init.lua") << InitScript;
    std::ofstream(root / "work" / "modules" / "page" / "page.html") << page();
    // The program is told to use this folder by --user-dir, and the test reads the pictures back
    // from it.
    const fs::path userDir = root / "user";

    {
        // Declared before the run, so it is destroyed after it: the program never loses its
        // display while it is still being ended. The enclosing block ends both before the folder
        // is removed.
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        // A machine without the display server skips the test, but a server that is there and did
        // not start is a failure.
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + userDir.string() }, root / "home", display.name());
        // The page and rects lines are logged before the first picture is asked for, so once this
        // line is there both can be searched without waiting.
        ASSERT_TRUE(run.waitFor("MARK saved 1 ")) << run.output();
        // Page id 1, then 1999 boxes found by the selector and 1999 children of the container: no
        // box is missing and nothing else has become a child.
        EXPECT_NE(run.output().find("MARK page 1 1999 1999"), std::string::npos) << run.output();
        const std::vector<BoxRect> rects = parseRects(run.output());
        ASSERT_EQ(rects.size(), 6u) << run.output();

        // The first picture that shows the container's colour beside the last row is the page's.
        const BoxRect& last = rects.back();
        // The lowest byte of a pixel is red and the highest, alpha, is dropped: 0xff403020 becomes
        // "#203040". The lower-case form is the one ruleColor writes, so the two compare as text.
        const auto colorAt = [](const ImagePtr& image, const int x, const int y) {
            const uint32_t pixel = image->getPixel(x, y);
            char text[8];
            std::snprintf(text, sizeof(text), "#%02x%02x%02x", pixel & 0xFF, (pixel >> 8) & 0xFF, (pixel >> 16) & 0xFF);
            return std::string(text);
        };
        ImagePtr shot;
        // The limit equals the script's own limit of 200 pictures; a higher one here would wait
        // for a picture that is never taken.
        for (int number = 1; number <= 200 && !shot; ++number) {
            ASSERT_TRUE(run.waitFor("MARK saved " + std::to_string(number) + " ")) << run.output();
            std::ifstream file(userDir / ("page" + std::to_string(number) + ".png"), std::ios::binary);
            const std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
            ImagePtr image = Image::loadFromMemory(bytes, "page.png");
            ASSERT_TRUE(image) << run.output();
            // 30 pixels from the left edge of a box 12 wide is 18 past its right edge, where only
            // the container shows; 639 is the last column of the window. A frame drawn before the
            // page lacks this colour there.
            if (colorAt(image, std::min(639, last.x + 30), last.y + 6) == "#203040")
                shot = image;
        }
        ASSERT_TRUE(shot) << "no picture showed the page";
        for (const BoxRect& rect : rects) {
            EXPECT_EQ(rect.width, 12) << rect.index;
            // Only a lower bound, unlike the width; the colour is sampled at the centre worked out
            // from the logged size, so a taller box is still hit in the middle.
            EXPECT_GE(rect.height, 12) << rect.index;
            EXPECT_EQ(colorAt(shot, rect.x + rect.width / 2, rect.y + rect.height / 2), ruleColor(rect.index % Rules))
                << "box " << rect.index << " at " << rect.x << "," << rect.y;
        }

        // A connection of the test's own to the program's display, used to find its window and to
        // move the pointer.
        Display* peer = XOpenDisplay(display.name().c_str());
        ASSERT_NE(peer, nullptr);
        // The fourth number in the script's list is 777, the box that carries the onHoverChange
        // handler. The list, this index and the handler's box must stay in step.
        const BoxRect& target = rects[3];
        ::Window window = 0;
        // Up to 400 tries 25 ms apart, so about ten seconds for the window to appear under its
        // title.
        for (int attempt = 0; attempt < 400 && !window; ++attempt) {
            ::Window rootWindow = 0, parent = 0, *children = nullptr;
            unsigned int count = 0;
            // Lists the direct children of the root window only, so the search counts on no window
            // manager having put the program's window inside a frame.
            XQueryTree(peer, DefaultRootWindow(peer), &rootWindow, &parent, &children, &count);
            for (unsigned int i = 0; i < count && !window; ++i) {
                char* name = nullptr;
                if (XFetchName(peer, children[i], &name) && name) {
                    if (std::string(name) == "html page test")
                        window = children[i];
                    // Xlib allocates both the name and the list of children, and the caller has to
                    // free them in each round.
                    XFree(name);
                }
            }
            if (children)
                XFree(children);
            if (!window)
                std::this_thread::sleep_for(std::chrono::milliseconds(25));
        }
        ASSERT_NE(window, 0u) << run.output();
        int rootX = 0, rootY = 0;
        ::Window child = 0;
        // The logged rectangle is relative to the program's window, while the faked motion takes
        // screen coordinates. Adding 6 aims at the middle of the 12 pixel box.
        XTranslateCoordinates(
            peer, window, DefaultRootWindow(peer), target.x + 6, target.y + 6, &rootX, &rootY, &child);
        XTestFakeMotionEvent(peer, DefaultScreen(peer), rootX, rootY, CurrentTime);
        // Xlib buffers requests; without the flush the motion could stay in this process while the
        // test waits for its effect.
        XFlush(peer);
        // The colour is logged with its alpha, hence eight digits. The script reads it in a queued
        // event and not inside the hover callback itself.
        EXPECT_TRUE(run.waitFor("MARK hover true #ffffffff")) << run.output();
        // 200 pixels right and down is well outside the small box, so its hover ends and the
        // colour of its own rule must return: "#9867fcff" for box 776.
        XTestFakeMotionEvent(peer, DefaultScreen(peer), rootX + 200, rootY + 200, CurrentTime);
        XFlush(peer);
        EXPECT_TRUE(run.waitFor("MARK hover false " + ruleColor(target.index % Rules) + "ff")) << run.output();
        XCloseDisplay(peer);

        // The program is expected to take the signal as a request to quit and to end with status
        // 0, not to be killed by it.
        run.signal(SIGTERM);
        EXPECT_EQ(run.wait(), 0) << run.output();
    }
    // With an error code remove_all does not throw, so a failed clean-up does not fail the test.
    std::error_code error;
    fs::remove_all(root, error);
}

// Two texts that give each other a text of another length whenever their size changes never stop
// re-queuing each other for the HTML pass; the frames go on all the same.
const char* const OscillatingScript = R"(
g_window.setTitle('html oscillation test')
g_resources.setupUserWriteDir(g_app.getCompactName())
local page = g_html.getRootWidget(g_html.load('page', 'pair.html', nil))
local a = page:getChildByIndex(1):getFirstChild()
local b = page:getChildByIndex(2):getFirstChild()
g_fonts.importFont('/fonts/pair')
a:setFont('pair')
b:setFont('pair')
FLIPS = 0
local function flip(other) FLIPS = FLIPS + 1 other:setText(#other:getText() == 1 and 'xx' or 'x') end
function a:onGeometryChange() flip(b) end
function b:onGeometryChange() flip(a) end
a:setText('xyz')
local shots = 0
local function shoot()
  shots = shots + 1
  local name = 'pair' .. shots .. '.png'
  g_app.doScreenshot(name)
  local function whenSaved()
    if not g_resources.fileExists('/' .. name) then
      g_dispatcher.scheduleEvent(whenSaved, 10)
      return
    end
    g_logger.info('MARK saved ' .. shots .. ' flips ' .. FLIPS .. ' ')
    if shots < 3 then shoot() end
  end
  whenSaved()
end
function g_app.onRun() shoot() end
)";

// Each flip gives the other text a length it does not have: "y" becomes "xx", "xyz" becomes "x",
// and from then on "x" and "xx" alternate. The pair therefore never settles, and the test passes
// only if pictures are still saved meanwhile.
TEST(HtmlProgram, WidgetsRequeuingEachOtherLeaveTheFramesGoingOn)
{
    char pattern[] = "/tmp/quarvel-html-pair-XXXXXX";
    ASSERT_NE(mkdtemp(pattern), nullptr);
    const fs::path root = pattern;
    fs::create_directories(root / "work" / "modules" / "page");
    fs::create_directories(root / "home");
    std::ofstream(root / "work" / "init.lua") << OscillatingScript;
    fs::create_directories(root / "work" / "fonts");
    // The script imports the font as /fonts/pair and selects it by the name pair, so the file name
    // and the name in the markup both have to match it.
    const fixtures::GlyphSheet sheet = fixtures::standardGlyphSheet();
    const std::vector<uint8_t> png = fixtures::glyphSheetPng(sheet);
    std::ofstream(root / "work" / "fonts" / "sheet.png", std::ios::binary)
        .write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    // The markup refers to the sheet by file name, which must be the one written just above.
    std::ofstream(root / "work" / "fonts" / "pair.qvfont") << fixtures::fontMarkup("pair", "sheet.png", sheet);
    // The two elements stand directly side by side, because white space between them would become
    // a text node of its own and getChildByIndex(2) would no longer be the second element.
    std::ofstream(root / "work" / "modules" / "page" / "pair.html")
        << "<html><div style='white-space: nowrap'><i>x</i><b>y</b></div></html>\n";
    const fs::path userDir = root / "user";
    {
        PrivateDisplay display;
        if (display.missing())
            GTEST_SKIP() << "needs Xvfb to give the program a display";
        ASSERT_FALSE(display.name().empty()) << display.failure();
        ProgramRun run(root / "work", { "--user-dir=" + userDir.string() }, root / "home", display.name());
        // The third picture is the last one the script takes; a program stuck in the layout pass
        // would never get this far.
        ASSERT_TRUE(run.waitFor("MARK saved 3 ")) << run.output();
        // The pair kept flipping between the frames.
        const auto flipsAt = [&run](const int shot) {
            // Gives -1 when the line is missing, which fails the checks below. std::stoi stops at
            // the space after the count.
            const std::string mark = "MARK saved " + std::to_string(shot) + " flips ";
            const size_t at = run.output().find(mark);
            return at == std::string::npos ? -1 : std::stoi(run.output().substr(at + mark.size()));
        };
        EXPECT_GT(flipsAt(1), 0) << run.output();
        // A higher count at the third picture shows that the pair was still flipping, so the
        // frames did not go on merely because it had come to rest.
        EXPECT_GT(flipsAt(3), flipsAt(1)) << run.output();
        run.signal(SIGTERM);
        // Quitting must also get through while the two texts keep re-queuing each other.
        EXPECT_EQ(run.wait(), 0) << run.output();
    }
    std::error_code error;
    fs::remove_all(root, error);
}

} // namespace
