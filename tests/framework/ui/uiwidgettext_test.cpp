// A widget's text: shortening, upper case and the change events, text-event pieces with their
// clickable rects and underlines, wrapping, the auto-resize rules, the text style keys with the
// order of "font" and "ttf-font", TrueType keys with a stroke, and what the text draws.
#include "uiwidgettextfixture.h"

namespace {

using Piece = UIWidget::TextEventPiece;

// A text longer than the limit keeps its first characters less the marker's length, then gets the
// marker. With limit 10 and "..." that is 10 - 3 = 7 letters, "abcdefg...", and with limit 19 it
// is 16 letters. A limit of 0 turns shortening off, and a text of 20 characters is left whole by a
// limit of 20 or 25. An empty marker is allowed and gives a plain cut.
TEST_F(WidgetTextTest, ALongTextIsShortenedToTheLimitWithItsMarker)
{
    struct Case
    {
        uint16_t length;
        const char* marker;
        const char* drawn;
    };
    const Case cases[] = {
        { 10, "...", "abcdefg..." },
        { 0, "...", "abcdefghijklmnopqrst" },
        { 20, "...", "abcdefghijklmnopqrst" },
        { 25, "...", "abcdefghijklmnopqrst" },
        { 19, "...", "abcdefghijklmnop..." },
        { 5, "~", "abcd~" },
        { 4, "", "abcd" },
        // A marker longer than the limit cuts nothing.
        { 2, "...", "abcdefghijklmnopqrst..." },
    };
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 300, 20));
    widget->setText("abcdefghijklmnopqrst");
    // One widget goes through every row, so each row also checks that the draw text is rebuilt
    // from the full text and not from the shortened result of the row before.
    for (const Case& c : cases) {
        widget->setTextOverflowCharacter(c.marker);
        widget->setTextOverflowLength(c.length);
        EXPECT_EQ(widget->getDrawText(), c.drawn) << c.length << " '" << c.marker << "'";
        // The measured size follows the shortened text, one 6 x 10 cell for each character:
        // "abcd~" measures 30 x 10.
        EXPECT_EQ(widget->getTextSize(), Size(GlyphWidth * static_cast<int>(std::string(c.drawn).size()), GlyphHeight));
    }
    // Shortening touches the draw text alone; the stored text still has its 20 letters after the
    // last row.
    EXPECT_EQ(widget->getText(), "abcdefghijklmnopqrst");
}

TEST_F(WidgetTextTest, SetTextFiresOnlyOnChangeAndUpperCasesWhenAsked)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 300, 20));
    expose("w", widget);
    // N counts the events and LAST keeps the two arguments, the new text and the one it replaces.
    // The first set therefore gives "abc|", with nothing after the bar because the widget had no
    // text. The quiet set changes the text while N stays at 1, which the next count relies on.
    run(R"lua(
N = 0
function w:onTextChange(text, old) N = N + 1 LAST = text .. '|' .. old end
w:setText('abc') assert(N == 1 and LAST == 'abc|' and w:getText() == 'abc', LAST)
w:setText('abc') assert(N == 1, 'the same text fires nothing')
w:setText('xy', true) assert(N == 1 and w:getText() == 'xy', 'a quiet set')
)lua");
    // Switching the flag on rewrites the text already there, "xy" to "XY", and that counts as a
    // change: N goes from 1 to 2.
    widget->setTextOnlyUpperCase(true);
    EXPECT_EQ(eval("N"), "2");
    EXPECT_EQ(eval("LAST"), "XY|xy");
    // The stored text itself is upper-cased, not just the drawn one. Letters outside ASCII such as
    // "ä" pass through unchanged. This is the third event.
    run("w:setText('mIxed 1-2 ä') assert(w:getText() == 'MIXED 1-2 ä' and w:getDrawText() == w:getText())");
    // The comparison is made after upper-casing, so a set that leads to the stored text fires
    // nothing. Clearing a text that was not empty is a change and brings N to 4.
    run("w:setText('MIXED 1-2 ä') assert(N == 3, 'equal once upper-cased') w:clearText() assert(w:getText() == '')");
    EXPECT_EQ(eval("N"), "4");
}

// A piece holds its text, its start, its end (exclusive) and whether it was marked. The positions
// count characters of the drawn text with the tags gone: in "abclinkdef" the piece "link" runs
// from 3 to 7. A leading \x01 sets the mark and is dropped from both the piece and the drawing.
TEST_F(WidgetTextTest, TextEventTagsBecomePiecesAndNeverReachTheDrawing)
{
    struct Case
    {
        const char* text;
        const char* drawn;
        std::vector<Piece> pieces;
    };
    // In the row where an opening tag is left over on the first line, that tag stays as 12 plain
    // characters. With "a" and the line break they fill positions 0 to 13, which is why "b" is the
    // piece from 14 to 15. An empty pair of tags still gives a piece, with equal start and end.
    const Case cases[] = {
        { "abc[text-event]link[/text-event]def", "abclinkdef", { { "link", 3, 7, false } } },
        { "abc[text-event]\x01link[/text-event]def", "abclinkdef", { { "link", 3, 7, true } } },
        { "[text-event]a[/text-event] and [text-event]bc[/text-event]", "a and bc",
            { { "a", 0, 1, false }, { "bc", 6, 8, false } } },
        { "[text-event][/text-event]x", "x", { { "", 0, 0, false } } },
        // The tags pair up on one line only; a later opening tag may still start a piece.
        { "a[text-event]b\nc[/text-event]", "a[text-event]b\nc[/text-event]", {} },
        { "[text-event]a\n[text-event]b[/text-event]", "[text-event]a\nb", { { "b", 14, 15, false } } },
        { "[text-event]never closed", "[text-event]never closed", {} },
    };
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 300, 40));
    // Listening for text clicks is what makes the widget look for tags, so the listener is in
    // place before the first text is set.
    widget->setEventListener(UIWidget::EventTextClick);
    for (const Case& c : cases) {
        widget->setText(c.text);
        EXPECT_EQ(widget->getDrawText(), c.drawn) << c.text;
        EXPECT_EQ(widget->getTextEventPieces(), c.pieces) << c.text;
    }

    // Shortening counts the characters drawn, not the tags.
    widget->setText("abc[text-event]link[/text-event]def");
    // Ten characters are drawn, so a limit of 7 keeps 7 - 3 = 4 of them, "abcl", and the cut falls
    // inside the piece.
    widget->setTextOverflowLength(7);
    EXPECT_EQ(widget->getDrawText(), "abcl...");

    // Without a listener the markup is plain text.
    auto plain = make(g_ui.getRootWidget(), Rect(0, 0, 300, 20));
    plain->setText("abc[text-event]link[/text-event]def");
    EXPECT_EQ(plain->getDrawText(), "abc[text-event]link[/text-event]def");
    EXPECT_TRUE(plain->getTextEventPieces().empty());
}

TEST_F(WidgetTextTest, APieceIsClickableWhereItIsDrawnAndUnderlinedUnlessMarked)
{
    // The widget stands away from the origin so that a rect given relative to the widget would not
    // pass for one in screen coordinates.
    auto widget = make(g_ui.getRootWidget(), Rect(10, 10, 200, 40));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setEventListener(UIWidget::EventTextClick);
    widget->setText("abc[text-event]link[/text-event]def");
    expose("w", widget);
    run("CLICKED = '' function w:onTextClick(text, pos) CLICKED = CLICKED .. text .. '@' .. pos.x .. ';' end");

    // The frame is drawn before the rects are read and before any click is sent, because the
    // pieces get their places from the laid-out text.
    std::vector<DrawnRecord> drawn = drawFrame();
    ASSERT_EQ(widget->getTextEvents().size(), 1u);
    // "abc" is 18 pixels wide, "link" 24.
    EXPECT_EQ(widget->getTextEvents()[0].rect, Rect(28, 10, 24, 10));
    EXPECT_EQ(widget->getTextEvents()[0].text, "link");
    // Glyphs are drawn with the font's texture and the underline with none, so the records without
    // a texture are the underline alone.
    const auto untextured = [](const std::vector<DrawnRecord>& records) {
        std::vector<DrawnRecord> found;
        for (const DrawnRecord& record : records) {
            if (!record.texture)
                found.push_back(record);
        }
        return found;
    };
    // Dashes of 2 at x 28, 32 ... 48, from one pixel above the bottom edge to one below.
    const std::vector<DrawnRecord> underline = untextured(drawn);
    // The six dashes must come as one record. Its bounds run from x 28 to the end of the last dash
    // at 49, so 22 pixels, and from y 18 to 20, so 3.
    ASSERT_EQ(underline.size(), 1u);
    EXPECT_EQ(underline[0].bounds, Rect(28, 18, 22, 3));
    // Six dashes, each made of two triangles with three vertices, give 36.
    EXPECT_EQ(underline[0].vertices, 6u * 6u);
    EXPECT_EQ(underline[0].color, widget->getColor());

    // The rect covers x 28 to 51. The first click at 30 lies in it; the second at 20 falls on
    // "abc" and must add nothing to CLICKED. The handler gets the position as it was clicked, 30,
    // not 20 as counted from the widget's left edge.
    widget->onClick(Point(30, 12));
    widget->onClick(Point(20, 12));
    EXPECT_EQ(eval("CLICKED"), "link@30;");

    // A marked piece keeps its rect but has no underline.
    widget->setText("abc[text-event]\x01link[/text-event]def");
    // The mark changes the drawing alone: the same place is expected as for the unmarked piece, so
    // it can still be clicked.
    drawn = drawFrame();
    EXPECT_TRUE(untextured(drawn).empty());
    ASSERT_EQ(widget->getTextEvents().size(), 1u);
    EXPECT_EQ(widget->getTextEvents()[0].rect, Rect(28, 10, 24, 10));
}

// Wrapping adds a line break to the drawn text that the tagged text does not have, so the
// characters after it move by one. In the first text "bb" goes from positions 4 to 6 to positions
// 5 to 7, and the rect has to be found with that shift counted.
TEST_F(WidgetTextTest, AWrappedPieceIsFoundAcrossTheLineBreakWrappingPutIn)
{
    // "aaa " fits 30 pixels, "aaa b" does not: the break comes after the blank.
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 30, 40));
    widget->setTextAlign(Fw::AlignTopLeft);
    widget->setTextWrap(true);
    widget->setEventListener(UIWidget::EventTextClick);
    widget->setText("aaa [text-event]bb[/text-event]");
    EXPECT_EQ(widget->getDrawText(), "aaa \nbb");
    // The rects depend on the wrapped lines, so a frame is drawn after each new text and before
    // they are read.
    drawFrame();
    ASSERT_EQ(widget->getTextEvents().size(), 1u);
    // "bb" opens the second line: x 0, y 10, two glyphs of 6 pixels.
    EXPECT_EQ(widget->getTextEvents()[0].rect, Rect(0, 10, 12, 10));

    // A piece cut by the wrap has a rect on each of its lines.
    widget->setText("a [text-event]bb cc[/text-event]");
    // "a bb " takes exactly 5 x 6 = 30 pixels and still fits, which puts the break in the middle
    // of the piece "bb cc".
    ASSERT_EQ(widget->getDrawText(), "a bb \ncc");
    drawFrame();
    // One piece now gives two events, so the number of events may be larger than the number of
    // pieces.
    ASSERT_EQ(widget->getTextEvents().size(), 2u);
    // The first rect starts after "a " at 12 and is 18 wide, as the blank that ends the line
    // belongs to the piece. The second covers "cc" on the next line.
    EXPECT_EQ(widget->getTextEvents()[0].rect, Rect(12, 0, 18, 10));
    EXPECT_EQ(widget->getTextEvents()[1].rect, Rect(0, 10, 12, 10));
}

TEST_F(WidgetTextTest, WrappingFollowsTheWidthLessTheTextOffset)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 30, 40));
    widget->setTextWrap(true);
    widget->setText("aaa bbb");
    EXPECT_EQ(widget->getDrawText(), "aaa \nbbb");
    // The blank before the break stays on its line and is measured: "aaa " is 4 x 6 = 24 pixels,
    // and two lines are 20 high.
    EXPECT_EQ(widget->getTextSize(), Size(24, 20));

    // A wider widget wraps again once its geometry change is told.
    widget->resize(60, 40);
    // The resize is followed by a poll because the widget wraps again when the queued geometry
    // change reaches it. At 60 pixels the 42 of "aaa bbb" fit on one line.
    poll();
    EXPECT_EQ(widget->getDrawText(), "aaa bbb");
    // The offset takes 20 of the 60 pixels and leaves 40, less than the 42 needed. This change
    // wraps the text at once, with no poll.
    widget->setTextOffset(Point(20, 0));
    EXPECT_EQ(widget->getDrawText(), "aaa \nbbb");
    // Without wrapping the text goes back to one line, although it is still wider than the space
    // the offset leaves.
    widget->setTextWrap(false);
    EXPECT_EQ(widget->getDrawText(), "aaa bbb");
}

// The width given by resizeToText and the width the wrapper allows must be measured alike. If one
// counted the spacing after the last glyph and the other did not, a label sized to its own text
// would break it.
TEST_F(WidgetTextTest, ALabelResizedToItsTextKeepsItOnOneLineWhenWrapped)
{
    // Two spacings are tried because a difference in how the spacing is counted grows with it, and
    // glyphs of uneven width keep the result from being a plain multiple of 6.
    for (const int spacing : { 1, 2 }) {
        const std::string name = importSpacedFont(spacing)->getName();
        for (const char* text : { "alpha", "One", "Two words" }) {
            SCOPED_TRACE(name + " " + text);
            auto label = make(g_ui.getRootWidget(), Rect(3, 4, 200, 30));
            label->setFont(name);
            label->setText(text);
            label->resizeToText();
            // Wrapping is turned on after the label has taken its size, so the text is wrapped
            // against exactly the width it asked for.
            label->setTextWrap(true);
            const int width = label->getWidth();
            EXPECT_EQ(width, g_fonts.getFont(name)->calculateTextBoxSize(text).width());
            EXPECT_EQ(label->getDrawText(), text);
            // One pixel less must bring a break, which shows that the width was tight. This holds
            // for the single words too: "alpha" has no blank, so it is cut inside the word.
            label->resize(width - 1, label->getHeight());
            poll();
            EXPECT_NE(label->getDrawText().find('\n'), std::string::npos) << label->getDrawText();
            // Given the pixel back, the label must drop the break again; the poll lets it see the
            // change.
            label->resize(width, label->getHeight());
            poll();
            EXPECT_EQ(label->getDrawText(), text);
            // The labels share one root widget, so each is taken out before the next is made.
            label->destroy();
        }
    }
}

// An axis takes the text's size when its flag is set or when the widget is empty along it. A
// wrapping text gives up the horizontal flag, since its lines depend on the width. The position
// stays the same in each row.
TEST_F(WidgetTextTest, AutoResizeTakesTheTextSizeByItsRules)
{
    struct Case
    {
        const char* name;
        Rect rect;
        bool wrap;
        bool horizontal;
        bool vertical;
        const char* text;
        int padding;
        Point offset;
        float scale;
        Rect expected;
    };
    // The size is text plus paddings plus offset, multiplied by the scale. In the second row that
    // is 24 + 2 + 2 + 3 = 31 wide and 10 + 2 + 2 + 4 = 18 high. In the font scale row it is (24 +
    // 2) x 2 = 52 by (10 + 2) x 2 = 24, so the padding is scaled with the text. The wrapping row
    // with width 30 keeps that width and grows to two lines, 20 high.
    const Case cases[] = {
        { "an empty rect takes the text size", Rect(), false, false, false, "abcd", 0, {}, 1.0f, Rect(0, 0, 24, 10) },
        { "paddings and the offset count", Rect(5, 5, 100, 50), false, true, true, "abcd", 2, Point(3, 4), 1.0f,
            Rect(5, 5, 31, 18) },
        { "a sized widget without the flags keeps its size", Rect(5, 5, 100, 50), false, false, false, "abcd", 0, {},
            1.0f, Rect(5, 5, 100, 50) },
        { "horizontal", Rect(5, 5, 100, 50), false, true, false, "abcd", 0, {}, 1.0f, Rect(5, 5, 24, 50) },
        { "horizontal on a wrapping text", Rect(5, 5, 100, 50), true, true, false, "abcd", 0, {}, 1.0f,
            Rect(5, 5, 100, 50) },
        { "vertical", Rect(5, 5, 100, 50), false, false, true, "abcd", 0, {}, 1.0f, Rect(5, 5, 100, 10) },
        { "vertical on a wrapping text", Rect(5, 5, 30, 50), true, false, true, "aaa bbb", 0, {}, 1.0f,
            Rect(5, 5, 30, 20) },
        { "an empty width is replaced even when wrapping", Rect(5, 5, 0, 50), true, false, false, "aaa bbb", 0, {},
            1.0f, Rect(5, 5, 42, 50) },
        { "font scale", Rect(5, 5, 100, 50), false, true, true, "abcd", 1, {}, 2.0f, Rect(5, 5, 52, 24) },
        { "a scale below 1 counts as 1", Rect(), false, false, false, "abcd", 0, {}, 0.5f, Rect(0, 0, 24, 10) },
    };
    // The text is set last, so the resize it causes already sees the rect, the paddings, the scale
    // and the flags of its row.
    for (const Case& c : cases) {
        auto widget = make(g_ui.getRootWidget());
        widget->setRect(c.rect);
        widget->setPadding(c.padding);
        widget->setTextOffset(c.offset);
        widget->setFontScale(c.scale);
        widget->setTextWrap(c.wrap);
        widget->setTextHorizontalAutoResize(c.horizontal);
        widget->setTextVerticalAutoResize(c.vertical);
        widget->setText(c.text);
        EXPECT_EQ(widget->getRect(), c.expected) << c.name;
        widget->destroy();
    }

    auto widget = make(g_ui.getRootWidget(), Rect(7, 8, 100, 50));
    widget->setText("ab\nabc");
    widget->setPadding(1);
    // A direct call resizes both axes even though neither flag is set. The longest line, "abc",
    // gives 18 + 2 = 20, and the two lines give 20 + 2 = 22.
    widget->resizeToText();
    EXPECT_EQ(widget->getRect(), Rect(7, 8, 20, 22));
    // The common setter is a shorthand that turns on both axis flags.
    widget->setTextAutoResize(true);
    EXPECT_TRUE(widget->isTextHorizontalAutoResize() && widget->isTextVerticalAutoResize());
}

// A TrueType font is named by its file's base name and its size, 12 unless given. A stroke adds
// its width and its colour as eight hex digits: size 14 with "2 red" gives
// "DejaVuSans_14_s2_ff0000ff".
TEST_F(WidgetTextTest, FontKeysInAStyleAndTheOrderOfFontAndTrueTypeFont)
{
    struct Case
    {
        std::vector<std::pair<std::string, std::string>> keys;
        const char* font;
    };
    // A bitmap font that is not found leaves the default widget font, "test". The TrueType font
    // wins whether "font" stands before or after it. A stroke width without a colour gets opaque
    // black, and a stroke without a readable width adds no suffix.
    const Case cases[] = {
        { { { "font", "other" } }, "other" },
        { { { "font", "nothere" } }, "test" },
        // The TrueType keys are read first, so a "font" key of the same style is ignored.
        { { { "ttf-font", "/fonts/DejaVuSans.ttf" }, { "font", "other" } }, "DejaVuSans_12" },
        { { { "font", "other" }, { "ttf-font", "/fonts/DejaVuSans.ttf" }, { "ttf-font-size", "14" },
              { "ttf-stroke", "2 red" } },
            "DejaVuSans_14_s2_ff0000ff" },
        { { { "ttf-font", "/fonts/DejaVuSans.ttf" }, { "ttf-stroke-width", "1" }, { "ttf-stroke-color", "#00ff0080" } },
            "DejaVuSans_12_s1_00ff0080" },
        { { { "ttf-font", "/fonts/DejaVuSans.ttf" }, { "stroke", "3" } }, "DejaVuSans_12_s3_000000ff" },
        // A width that does not read takes nothing of the value.
        { { { "ttf-font", "/fonts/DejaVuSans.ttf" }, { "stroke", "red 3" } }, "DejaVuSans_12" },
    };
    for (const Case& c : cases) {
        auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
        // Each row gets a new widget, so a font kept from an earlier row cannot hide a key that
        // did nothing.
        widget->applyStyle(styleOf(c.keys));
        EXPECT_EQ(widget->getFontName(), c.font);
        widget->destroy();
    }
}

TEST_F(WidgetTextTest, TrueTypeFontsAreMadeOnceByKeyAndAFailureKeepsTheOldFont)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
    expose("w", widget);
    run("FONTS = '' function w:onFontChange(font) FONTS = FONTS .. font .. ';' end");
    // The text is set while the bitmap font is in use, so the size checked further down must come
    // from measuring it again in the new font.
    widget->setText("Hi");

    widget->setTTFFont("nothere.ttf", 12, 0, Color::black);
    EXPECT_EQ(widget->getFontName(), "test");
    EXPECT_TRUE(logged("Failed to load TTF font: nothere.ttf"));
    // A failed load is logged, keeps the font and fires no event.
    EXPECT_EQ(eval("FONTS"), "");

    run("w:setTTFFont('/fonts/DejaVuSans.ttf', 14, 1, '#000000ff')");
    EXPECT_EQ(widget->getFontName(), "DejaVuSans_14_s1_000000ff");
    EXPECT_EQ(widget->getTTFName(), "DejaVuSans");
    EXPECT_EQ(widget->getTTFSize(), 14);
    EXPECT_EQ(widget->getTTFStrokeWidth(), 1);
    // For a TrueType font the event carries the path that was asked for, not the font's key name.
    EXPECT_EQ(eval("FONTS"), "/fonts/DejaVuSans.ttf;");
    EXPECT_GT(widget->getTextSize().width(), 0);
    EXPECT_EQ(widget->getTextSize().height(), widget->getFont()->getGlyphHeight() + widget->getFont()->getYOffset());

    // The count is taken after the first font was made. The second widget asks for the same file,
    // size, stroke and colour, and must get the same font object without adding to the list.
    const size_t fonts = g_fonts.getFonts().size();
    auto second = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
    second->setTTFFont("/fonts/DejaVuSans.ttf", 14, 1, Color::black);
    EXPECT_EQ(second->getFont(), widget->getFont());
    EXPECT_EQ(g_fonts.getFonts().size(), fonts);

    // A bitmap font by name clears the TrueType settings.
    run("w:setFont('other') assert(w:getFont() == 'other')");
    EXPECT_EQ(widget->getTTFFile(), "");
    EXPECT_EQ(widget->getTTFSize(), 0);
    // For a bitmap font the event carries the font's name.
    EXPECT_EQ(eval("FONTS"), "/fonts/DejaVuSans.ttf;other;");
}

TEST_F(WidgetTextTest, TextStyleKeysSetTheirValues)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
    // The keys work together: the text becomes "LABEL", and a limit of 4 with "~" leaves 3
    // letters, "LAB~". A "right" alignment is also centred vertically, and a font size of 15
    // becomes a scale of 1.5.
    widget->applyStyle(styleOf({ { "text-only-upper-case", "true" }, { "text", "label" }, { "text-align", "right" },
        { "text-offset", "1 2" }, { "text-wrap", "true" }, { "font-size", "15" }, { "word-break", "break-all" },
        { "overflow-wrap", "anywhere" }, { "hyphens", "none" }, { "text-lang", "de" }, { "text-overflow-length", "4" },
        { "text-overflow-character", "~" }, { "text-draw-order", "9" } }));
    EXPECT_EQ(widget->getText(), "LABEL");
    EXPECT_EQ(widget->getDrawText(), "LAB~");
    EXPECT_EQ(widget->getTextAlign(), Fw::AlignRightCenter);
    EXPECT_EQ(widget->getTextOffset(), Point(1, 2));
    EXPECT_TRUE(widget->isTextWrap());
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.5f);
    EXPECT_EQ(widget->getWordBreak(), TextWrapOptions::WordBreakAll);
    EXPECT_EQ(widget->getOverflowWrap(), TextWrapOptions::OverflowWrapAnywhere);
    EXPECT_EQ(widget->getHyphens(), TextWrapOptions::HyphensNone);
    EXPECT_EQ(widget->getTextLang(), "de");
    // The order 9 given in the style comes out as 4, while the 3 and the 2 set in the tests below
    // are kept as they are.
    EXPECT_EQ(widget->getDrawOrder(UIWidget::DrawText), 4);

    // A font size below 1 is ignored; the words that mean nothing give the defaults.
    widget->applyStyle(styleOf({ { "font-size", "0" }, { "word-break", "keep-all" }, { "overflow-wrap", "x" },
        { "hyphens", "x" }, { "text-auto-resize", "true" } }));
    // The same widget is used again to tell keeping from resetting. The scale stays at the first
    // style's 1.5, whereas "anywhere" and "none" from that style are replaced by the defaults.
    EXPECT_FLOAT_EQ(widget->getFontScale(), 1.5f);
    EXPECT_EQ(widget->getWordBreak(), TextWrapOptions::WordBreakKeepAll);
    EXPECT_EQ(widget->getOverflowWrap(), TextWrapOptions::OverflowWrapNormal);
    EXPECT_EQ(widget->getHyphens(), TextWrapOptions::HyphensManual);
    EXPECT_TRUE(widget->isTextHorizontalAutoResize() && widget->isTextVerticalAutoResize());

    // A value that does not convert stops the style with the markup error.
    EXPECT_ANY_THROW(widget->applyStyle(styleOf({ { "text-overflow-length", "many" } })));
}

// The quads are kept between frames and built again when something they depend on changes, here
// the widget's position.
TEST_F(WidgetTextTest, TheTextDrawsAtItsAlignmentOrderAndColourAndKeepsItsQuads)
{
    auto widget = make(g_ui.getRootWidget(), Rect(10, 10, 100, 20));
    widget->setText("abcd");
    widget->setColor(Color::yellow);
    widget->setTextDrawOrder(3);

    struct Case
    {
        Fw::AlignmentFlag align;
        Rect bounds;
    };
    // The text is 24 x 10 in a widget of 100 x 20 at (10, 10). Centred, it starts at 10 + (100 -
    // 24) / 2 = 48 and 10 + (20 - 10) / 2 = 15; at the bottom right, at 110 - 24 = 86 and 30 - 10
    // = 20.
    for (const Case& c : { Case { Fw::AlignCenter, Rect(48, 15, 24, 10) },
             Case { Fw::AlignTopLeft, Rect(10, 10, 24, 10) }, Case { Fw::AlignBottomRight, Rect(86, 20, 24, 10) } }) {
        widget->setTextAlign(c.align);
        const std::vector<DrawnRecord> text = textRecords(drawFrame());
        // The count is asserted because the lines below read the first record.
        ASSERT_EQ(text.size(), 1u) << c.align;
        EXPECT_EQ(text[0].bounds, c.bounds) << c.align;
        EXPECT_EQ(text[0].color, Color::yellow);
        EXPECT_EQ(text[0].order, 3);
        EXPECT_EQ(text[0].vertices, 4u * 6u);
        EXPECT_FALSE(text[0].transformed);
    }

    // An unchanged widget draws the quads it built before: emptied, they stay empty.
    widget->getTextCoords()->clear();
    EXPECT_TRUE(textRecords(drawFrame()).empty());
    // One pixel of movement is enough to have the emptied quads built again.
    widget->move(11, 10);
    ASSERT_EQ(textRecords(drawFrame()).size(), 1u);

    // A transparent text draws nothing and keeps its layout; a scaled one draws through the scale.
    widget->setColor(Color::alpha);
    EXPECT_TRUE(textRecords(drawFrame()).empty());
    EXPECT_EQ(widget->getTextSize(), Size(24, 10));
    widget->setColor(Color::white);
    widget->setFontScale(2.0f);
    const std::vector<DrawnRecord> scaled = textRecords(drawFrame());
    ASSERT_EQ(scaled.size(), 1u);
    EXPECT_TRUE(scaled[0].transformed);
}

TEST_F(WidgetTextTest, TheLuaMethodsReachTheText)
{
    auto widget = make(g_ui.getRootWidget(), Rect(0, 0, 100, 20));
    expose("w", widget);
    // With the offset (2, 3) the one-line text needs 66 + 2 = 68 by 10 + 3 = 13. The height
    // follows at once, but the width stays 100 until wrapping is off. The scale of 2 then doubles
    // both, offset included, to 136 by 26.
    run(R"lua(
w:setText('hello world')
assert(w:getText() == 'hello world' and w:getDrawText() == 'hello world')
local size = w:getTextSize() assert(size.width == 66 and size.height == 10)
w:setTextOverflowCharacter('!') w:setTextOverflowLength(3)
assert(w:getDrawText() == 'he!')
w:setTextOverflowLength(0)
w:setTextAlign(1) assert(w:getTextAlign() == 1)
w:setTextOffset({ x = 2, y = 3 }) local o = w:getTextOffset() assert(o.x == 2 and o.y == 3)
w:setTextWrap(true) assert(w:isTextWrap())
w:setTextVerticalAutoResize(true) assert(w:getHeight() == 10 + 3)
w:setTextHorizontalAutoResize(true) assert(w:getWidth() == 100, 'wrapping keeps the width')
w:setTextWrap(false) w:setTextAutoResize(true) assert(w:getWidth() == 66 + 2)
w:setFontScale(2) w:resizeToText() assert(w:getWidth() == 136 and w:getHeight() == 26)
w:setTextDrawOrder(2) w:setFont('other') assert(w:getFont() == 'other')
w:clearText() assert(w:getText() == '')
)lua");
    EXPECT_EQ(widget->getDrawOrder(UIWidget::DrawText), 2);
}

} // namespace
