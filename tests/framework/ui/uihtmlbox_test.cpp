// The points where a widget hands over to the HTML box it holds, with a box that records what it
// is asked: the tree's changes, the text rules and the markup operations reach the box, and a
// widget without a box answers nothing and is never on HTML.
#include <memory>
#include <string>
#include <vector>

#include "uifixture.h"

namespace {

// Writes the requests it gets as "name: call" into a list shared by the boxes of a test, so that
// their order across widgets can be checked. The anchoring overrides give neutral answers and
// leave no entry.
class RecordingBox : public UIHtmlBox
{
public:
    RecordingBox(std::string name, std::vector<std::string>& calls)
        : m_name(std::move(name))
        , m_calls(calls)
    { }

    const std::string& getHtmlId() const override { return m_name; }
    void assignHtmlId() override { record("assignId"); }
    void inheritHtmlText() override { record("inheritText"); }
    void setHtmlStyle(std::string_view property, const std::string& value) override
    {
        record("style " + std::string(property) + "=" + value);
    }
    // Hands back the preset widget whatever the markup says, and null until a test sets fragment.
    UIWidgetPtr buildHtmlFragment(const std::string& html) override
    {
        record("fragment " + html);
        return fragment;
    }
    // The list has one entry even while fragment is null, so a test sets fragment before it
    // queries.
    UIWidgetVector queryHtmlWidgets(const std::string& selector) const override
    {
        record("queryAll " + selector);
        return { fragment };
    }
    UIWidgetPtr queryHtmlWidget(const std::string& selector) const override
    {
        record("query " + selector);
        return fragment;
    }
    void detachHtmlNode() override { record("detach"); }
    void removeHtmlChild(UIHtmlBox& child) override { record("remove " + child.getHtmlId()); }
    void moveHtmlChild(UIHtmlBox& child, size_t index) override
    {
        record("move " + child.getHtmlId() + " " + std::to_string(index));
    }
    void reorderHtmlChildren(const UIWidgetList& children) override
    {
        std::string order;
        // A child without a box has an empty id and adds just its space, so { a, plain, b } is
        // recorded as "reorder a  b" with two spaces.
        for (const UIWidgetPtr& child : children)
            order += " " + child->getHtmlId();
        record("reorder" + order);
    }
    void applyHtmlWhiteSpace() override { record("whiteSpace"); }
    void scheduleHtmlUpdate(uint64_t flag) override
    {
        record(flag == UIWidget::PropHtmlLayoutScheduled ? "schedule layout" : "schedule placement");
    }
    void refreshHtmlAutoSize(bool alsoSiblings) override { record(alsoSiblings ? "autoSize+" : "autoSize"); }
    void layoutHtmlInline() override { record("layout"); }
    void beginAnchoring(const UIAnchorGroup&, const UIWidgetPtr&, const UIAnchorLayout&) override { }
    UIWidgetPtr anchorParent(Fw::AnchorEdge) const override { return nullptr; }
    int anchorMargin(Fw::AnchorEdge, Fw::AnchorEdge, const UIWidget&, const UIWidget&) const override { return 0; }
    bool centresByAutoMargins(Fw::AnchorEdge, const UIWidget&, const UIWidget&) const override { return false; }
    int autoMarginLeft(const Rect&, const UIWidget&) const override { return 0; }

    UIWidgetPtr fragment;

private:
    // Can be const because it writes through a reference; the const query overrides depend on
    // that.
    void record(const std::string& call) const { m_calls.push_back(m_name + ": " + call); }

    std::string m_name;
    // Belongs to the fixture and has to outlive the box, since a widget may still call its box
    // while it is being destroyed.
    std::vector<std::string>& m_calls;
};

class UIHtmlBoxTest : public UITest
{
protected:
    // The widget joins its parent before it has a box, so nothing that happens on joining is
    // recorded under the new name. The widget then owns the box.
    UIWidgetPtr boxed(const UIWidgetPtr& parent, const std::string& name)
    {
        UIWidgetPtr widget = make(parent);
        widget->setHtmlBox(std::make_unique<RecordingBox>(name, calls));
        return widget;
    }

    // What the boxes were asked since the last call, then forgotten.
    std::vector<std::string> take() { return std::exchange(calls, {}); }

    std::vector<std::string> calls;
};

// With no box the markup operations fall back to empty results: an empty id, null, an empty list
// or a count of 0. Plain text still works.
TEST_F(UIHtmlBoxTest, AWidgetWithoutABoxIsNotOnHtmlAndItsMarkupOperationsDoNothing)
{
    const UIWidgetPtr plain = make();
    const UIWidgetPtr child = make(plain);
    EXPECT_FALSE(plain->isOnHtml());
    EXPECT_EQ(plain->getHtmlId(), "");
    EXPECT_EQ(plain->append("<p>a</p>"), nullptr);
    EXPECT_EQ(plain->html("<p>a</p>"), nullptr);
    EXPECT_EQ(plain->querySelector("p"), nullptr);
    EXPECT_TRUE(plain->querySelectorAll("p").empty());
    EXPECT_EQ(plain->remove("p"), 0u);
    EXPECT_EQ(plain->getChildCount(), 1u) << "html() on a widget not on HTML keeps its children";
    plain->setText("text");
    EXPECT_EQ(plain->getText(), "text");
}

// The cases run in order on one tree, and each starts from what the one before left: b moves to
// the front, the reorder puts it last, then it is removed, and a is destroyed at the end.
TEST_F(UIHtmlBoxTest, TheTreeAndTheTextOfAWidgetOnHtmlReachItsBox)
{
    const UIWidgetPtr page = boxed(g_ui.getRootWidget(), "page");
    const UIWidgetPtr a = boxed(page, "a");
    const UIWidgetPtr b = boxed(page, "b");
    const UIWidgetPtr plain = make(page);
    // Building the tree has already made calls; they are dropped here so that the first case
    // starts with an empty list.
    take();
    EXPECT_TRUE(a->isOnHtml());
    EXPECT_EQ(a->getHtmlId(), "a");

    struct Case
    {
        std::string label;
        std::function<void()> act;
        std::vector<std::string> expected;
    };
    // Child indexes count from 1 on the widget and from 0 on the box, so moving b to index 1 is
    // recorded as "move b 0".
    const std::vector<Case> cases {
        { "a child moved", [&] { page->moveChildToIndex(b, 1); }, { "page: move b 0" } },
        { "the children reordered",
            [&] {
                page->reorderChildren({ a, plain, b });
            },
            { "page: reorder a  b", "page: autoSize" } },
        { "a text set", [&] { a->setText("x"); }, { "a: whiteSpace", "a: schedule layout", "a: autoSize+" } },
        { "a css width set", [&] { a->setCssWidth("50%"); }, { "a: style width=50%" } },
        { "a child removed", [&] { page->removeChild(b); }, { "page: remove b", "page: autoSize+" } },
        { "a widget destroyed", [&] { a->destroy(); }, { "page: remove a", "page: autoSize+", "a: detach" } },
    };
    for (const Case& c : cases) {
        c.act();
        std::vector<std::string> asked = take();
        // Only the calls the case is about: every change also queues placements and sizes.
        std::erase_if(asked, [&](const std::string& call) {
            return std::find(c.expected.begin(), c.expected.end(), call) == c.expected.end();
        });
        // Repeats in a row count as one, so two "autoSize+" entries next to each other match a
        // single expected one. The order of different calls and a missing call still fail the
        // case.
        asked.erase(std::unique(asked.begin(), asked.end()), asked.end());
        EXPECT_EQ(asked, c.expected) << c.label;
    }
    EXPECT_FALSE(a->isOnHtml()) << "a destroyed widget lets go of its box";
}

TEST_F(UIHtmlBoxTest, TheMarkupOperationsAreTheBoxs)
{
    const UIWidgetPtr page = boxed(g_ui.getRootWidget(), "page");
    const UIWidgetPtr made = make(page);
    // The cast holds because boxed() gave the page a RecordingBox. The preset answer is a real
    // child of the page, so that remove() below has something to destroy.
    static_cast<RecordingBox*>(page->getHtmlBox())->fragment = made;
    take();

    EXPECT_EQ(page->append("<b>x</b>"), made);
    EXPECT_EQ(page->querySelector("b"), made);
    EXPECT_EQ(page->querySelectorAll("b"), (UIWidgetVector { made }));
    EXPECT_EQ(page->remove("b"), 1u);
    EXPECT_TRUE(made->isDestroyed());
    // The second "queryAll" comes from remove(), which finds its targets through the box and
    // destroys what it gets back.
    const std::vector<std::string> expected { "page: fragment <b>x</b>", "page: query b", "page: queryAll b",
        "page: queryAll b" };
    std::vector<std::string> asked = take();
    // Searching for "query" keeps the "queryAll" entries as well; layout and size requests caused
    // by the removal are dropped.
    std::erase_if(asked, [](const std::string& call) {
        return call.find("fragment") == std::string::npos && call.find("query") == std::string::npos;
    });
    EXPECT_EQ(asked, expected);
}

} // namespace
