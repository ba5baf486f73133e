#include <ctime>
#include <functional>

#include <gtest/gtest.h>

#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>

#include "htmltreedump.h"

namespace {

std::string parsed(const std::string& html)
{
    return htmltest::compact(parseHtml(html));
}

struct ParseCase
{
    const char* html;
    const char* tree;
};

void expectTrees(const std::initializer_list<ParseCase> cases)
{
    for (const ParseCase& c : cases)
        EXPECT_EQ(parsed(c.html), c.tree) << c.html;
}

TEST(HtmlParserTest, ElementsCommentsAndDeclarations)
{
    expectTrees({
        { "", "" },
        { "<br>text", "br \"text\"" },
        { "<p>a<b>c</b>d</p>", "p(\"a\" b(\"c\") \"d\")" },
        { "<!DOCTYPE html><p>x</p>", "<!DOCTYPE html> p(\"x\")" },
        { "<!-- a -- b --><p>", "<!-- a -- b --> p" },
        // Comments need "-->"; without it the rest of the input is the comment.
        { "<!-- open <p>x</p>", "<!-- open <p>x</p>-->" },
        { "<!x", "<!x>" },
        { "<!>", "<!>" },
        // "<!" with nothing after it is an element with an empty tag.
        { "a<!", "\"a\" ?" },
        { "<DIV ID=x>a</Div>", "div[id=x](\"a\")" },
        { "<a:b-c_d>x</a:b-c_d>", "a:b-c_d(\"x\")" },
        { "<img src=a.png><p/>x", "img[src=a.png] p \"x\"" },
        { "<div/>x", "div \"x\"" },
    });
}

TEST(HtmlParserTest, EndTagsAndImpliedEnds)
{
    expectTrees({
        // An end tag with no matching open element closes every open element.
        { "<b>x</i>y", "b(\"x\") \"y\"" },
        { "<div><span>a</div>b", "div(span(\"a\")) \"b\"" },
        { "<div><p>text<div>in</div></div>", "div(p(\"text\") div(\"in\"))" },
        { "<ul><li>a<li>b</ul>", "ul(li(\"a\") li(\"b\"))" },
        { "<dl><dt>a<dd>b<dt>c</dl>", "dl(dt(\"a\") dd(\"b\") dt(\"c\"))" },
        // A row start ends an open row, but not an open cell: the cell keeps the new row.
        { "<table><tr><td>a<td>b<tr><th>c</table>", "table(tr(td(\"a\") td(\"b\" tr(th(\"c\")))))" },
        { "<table><tr><td>a</td><tr><td>b</table>", "table(tr(td(\"a\")) tr(td(\"b\")))" },
        { "<select><option>a<option>b<optgroup><option>c<optgroup></select>",
            "select(option{\"a\"} option{\"b\"} optgroup(option{\"c\"}) optgroup)" },
        { "<p>a<h1>b</h1>", "p(\"a\") h1(\"b\")" },
        // Only the listed tags end a paragraph.
        { "<p>a<span>b</span>", "p(\"a\" span(\"b\"))" },
        // A list item ends only another list item directly on top of the stack.
        { "<li>a<b>x<li>y", "li(\"a\" b(\"x\" li(\"y\")))" },
        { "</p>x", "\"x\"" },
        { "<div>x</>y", "div(\"x\") \"y\"" },
    });
}

TEST(HtmlParserTest, Attributes)
{
    expectTrees({
        { "<A HREF='x' Disabled>", "a[disabled= href=x]" },
        { "<a title='a &amp; b'>", "a[title=a & b]" },
        { "<x a=\"1\" a=\"2\">", "x[a=2]" },
        // Unquoted values stop at "/", which is then skipped; what follows is another attribute.
        { "<x href=a/b>", "x[b= href=a]" },
        { "<x a = 1 b= '2' c =\"3\">", "x[a=1 b=2 c=3]" },
        { "<x a='unterminated>", "x[a=unterminated>]" },
        { "<x %a b>", "x[a= b=]" },
        { "<x data-(a)=1 *if=c @on:x=2 [k]=v>", "x[*if=c @on:x=2 [k]=v data-(a)=1]" },
        { "<x a=1/>y", "x[a=1] \"y\"" },
        { "<x a=\"<b>\">", "x[a=<b>]" },
    });
    const HtmlNodePtr top = parseHtml("<p class=' a  b\ta ' class='c'>");
    const HtmlNodePtr p = top->children()[0];
    EXPECT_EQ(p->classes(), (std::vector<std::string> { "a", "b", "a", "c" }));
    EXPECT_EQ(p->getAttr("class"), "c");
}

TEST(HtmlParserTest, TextAndWhiteSpace)
{
    expectTrees({
        // White space after an element is kept as one space (the widget build drops it beside
        // blocks); after a comment, or before the first child, it goes.
        { "<p></p>  \n <p></p>", "p \" \" p" },
        { "<p>a</p> <b>x</b>", "p(\"a\") \" \" b(\"x\")" },
        { "a <!--c--> <b>x</b> ", "\"a \" <!--c--> b(\"x\") \" \"" },
        { "<p> <b>x</b>\t\n<i>y</i> z</p>", "p(b(\"x\") \" \" i(\"y\") \" z\")" },
        { "<p>a\r\nb</p>", "p(\"a\\r\\nb\")" },
        { "a < b", "\"a \" ?[b=]" },
        { "\xc3\xa4\x80\xff", "\"\xc3\xa4\x80\xff\"" },
        // Vertical tab is no white space to the parser.
        { "<p></p>\v", "p \"\v\"" },
    });
}

TEST(HtmlParserTest, BindingExpressions)
{
    expectTrees({
        { "<p>Hello {{ name }} world</p>", "p(\"Hello \" {{name}} \" world\")" },
        { "<p>a{{}}b{{  }}c</p>", "p(\"abc\")" },
        { "<p>a {{b</p>", "p(\"a {{b\")" },
        { "{{a}}{{b}}", "{{a}} {{b}}" },
        { "{{a}} {{b}}", "{{a}} {{b}}" },
        { "x {{a}}  ", "\"x \" {{a}}" },
        { "&#123;&#123;v&#125;&#125;", "{{v}}" },
        { "<title>{{x}}</title>", "title{\"{{x}}\"}" },
    });
}

TEST(HtmlParserTest, RawTextElements)
{
    expectTrees({
        { "<title>a &lt; b</title>", "title{\"a < b\"}" },
        { "<textarea>x<b>y</b>z</textarea>", "textarea{\"xz\"}(b(\"y\"))" },
        { "<script>if (a < b) x = '</div>';</script><p>", "script{\"if (a < b) x = '</div>';\"} p" },
        // The end marker is compared exactly, in lower case.
        { "<script>a</SCRIPT><p>b</p>", "script{\"a</SCRIPT><p>b</p>\"}" },
        { "<style>a{}</style >b", "style{\"a{}</style >b\"}" },
        { "<script/>x", "script \"x\"" },
        { "<style>&amp;</style>", "style{\"&amp;\"}" },
        // Script and style elements inside other elements go first in the top node, in order.
        { "<p>x</p><div><style>s1</style><span><script>s2</script></span></div>",
            "style{\"s1\"} script{\"s2\"} p(\"x\") div(span)" },
        { "<style>top</style><div><style>in</style></div>", "style{\"in\"} style{\"top\"} div" },
        // A deferred element leaves the text around it adjacent, so the text is joined.
        { "<div>a<script>s</script>b</div>", "script{\"s\"} div(\"ab\")" },
    });
}

TEST(HtmlParserTest, Entities)
{
    const struct
    {
        const char* text;
        const char* decoded;
    } cases[] = {
        { "&lt;&gt;&amp;&quot;&apos;", "<>&\"'" },
        { "&nbsp;", "\xA0" },
        { "&#65;&#x41;&#X41;&#0065;", "AAAA" },
        { "&#0;&#x0;", "&#0;&#x0;" },
        { "&#x10FFFF;&#x110000;", "\xF4\x8F\xBF\xBF&#x110000;" },
        { "&#xE9;&#x20AC;", "\xC3\xA9\xE2\x82\xAC" },
        // Surrogate halves are no characters and stay as written.
        { "&#xD800;&#xDFFF;&#xD7FF;", "&#xD800;&#xDFFF;\xED\x9F\xBF" },
        { "&LT;&Amp;&bogus;", "&LT;&Amp;&bogus;" },
        { "a & b", "a & b" },
        { "&amp", "&amp" },
        { "&&amp;", "&&" },
        // The number is read like the standard conversion: leading digits, sign, white space and
        // a hexadecimal prefix accepted.
        { "&#65abc;&#+66;&#-67;&# 68;&#x0x45;", "AB&#-67;DE" },
        { "&#;&#x;&#xg;", "&#;&#x;&#xg;" },
        { "&#99999999999999999999999;", "&#99999999999999999999999;" },
        // The ";" may stand anywhere later.
        { "&lt and more;", "&lt and more;" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(decodeHtmlEntities(c.text), c.decoded) << c.text;
}

TEST(HtmlParserTest, ElementsAreIndexedAsTheyAreAttached)
{
    const HtmlNodePtr top
        = parseHtml("<div id=a class='x y'><p class=x>1</p></div><p id=b>2</p><root class=x></root><div><style>"
                    "</style></div>");
    ASSERT_NE(top->indexedById("a"), nullptr);
    EXPECT_EQ(top->indexedById("a")->lock()->tag(), "div");
    EXPECT_EQ(top->indexedById("b")->lock()->tag(), "p");
    ASSERT_NE(top->indexedByClass("x"), nullptr);
    EXPECT_EQ(top->indexedByClass("x")->size(), 3u);
    EXPECT_EQ(top->indexedByTag("p")->size(), 2u);
    EXPECT_EQ(top->indexedByTag("root"), nullptr) << "an element tagged root is never indexed by tag";
    EXPECT_EQ(top->indexedByTag("style")->size(), 1u) << "a deferred element is indexed when it is placed";
}

// Hostile inputs are read in time linear in their size: eight times the input must take nowhere near
// the sixty-four times a quadratic parse would. Each parse is timed by the processor time of this
// thread, so that a loaded machine, which stretches a long run's wall time over many time slices and
// a short one's hardly at all, does not count; the two sizes run in turns and the best run of each is
// taken.
double threadSeconds()
{
    timespec now {};
    clock_gettime(CLOCK_THREAD_CPUTIME_ID, &now);
    return static_cast<double>(now.tv_sec) + static_cast<double>(now.tv_nsec) * 1e-9;
}

void expectLinear(const std::function<std::string(size_t)>& make, const size_t size, const char* what)
{
    const std::string smallText = make(size);
    const std::string largeText = make(8 * size);
    const auto once = [](const std::string& text) {
        const double start = threadSeconds();
        HtmlNodePtr top = parseHtml(text);
        EXPECT_TRUE(top);
        top.reset();
        return threadSeconds() - start;
    };
    double small = 1e9;
    double large = 1e9;
    for (int run = 0; run < 7; ++run) {
        small = std::min(small, once(smallText));
        large = std::min(large, once(largeText));
    }
    EXPECT_LT(large, 24 * small + 0.05) << what << ": " << small << " s for " << size << " bytes, " << large
                                        << " s for eight times as many";
}

TEST(HtmlParserTest, HostileInputsParseInLinearTime)
{
    expectLinear([](const size_t n) { return std::string(n, '&'); }, 100'000, "ampersands without a semicolon");
    expectLinear([](const size_t n) { return "<p>" + std::string(n, '&') + ";"; }, 100'000, "one far semicolon");
    expectLinear(
        [](const size_t n) {
            std::string text;
            for (size_t i = 0; i < n / 5; ++i)
                text += "<div>";
            return text;
        },
        50'000, "unclosed nested tags");
    expectLinear(
        [](const size_t n) { return "<a title=\"" + std::string(n, 'v') + "\">"; }, 65'536, "a long attribute value");
    expectLinear(
        [](const size_t n) {
            std::string text;
            for (size_t i = 0; i < n / 20; ++i)
                text += "<div><style></style>";
            return text;
        },
        200'000, "deferred elements deep inside");
}

TEST(HtmlParserTest, DeepDocumentsParseWalkAndFreeWithoutRecursion)
{
    constexpr int Depth = 50'000;
    std::string text;
    for (int i = 0; i < Depth; ++i)
        text += "<div class=d>";
    text += "<p id=leaf>x</p>";
    HtmlNodePtr top = parseHtml(text);
    HtmlNodePtr leaf = top->querySelector("#leaf");
    ASSERT_TRUE(leaf);
    EXPECT_EQ(leaf->findRoot(), top);
    EXPECT_EQ(top->textContent(), "x");
    const std::string html = top->outerHTML();
    EXPECT_EQ(html.size(),
        Depth * std::string("<div class=\"d\"></div>").size() + std::string("<p id=\"leaf\">x</p>").size());
    EXPECT_EQ(parseHtml(html)->outerHTML(), html);
    HtmlNodePtr copy = top->clone(true);
    EXPECT_EQ(copy->querySelectorAll("div p").size(), 1u);
    EXPECT_EQ(copy->querySelectorAll(".d").size(), static_cast<size_t>(Depth));
    leaf.reset();
    top.reset();
    copy.reset();
}

} // namespace
