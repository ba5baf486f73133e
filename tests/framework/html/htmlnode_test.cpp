/*
 * Exercises the HTML node tree from the outside: most tests parse a small markup string, reach
 * nodes by position, edit or query them, and compare the result with a compact text dump of the
 * children. Structural edits are judged on three things that must agree: the child order, the
 * parent and sibling links, and the tag, class and id indexes read from the top node. Parents own
 * their children while index entries are weak, so each test keeps the top node in a local for as
 * long as it needs the tree. Tests share no state and each builds its own trees.
 */
#include <gtest/gtest.h>

#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>

#include "htmltreedump.h"
#include "testsupport.h"

namespace {

// The first broken link of the tree: every child's parent is its parent, and the sibling links
// mirror the child list. Empty when the tree is sound.
std::string brokenLink(const HtmlNodePtr& top)
{
    // An explicit stack replaces recursion. Nodes pushed last are visited first, so with several
    // faults the one reported need not be the first in document order.
    std::vector<HtmlNodePtr> stack { top };
    while (!stack.empty()) {
        // Copied, not referenced: pop_back destroys the stack slot, and the children reference
        // below needs the node to stay alive.
        const HtmlNodePtr node = stack.back();
        stack.pop_back();
        const HtmlNodeList& children = node->children();
        for (size_t i = 0; i < children.size(); ++i) {
            const HtmlNodePtr& child = children[i];
            const std::string where = htmltest::compact(node) + " child " + std::to_string(i);
            if (child->parent() != node)
                return where + ": parent";
            // The ends matter as much as the middle: the first child must have no previous sibling
            // and the last no next one, so a stale link left by a removal shows up here.
            if (child->previousSibling() != (i > 0 ? children[i - 1] : nullptr))
                return where + ": previous sibling";
            if (child->nextSibling() != (i + 1 < children.size() ? children[i + 1] : nullptr))
                return where + ": next sibling";
            stack.push_back(child);
        }
    }
    return {};
}

// Looks only at the node's own three links; a detached node may still have children of its own.
bool detached(const HtmlNodePtr& node)
{
    return !node->parent() && !node->previousSibling() && !node->nextSibling();
}

// The live entries of an index list, as their id attributes.
std::string indexed(const std::vector<HtmlNodeWeakPtr>* entries)
{
    // A missing list and a list without live entries both give an empty string. Tests that must
    // tell them apart look at the pointer or at size() instead.
    std::string out;
    if (!entries)
        return out;
    for (const HtmlNodeWeakPtr& entry : *entries) {
        if (const HtmlNodePtr node = entry.lock())
            out += (out.empty() ? "" : " ") + node->getAttr("id");
    }
    return out;
}

// The index is zero-based and counts text and comment nodes too, not just elements.
HtmlNodePtr child(const HtmlNodePtr& node, const size_t index)
{
    return node->children().at(index);
}

TEST(HtmlNodeTest, AttributeNamesAreLookedUpInLowerCase)
{
    const HtmlNodePtr a = child(parseHtml("<a Id=x hRef=y>"), 0);
    EXPECT_EQ(a->getAttr("ID"), "x");
    EXPECT_TRUE(a->hasAttr("HREF"));
    EXPECT_EQ(a->getAttr("title"), "");
    EXPECT_FALSE(a->hasAttr("title"));
    a->setAttr("TITLE", "T");
    // Looks into the stored map directly, to show that the key itself was lowered on writing and
    // not merely matched without regard to case.
    EXPECT_EQ(a->attributes().count("title"), 1u);
    a->setAttr("title", "U");
    EXPECT_EQ(a->getAttr("Title"), "U");
    // The result tells whether something was removed, so the second call, with the attribute gone,
    // returns false.
    EXPECT_TRUE(a->removeAttr("TiTlE"));
    EXPECT_FALSE(a->removeAttr("title"));
    // Setting the class attribute leaves the parsed class list and the indexes alone.
    a->setAttr("class", "k");
    EXPECT_TRUE(a->classes().empty());
}

TEST(HtmlNodeTest, StylesComeFromTheInlineStyleFirstAndNeverFromStateStyles)
{
    const HtmlNodePtr node = HtmlNode::create(HtmlNodeType::Element, "p");
    // Rule styles are keyed by state first and property second; plain rules sit under "styles".
    // With only a "$hover" entry present the lookup must still come back empty.
    node->ruleStyles()["$hover"]["color"] = { "red", "", false, false };
    EXPECT_EQ(node->getStyle("color"), "");
    node->ruleStyles()["styles"]["color"] = { "blue", "", false, false };
    node->ruleStyles()["styles"]["width"] = { "10px", "", false, false };
    EXPECT_EQ(node->getStyle("color"), "blue");
    node->inlineStyle()["color"] = "green";
    EXPECT_EQ(node->getStyle("color"), "green");
    // The inline style wins per property: it sets only color, so width still comes from the rules.
    EXPECT_EQ(node->getStyle("width"), "10px");
    EXPECT_EQ(node->getStyle("Width"), "") << "property names are compared exactly";
}

TEST(HtmlNodeTest, TextContent)
{
    const HtmlNodePtr top = parseHtml("<p>a<b>c</b>d<!--x-->{{ e }}</p><title>t</title>");
    // The pieces are a, c from inside b, d, and the expression with its inner spaces trimmed to e;
    // the comment adds nothing.
    EXPECT_EQ(child(top, 0)->textContent(), "acde");
    EXPECT_EQ(child(top, 1)->textContent(), "t");
    EXPECT_EQ(child(child(top, 0), 3)->textContent(), "") << "a comment has none";
    EXPECT_EQ(top->textContent(), "acdet");
}

TEST(HtmlNodeTest, PositionQueries)
{
    // Child positions inside the div are 0 t1, 1 p, 2 comment, 3 b, 4 t2, 5 p, 6 i. Element
    // positions are one-based and skip text and comments, so the second p is child 5 but element
    // 3, and 2 among the p elements.
    const HtmlNodePtr top = parseHtml("<div>t1<p></p><!--c--><b></b>t2<p></p><i></i></div><ul></ul>");
    const HtmlNodePtr div = child(top, 0);
    const HtmlNodePtr p1 = child(div, 1);
    const HtmlNodePtr b = child(div, 3);
    const HtmlNodePtr p2 = child(div, 5);
    const HtmlNodePtr i = child(div, 6);
    EXPECT_EQ(p1->elementIndex(), 1);
    EXPECT_EQ(b->elementIndex(), 2);
    EXPECT_EQ(p2->elementIndex(), 3);
    EXPECT_EQ(p2->elementIndexOfType(), 2);
    EXPECT_EQ(i->elementIndexOfType(), 1);
    EXPECT_EQ(child(div, 0)->elementIndex(), 4) << "a text node counts every element sibling";
    // Unlike elementIndex, this is zero-based and counts every kind of node. A node without a
    // parent gives -1 here and 0 there.
    EXPECT_EQ(child(div, 4)->indexInParent(), 4);
    EXPECT_EQ(top->indexInParent(), -1);
    EXPECT_EQ(top->elementIndex(), 0);
    EXPECT_TRUE(i->isLastElementChild());
    EXPECT_FALSE(p2->isLastElementChild());
    EXPECT_FALSE(p1->isOnlyElementChild());
    EXPECT_FALSE(div->isOnlyElementChild());
    EXPECT_EQ(div->elementChildCount(), 4);
    EXPECT_EQ(div->elementChildCountOfTag("p"), 2);
    EXPECT_EQ(p2->siblingElementCount(), 4);
    EXPECT_EQ(p2->siblingElementCountOfType(), 2);
    EXPECT_EQ(top->siblingElementCount(), 0);

    // Comments and declarations do not count as content, so the first element is empty although it
    // has child nodes.
    const HtmlNodePtr empties = parseHtml("<a><!--c--><!x></a><b>{{e}}</b><c>t</c><d><i></i></d>");
    EXPECT_TRUE(child(empties, 0)->isEmpty());
    EXPECT_FALSE(child(empties, 1)->isEmpty()) << "an expression is a text node with text";
    EXPECT_FALSE(child(empties, 2)->isEmpty());
    EXPECT_FALSE(child(empties, 3)->isEmpty());

    // The caches follow edits of the child list.
    div->removeChild(p1);
    // The queries above have already been answered once for these nodes, so a cache not reset by
    // the removal would still say 2.
    EXPECT_EQ(b->elementIndex(), 1);
    EXPECT_EQ(p2->elementIndexOfType(), 1);
    EXPECT_EQ(p2->siblingElementCount(), 3);
    EXPECT_EQ(p2->siblingElementCountOfType(), 1);
    EXPECT_EQ(p1->elementIndex(), 0);
    EXPECT_EQ(p1->siblingElementCount(), 0);
    // Goes in front of the text t1, which leaves p1 as element 1 and pushes b back to 2.
    div->prependChild(p1);
    EXPECT_EQ(b->elementIndex(), 2);
    EXPECT_EQ(p1->elementIndex(), 1);
}

TEST(HtmlNodeTest, FindRootAndDescendants)
{
    const HtmlNodePtr top = parseHtml("<div><p><b>x</b></p></div>");
    const HtmlNodePtr b = child(child(child(top, 0), 0), 0);
    EXPECT_EQ(b->findRoot(), top);
    EXPECT_EQ(top->findRoot(), top);
    EXPECT_TRUE(HtmlNode::isDescendantOf(b.get(), top.get()));
    // A node counts as its own descendant, and a null node as nobody's.
    EXPECT_TRUE(HtmlNode::isDescendantOf(b.get(), b.get()));
    EXPECT_FALSE(HtmlNode::isDescendantOf(top.get(), b.get()));
    EXPECT_FALSE(HtmlNode::isDescendantOf(nullptr, top.get()));
}

TEST(HtmlNodeTest, InsertionsKeepTheSiblingLinks)
{
    const HtmlNodePtr top = parseHtml("<u><a id=a></a><b id=b></b></u>");
    const HtmlNodePtr u = child(top, 0);
    const HtmlNodePtr c = HtmlNode::create(HtmlNodeType::Element, "c");
    // An index past the end is clamped, so 99 appends.
    u->insertChild(c, 99);
    EXPECT_EQ(htmltest::compact(u), "a[id=a] b[id=b] c");
    u->insertChild(HtmlNode::create(HtmlNodeType::Element, "d"), 1);
    u->prependChild(HtmlNode::createText("t"));
    u->appendChild(HtmlNode::createText("e", true));
    // A null child is ignored; the dump below shows nothing added.
    u->appendChild(nullptr);
    EXPECT_EQ(htmltest::compact(u), "\"t\" a[id=a] d b[id=b] c {{e}}");
    EXPECT_EQ(brokenLink(top), "");

    // A child of the same parent moves; the index is clamped after it left.
    const HtmlNodePtr moving = parseHtml("<u><a></a><b></b><c></c></u>");
    const HtmlNodePtr list = child(moving, 0);
    const HtmlNodePtr first = child(list, 0);
    // Taking a out leaves b and c, so 3 is clamped to 2 and a lands at the end.
    list->insertChildAt(first, 3);
    EXPECT_EQ(htmltest::compact(list), "b c a");
    EXPECT_EQ(brokenLink(moving), "");
    list->insertChildAt(first, 0);
    EXPECT_EQ(htmltest::compact(list), "a b c");
    // Moves b: the list is a c once it has left, and index 2 is then the end, giving a c b.
    list->insertChildAt(child(list, 1), 2);
    EXPECT_EQ(htmltest::compact(list), "a c b");
    EXPECT_EQ(brokenLink(moving), "");
    EXPECT_EQ(moving->indexedByTag("a")->size(), 1u) << "a move inside the tree adds no index entry";
}

TEST(HtmlNodeTest, ANodeNeverBecomesPartOfItsOwnSubtree)
{
    const HtmlNodePtr top = parseHtml("<div><p><b></b></p></div>");
    const HtmlNodePtr div = child(top, 0);
    const HtmlNodePtr b = child(child(div, 0), 0);
    // Has to exist before the two refused calls, since it collects what they log.
    const LogCapture log;
    // Accepting this would close a loop in which div and b own each other, and a walk up to the
    // root would never end.
    b->appendChild(div);
    div->appendChild(div);
    EXPECT_TRUE(log.contains("cannot become a child of itself"));
    EXPECT_EQ(htmltest::compact(top), "div(p(b))");
    EXPECT_EQ(b->findRoot(), top);
}

TEST(HtmlNodeTest, RemovalsDetachAndUnindex)
{
    const HtmlNodePtr top
        = parseHtml("<div id=d><p id=p1 class=x></p>t<p id=p2 class=x><b id=b class=x></b></p></div>");
    const HtmlNodePtr div = child(top, 0);
    const HtmlNodePtr p1 = child(div, 0);
    const HtmlNodePtr p2 = child(div, 2);
    EXPECT_EQ(indexed(top->indexedByClass("x")), "p1 p2 b");

    // Neither a node that is not a child nor a null pointer changes the list.
    div->removeChild(HtmlNode::create(HtmlNodeType::Element, "p"));
    div->removeChild(nullptr);
    EXPECT_EQ(htmltest::compact(div), "p[class=x id=p1] \"t\" p[class=x id=p2](b[class=x id=b])");

    // The whole subtree leaves the indexes, so b disappears along with p2. Its tag list stays
    // behind with size 0, whereas its id lookup gives null.
    p2->remove();
    EXPECT_TRUE(detached(p2));
    EXPECT_EQ(brokenLink(top), "");
    EXPECT_EQ(indexed(top->indexedByClass("x")), "p1");
    EXPECT_EQ(indexed(top->indexedByTag("p")), "p1");
    EXPECT_EQ(top->indexedByTag("b")->size(), 0u);
    EXPECT_EQ(top->indexedById("b"), nullptr);
    // Removing an already detached node does nothing.
    p2->remove();
    EXPECT_TRUE(detached(p2));

    div->clearChildren();
    EXPECT_TRUE(detached(p1));
    EXPECT_TRUE(div->children().empty());
    EXPECT_EQ(indexed(top->indexedByTag("p")), "");
    EXPECT_EQ(top->indexedById("p1"), nullptr);
    EXPECT_NE(top->indexedById("d"), nullptr);
}

TEST(HtmlNodeTest, DuplicateIdsKeepTheLastRegisteredEntry)
{
    const HtmlNodePtr top = parseHtml("<a id=x class=first></a><b id=x></b>");
    EXPECT_EQ(top->indexedById("x")->lock()->tag(), "b");
    child(top, 0)->remove();
    // An assertion rather than an expectation, because the next line dereferences the pointer.
    ASSERT_NE(top->indexedById("x"), nullptr) << "removing the other one leaves the entry alone";
    EXPECT_EQ(top->indexedById("x")->lock()->tag(), "b");
    // The b element has moved up to position 0, so this removes the node that the id entry points
    // to.
    child(top, 0)->remove();
    EXPECT_EQ(top->indexedById("x"), nullptr);
}

TEST(HtmlNodeTest, MovingBetweenTreesIndexesInTheNewTreeOnly)
{
    const HtmlNodePtr from = parseHtml("<div><p id=m class=k><i id=n></i></p></div>");
    const HtmlNodePtr to = parseHtml("<section></section>");
    const HtmlNodePtr moved = child(child(from, 0), 0);
    child(to, 0)->appendChild(moved);
    EXPECT_EQ(moved->findRoot(), to);
    EXPECT_EQ(brokenLink(from), "");
    EXPECT_EQ(brokenLink(to), "");
    EXPECT_EQ(indexed(to->indexedByClass("k")), "m");
    EXPECT_EQ(indexed(to->indexedByTag("i")), "n");
    // The insertion itself takes nothing out of the old tree's indexes, but its queries only see
    // what is inside it.
    EXPECT_EQ(indexed(from->indexedByClass("k")), "m");
    // The stale entry still locks, as the node lives on in the other tree, so the query must also
    // check that a match lies below the node it starts from.
    EXPECT_TRUE(from->querySelectorAll(".k").empty());
    EXPECT_EQ(to->querySelectorAll(".k").size(), 1u);
    EXPECT_EQ(to->querySelector("#n")->tag(), "i");
    EXPECT_EQ(from->querySelector("#n"), nullptr);
}

TEST(HtmlNodeTest, DroppingTheTopNodeFreesTheTree)
{
    HtmlNodePtr top = parseHtml("<div><p>a</p></div>");
    // Held weakly so that the test does not keep p alive itself; only the div can.
    const HtmlNodeWeakPtr p = child(child(top, 0), 0);
    const HtmlNodePtr div = child(top, 0);
    // The div survives through the local pointer, but its link to the parent does not own the top
    // node and becomes null.
    top.reset();
    EXPECT_FALSE(div->parent());
    EXPECT_FALSE(p.expired()) << "the div still owns its child";
    EXPECT_EQ(p.lock()->findRoot(), div);
}

TEST(HtmlNodeTest, CloneCopiesTheContentAndBuildsItsOwnIndexes)
{
    const HtmlNodePtr top = parseHtml("<div id=d class='a b' title=t>x<p id=p>{{e}}</p></div>");
    const HtmlNodePtr div = child(top, 0);
    div->setHovered(true);
    div->inlineStyle()["color"] = "red";
    div->ruleStyles()["styles"]["width"] = { "1px", "", true, false };
    div->inheritedStyles()["styles"]["font"] = "f";
    (void)child(div, 1)->elementIndex();

    const HtmlNodePtr shallow = div->clone(false);
    // The dump shows only children, so an empty string means that none were copied; the node's own
    // data is checked separately below.
    EXPECT_EQ(htmltest::compact(shallow), "");
    EXPECT_EQ(shallow->classes(), div->classes());
    EXPECT_TRUE(shallow->isHovered());
    EXPECT_EQ(shallow->getStyle("color"), "red");
    EXPECT_TRUE(shallow->ruleStyles()["styles"]["width"].important);
    EXPECT_EQ(shallow->inheritedStyles()["styles"]["font"], "f");
    EXPECT_TRUE(detached(shallow));

    const HtmlNodePtr deep = div->clone(true);
    EXPECT_EQ(htmltest::compact(deep), htmltest::compact(div));
    EXPECT_EQ(brokenLink(deep), "");
    EXPECT_TRUE(child(deep, 1)->children()[0]->isExpression());
    EXPECT_EQ(indexed(deep->indexedByTag("div")), "d") << "the clone indexes itself too";
    // The entry must lead to the copied p, not to the one in the source tree.
    EXPECT_EQ(deep->indexedById("p")->lock(), child(deep, 1));
    EXPECT_EQ(child(deep, 1)->elementIndex(), 1);
    EXPECT_NE(child(deep, 1), child(div, 1));
}

TEST(HtmlNodeTest, RebuildIndexesCoversTheWholeSubtree)
{
    const HtmlNodePtr top = parseHtml("<a id=a class=k><b id=b class=k></b></a>");
    const HtmlNodePtr a = child(top, 0);
    // Called on a node that is not the top: it then holds indexes of its own, which include itself
    // and run in document order.
    a->rebuildIndexes();
    EXPECT_EQ(indexed(a->indexedByClass("k")), "a b");
    EXPECT_EQ(a->indexedById("b")->lock(), child(a, 0));
}

TEST(HtmlNodeTest, OuterAndInnerHtmlWriteWhatIsStored)
{
    // Among the rules covered: an element with no content is closed in its own tag, attributes
    // come out sorted by name, and the spaces inside an expression are not kept.
    const struct
    {
        const char* html;
        const char* outer;
    } cases[] = {
        { "<img src=\"a.png\">", "<img src=\"a.png\" />" },
        { "<input disabled>", "<input disabled />" },
        { "<div></div>", "<div />" },
        { "<p>text</p>", "<p>text</p>" },
        { "<title>a &lt; b</title>", "<title>a < b</title>" },
        { "<!DOCTYPE html><p>x</p>", "<!DOCTYPE html><p>x</p>" },
        { "<!--c--><p>{{ v }}</p>", "<!--c--><p>{{v}}</p>" },
        { "<a title='x &quot;y&quot;' b=1>&amp;</a>", "<a b=\"1\" title=\"x \"y\"\">&</a>" },
        { "<textarea>t<b>x</b></textarea>", "<textarea><b>x</b>t</textarea>" },
    };
    for (const auto& c : cases)
        EXPECT_EQ(parseHtml(c.html)->outerHTML(), c.outer) << c.html;

    const HtmlNodePtr top = parseHtml("<div>a<p>b</p>c</div><title>t</title>");
    const HtmlNodePtr div = child(top, 0);
    // Leaving the children out still writes a pair of tags, unlike the short form of a div that
    // really has none. The title keeps its text because that is stored in the node itself, not in
    // a child.
    EXPECT_EQ(div->outerHTML(false), "<div></div>");
    EXPECT_EQ(child(top, 1)->outerHTML(false), "<title>t</title>");
    EXPECT_EQ(div->innerHTML(), "a<p>b</p>c");
    EXPECT_EQ(child(top, 1)->innerHTML(), "t");
    EXPECT_EQ(child(div, 0)->innerHTML(), "a");
    // The top node writes no tag of its own, only its children.
    EXPECT_EQ(top->outerHTML(), "<div>a<p>b</p>c</div><title>t</title>");
}

TEST(HtmlNodeTest, SetInnerHtml)
{
    const HtmlNodePtr top = parseHtml("<div id=d><p id=old class=k>x</p></div><textarea>t</textarea>");
    const HtmlNodePtr div = child(top, 0);
    // The old children leave the indexes and the new ones enter them. The unclosed li elements are
    // completed by the parser, as in a full document.
    div->setInnerHTML("a<b id=new class=k>c</b><ul><li>1<li>2</ul>");
    EXPECT_EQ(htmltest::compact(div), "\"a\" b[class=k id=new](\"c\") ul(li(\"1\") li(\"2\"))");
    EXPECT_EQ(brokenLink(top), "");
    EXPECT_EQ(indexed(top->indexedByClass("k")), "new");
    EXPECT_EQ(top->querySelector("#new")->tag(), "b");
    EXPECT_EQ(top->querySelector("#old"), nullptr);

    const HtmlNodePtr textarea = child(top, 1);
    // A textarea takes the string as its own text, so the markup creates no child nodes.
    textarea->setInnerHTML("<b>not parsed</b>");
    EXPECT_TRUE(textarea->children().empty());
    EXPECT_EQ(textarea->text(), "<b>not parsed</b>");

    div->setInnerHTML("");
    EXPECT_TRUE(div->children().empty());
    const HtmlNodePtr text = HtmlNode::createText("t");
    text->setInnerHTML("<p>");
    EXPECT_EQ(text->text(), "t") << "only elements take markup";
}

TEST(HtmlNodeTest, SetOuterHtml)
{
    const HtmlNodePtr top = parseHtml("<ul><li>a</li><li id=x class=k>b</li><li>c</li></ul>");
    const HtmlNodePtr ul = child(top, 0);
    const HtmlNodePtr x = child(ul, 1);
    // All three parsed nodes take the place of x, in order, between the li elements a and c.
    x->setOuterHTML("<li id=y>1</li>t<li id=z class=k>2</li>");
    EXPECT_EQ(htmltest::compact(ul), "li(\"a\") li[id=y](\"1\") \"t\" li[class=k id=z](\"2\") li(\"c\")");
    EXPECT_TRUE(detached(x));
    EXPECT_EQ(brokenLink(top), "");
    EXPECT_EQ(indexed(top->indexedByClass("k")), "z");
    EXPECT_EQ(top->querySelector("#x"), nullptr);

    // Without a parent the content is replaced instead.
    const HtmlNodePtr lone = HtmlNode::create(HtmlNodeType::Element, "div");
    lone->setOuterHTML("<i>q</i>");
    EXPECT_EQ(htmltest::compact(lone), "i(\"q\")");
    // The query finds the new child, so a node with no parent can be searched as the root of its
    // own small tree.
    EXPECT_EQ(lone->querySelector("i")->textContent(), "q");
}

} // namespace
