// The text editor with the fixture font (every glyph 6 x 10, so glyph i of a line starts at x = 6i):
// its insertion rules, deletions and cursor moves, hidden text, the index maps of wrapped text,
// the key table, double-click runs, the style keys and the cursor's blink on a set clock.
#include <random>

#include <framework/core/clock.h>
#include <framework/ui/uitextedit.h>

#include "uiwidgettextfixture.h"

namespace {

// Tests of the edit through its public calls, through key and mouse events and through the records
// of a drawn frame. Positions in them are byte offsets into the text, ranges are half open, and -1
// stands for the end of the text.
class TextEditTest : public WidgetTextTest
{
protected:
    // The edit joins the root and gets its rect before its text, so the text is laid out at its
    // final size. The default rect holds 50 glyphs of the fixture font in a line. Tests that loop
    // over cases destroy the edit at the end of a round, so the next one starts without it.
    std::shared_ptr<UITextEdit> makeEdit(const std::string& text, const Rect& rect = Rect(0, 0, 300, 20))
    {
        auto edit = std::make_shared<UITextEdit>();
        g_ui.getRootWidget()->addChild(edit);
        edit->setRect(rect);
        edit->setText(text);
        return edit;
    }

    // The centre of glyph column c on line l.
    static Point glyphPoint(const int column, const int line = 0)
    {
        return Point(column * GlyphWidth + GlyphWidth / 2, line * GlyphHeight + GlyphHeight / 2);
    }
};

// An insertion goes in whole or not at all. With a limit of 5, "ef" after "abcd" would make 6
// bytes, so not even the "e" is taken, and one letter among digits refuses the digits too.
TEST_F(TextEditTest, InsertionKeepsItsRulesAndRejectsWhole)
{
    struct Case
    {
        const char* name;
        // Zero sets no limit: the rows that use it grow to 8 bytes.
        uint32_t maxLength;
        // An empty set lets any byte through.
        const char* valid;
        bool multiline;
        const char* initial;
        int cursor;
        const char* inserted;
        const char* expected;
        int expectedCursor;
    };
    // Normalising turns a tab into four blanks, drops the carriage return and, on a single line,
    // makes the line feed a blank. So "a\tb\r\nc" becomes 1 + 4 + 1 + 1 + 1 = 8 bytes, which is
    // where the cursor ends; a multiline edit reaches the same 8 with the line feed kept.
    const Case cases[] = {
        { "fits the max length", 5, "", false, "abcd", 4, "e", "abcde", 5 },
        { "passes the max length whole", 5, "", false, "abcd", 4, "ef", "abcd", 4 },
        { "byte outside the valid set", 0, "0123456789", false, "", 0, "12a", "", 0 },
        { "inside the valid set", 0, "0123456789", false, "7", 0, "12", "127", 2 },
        { "single line normalised", 0, "", false, "", 0, "a\tb\r\nc", "a    b c", 8 },
        { "multiline keeps the line feed", 0, "", true, "", 0, "a\tb\r\nc", "a    b\nc", 8 },
        { "empty after normalising", 0, "", false, "x", 1, "\r\r", "x", 1 },
        { "at the cursor in the middle", 0, "", false, "ad", 1, "bc", "abcd", 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = makeEdit(c.initial);
        // The rules come after the initial text, so they are tried only on the insertion.
        edit->setMaxLength(c.maxLength);
        edit->setValidCharacters(c.valid);
        edit->setMultiline(c.multiline);
        edit->setCursorPos(c.cursor);
        edit->appendText(c.inserted);
        EXPECT_EQ(edit->getText(), c.expected);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        edit->destroy();
    }
}

TEST_F(TextEditTest, DeletionsAndHorizontalMovesAtTheEnds)
{
    struct Case
    {
        const char* name;
        int cursor;
        // A call on the edit under test; the rows share the text "abc" and differ in the cursor
        // and this call.
        std::function<void(UITextEdit&)> action;
        const char* expected;
        int expectedCursor;
    };
    const Case cases[] = {
        { "delete at the end removes the last", 3, [](UITextEdit& e) { e.del(true); }, "ab", 2 },
        { "delete in the middle", 1, [](UITextEdit& e) { e.del(true); }, "ac", 1 },
        { "backspace at 0 does nothing", 0, [](UITextEdit& e) { e.del(false); }, "abc", 0 },
        { "backspace in the middle", 2, [](UITextEdit& e) { e.removeCharacter(false); }, "ac", 1 },
        { "right at the end wraps to 0", 3, [](UITextEdit& e) { e.moveCursorHorizontally(true); }, "abc", 0 },
        { "left at 0 wraps to the end", 0, [](UITextEdit& e) { e.moveCursorHorizontally(false); }, "abc", 3 },
        { "selection deleted first", 0,
            [](UITextEdit& e) {
                // The range 1 to 3 covers "bc". Deleting takes the selection instead of a
                // neighbouring character, so the direction passed to del does not matter, and the
                // cursor lands at the start of the removed range.
                e.setSelection(1, 3);
                e.del(false);
            },
            "a", 1 },
        { "paste over the selection", 0,
            [](UITextEdit& e) {
                // The ends may come in reverse order: -1 is the end of the text, so this selects
                // all of "abc" and the paste replaces it.
                e.setSelection(-1, 0);
                e.paste("xy");
            },
            "xy", 2 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = makeEdit("abc");
        edit->setCursorPos(c.cursor);
        c.action(*edit);
        EXPECT_EQ(edit->getText(), c.expected);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        // A deletion, a move or a paste over the selection must leave no selection behind, or the
        // next edit would act on a stale range.
        EXPECT_FALSE(edit->hasSelection());
        edit->destroy();
    }
}

TEST_F(TextEditTest, EveryEditFiresTheTextChange)
{
    const auto edit = makeEdit("ab");
    expose("edit", edit);
    // The handler is installed after the first text is set, so the list starts with the first
    // edit. Each entry is written as old text, then new text.
    run("CHANGES = {} function edit:onTextChange(text, old) table.insert(CHANGES, old .. '>' .. text) end");
    edit->setCursorPos(-1);
    edit->appendText("c");
    edit->removeCharacter(false);
    edit->appendText("de");
    // A rejected insertion fires nothing.
    edit->setMaxLength(4);
    // "abde" already fills the limit of 4, so the list must stay at three entries.
    edit->appendText("z");
    EXPECT_EQ(eval("table.concat(CHANGES, ',')"), "ab>abc,abc>ab,ab>abde");
}

// Hiding masks what is displayed while getText still returns the real text. Copying and cutting
// hand out nothing in that state, and a cut must not delete the text either, as it would be lost
// without reaching the caller.
TEST_F(TextEditTest, HiddenTextIsMaskedAndNeverLeavesTheEdit)
{
    const auto edit = makeEdit("abc");
    edit->setTextHidden(true);
    EXPECT_EQ(edit->getDisplayedText(), "***");
    EXPECT_EQ(edit->getText(), "abc");

    edit->selectAll();
    ASSERT_TRUE(edit->hasSelection());
    EXPECT_EQ(edit->copy(), "");
    EXPECT_EQ(edit->cut(), "");
    EXPECT_EQ(edit->getText(), "abc");
    // The copy and cut keys are left to whoever may want them; nothing is taken.
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyC, Fw::KeyboardCtrlModifier, 0));
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyX, Fw::KeyboardCtrlModifier, 0));
    EXPECT_EQ(edit->getText(), "abc");

    // Shown again, the same selection is handed out.
    edit->setTextHidden(false);
    EXPECT_EQ(edit->getDisplayedText(), "abc");
    edit->setSelection(0, 2);
    EXPECT_EQ(edit->copy(), "ab");
    // The same key that was left alone while the text was hidden is now taken. Copying keeps the
    // selection, so the cut after it still has "ab" to remove.
    EXPECT_TRUE(edit->onKeyPress(Fw::KeyC, Fw::KeyboardCtrlModifier, 0));
    EXPECT_EQ(edit->cut(), "ab");
    EXPECT_EQ(edit->getText(), "c");
}

// Wrapping puts line feeds into the displayed text that the real text lacks, so the two have
// different indices. Two maps translate between them, and the cursor, the vertical moves and the
// hit test must all answer in indices of the real text.
TEST_F(TextEditTest, WrappedTextMapsBothWaysAndMovesByPixels)
{
    // Ten glyphs a line: "hello world" breaks after the blank, which stays on the first line.
    const auto edit = makeEdit("", Rect(0, 0, 60, 60));
    edit->setMultiline(true);
    edit->setTextWrap(true);
    edit->setText("hello world xy");
    const std::string& shown = edit->getDisplayedText();
    ASSERT_EQ(shown, "hello \nworld xy");
    const std::vector<int>& toDisplay = edit->getTextToDisplayMap();
    const std::vector<int>& toText = edit->getDisplayToTextMap();
    // Both maps have one entry more than their string, for the position after the last byte. Here
    // that is 15 entries for 14 bytes of text and 16 for the 15 displayed.
    ASSERT_EQ(toDisplay.size(), edit->getText().size() + 1);
    ASSERT_EQ(toText.size(), shown.size() + 1);
    for (size_t i = 0; i < edit->getText().size(); ++i) {
        SCOPED_TRACE(i);
        // Only the way from text to display and back is an identity. The added line feed at
        // display index 6 has no byte of its own in the text, so the other way round could not be.
        EXPECT_EQ(toText[toDisplay[i]], static_cast<int>(i));
    }
    EXPECT_EQ(toDisplay.back(), static_cast<int>(shown.size()));

    // Down from column 3 of the first line lands on column 3 of the second, and back up.
    edit->setCursorPos(3);
    // False moves down. Text index 3 is column 3 of the first line; the second line starts at text
    // index 6, so column 3 there is 9, although its display index is 10.
    edit->moveCursorVertically(false);
    EXPECT_EQ(edit->getCursorPos(), 9);
    edit->moveCursorVertically(true);
    EXPECT_EQ(edit->getCursorPos(), 3);
    // Below the last line is the end, above the first the start.
    edit->moveCursorVertically(false);
    edit->moveCursorVertically(false);
    EXPECT_EQ(edit->getCursorPos(), 14);
    edit->setCursorPos(2);
    edit->moveCursorVertically(true);
    EXPECT_EQ(edit->getCursorPos(), 0);

    // A point hits the text it shows; right of a line is that line's end.
    EXPECT_EQ(edit->getTextPos(glyphPoint(1, 1)), 7);
    // The first line shows six glyphs and ends at x = 36, so x = 55 lies right of it and gives
    // index 6, after the blank.
    EXPECT_EQ(edit->getTextPos(Point(55, 5)), 6);
    // A point below the text takes the last line and still uses its x, so this is the start of
    // "world", not the end of the text. That start is also index 6, because the added break takes
    // up no index.
    EXPECT_EQ(edit->getTextPos(Point(1, 500)), 6);

    // A hidden wrapped edit wraps the mask, and the maps still lead back to the text.
    edit->setTextHidden(true);
    EXPECT_EQ(edit->getText(), "hello world xy");
    // The check allows line feeds and hyphens beside the asterisk, since wrapping may add them to
    // the mask. Any other byte would give away some of the text.
    EXPECT_EQ(edit->getDisplayedText().find_first_not_of("*\n-"), std::string::npos);
}

// Each row presses its keys in order and checks the text, the cursor and the selection, and
// whether the last key was consumed. A key the edit does not consume is free for others to handle.
TEST_F(TextEditTest, KeyTableByModifier)
{
    struct Case
    {
        const char* name;
        const char* text;
        int cursor;
        bool multiline;
        bool shiftNavigation;
        // Pairs of key and modifiers, pressed from first to last.
        std::vector<std::pair<uint8_t, int>> keys;
        bool lastConsumed;
        const char* expected;
        int expectedCursor;
        // Both ends are 0 where nothing is selected.
        int selectionStart;
        int selectionEnd;
    };
    const int ctrl = Fw::KeyboardCtrlModifier;
    const int shift = Fw::KeyboardShiftModifier;
    // The place where shift was first used stays the anchor. From 2, right, left, left moves the
    // cursor to 3, 2 and 1, and the selection is then 1 to 2 with its ends in rising order.
    // Ctrl+backspace takes the blanks before the cursor together with the word before them, so
    // "foo bar  " becomes "foo ".
    const Case cases[] = {
        { "ctrl+backspace removes the word", "foo bar  ", 9, false, false, { { Fw::KeyBackspace, ctrl } }, true, "foo ",
            4, 0, 0 },
        { "shift+right twice selects", "abcdef", 2, false, false, { { Fw::KeyRight, shift }, { Fw::KeyRight, shift } },
            true, "abcdef", 4, 2, 4 },
        { "shift+left back over the anchor", "abcdef", 2, false, false,
            { { Fw::KeyRight, shift }, { Fw::KeyLeft, shift }, { Fw::KeyLeft, shift } }, true, "abcdef", 1, 1, 2 },
        { "shift navigation leaves left free", "abc", 1, false, true, { { Fw::KeyLeft, 0 } }, false, "abc", 1, 0, 0 },
        { "shift navigation moves with shift", "abc", 1, false, true, { { Fw::KeyLeft, shift } }, true, "abc", 0, 0,
            0 },
        { "enter is not taken by a single line", "abc", 1, false, false, { { Fw::KeyEnter, 0 } }, false, "abc", 1, 0,
            0 },
        { "enter at 0 in a multiline edit", "abc", 0, true, false, { { Fw::KeyEnter, 0 } }, true, "\nabc", 1, 0, 0 },
        { "ctrl+shift matches no row", "abc", 1, false, false, { { Fw::KeyA, ctrl | shift } }, false, "abc", 1, 0, 0 },
        { "ctrl+a selects all", "abc", 1, false, false, { { Fw::KeyA, ctrl } }, true, "abc", 1, 0, 3 },
        { "home and end of the line", "ab\ncd", 4, true, false, { { Fw::KeyHome, 0 } }, true, "ab\ncd", 3, 0, 0 },
        { "shift+end selects to the line end", "ab\ncd", 0, true, false, { { Fw::KeyEnd, shift } }, true, "ab\ncd", 2,
            0, 2 },
        { "down keeps the column", "abc\ndef", 2, true, false, { { Fw::KeyDown, 0 } }, true, "abc\ndef", 6, 0, 0 },
        { "delete of the selection", "abcdef", 1, false, false,
            { { Fw::KeyRight, shift }, { Fw::KeyRight, shift }, { Fw::KeyDelete, 0 } }, true, "adef", 1, 0, 0 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const auto edit = makeEdit("", Rect(0, 0, 300, 60));
        // Multiline is switched on before the text is set, so the rows with a line feed load it
        // into an edit that keeps line breaks.
        edit->setMultiline(c.multiline);
        edit->setShiftNavigation(c.shiftNavigation);
        edit->setText(c.text);
        edit->setCursorPos(c.cursor);
        bool consumed = false;
        // The result is overwritten on each press, so only the answer to the last key is compared.
        for (const auto& [key, modifiers] : c.keys)
            consumed = edit->onKeyPress(key, modifiers, 0);
        EXPECT_EQ(consumed, c.lastConsumed);
        EXPECT_EQ(edit->getText(), c.expected);
        EXPECT_EQ(edit->getCursorPos(), c.expectedCursor);
        EXPECT_EQ(edit->getSelectionStart(), c.selectionStart);
        EXPECT_EQ(edit->getSelectionEnd(), c.selectionEnd);
        edit->destroy();
    }
}

TEST_F(TextEditTest, CtrlBackspaceOnASelectionDeletesItAndLeavesTheKey)
{
    const auto edit = makeEdit("hello world");
    edit->setSelection(0, 6);
    // The text changes although the key is reported as not consumed. Only the selected "hello "
    // goes; no further word is removed with it.
    EXPECT_FALSE(edit->onKeyPress(Fw::KeyBackspace, Fw::KeyboardCtrlModifier, 0));
    EXPECT_EQ(edit->getText(), "world");
    EXPECT_EQ(edit->getCursorPos(), 0);
}

// The delete character can arrive as key text; it must be refused rather than inserted. Once the
// edit is not editable, ordinary characters are refused in the same way.
TEST_F(TextEditTest, KeyTextSkipsDeleteAndNonEditable)
{
    const auto edit = makeEdit("ab");
    edit->setCursorPos(-1);
    EXPECT_FALSE(edit->onKeyText("\x7f"));
    EXPECT_TRUE(edit->onKeyText("c"));
    edit->setEditable(false);
    EXPECT_FALSE(edit->onKeyText("d"));
    EXPECT_EQ(edit->getText(), "abc");
}

// A double click selects the neighbouring bytes of the same kind as the one hit: word characters,
// blanks or punctuation.
TEST_F(TextEditTest, DoubleClickSelectsTheRunUnderThePoint)
{
    struct Case
    {
        const char* text;
        int column;
        int start;
        int end;
    };
    // Underscores and digits belong to a word, so column 3 of "x a_b1 y" gives 2 to 6. The two
    // bytes of the accented letter count as word bytes as well, which makes that word end at 5
    // rather than 4. A point right of the text takes the last run.
    const Case cases[] = {
        { "x a_b1 y", 3, 2, 6 },
        { "ab   cd", 3, 2, 5 },
        { ",,x", 0, 0, 2 },
        { "caf\xC3\xA9 ok", 1, 0, 5 },
        { "abc", 10, 0, 3 },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        const auto edit = makeEdit(c.text);
        EXPECT_TRUE(edit->onDoubleClick(glyphPoint(c.column)));
        EXPECT_EQ(edit->getSelectionStart(), c.start);
        EXPECT_EQ(edit->getSelectionEnd(), c.end);
        EXPECT_EQ(edit->getCursorPos(), c.end);
        edit->destroy();
    }
}

// The events go through g_ui, so the test also covers how a press, a drag and a double click are
// told apart before they reach the edit.
TEST_F(TextEditTest, MousePressPlacesTheCursorAndDragSelects)
{
    const auto edit = makeEdit("abcdef gh");
    InputEvent event;
    int64_t now = 5'000'000;
    const auto send = [&](const Fw::InputEventType type, const int column, const int64_t afterMs = 300) {
        // The clock counts in microseconds while now counts in milliseconds. It moves on before
        // the event is sent, so the event is handled at its new time.
        g_clock.set((now += afterMs) * 1000);
        event.reset(type);
        event.mousePos = glyphPoint(column);
        event.mouseButton = Fw::MouseLeftButton;
        g_ui.inputEvent(event);
    };
    send(Fw::MousePressInputEvent, 1);
    EXPECT_EQ(edit->getCursorPos(), 1);
    EXPECT_FALSE(edit->hasSelection());
    send(Fw::MouseMoveInputEvent, 4);
    EXPECT_EQ(edit->getSelectionStart(), 1);
    EXPECT_EQ(edit->getSelectionEnd(), 4);
    EXPECT_EQ(edit->getCursorPos(), 4);
    send(Fw::MouseReleaseInputEvent, 4);
    // Moving without the button held selects nothing more.
    send(Fw::MouseMoveInputEvent, 6);
    // The end stays at 4, though the pointer is now at column 6.
    EXPECT_EQ(edit->getSelectionEnd(), 4);
    // Two presses close together are a double click: the word under them.
    send(Fw::MousePressInputEvent, 8);
    send(Fw::MouseReleaseInputEvent, 8, 40);
    send(Fw::MousePressInputEvent, 8, 60);
    // The second press comes 40 + 60 = 100 ms after the first. Column 8 is the "h" of "gh", a word
    // from 7 to 9.
    EXPECT_EQ(edit->getSelectionStart(), 7);
    EXPECT_EQ(edit->getSelectionEnd(), 9);
    EXPECT_FALSE(edit->onMousePress(glyphPoint(2), Fw::MouseRightButton));
}

// The style keys act on one edit together, so this also shows which of them the edit bends to its
// own rules.
TEST_F(TextEditTest, StyleKeysAndTheMultilineAlignment)
{
    const auto edit = makeEdit("");
    edit->applyStyle(styleOf({ { "text", "hello" }, { "multiline", "true" }, { "text-align", "center" },
        { "max-length", "8" }, { "selection", "1 3" }, { "text-hidden", "true" }, { "font-scale", "2" } }));
    EXPECT_TRUE(edit->isMultiline());
    // Centring asks for both directions. A multiline edit starts its text at the top, so the
    // vertical part is replaced and the horizontal part stays.
    EXPECT_EQ(edit->getTextAlign() & Fw::AlignTop, Fw::AlignTop);
    EXPECT_EQ(edit->getTextAlign() & Fw::AlignVerticalCenter, 0);
    EXPECT_EQ(edit->getTextAlign() & Fw::AlignHorizontalCenter, Fw::AlignHorizontalCenter);
    EXPECT_EQ(edit->getMaxLength(), 8u);
    // The cursor stays after "hello"; the selection key does not move it.
    EXPECT_EQ(edit->getCursorPos(), 5);
    EXPECT_TRUE(edit->isTextHidden());
    EXPECT_EQ(edit->getDisplayedText(), "*****");
    // The edit stays at a scale of 1 although the style asks for 2.
    EXPECT_FLOAT_EQ(edit->getFontScale(), 1.0f);
}

TEST_F(TextEditTest, CursorBlinksOnTheClock)
{
    const auto edit = makeEdit("ab");
    edit->focus();
    ASSERT_TRUE(edit->isActive());
    const auto cursorDrawn = [] {
        for (const DrawnRecord& record : drawFrame()) {
            // Glyphs are drawn with a texture, so an untextured rectangle one pixel wide and one
            // line high can only be the cursor.
            if (!record.texture && record.bounds.width() == 1 && record.bounds.height() == GlyphHeight)
                return true;
        }
        return false;
    };
    const int64_t base = 1'000'000'000;
    g_clock.set(base);
    // This starts the blink at the time just set, so the clock has to be set first for the steps
    // below to count from base.
    edit->blinkCursor();
    const struct
    {
        int64_t ms;
        // The cursor shows up to 333 ms and is dark from 334 to 666. The frame at 666 is still
        // dark but starts the next round: 999 is 333 ms into it and shown, 1000 is 334 ms into it
        // and dark.
        bool shown;
    } steps[] = { { 0, true }, { 333, true }, { 334, false }, { 665, false }, { 666, false }, { 700, true },
        { 999, true }, { 1000, false } };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.ms);
        g_clock.set(base + step.ms * 1000);
        EXPECT_EQ(cursorDrawn(), step.shown);
    }
    // Any action shows the cursor at once.
    g_clock.set(base + 1200 * 1000);
    // At 1200 ms the round begun at 666 is 534 ms old, in its dark half, so a cursor seen now
    // comes from the move alone.
    edit->moveCursorHorizontally(false);
    EXPECT_TRUE(cursorDrawn());
}

TEST_F(TextEditTest, SelectionAndGlyphsAreDrawn)
{
    const auto edit = makeEdit("abcd");
    edit->setSelectionBackgroundColor(Color::blue);
    edit->setSelectionColor(Color::yellow);
    edit->setSelection(1, 3);
    const std::vector<DrawnRecord> drawn = drawFrame();
    const std::vector<DrawnRecord> backgrounds = inColor(drawn, Color::blue);
    ASSERT_EQ(backgrounds.size(), 1u);
    // Glyphs 1 and 2 start at x = 6 and are 12 pixels wide together; the background covers just
    // these.
    EXPECT_EQ(backgrounds[0].bounds, Rect(6, 0, 12, GlyphHeight));
    const std::vector<DrawnRecord> selected = inColor(textRecords(drawn), Color::yellow);
    ASSERT_EQ(selected.size(), 1u);
    const std::vector<DrawnRecord> glyphs = inColor(textRecords(drawn), Color::white);
    ASSERT_EQ(glyphs.size(), 1u);
    // Two of the four glyphs again, over the background.
    EXPECT_EQ(selected[0].vertices * 2, glyphs[0].vertices);
    EXPECT_EQ(selected[0].bounds, Rect(6, 0, 12, GlyphHeight));
    // All four glyphs are drawn in the plain colour, the selected ones too, and the selected two
    // are then drawn again in theirs.
    EXPECT_EQ(glyphs[0].bounds, Rect(0, 0, 4 * GlyphWidth, GlyphHeight));
}

TEST_F(TextEditTest, ColouredTextDrawsEachRangeInItsColour)
{
    const auto edit = makeEdit("");
    // The braces, the colour and the blank after the comma are markup; only "cd" is text, at
    // columns 2 and 3.
    edit->setColoredText("ab{#ff0000, cd}ef");
    EXPECT_EQ(edit->getText(), "abcdef");
    const std::vector<DrawnRecord> glyphs = textRecords(drawFrame());
    const std::vector<DrawnRecord> red = inColor(glyphs, Color("#ff0000"));
    ASSERT_EQ(red.size(), 1u);
    EXPECT_EQ(red[0].bounds, Rect(2 * GlyphWidth, 0, 2 * GlyphWidth, GlyphHeight));
    const std::vector<DrawnRecord> white = inColor(glyphs, Color::white);
    ASSERT_EQ(white.size(), 1u);
    // "ab" and "ef" share one white record: four glyphs against two red ones.
    EXPECT_EQ(white[0].vertices, red[0].vertices * 2);

    // An edit is plain text again; a transparent widget draws no glyph at all.
    edit->setCursorPos(-1);
    // Typing drops the colour ranges of the whole text, not just those near the cursor.
    edit->appendText("g");
    EXPECT_TRUE(inColor(textRecords(drawFrame()), Color("#ff0000")).empty());
    edit->setColor(Color::alpha);
    EXPECT_TRUE(textRecords(drawFrame()).empty());
}

TEST_F(TextEditTest, ScrollKeepsTheCursorInView)
{
    const auto edit = makeEdit("", Rect(0, 0, 30, 12));
    edit->setText(std::string(20, 'x'));
    edit->setCursorPos(-1);
    // The text is 120 pixels wide and the view 30. The one pixel more, 91 instead of 90, leaves
    // room for the cursor after the last glyph.
    EXPECT_EQ(edit->getTextVirtualOffset().x, 20 * GlyphWidth - 30 + 1);
    edit->setCursorPos(0);
    EXPECT_EQ(edit->getTextVirtualOffset().x, 0);
    EXPECT_EQ(edit->getTextTotalSize().width(), 20 * GlyphWidth);
    // The virtual size is that of the view; the total size is that of the text.
    EXPECT_EQ(edit->getTextVirtualSize(), Size(30, 12));

    // Scripts hear of each scroll, and set the offset themselves.
    expose("edit", edit);
    // Installed after the scrolls above, so the list holds only the two that follow: 91 from the
    // cursor's move and 7 from the script.
    run("AREAS = {} function edit:onTextAreaUpdate(offset, size, total)"
        " table.insert(AREAS, offset.x .. ' ' .. size.width .. ' ' .. total.width) end");
    edit->setCursorPos(-1);
    run("edit:setTextVirtualOffset({ x = 7, y = 0 })");
    EXPECT_EQ(eval("table.concat(AREAS, ',')"), "91 30 120,7 30 120");
    EXPECT_EQ(eval("edit:getTextVirtualOffset().x"), "7");
}

// Edits lay out only the line they touch, and only the lines in view get glyph rects: after every
// step of a random session the rects and the text box must equal a fresh layout of the whole text,
// clipped glyph by glyph.
TEST_F(TextEditTest, EditsLayOutAsAFreshLayoutOfTheWholeText)
{
    struct Setup
    {
        const char* font;
        Fw::AlignmentFlag align;
    };
    // The three setups vary the font and the alignment, as a centred line moves whenever the text
    // box changes its width.
    for (const Setup& setup : { Setup { "test", Fw::AlignTopLeft }, Setup { "other", Fw::AlignTopLeft },
             Setup { "other", Fw::AlignTopCenter } }) {
        SCOPED_TRACE(std::string(setup.font) + " " + std::to_string(setup.align));
        const BitmapFontPtr font = g_fonts.getFont(setup.font);
        const auto edit = makeEdit("", Rect(0, 0, 90, 45));
        edit->setFont(setup.font);
        edit->setMultiline(true);
        edit->setTextAlign(setup.align);
        std::string initial;
        // Line lengths run through 0 to 12 in a mixed order (0, 7, 1, 8 and so on), so there are
        // empty lines as well. Thirty lines are far more than the view of 45 pixels shows.
        for (int line = 0; line < 30; ++line)
            initial += std::string(static_cast<size_t>(line * 7 % 13), static_cast<char>('a' + line % 26)) + "\n";
        edit->setText(initial);

        // The fixed seed repeats the same session, so a failing step can be reached again.
        std::mt19937 random(7);
        const auto pick = [&random](const int n) { return std::uniform_int_distribution<int>(0, n - 1)(random); };
        for (int step = 0; step < 400; ++step) {
            switch (pick(8)) {
                case 0:
                case 1:
                    // The string has five characters, so pick(5) stays clear of its terminating
                    // NUL.
                    edit->onKeyText(std::string(1, "iW m-"[pick(5)]));
                    break;
                case 2:
                    edit->onKeyPress(Fw::KeyBackspace, Fw::KeyboardNoModifier, 0);
                    break;
                case 3:
                    edit->onKeyPress(Fw::KeyDelete, Fw::KeyboardNoModifier, 0);
                    break;
                case 4:
                    edit->onKeyPress(pick(4) == 0 ? Fw::KeyEnter : Fw::KeyDown, Fw::KeyboardNoModifier, 0);
                    break;
                case 5:
                    edit->onKeyPress(Fw::KeyUp, Fw::KeyboardNoModifier, 0);
                    break;
                case 6:
                    // One more than the size, so that the position after the last byte can be
                    // picked too.
                    edit->setCursorPos(pick(static_cast<int>(edit->getText().size()) + 1));
                    break;
                default:
                    edit->paste(pick(2) ? "WWWWWWWWWWWWWWW" : "x\ny");
                    break;
            }

            const std::string& shown = edit->getDisplayedText();
            std::vector<Point> positions;
            Size box;
            font->calculateGlyphsPositions(shown, setup.align, positions, &box);
            const Rect& area = edit->getTextArea();
            // The total size is at least that of the view, even for a short text.
            const Size total(std::max(box.width(), area.width()), std::max(box.height(), area.height()));
            ASSERT_EQ(edit->getTextTotalSize(), total) << "step " << step;
            // Centring applies only to what the view leaves over: a box 60 wide in a view of 90 is
            // shifted by 15, and one wider than the view by 0.
            const int shiftX = setup.align & Fw::AlignHorizontalCenter ? (total.width() - box.width()) / 2 : 0;
            const Point pen = Point(shiftX, 0) - edit->getTextVirtualOffset();
            const std::vector<Rect>& rects = edit->getGlyphDestRects();
            // There is one rect for each displayed byte, line feeds included, so a byte's index is
            // also the index of its rect.
            ASSERT_EQ(rects.size(), shown.size()) << "step " << step;
            for (size_t at = 0; at < shown.size(); ++at) {
                Rect dest;
                Rect src;
                const auto glyph = static_cast<uint8_t>(shown[at]);
                // Control bytes skip the clipping and keep their empty rect. For a glyph wholly
                // out of view the clipping returns false and may have written to dest, so it is
                // emptied again before the comparison.
                if (glyph > 0x1F && !font->clipGlyphQuad(glyph, positions[at] + pen, area, dest, src))
                    dest = Rect();
                ASSERT_EQ(rects[at], dest) << "step " << step << " byte " << at;
            }
        }
        edit->destroy();
    }
}

TEST_F(TextEditTest, ScriptsReachTheEditorAndItsWidgetMethods)
{
    // The checks are made in Lua, so they also cover how values cross over: a point or rect is a
    // table, and selections count from 0 as in C++, so 1 to 3 of "abcd" is "bc". The paste of
    // three bytes under a limit of 5 must leave the text as it was.
    run(R"lua(
local edit = UITextEdit.create()
g_ui.getRootWidget():addChild(edit)
edit:setRect({ x = 0, y = 0, width = 200, height = 20 })
edit:setId('field')
edit:setText('abc')
edit:setCursorPos(-1, true)
edit:appendText('d')
edit:setSelection(1, 3)
assert(edit:getId() == 'field' and edit:getText() == 'abcd', edit:getText())
assert(edit:getCursorPos() == 4 and edit:getSelection() == 'bc' and edit:hasSelection())
edit:setTextHidden(true)
assert(edit:getDisplayedText() == '****' and edit:isTextHidden() and edit:copy() == '')
edit:setMaxLength(5)
edit:paste('xyz')
assert(edit:getText() == 'abcd' and edit:getMaxLength() == 5)
assert(edit:isEditable() and edit:isSelectable() and edit:isCursorVisible() and not edit:isMultiline())
)lua");
}

} // namespace
