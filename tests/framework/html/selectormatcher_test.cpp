/*
 * Runs selectors against parsed HTML and compares the nodes found by their ids, so an expectation
 * is a short string. Tables of selectors go through expectQueries, which checks querySelectorAll
 * and querySelector together. Other tests call the selector compiler, the nth arithmetic and the
 * cache directly. The last test builds random trees and selectors and holds the matcher against a
 * slow recursive one. Both use the same compiled selector and the same test of a single compound,
 * so a difference there points at the walk over ancestors and siblings.
 */
#include <random>

#include <gtest/gtest.h>

#include <framework/html/compiledselector.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>
#include <framework/html/selectormatcher.h>

#include "htmltreedump.h"

namespace {

// The ids of the nodes, "#" and the text for a text node.
std::string ids(const HtmlNodeList& nodes)
{
    // An element without an id adds only a separator, and not even that while the string is still
    // empty, so nodes a table expects need ids.
    std::string out;
    for (const HtmlNodePtr& node : nodes)
        out += (out.empty() ? "" : " ") + (node->isElement() ? node->getAttr("id") : "#" + node->text());
    return out;
}

// Text and a comment lie between h1 and p1, so "h1 + p" finds p1 only if sibling steps skip nodes
// that are not elements. The p elements have three different parents: d1, the section and the top
// node.
const char* const Document = R"(
<div id=d1 class="box main">
  <h1 id=h>Title</h1>
  text
  <!-- c -->
  <p id=p1 class=x title="hello world" lang="en-US">a</p>
  <p id=p2 class="x y" data-k="abc">b</p>
  <span id=s1></span>
  <p id=p3></p>
  <div id=d2>
    <section id=sec><p id=p4 class=y>c</p></section>
    <ul id=u><li id=l1>1</li><li id=l2>2</li><li id=l3 class=x>3</li><li id=l4>4</li><li id=l5>5</li></ul>
  </div>
</div>
<p id=p5 disabled aria-checked=true>e</p>
)";

struct QueryCase
{
    const char* selector;
    // Ids in result order with one space between them; empty when nothing may match.
    const char* found;
};

// Order counts as well as content, and querySelector must return the node that querySelectorAll
// lists first.
void expectQueries(const HtmlNodePtr& scope, const std::initializer_list<QueryCase> cases)
{
    for (const QueryCase& c : cases) {
        EXPECT_EQ(ids(scope->querySelectorAll(c.selector)), c.found) << c.selector;
        const HtmlNodePtr first = scope->querySelector(c.selector);
        const std::string firstId = first ? ids({ first }) : "";
        // With one id or none, find gives npos and substr keeps the whole string; "p1 p2" is cut
        // to "p1". A null result was turned into "", which equals an empty expectation.
        EXPECT_EQ(firstId, std::string(c.found).substr(0, std::string(c.found).find(' '))) << c.selector;
    }
}

TEST(SelectorMatcherTest, TypesIdsClassesAndAttributes)
{
    const HtmlNodePtr top = parseHtml(Document);
    // Letter case is ignored for the tag P and the attribute name DATA-K, but counts for the id
    // #P2 and the value "ABC". With |= the value must be the whole attribute or end before a "-",
    // so "en" fits "en-US" and "e" does not.
    expectQueries(top,
        {
            { "p", "p1 p2 p3 p4 p5" },
            { "P", "p1 p2 p3 p4 p5" },
            { "#p2", "p2" },
            { "#p2.y", "p2" },
            { "p#p2.z", "" },
            { "#nope", "" },
            { "#P2", "" },
            { ".x", "p1 p2 l3" },
            { "p.x", "p1 p2" },
            { ".x.y", "p2" },
            { "span.x", "" },
            { "[data-k]", "p2" },
            { "[DATA-K='abc']", "p2" },
            { "[data-k=\"ABC\"]", "" },
            { "[data-k=abc ]", "p2" },
            { "[data-k^=a]", "p2" },
            { "[data-k$=c]", "p2" },
            { "[data-k*=b]", "p2" },
            { "[title~=world]", "p1" },
            { "[title~=wor]", "" },
            { "[lang|=en]", "p1" },
            { "[lang|=en-US]", "p1" },
            { "[lang|=e]", "" },
            { "[ title = 'hello world' ]", "p1" },
            { "p[title]", "p1" },
            // An absent attribute has the empty value; an empty value starts, ends and is inside any.
            { "p[title='']", "p2 p3 p4 p5" },
            { "p[data-k^='']", "p1 p2 p3 p4 p5" },
            { "p[data-k|='']", "p1 p3 p4 p5" },
            { "p[data-k~='']", "" },
        });
}

TEST(SelectorMatcherTest, Combinators)
{
    const HtmlNodePtr top = parseHtml(Document);
    // A combinator with nothing on its other side has no effect, so "> p" and "p >" give the same
    // nodes as "p". In "ul li + li + li", l3 is the first item with two li elements before it.
    expectQueries(top,
        {
            { "div p", "p1 p2 p3 p4" },
            { "div > p", "p1 p2 p3" },
            { "div>p", "p1 p2 p3" },
            { "h1 + p", "p1" },
            { "h1 ~ p", "p1 p2 p3" },
            { "p + p", "p2" },
            { "span ~ p", "p3" },
            { "div div p", "p4" },
            { "div > div > section > p", "p4" },
            { ".main li.x", "l3" },
            { "ul li + li + li", "l3 l4 l5" },
            { "q p", "" },
            { "> p", "p1 p2 p3 p4 p5" },
            { "p >", "p1 p2 p3 p4 p5" },
        });
    // Matching that must look past the nearest ancestor or sibling that fits one compound.
    const HtmlNodePtr nested = parseHtml("<a><b><b id=B2><c id=C></c></b></b></a>"
                                         "<x><a></a><b></b><i></i><c><d id=D></d></c></x>");
    // For "a > b c", the nearest b above C is B2, whose parent is another b; the match succeeds
    // only by going on to the outer b, whose parent is a. For "a + b ~ c d", the sibling just
    // before c is i, so the search must step back to b, which directly follows a. "a + i ~ c d"
    // finds nothing because b stands between a and i.
    expectQueries(nested,
        {
            { "a > b c", "C" },
            { "a > b > b > c", "C" },
            { "a + b ~ c d", "D" },
            { "a ~ c > d", "D" },
            { "a + i ~ c d", "" },
        });
}

TEST(SelectorMatcherTest, StructuralPseudoClasses)
{
    const HtmlNodePtr top = parseHtml(Document);
    // Of-type positions are counted per parent: p1, p4 and p5 are each the first p under their own
    // parent, and p4 and p5 are also the only ones. For 3n-1, n=1 and n=2 give items 2 and 5. The
    // name NTH-CHILD is not recognised in capitals, so it filters nothing. ":root p" includes p5,
    // whose only ancestor is the top node, so that node is what :root matches.
    expectQueries(top,
        {
            { "li:first-child", "l1" },
            { "li:last-child", "l5" },
            { "li:only-child", "" },
            { "section > p:only-child", "p4" },
            { "h1:first-of-type", "h" },
            { "p:first-of-type", "p1 p4 p5" },
            { "p:last-of-type", "p3 p4 p5" },
            { "p:only-of-type", "p4 p5" },
            { "p:empty", "p3" },
            { "span:empty", "s1" },
            { "li:nth-child(2n+1)", "l1 l3 l5" },
            { "li:nth-child(-n+3)", "l1 l2 l3" },
            { "li:nth-child(0n+2)", "l2" },
            { "li:nth-child(odd)", "l1 l3 l5" },
            { "li:nth-child( Even )", "l2 l4" },
            { "li:NTH-CHILD(odd)", "l1 l2 l3 l4 l5" },
            { "li:nth-child(3n-1)", "l2 l5" },
            { "li:nth-child(n)", "l1 l2 l3 l4 l5" },
            { "li:nth-child(4)", "l4" },
            { "li:nth-last-child(2)", "l4" },
            { "li:nth-last-child(-n+2)", "l4 l5" },
            { "p:nth-of-type(2)", "p2" },
            { "p:nth-last-of-type(1)", "p3 p4 p5" },
            { "li:nth-child(x)", "" },
            // Forms that do not end with ")" and names the matcher does not know match everything.
            { "li:nth-child(2", "l1 l2 l3 l4 l5" },
            { "li:link", "l1 l2 l3 l4 l5" },
            // The pseudo-class text runs to the next ":", so ".x" here is part of it.
            { "p:first-child.x", "p1 p2 p3 p4 p5" },
            { "p:root", "" },
            { ":root p", "p1 p2 p3 p4 p5" },
        });
}

TEST(SelectorMatcherTest, LogicalAndStatePseudoClasses)
{
    const HtmlNodePtr top = parseHtml(Document);
    // p5 counts as checked through aria-checked=true and as disabled through an attribute without
    // a value. "li:has(*)" is empty because the items hold only text.
    expectQueries(top,
        {
            { "p:not(.x)", "p3 p4 p5" },
            { "p:not(.x, #p3)", "p4 p5" },
            // Only the subject compound of the argument is tested.
            { "p:not(div p)", "" },
            { "p:is(.x, .y)", "p1 p2 p4" },
            { "p:where(#p3)", "p3" },
            { "p:is(q)", "" },
            { "p:is(", "" },
            { "div:has(.y)", "d1 d2" },
            { "div:has(section p)", "d1 d2" },
            { "section:has(> p)", "sec" },
            { "li:has(*)", "" },
            // The argument of :has() is one selector: "a, b" is read as "a," then "b".
            { "div:has(ul, li)", "d1 d2" },
            { "p:disabled", "p5" },
            { "p:enabled", "p1 p2 p3 p4" },
            { "p:checked", "p5" },
            // The ":" inside the argument ends it, so this is "not(" and "first-child)".
            { "li:not(:first-child)", "l1 l2 l3 l4 l5" },
        });

    const HtmlNodePtr p2 = top->querySelector("#p2");
    const HtmlNodePtr l2 = top->querySelector("#l2");
    // The flags are set on the tree that the next queries walk. Focus on l2 alone makes l2, u, d2
    // and d1 match :focus-within, while :focus matches just l2.
    p2->setHovered(true);
    l2->setFocused(true);
    top->querySelector("#l4")->setActive(true);
    expectQueries(top,
        {
            { "p:hover", "p2" },
            { "li:focus", "l2" },
            { "li:focus-visible", "l2" },
            { "li:active", "l4" },
            { "div:focus-within", "d1 d2" },
            { "ul:focus-within", "u" },
            { "li:focus-within", "l2" },
            { "p:HOVER", "p1 p2 p3 p4 p5" },
        });
}

TEST(SelectorMatcherTest, ListsScopeAndOrder)
{
    const HtmlNodePtr top = parseHtml(Document);
    // The parts of a list are answered one after the other and a node keeps its first place:
    // "li.x" gives l3, then "li" adds the other four without repeating it. Blank parts are
    // skipped.
    expectQueries(top,
        {
            { "li.x, li", "l3 l1 l2 l4 l5" },
            { "#p5, p, #p5", "p5 p1 p2 p3 p4" },
            { "h1,,  ", "h" },
        });
    const HtmlNodePtr d1 = top->querySelector("#d1");
    // The queried node can serve as an ancestor through :scope but is never a result itself, hence
    // ":scope", "#d1" and ".box" find nothing. p5 lies outside d1.
    expectQueries(d1,
        {
            { ":scope > p", "p1 p2 p3" },
            { ":scope", "" },
            { "div", "d2" },
            { "#d1", "" },
            { "#p5", "" },
            { ".box", "" },
        });
    // The queries above ran with d1 as their scope, so this also shows that the scope does not
    // outlive them.
    EXPECT_FALSE(SelectorMatcher::matchPseudoClass(*d1, "scope")) << "no query is running";

    // A universal subject walks the tree last child first; the queried node is never listed.
    const HtmlNodePtr small = parseHtml("<a id=1>t<b id=2></b><c id=3 title=x></c></a><d id=4></d>");
    // A parent comes before its children, and later siblings before earlier ones: 4, then 1, then
    // 3, 2 and the text t inside 1. The two node pseudo-classes also list text nodes, which "*"
    // leaves out.
    expectQueries(small,
        {
            { "*", "4 1 3 2" },
            { "[title='']", "4 1 2" },
            { "[id^='']", "4 1 3 2" },
            { ":nodes", "4 1 3 2 #t" },
            { "a :node-all", "3 2 #t" },
        });
    EXPECT_EQ(ids(small->querySelector("#1")->querySelectorAll("*")), "3 2");
    EXPECT_TRUE(small->querySelectorAll("").empty());
    EXPECT_TRUE(small->querySelectorAll(" , ").empty());
}

TEST(SelectorMatcherTest, NthExpressions)
{
    const struct
    {
        const char* expression;
        // The indexes from 0 to 8, ascending, that some n of zero or more reaches. "-n+3" gives 3,
        // 2, 1, 0 for n = 0 to 3, and "3n-1" starts at 2 because n=0 gives -1. Trailing junk is
        // ignored, but a leading "x" or a missing number after "+" matches nothing. Numbers too
        // large for an integer must not wrap round into a false match.
        std::vector<int> matching;
    } cases[] = {
        { "2n+1", { 1, 3, 5, 7 } },
        { "-n+3", { 0, 1, 2, 3 } },
        { "0n+2", { 2 } },
        { "odd", { 1, 3, 5, 7 } },
        { "even", { 0, 2, 4, 6, 8 } },
        { "ODD", { 1, 3, 5, 7 } },
        { "n", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "+n", { 0, 1, 2, 3, 4, 5, 6, 7, 8 } },
        { "-n", { 0 } },
        { "3n", { 0, 3, 6 } },
        { "3n-1", { 2, 5, 8 } },
        { " 2 n + 1 ", { 1, 3, 5, 7 } },
        { "-2n+7", { 1, 3, 5, 7 } },
        { "5", { 5 } },
        { "+5", { 5 } },
        { "5x", { 5 } },
        { "2n+1x", { 1, 3, 5, 7 } },
        { "x", {} },
        { "xn", {} },
        { "2n+", {} },
        { "", {} },
        { "99999999999999999999n+2", { 2 } },
        { "n+99999999999999999999", {} },
    };
    for (const auto& c : cases) {
        std::vector<int> matching;
        // Index 0 is included although element positions start at 1, since it is the one value in
        // this range that "-n" can reach.
        for (int i = 0; i <= 8; ++i) {
            if (SelectorMatcher::matchesNth(c.expression, i))
                matching.push_back(i);
        }
        EXPECT_EQ(matching, c.matching) << c.expression;
    }
}

TEST(SelectorMatcherTest, CompiledCompounds)
{
    // Compounds are stored from right to left: index 0 is the subject q and index 4 the leftmost
    // compound. Each combinator is kept with the compound on its right, so compounds[2] holds the
    // ">" that links DIV to the attribute compound at index 3.
    const CompiledSelector selector = css::compileSelector("*.a#b.c:x(1, 2):y [N ~= 'v w'] > DIV.d+p~q");
    // The fatal check stops the test before the indexes below could run past the end.
    ASSERT_EQ(selector.compounds.size(), 5u);
    const SelectorCompound& first = selector.compounds[4];
    // The universal "*" is stored as an empty tag.
    EXPECT_EQ(first.tag, "");
    EXPECT_EQ(first.id, "b");
    EXPECT_EQ(first.classes, (std::vector<std::string> { "a", "c" }));
    // Pseudo-classes keep their arguments as raw text, without the leading ":".
    EXPECT_EQ(first.pseudoClasses, (std::vector<std::string> { "x(1, 2)", "y" }));
    const SelectorCompound& attribute = selector.compounds[3];
    ASSERT_EQ(attribute.attributes.size(), 1u);
    EXPECT_EQ(attribute.attributes[0].name, "n");
    EXPECT_EQ(attribute.attributes[0].op, AttributeCondition::Word);
    EXPECT_EQ(attribute.attributes[0].value, "v w");
    EXPECT_EQ(attribute.combinator, SelectorCompound::Descendant);
    EXPECT_EQ(selector.compounds[2].tag, "div");
    EXPECT_EQ(selector.compounds[2].combinator, SelectorCompound::Child);
    EXPECT_EQ(selector.compounds[1].combinator, SelectorCompound::Adjacent);
    EXPECT_EQ(selector.compounds[0].tag, "q");
    EXPECT_EQ(selector.compounds[0].combinator, SelectorCompound::Sibling);

    // A comma inside parentheses or a quoted value does not split, and a part keeps its leading
    // space.
    EXPECT_EQ(
        css::splitQuerySelectors("a, b:is(c,d),[e=',']"), (std::vector<std::string> { "a", " b:is(c,d)", "[e=',']" }));
    EXPECT_EQ(css::splitQuerySelectors("a,,b,"), (std::vector<std::string> { "a", "b" }));
    EXPECT_EQ(css::compileSelector(" > ").compounds.size(), 0u);
}

TEST(SelectorMatcherTest, TheCacheStaysBounded)
{
    EXPECT_EQ(css::cachedSelector("div > p"), css::cachedSelector("div > p"));
    const HtmlNodePtr top = parseHtml("<p class=c5>x</p>");
    // Each round asks for a different selector text, so the cache sees far more keys than one page
    // would give it.
    for (int i = 0; i < 100'000; ++i)
        top->querySelector("p.c" + std::to_string(i));
    EXPECT_LE(css::selectorCacheSize(), css::SelectorCacheLimit);
    // The answer for c5 must be right whether or not its entry survived the many lookups after it.
    EXPECT_EQ(top->querySelectorAll("p.c5").size(), 1u);
}

TEST(SelectorMatcherTest, HostileSelectorsNeitherCrashNorRecurseWithoutEnd)
{
    const HtmlNodePtr top = parseHtml(Document);
    std::string nested;
    for (int i = 0; i < 20'000; ++i)
        nested += "p:not(";
    // Just the absence of an exception is checked for this input, not what it finds.
    EXPECT_NO_THROW(top->querySelectorAll(nested + "a" + std::string(20'000, ')')));
    std::string has = "p";
    for (int i = 0; i < 1000; ++i)
        has = "div:has(" + has + ")";
    EXPECT_NO_THROW(top->querySelectorAll(has));
    std::string chain;
    for (int i = 0; i < 50'000; ++i)
        chain += "div ";
    // The deepest p has two div ancestors, so 50,000 descendant steps can never be satisfied.
    EXPECT_EQ(ids(top->querySelectorAll(chain + "p")), "");
}

// Random trees and selectors against a plain recursive matcher that tries every ancestor and
// sibling, and :has() inside a query against the walk it makes outside one.
bool naiveMatch(const HtmlNode* node, const CompiledSelector& selector, const size_t k)
{
    // The index k must be below the number of compounds. A null node fails here, which lets the
    // Child and Adjacent cases pass on a missing parent or sibling unchecked.
    if (!node || !SelectorMatcher::matchesCompound(*node, selector.compounds[k]))
        return false;
    // The highest index is the leftmost compound, so nothing is left to satisfy.
    if (k + 1 == selector.compounds.size())
        return true;
    const auto previousElement = [](const HtmlNode* at) {
        HtmlNodePtr sibling = at->previousSibling();
        while (sibling && !sibling->isElement())
            sibling = sibling->previousSibling();
        return sibling;
    };
    switch (selector.compounds[k].combinator) {
        case SelectorCompound::Descendant:
            // A failure further left does not end the search; the next ancestor is tried, at a
            // cost that grows quickly with the length of the selector.
            for (HtmlNodePtr at = node->parent(); at; at = at->parent()) {
                if (naiveMatch(at.get(), selector, k + 1))
                    return true;
            }
            return false;
        case SelectorCompound::Child:
            return naiveMatch(node->parent().get(), selector, k + 1);
        case SelectorCompound::Adjacent:
            return naiveMatch(previousElement(node).get(), selector, k + 1);
        default:
            for (HtmlNodePtr at = previousElement(node); at; at = previousElement(at.get())) {
                if (naiveMatch(at.get(), selector, k + 1))
                    return true;
            }
            return false;
    }
}

TEST(SelectorMatcherTest, MatchesAgreeWithAPlainRecursiveMatcher)
{
    // The fixed seed repeats the same number sequence on each run, so a failure can be reproduced.
    std::mt19937 random(12345);
    const auto pick = [&](const int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const char* tags[] = { "a", "b", "c" };
    const char* combinators[] = { " ", " > ", " + ", " ~ " };
    for (int round = 0; round < 40; ++round) {
        std::string html;
        for (int i = 0; i < 60; ++i) {
            // Of five values, three open a tag, one closes a randomly chosen tag and one adds
            // text, so closing tags need not fit the open ones.
            const int what = pick(5);
            if (what < 3)
                html += std::string("<") + tags[pick(3)] + (pick(3) == 0 ? " class=k>" : ">");
            else if (what == 3)
                html += "</" + std::string(tags[pick(3)]) + ">";
            else
                html += "t";
        }
        const HtmlNodePtr top = parseHtml(html);
        const std::vector<HtmlNodePtr> elements = htmltest::elementsInOrder(top);
        for (int s = 0; s < 25; ++s) {
            std::string text = tags[pick(3)];
            // Zero to four compounds are put in front of the subject, turning "a" into ".k > a"
            // and then "b + .k > a". The subject stays a tag, so compound 0 exists for naiveMatch.
            for (int c = pick(5); c > 0; --c)
                text = std::string(pick(2) ? tags[pick(3)] : ".k") + combinators[pick(4)] + text;
            const CompiledSelector selector = css::compileSelector(text);
            for (const HtmlNodePtr& element : elements) {
                ASSERT_EQ(SelectorMatcher::matches(*element, selector), naiveMatch(element.get(), selector, 0))
                    << text << " on " << html;
            }
            const std::string has = "has(" + text + ")";
            std::vector<HtmlNodePtr> expected;
            for (const HtmlNodePtr& element : elements) {
                if (SelectorMatcher::matchPseudoClass(*element, has))
                    expected.push_back(element);
            }
            HtmlNodeList found = top->querySelectorAll("*:" + has);
            // Sorting both lists removes the order of results, because a query with a universal
            // subject lists later siblings first.
            std::sort(found.begin(), found.end());
            std::sort(expected.begin(), expected.end());
            ASSERT_EQ(found, expected) << has << " on " << html;
        }
    }
}

} // namespace
