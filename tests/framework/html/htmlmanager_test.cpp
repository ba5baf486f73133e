// g_html over a temporary module folder: documents and their ids, the markup operations of widgets,
// the cascade from style sheets, inline styles and presentational attributes into widget styles, the
// Lua calls of the build, and pages that may not carry code.
#include <filesystem>

#include <framework/html/htmlbox.h>
#include <framework/html/htmlcascade.h>
#include <framework/html/htmlmanager.h>
#include <framework/html/htmlnode.h>
#include <framework/qvml/qvmlnode.h>

#include "framework/ui/uifixture.h"

namespace {

// Tests g_html end to end: a page is written into the temporary module m, loaded through the
// manager, and read back as widgets, as HTML nodes and as what Lua hooks recorded. Most cases go
// through loadPage, which gives the last top-level widget, and byId, which finds an element below
// it. Elements that stand before that last widget have to be looked up from the interface's root
// instead. Lua hooks must be in place before a page is loaded, since the build calls them while it
// runs. The two HtmlCascade tests at the end need no fixture, as they work on a bare node or a map
// of styles.
class HtmlManagerTest : public UITest
{
protected:
    void SetUp() override
    {
        // The base fixture comes up before the HTML manager and goes down after it, so the module
        // folder and Lua are there for as long as the manager runs.
        UITest::SetUp();
        g_html.init();
    }
    void TearDown() override
    {
        // The interface is taken down first, while the HTML manager still runs, because widgets
        // built from pages are tied to its documents.
        g_ui.terminate();
        g_html.terminate();
        UITest::TearDown();
    }

    // The folder has to be modules/m, because the tests pass 'm' as the module name to
    // g_html.load. The same file name may be written again for the next page.
    void writeModule(const std::string& file, const std::string& contents) const
    {
        writeFile("/modules/m/" + file, contents);
    }

    // Loads the page and gives its last top-level widget.
    UIWidgetPtr loadPage(const std::string& markup)
    {
        // Each call writes the same page.html again, so a test may load several pages in a row. A
        // failed load is recorded but does not stop the test here; callers assert the widget
        // before they use it.
        writeModule("page.html", markup);
        const uint32_t id = g_html.load("m", "page.html", nullptr);
        EXPECT_NE(id, 0u);
        return g_html.getRootWidget(id);
    }

    // The top widget is compared first, because the search that follows looks among the widgets
    // below it. An id that is not found gives a null pointer, which callers check before reading
    // from it.
    static UIWidgetPtr byId(const UIWidgetPtr& top, const std::string& id)
    {
        return top->getId() == id ? top : top->recursiveGetChildById(id);
    }
};

// Numbers are given when a build starts, and a page that builds nothing or cannot be read uses
// none up. So A is 1, the empty page answers 0, B is 2 although the page loaded during its build
// finishes first and is 3, the missing file raises an error that pcall turns into false, and C is
// 4.
TEST_F(HtmlManagerTest, DocumentsGetIncreasingIdsAndTheirLastTopWidget)
{
    writeModule("a.html", "<html><div id=first></div><p id=second></p></html>");
    writeModule("empty.html", "");
    writeModule("b.html", "<html><span></span></html>");
    // A page whose build loads another page still gets the number it was given first.
    run("function UIWidget:onCreateByHTML(tag) if tag == 'span' and not NESTED then NESTED = g_html.load('m', "
        "'a.html', "
        "nil) end end invalidateEventCache()");
    // The NESTED guard makes the hook load a.html once, during B. Without it C's span would load
    // the page again and later numbers would shift.
    run("A = g_html.load('m', 'a.html', nil)\n"
        "E = g_html.load('m', 'empty.html', nil)\n"
        "B = g_html.load('m', 'b.html', nil)\n"
        "MISSING = pcall(g_html.load, 'm', 'missing.html', nil)\n"
        "C = g_html.load('m', 'b.html', nil)\n"
        "assert(g_html.getRootWidget(A):getId() == 'second')\n"
        "assert(g_html.getRootWidget(77) == nil and g_html.createWidgetFromHTML('<div></div>', nil, 77) == nil)\n");
    EXPECT_EQ(eval("A"), "1");
    EXPECT_EQ(eval("E"), "0");
    EXPECT_EQ(eval("B"), "2");
    EXPECT_EQ(eval("NESTED"), "3");
    EXPECT_EQ(eval("MISSING"), "false");
    EXPECT_EQ(eval("C"), "4");

    // a.html was loaded twice, as documents 1 and 3, so two widgets have the id first. The
    // document number checked below makes sure that the one looked at belongs to the document
    // destroyed next.
    const UIWidgetPtr first = g_ui.getRootWidget()->getChildById("first");
    ASSERT_TRUE(first);
    EXPECT_TRUE(first->isOnHtml());
    EXPECT_EQ(htmlDocumentOf(*first), 1u);
    // Destroying a document takes all its top-level widgets along, not just the last one that
    // getRootWidget answers with. The second call meets a number that is gone and must neither
    // raise an error nor destroy a widget again.
    run("g_html.destroy(1) g_html.destroy(1)");
    EXPECT_TRUE(first->isDestroyed());
    EXPECT_EQ(eval("g_html.getRootWidget(1)"), "nil");
    EXPECT_EQ(countLogged("two times"), 0u);
}

TEST_F(HtmlManagerTest, MarkupOperationsOnAWidgetKeepBothTreesInOneOrder)
{
    // After the three insertions below the order is first, second, a, b, c, last: insert counts
    // positions from 1, so 2 is the place right behind the prepended element. remove then takes
    // every match and returns how many there were, 3 and afterwards 0.
    const UIWidgetPtr box = loadPage("<html><div id=box><span>a</span><span>b</span><span>c</span></div></html>");
    ASSERT_TRUE(box);
    expose("box", box);
    run("LAST = box:append('<div class=\"last\"></div>')\n"
        "FIRST = box:prepend('  <html><div class=\"first\"></div></html>')\n"
        "SECOND = box:insert(2, '<div class=\"second\"></div>')\n"
        "assert(box:getFirstChild() == FIRST and box:getChildByIndex(2) == SECOND and box:getLastChild() == LAST)\n"
        "assert(box:querySelector('.second') == SECOND and #box:querySelectorAll('div') == 3)\n"
        "assert(FIRST:getHtmlId():find('^html_') and FIRST:isOnHtml())\n"
        "REMOVED = box:remove('span') AGAIN = box:remove('span')\n");
    EXPECT_EQ(eval("REMOVED"), "3");
    EXPECT_EQ(eval("AGAIN"), "0");
    // The node tree holds the new elements where the widgets are.
    std::vector<std::string> classes;
    // Text nodes are passed over, so the list compares the order of the elements alone.
    for (const HtmlNodePtr& node : htmlNodeOf(*box)->children()) {
        if (node->isElement())
            classes.push_back(node->getAttr("class"));
    }
    EXPECT_EQ(classes, (std::vector<std::string> { "first", "second", "last" }));

    // Capitals are no html start tag, so the text is wrapped and its element built.
    run("UPPER = box:append('<HTML><div class=\"upper\"></div></HTML>')");
    EXPECT_EQ(eval("UPPER ~= nil and box:querySelector('.upper') ~= nil"), "true");

    // html replaces the whole content. With empty markup there is no new widget to return, hence
    // nil, and both the widget's children and the node's children have to be gone.
    run("EMPTY = box:html('')");
    EXPECT_EQ(eval("EMPTY"), "nil");
    EXPECT_EQ(box->getChildCount(), 0);
    EXPECT_TRUE(htmlNodeOf(*box)->children().empty());

    // A widget that is not on HTML answers nothing and changes nothing.
    run("local plain = g_ui.createWidget('UIWidget', nil)\n"
        "assert(plain:append('<div></div>') == nil and plain:getChildCount() == 0)\n"
        "assert(#plain:querySelectorAll('div') == 0 and plain:remove('div') == 0 and not plain:isOnHtml())\n");

    // Lowering a widget moves its node too.
    run("A = box:append('<p class=\"a\"></p>') B = box:append('<p class=\"b\"></p>') box:lowerChild(B)");
    // b was appended behind a. Lowering its widget puts it first among the children, and the node
    // has to follow, or selectors that depend on order would see another tree than the one drawn.
    EXPECT_EQ(htmlNodeOf(*box)->children().front()->getAttr("class"), "b");
}

// A sheet that cannot be read is logged and skipped wherever its link sits; the page loads with the
// sheets that can be read.
TEST_F(HtmlManagerTest, AMissingStyleSheetIsSkippedAndThePageLoads)
{
    // The green colour shows that the readable sheet was still applied, whether the broken link
    // stands before it, after it or inside a head element.
    writeModule("green.css", "#page { color: #00ff00 }");
    for (const std::string markup : {
             "<link href=missing.css><link href=green.css><html><div id=page></div></html>",
             "<link href=green.css><link href=missing.css><html><div id=page></div></html>",
             "<link href=green.css><html><head><link href=missing.css></head><div id=page></div></html>",
         }) {
        // A new capture for each page, so that the count of one below is not spoiled by the
        // messages of the page before.
        const LogCapture log;
        const UIWidgetPtr top = loadPage(markup);
        ASSERT_TRUE(top) << markup;
        const UIWidgetPtr page = byId(top, "page");
        ASSERT_TRUE(page) << markup;
        EXPECT_EQ(page->getColor(), Color("#00ff00")) << markup;
        if (markup.find("<head>") == std::string::npos)
            EXPECT_EQ(log.count("style sheet '/modules/m/missing.css' skipped", Fw::LogError), 1u) << markup;
    }
}

// A CSS size past what the geometry can add up is held to the widget range with a warning, and the
// page's children are still placed inside it.
TEST_F(HtmlManagerTest, CssSizesPastTheRangeAreHeld)
{
    // The widget range, 16,777,216 pixels to either side.
    constexpr int Max = 1 << 24;
    const LogCapture log;
    const UIWidgetPtr top = loadPage("<html><div id=page style='width: -2601004304px; height: 99999999999px'>"
                                     "<div id=inner style='width: 10px; height: 10px'></div><span>text</span>"
                                     "</div></html>");
    ASSERT_TRUE(top);
    // The children get their places when the layout runs, so their positions are read after a
    // poll.
    poll();
    const UIWidgetPtr page = byId(top, "page");
    ASSERT_TRUE(page);
    EXPECT_GE(page->getWidth(), -Max);
    EXPECT_LE(page->getHeight(), Max + page->getPaddingTop() + page->getPaddingBottom());
    // Values are cut in two steps, which the message shows: -2601004304 does not fit an int and is
    // first held to -2147483647, and that number is then out of the widget range. The height goes
    // the same way to 2147483647. One warning for each is expected, even though the layout has run
    // since.
    EXPECT_EQ(log.count("Widget 'page': width -2147483647 is out of range", Fw::LogWarning), 1u) << log.last();
    EXPECT_EQ(log.count("Widget 'page': height 2147483647 is out of range", Fw::LogWarning), 1u) << log.last();
    const UIWidgetPtr inner = byId(top, "inner");
    ASSERT_TRUE(inner);
    EXPECT_LE(std::abs(inner->getX()), Max);
    EXPECT_LE(std::abs(inner->getY()), Max);
}

TEST_F(HtmlManagerTest, CascadeGivesEachElementItsWinningValues)
{
    const UIWidgetPtr top = loadPage(R"html(<style>
.imp { color: #ff0000 !important } .imp { color: #0000ff }
.two { color: #ff0000 } .two { color: #0000ff }
.outer { color: #ff0000 } .inner { color: #00ff00 }
.inner2 { color: #00ff00 } .outer2 { color: #ff0000 }
* { opacity: 0.5 }
.solid { opacity: 1 }
</style>
<html><div id=page>
<div id=inline style="color: #ff0000; color: #0000ff; cursor: url(a:b.png)"></div>
<div id=imp class=imp></div>
<div id=two class=two></div>
<div class=outer><div class=inner><p id=nearest></p></div></div>
<div class=outer2><div class=inner2><p id=nearest2></p></div></div>
<div style="color: #ff0000"><p id=inherits></p><p id=own style="color: #00ff00"></p></div>
<div id=solid class=solid></div>
</div></html>)html");
    ASSERT_TRUE(top);
    struct Case
    {
        const char* id;
        Color color;
    };
    // imp: an important value beats a later plain one. two: between equal rules the later wins.
    // nearest and nearest2: the paragraph has no rule of its own and takes the colour of its
    // closest ancestor, green, whichever of the two rules comes first in the sheet. inherits takes
    // the inline colour of its parent, and own overrides that with its inline one.
    const Case cases[] = {
        { "inline", Color("#0000ff") },
        { "imp", Color("#ff0000") },
        { "two", Color("#0000ff") },
        { "nearest", Color("#00ff00") },
        { "nearest2", Color("#00ff00") },
        { "inherits", Color("#ff0000") },
        { "own", Color("#00ff00") },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr widget = byId(top, c.id);
        ASSERT_TRUE(widget) << c.id;
        EXPECT_EQ(widget->getColor(), c.color) << c.id;
    }
    EXPECT_EQ(htmlNodeOf(*byId(top, "inline"))->inlineStyle().at("cursor"), "url(a");
    // No class rule sets an opacity for this element, so the universal rule's value reaches it;
    // solid below has a class rule, which wins over the universal one.
    EXPECT_FLOAT_EQ(byId(top, "two")->getOpacity(), 0.5f);
    EXPECT_FLOAT_EQ(byId(top, "solid")->getOpacity(), 1.0f);
}

TEST_F(HtmlManagerTest, TagsAskForTheirStylesAndUnknownOnesGetThePlainOne)
{
    // The styles are registered as bare names on top of UIWidget, so the test shows which style a
    // tag asks for without the interface's real style files.
    for (const char* style : { "TextEdit", "QtCheckBox", "HorizontalSeparator", "MultilineTextEdit", "Button" })
        g_ui.importStyleFromQVML(QVMLNode::create(std::string(style) + " < UIWidget"));
    const UIWidgetPtr top = loadPage("<html><div id=page><input id=radio type=radio><input id=capital type=Radio>"
                                     "<input id=check type=checkbox><input id=plain><hr id=rule><textarea id=area>"
                                     "</textarea><table id=grid></table><button id=press></button><div id=box></div>"
                                     "</div></html>");
    ASSERT_TRUE(top);
    struct Case
    {
        const char* id;
        const char* style;
    };
    // The input type is compared with its case: radio gives the check box style, while Radio is no
    // known type and ends as a text edit, like an input without a type. Tags without a style of
    // their own, such as div and table, get UIHTML.
    const Case cases[] = {
        { "radio", "QtCheckBox" },
        { "capital", "TextEdit" },
        { "check", "QtCheckBox" },
        { "plain", "TextEdit" },
        { "rule", "HorizontalSeparator" },
        { "area", "MultilineTextEdit" },
        { "grid", "UIHTML" },
        { "press", "Button" },
        { "box", "UIHTML" },
        { "page", "UIHTML" },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr widget = byId(top, c.id);
        ASSERT_TRUE(widget) << c.id;
        EXPECT_EQ(widget->getStyleName(), c.style) << c.id;
    }
}

TEST_F(HtmlManagerTest, AppendedMarkupTakesThePageSheetsAndWhatItsParentPassesOn)
{
    // The appended rows match '#list .row' through an ancestor that is not part of their own
    // markup, so the cascade has to look at the whole page tree and keep the page's sheets after
    // the load.
    const UIWidgetPtr list = loadPage(R"html(<style>
#list { color: #00ff00 }
#list .row { background-color: #ff0000 }
.row:last-child { opacity: 0.5 }
.row .cell { color: #0000ff }
</style><html><div id=list></div></html>)html");
    ASSERT_TRUE(list);
    const UIWidgetPtr first = list->append("<div class=row><span class=cell></span><span></span></div>");
    const UIWidgetPtr second = list->append("<div class=row></div>");
    ASSERT_TRUE(first && second);
    for (const UIWidgetPtr& row : { first, second }) {
        EXPECT_EQ(row->getBackgroundColor(), Color("#ff0000"));
        EXPECT_EQ(row->getColor(), Color("#00ff00")) << "inherited from the list";
    }
    // Child positions count from 1. The first span has the cell class and its blue; the second has
    // no rule and takes the green that the row itself inherited from the list.
    EXPECT_EQ(first->getChildByIndex(1)->getColor(), Color("#0000ff"));
    EXPECT_EQ(first->getChildByIndex(2)->getColor(), Color("#00ff00"));
    EXPECT_FLOAT_EQ(second->getOpacity(), 0.5f);
    // The earlier row keeps the value it was styled with, as no style is applied to it again.
    EXPECT_FLOAT_EQ(first->getOpacity(), 0.5f);
}

TEST_F(HtmlManagerTest, AStyleValueThatCannotBeReadStopsOnlyItsElement)
{
    const UIWidgetPtr top
        = loadPage("<html><div id=page><div id=bad style=\"color: nocolour\"></div><div id=good style=\"opacity: "
                   "0.25\"></div></div></html>");
    // The colour that cannot be read is logged with the tag of its element, and the sibling after
    // it must still get its opacity.
    ASSERT_TRUE(top);
    EXPECT_TRUE(logged("the style of a <div> element"));
    EXPECT_FLOAT_EQ(byId(top, "good")->getOpacity(), 0.25f);
}

TEST_F(HtmlManagerTest, PresentationalAttributesBecomeStyles)
{
    const UIWidgetPtr top = loadPage(R"html(<html><table id=t border="2" cellpadding="3"><tr>
<td id=fixed width="40" bgcolor="#00FF00" align="center"></td><td id=relative width="50%"></td>
</tr></table><img id=none width="0"><img id=wide width="30" hspace="4"></html>)html");
    ASSERT_TRUE(top);
    // The page's last top-level element is an image, so the table and its cells are not below top
    // and are looked up from the interface's root.
    const UIWidgetPtr table = byId(g_ui.getRootWidget(), "t");
    ASSERT_TRUE(table);
    struct Case
    {
        const char* id;
        const char* property;
        const char* value;
    };
    // A table border of 2 gives the table 2px and the default grey, but its cells 1px, and
    // cellpadding goes to the cells as their padding. A bare number gains px, a percentage stays
    // as written, and a width of 0 sets nothing. The colour comes out in small letters.
    const Case cases[] = {
        { "t", "border-width", "2px" },
        { "t", "border-color", "#808080" },
        { "fixed", "width", "40px" },
        { "fixed", "background-color", "#00ff00" },
        { "fixed", "text-align", "center" },
        { "fixed", "border-width", "1px" },
        { "fixed", "padding", "3px" },
        { "relative", "width", "50%" },
        { "none", "width", "" },
        { "wide", "width", "30px" },
        { "wide", "margin-left", "4px" },
    };
    for (const Case& c : cases) {
        const UIWidgetPtr widget = byId(g_ui.getRootWidget(), c.id);
        ASSERT_TRUE(widget) << c.id;
        EXPECT_EQ(htmlNodeOf(*widget)->getStyle(c.property), c.value) << c.id << " " << c.property;
    }
    EXPECT_EQ(table->getBorderWidth(UIWidget::SideTop), 2);
    // Its width of 40 and the cellpadding of 3 on the left and on the right make 46; the cell's
    // border of 1 is not counted in.
    const UIWidgetPtr fixed = byId(g_ui.getRootWidget(), "fixed");
    // A pixel width of an HTML widget holds its padding.
    EXPECT_EQ(fixed->getWidth(), 46);
    EXPECT_EQ(fixed->getBackgroundColor(), Color("#00ff00"));
    EXPECT_EQ(fixed->getPaddingLeft(), 3);
}

TEST_F(HtmlManagerTest, StateRulesBecomeSubStylesThatHoldInTheirState)
{
    const UIWidgetPtr top = loadPage(R"html(<style>
.b { background-color: #0000ff }
.b:hover { background-color: #ff0000 }
.b:pressed:hover { color: #00ff00 }
a:hover, .b:not(:disabled) { opacity: 0.5 }
</style><html><div class=b id=b></div></html>)html");
    ASSERT_TRUE(top);
    EXPECT_EQ(top->getBackgroundColor(), Color("#0000ff"));
    // Each state rule is kept in the widget's style under a key built from its states: '$hover',
    // then '$pressed hover' in the order the selector names them, and '!' for a state under :not.
    const QVMLNodePtr style = top->getStyle();
    ASSERT_TRUE(style->get("$hover"));
    ASSERT_TRUE(style->get("$pressed hover"));
    ASSERT_TRUE(style->get("$!disabled"));
    EXPECT_FALSE(style->get("$hover")->get("opacity")) << "the a:hover part matched no b";
    // A hover-only value is no value of the element.
    EXPECT_EQ(htmlNodeOf(*top)->getStyle("background-color"), "#0000ff");
    // The widget is not disabled, so the value under '$!disabled' holds from the start.
    EXPECT_FLOAT_EQ(top->getOpacity(), 0.5f);

    // Each change of state is followed by a poll before the colours are read. With hover alone the
    // '$pressed hover' colour must stay off, and when hover ends the base background has to come
    // back.
    top->setState(Fw::HoverState, true);
    poll();
    EXPECT_EQ(top->getBackgroundColor(), Color("#ff0000"));
    EXPECT_EQ(top->getColor(), Color::white) << "needs the press as well";
    top->setState(Fw::HoverState, false);
    poll();
    EXPECT_EQ(top->getBackgroundColor(), Color("#0000ff"));
}

TEST_F(HtmlManagerTest, BuildHandsSelectOptionsLoopsScriptsAndAttributesToLua)
{
    run(R"html(CALLS = {}
function UIWidget:addOptionFromHtml(text, value) CALLS[#CALLS + 1] = 'option[' .. text .. '|' .. value .. ']' end
function UIWidget:__childFor(module, expression, markup, count, finished)
  CALLS[#CALLS + 1] = 'for[' .. module .. '|' .. expression .. '|' .. markup .. '|' .. count .. '|' .. finished .. ']'
end
function UIWidget:__scriptHtml(module, text) CALLS[#CALLS + 1] = 'script[' .. text .. ']' end
function UIWidget:onCreateByHTML(tag, attributes) if tag == 'p' then CALLS[#CALLS + 1] = 'created[' .. attributes.class .. ']' end end
function UIWidget:__applyOrBindHtmlAttribute(name, value, inherited) if name ~= 'id' and name ~= 'class' then CALLS[#CALLS + 1] = 'attr[' .. name .. '=' .. value .. '|' .. tostring(inherited) .. ']' end end
invalidateEventCache()
)html");
    const UIWidgetPtr top = loadPage(R"html(<script>one()</script><script>two()</script>
<html><select id=s><option value="1">One</option> <option value="2">Two</option></select>
<div id=list><div *for="i in items" *for-finished="done" class=row></div></div>
<p class=c *if="shown" color="red" onclick="x()"></p><!-- trailing --></html>)html");
    ASSERT_TRUE(top);
    EXPECT_EQ(htmlNodeOf(*top)->tag(), "p") << "a trailing comment leaves the last element the page's widget";
    // The call list fixes the order of the build too. Options arrive with text and value, the loop
    // as its markup without the loop attributes and with a count of 0, and of the two scripts the
    // later one. The paragraph's attributes come before its created call; *if is renamed to
    // condition-if, color is marked as inherited, and onclick does not pass through this hook.
    EXPECT_EQ(eval("table.concat(CALLS, ' ')"),
        "option[One|1] option[Two|2] "
        "for[m|i in items|<div class=\"row\" />|0|done] "
        "script[two()] "
        "attr[condition-if=shown|false] attr[color=red|true] created[c]");
    const UIWidgetPtr select = g_ui.getRootWidget()->getChildById("s");
    ASSERT_TRUE(select);
    // Options and loop elements are handed to Lua instead of being built. The hooks here merely
    // record, so neither parent has a child.
    EXPECT_EQ(select->getChildCount(), 0);
    EXPECT_EQ(g_ui.getRootWidget()->getChildById("list")->getChildCount(), 0);
}

TEST_F(HtmlManagerTest, RadioInputsOfOneNameShareAGroup)
{
    // A Lua replacement for the radio group: MADE counts the groups created, ADDED notes the
    // inputs in the order they join.
    run(R"html(ADDED = {} MADE = 0
UIRadioGroup = { create = function()
  MADE = MADE + 1
  local group = UIWidget.create()
  function group:addWidget(widget) ADDED[#ADDED + 1] = widget:getId() end
  return group
end })html");
    loadPage(
        "<html><input type=radio name=a id=r1><input type=radio name=a id=r2><input type=radio name=b id=r3></html>");
    // Three inputs with the names a, a and b: the second finds the group of the first, so two
    // groups are made and not three.
    EXPECT_EQ(eval("MADE"), "2");
    EXPECT_EQ(eval("table.concat(ADDED, ' ')"), "r1 r2 r3");
}

TEST_F(HtmlManagerTest, PagesFromTheWriteDirectoryCarryNoCode)
{
    // The page must lie in the write directory, as that is what forbids it code. The directory is
    // therefore a folder of its own, apart from module m, whose page is loaded at the end for
    // comparison.
    const std::filesystem::path writeDir = m_root / "written";
    std::filesystem::create_directories(writeDir / "modules" / "dl");
    ASSERT_TRUE(g_resources.setWriteDir(writeDir.string()));
    ASSERT_TRUE(g_resources.addSearchPath(writeDir.string(), true));
    // The stream is a temporary, closed at the end of the statement, so the page is completely on
    // disk before the load reads it. The markup holds the ways a page can carry code: event and
    // setup declarations in a sheet, a script, an inline '!' style, a condition, a click handler,
    // a loop and a text binding.
    std::ofstream(writeDir / "modules" / "dl" / "page.html")
        << "<style>.x { &onClick: evil(); @onSetup: evil(); color: #ff0000 }</style>"
           "<script>evil()</script><html><div class=x id=dl style=\"!text: evil()\" *if=\"evil()\" onclick=\"evil()\">"
           "<div *for=\"i in evil()\"></div>{{ evil() }}</div></html>";
    // Every hook adds to the same counter, so a single piece of code that gets through by any of
    // them shows. id and class are left out because they are plain attributes and may arrive.
    run(R"html(CALLS = 0
function evil() CALLS = CALLS + 1 end
function UIWidget:__scriptHtml() CALLS = CALLS + 1 end
function UIWidget:__childFor() CALLS = CALLS + 1 end
function UIWidget:__applyOrBindHtmlAttribute(name) if name ~= 'id' and name ~= 'class' then CALLS = CALLS + 1 end end
invalidateEventCache()
DL = g_html.load('dl', 'page.html', nil))html");
    // The page itself is not refused: it loads as document 1, merely without its code.
    EXPECT_EQ(eval("DL"), "1");
    EXPECT_EQ(eval("CALLS"), "0");
    const UIWidgetPtr widget = g_ui.getRootWidget()->getChildById("dl");
    ASSERT_TRUE(widget);
    EXPECT_EQ(widget->getColor(), Color("#ff0000")) << "the plain declarations stay";
    EXPECT_EQ(widget->getChildCount(), 2) << "the loop element and the binding's text are plain markup";
    EXPECT_TRUE(logged("may not carry code"));

    // The same page as a module of the program's own runs its code.
    writeModule("code.html", "<script>evil()</script><html><div></div></html>");
    // The counter goes from 0 to 1, which also proves that the hooks work and that the 0 above was
    // not due to a hook that is never called.
    run("g_html.load('m', 'code.html', nil)");
    EXPECT_EQ(eval("CALLS"), "1");
}

TEST(HtmlCascade, StoringKeepsImportanceAndTheUniversalWeakness)
{
    struct Step
    {
        const char* value;
        bool important;
        // Set for a value that comes from the universal selector.
        bool weak;
    };
    struct Case
    {
        std::vector<Step> steps;
        const char* expected;
    };
    // Importance decides first: an important value is replaced by another important one alone,
    // weak or not. Between two plain values a weak one gives way to a normal one, even when it
    // comes later. With importance and weakness equal, the later value stays.
    const Case cases[] = {
        { { { "red", true, false }, { "blue", false, false } }, "red" },
        { { { "red", false, false }, { "blue", false, false } }, "blue" },
        { { { "red", false, false }, { "blue", true, false } }, "blue" },
        { { { "red", false, true }, { "blue", false, false } }, "blue" },
        { { { "red", false, false }, { "blue", false, true } }, "red" },
        { { { "red", false, false }, { "blue", true, true } }, "blue" },
        { { { "red", true, true }, { "blue", false, false } }, "red" },
        { { { "red", true, true }, { "blue", true, false } }, "blue" },
        { { { "red", false, true }, { "blue", false, true } }, "blue" },
    };
    for (const Case& c : cases) {
        // A new node for each case, since the outcome depends on what is already stored.
        const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, "div");
        std::string trace;
        for (const Step& step : c.steps) {
            css::storeDeclaration(
                *node, css::BaseStyleKey, CssDeclaration { "opacity", step.value, step.important }, step.weak, "w");
            // Names the failing case in short form, '!' for important and '*' for weak: red
            // important and then blue weak reads 'red! blue* '.
            trace += std::string(step.value) + (step.important ? "!" : "") + (step.weak ? "*" : "") + " ";
        }
        EXPECT_EQ(node->getStyle("opacity"), c.expected) << trace;
    }
}

TEST(HtmlCascade, InlineStyleSplitsAtSemicolonsAndTheFirstColon)
{
    HtmlNode::InheritedMap styles;
    // Piece by piece: names and values are trimmed, the second color replaces the first, the empty
    // piece and the one without a colon are dropped, the background value ends at its next colon,
    // and a custom property is stored like any other.
    css::parseInlineStyle(" color : red;color: blue ;; broken; background: url(a:b.png); --x: 1 ", styles);
    const HtmlNode::InheritedMap expected { { "color", "blue" }, { "background", "url(a" }, { "--x", "1" } };
    EXPECT_EQ(styles, expected);
}

} // namespace
