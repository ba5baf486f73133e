// The named cursors and their stack against a window that records what it is asked to show.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <framework/graphics/image.h>
#include <framework/graphics/mouse.h>

#include "framework/luaengine/luafixture.h"
#include "framework/platform/nullwindow.h"

namespace {

class CursorWindow : public NullWindow
{
public:
    void setMouseCursor(const int cursorId) override { shown.push_back(std::to_string(cursorId)); }
    void restoreMouseCursor() override { shown.push_back("system"); }
    int createMouseCursor(const WindowImage&, const Point& hotSpot) override
    {
        hotSpots.push_back(hotSpot);
        return created++;
    }

    void press(const uint8_t button) { setMouseButtonBit(button); }

    // What was shown, in order: cursor indices, or "system" for the system's own cursor.
    std::vector<std::string> shown;
    std::vector<Point> hotSpots;
    int created { 0 };
};

class MouseTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        writeFile("/cursors/arrow.png", Image(Size(4, 4)).encodePNG());
    }

    // Cursors a, b and c with indices 0, 1 and 2, and nothing shown yet.
    void addThree(Mouse& mouse)
    {
        for (const char* name : { "a", "b", "c" })
            mouse.addCursor(name, "/cursors/arrow.png", Point(1, 1));
        m_window.shown.clear();
    }

    std::vector<std::string> shown() { return std::exchange(m_window.shown, {}); }

    CursorWindow m_window;
};

TEST_F(MouseTest, CursorListFromMarkupShowsTheDefaultCursor)
{
    writeFile("/cursors/cursors.qvml",
        "Cursors\n"
        "  default\n    image: arrow.png\n    hot-spot: 0 0\n"
        "  pointer\n    image: /cursors/arrow.png\n    hot-spot: 2 3\n"
        "  broken\n    image: missing.png\n    hot-spot: 0 0\n");
    Mouse mouse(m_window);
    mouse.loadCursors("/cursors/cursors");

    EXPECT_EQ(mouse.getCursorId("default"), 0);
    EXPECT_EQ(mouse.getCursorId("pointer"), 1);
    ASSERT_EQ(m_window.hotSpots.size(), 2u);
    EXPECT_EQ(m_window.hotSpots[1], Point(2, 3));
    // A picture that cannot be read leaves its name unknown.
    EXPECT_TRUE(loggedErrorExactly("Unable to load cursor broken"));
    EXPECT_EQ(mouse.getCursorId("broken"), -1);
    EXPECT_FALSE(mouse.pushCursor("broken"));
    EXPECT_EQ(shown(), std::vector<std::string>({ "0" }));

    // Adding a name again gives it the new index.
    mouse.addCursor("pointer", "/cursors/arrow.png", Point());
    EXPECT_EQ(mouse.getCursorId("pointer"), 2);
}

TEST_F(MouseTest, BrokenCursorListKeepsTheCursorsBeforeTheFault)
{
    const std::vector<std::pair<std::string, std::string>> cases = {
        { "no list", "Pointers\n  a\n    image: arrow.png\n    hot-spot: 0 0\n" },
        { "no hot spot", "Cursors\n  a\n    image: arrow.png\n    hot-spot: 0 0\n  b\n    image: arrow.png\n" },
        { "no image", "Cursors\n  a\n    image: arrow.png\n    hot-spot: 0 0\n  b\n    hot-spot: 0 0\n" },
        { "bad hot spot",
            "Cursors\n  a\n    image: arrow.png\n    hot-spot: 0 0\n  b\n    image: arrow.png\n"
            "    hot-spot: left top\n" },
    };
    for (const auto& [name, text] : cases) {
        SCOPED_TRACE(name);
        writeFile("/cursors/bad.qvml", text);
        Mouse mouse(m_window);
        EXPECT_THROW(mouse.loadCursors("/cursors/bad.qvml"), std::exception);
        EXPECT_EQ(mouse.getCursorId("a") >= 0, name != "no list");
        EXPECT_EQ(mouse.getCursorId("b"), -1);
    }
}

TEST_F(MouseTest, PushAndPopFollowTheStack)
{
    Mouse mouse(m_window);
    addThree(mouse);
    EXPECT_EQ(mouse.getCursorId("nothing"), -1);
    EXPECT_FALSE(mouse.pushCursor("nothing"));
    EXPECT_FALSE(mouse.isCursorChanged());

    // Popping an empty stack touches nothing.
    mouse.popCursor("");
    EXPECT_TRUE(shown().empty());

    ASSERT_TRUE(mouse.pushCursor("a") && mouse.pushCursor("b") && mouse.pushCursor("c"));
    EXPECT_TRUE(mouse.isCursorChanged());
    EXPECT_EQ(shown(), std::vector<std::string>({ "0", "1", "2" }));

    // The top goes and the one below shows.
    mouse.popCursor("");
    EXPECT_EQ(mouse.getCursorStack(), std::deque<int>({ 0, 1 }));
    EXPECT_EQ(shown(), std::vector<std::string>({ "1" }));

    // A known cursor that is not on the stack changes nothing; an unknown name pops the top.
    mouse.popCursor("c");
    EXPECT_EQ(mouse.getCursorStack(), std::deque<int>({ 0, 1 }));
    EXPECT_TRUE(shown().empty());
    mouse.pushCursor("c");
    mouse.popCursor("nothing");
    EXPECT_EQ(mouse.getCursorStack(), std::deque<int>({ 0, 1 }));
    EXPECT_EQ(shown(), std::vector<std::string>({ "2", "1" }));

    // Of a cursor on the stack twice, only the upper entry goes, wherever it lies.
    mouse.pushCursor("a");
    mouse.pushCursor("c");
    shown();
    mouse.popCursor("a");
    EXPECT_EQ(mouse.getCursorStack(), std::deque<int>({ 0, 1, 2 }));
    EXPECT_EQ(shown(), std::vector<std::string>({ "2" }));

    // Without a "default" cursor the last pop shows the system's cursor.
    mouse.popCursor("");
    mouse.popCursor("");
    mouse.popCursor("a");
    EXPECT_FALSE(mouse.isCursorChanged());
    EXPECT_EQ(shown(), std::vector<std::string>({ "1", "0", "system" }));

    // With one, the last pop shows it.
    mouse.addCursor("default", "/cursors/arrow.png", Point());
    mouse.pushCursor("b");
    shown();
    mouse.popCursor("b");
    EXPECT_EQ(shown(), std::vector<std::string>({ "3" }));
}

TEST_F(MouseTest, StackKeepsTheNewestFiveCursors)
{
    Mouse mouse(m_window);
    addThree(mouse);
    for (const char* name : { "a", "b", "c", "a", "b" })
        mouse.pushCursor(name);
    EXPECT_FALSE(logged("Mouse cursor stack is too long"));
    mouse.pushCursor("c");
    EXPECT_EQ(countLogged("Mouse cursor stack is too long"), 1u);
    EXPECT_EQ(mouse.getCursorStack(), std::deque<int>({ 1, 2, 0, 1, 2 }));
}

TEST_F(MouseTest, PressedButtons)
{
    Mouse mouse(m_window);
    EXPECT_FALSE(mouse.isPressed(Fw::MouseNoButton));
    m_window.press(Fw::MouseXButton2);
    EXPECT_TRUE(mouse.isPressed(Fw::MouseNoButton));
    EXPECT_TRUE(mouse.isPressed(Fw::MouseXButton2));
    EXPECT_FALSE(mouse.isPressed(Fw::MouseLeftButton));

    mouse.setUseNativeCursor(true);
    EXPECT_TRUE(mouse.isUsingNativeCursor());
}

} // namespace
