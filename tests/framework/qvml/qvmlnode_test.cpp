/*
 * Tests QVML nodes as they are built in code: how children replace or join one another, how
 * lookups treat null children, and how raw text becomes typed values or an exception. Trees are
 * compared through the text of qvmltest::dumpNode, which shows tag, flags, value and nesting in
 * one string. A child created with a value is unique and one created with only a tag is not, which
 * decides whether addChild replaces or appends. The addChild tests run on a fixture that may put
 * filler children in front, so they compare only the tail.
 */
#include <gtest/gtest.h>

#include <framework/qvml/qvmldocument.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "qvmltreedump.h"

namespace {

// Dumps the children only. The tag, value and source of the node itself are not part of the
// result, so tests that care about them check them separately.
std::string dump(const QVMLNodePtr& node)
{
    std::string out;
    for (int i = 0; i < node->size(); ++i)
        qvmltest::dumpNode(*node->get(i), 0, out);
    return out;
}

// The replace rule must give the same result whether the parent scans its children or uses its
// index of tags, which long child lists get: every case runs with and without filler children.
class QVMLAddChildTest : public testing::TestWithParam<int>
{
protected:
    // The fillers are unique but have different tags, filler0, filler1 and so on, so none replaces
    // another and exactly GetParam() of them stand in front.
    void SetUp() override
    {
        m_parent = QVMLNode::create("parent");
        for (int i = 0; i < GetParam(); ++i)
            m_parent->addChild(QVMLNode::create("filler" + std::to_string(i), "f"));
    }

    // The children after the filler ones.
    std::string tail() const
    {
        // Starts at index GetParam(), which holds only as long as no test adds or removes a
        // filler. clear() breaks this, so it is checked by size instead.
        std::string out;
        for (int i = GetParam(); i < m_parent->size(); ++i)
            qvmltest::dumpNode(*m_parent->get(i), 0, out);
        return out;
    }

    QVMLNodePtr m_parent;
};

TEST_P(QVMLAddChildTest, UniqueTagReplacesInTheFirstPosition)
{
    m_parent->addChild(QVMLNode::create("size", "1"));
    m_parent->addChild(QVMLNode::create("other", "x"));
    // The second "size" takes over position 0 of the tail. If it were removed and appended,
    // "other" would come first in the dump.
    m_parent->addChild(QVMLNode::create("size", "2"));
    EXPECT_EQ(tail(), "size unique = \"2\"\nother unique = \"x\"\n");
    EXPECT_EQ(m_parent->get("size")->rawValue(), "2");
}

TEST_P(QVMLAddChildTest, NonUniqueChildrenOfOneTagAreKept)
{
    m_parent->addChild(QVMLNode::create("item"));
    m_parent->addChild(QVMLNode::create("item"));
    EXPECT_EQ(tail(), "item\nitem\n");
}

TEST_P(QVMLAddChildTest, ReplacementRemovesTheOtherChildrenOfThatTag)
{
    m_parent->addChild(QVMLNode::create("item"));
    m_parent->addChild(QVMLNode::create("keep", "k"));
    m_parent->addChild(QVMLNode::create("item"));
    // Two "item" nodes exist, before and after "keep". The new one takes the first place and the
    // second one disappears, so two children remain.
    m_parent->addChild(QVMLNode::create("item", "only"));
    EXPECT_EQ(tail(), "item unique = \"only\"\nkeep unique = \"k\"\n");

    // A non-unique node still replaces a unique one, and becomes unique itself.
    const QVMLNodePtr plain = QVMLNode::create("item");
    m_parent->addChild(plain);
    // The flag is checked on the caller's own node, because addChild changes the node it was given
    // and not a copy.
    EXPECT_TRUE(plain->isUnique());
    EXPECT_EQ(tail(), "item unique\nkeep unique = \"k\"\n");
}

TEST_P(QVMLAddChildTest, BothWithChildrenMergeKeepingTheOldValue)
{
    const QVMLNodePtr oldButton = QVMLNode::create("Button", "old");
    oldButton->addTaggedChild("a", "1");
    oldButton->addTaggedChild("b", "2");
    m_parent->addChild(oldButton);

    const QVMLNodePtr newButton = QVMLNode::create("Button", "new");
    newButton->setSource("new.qvui:3");
    newButton->addTaggedChild("b", "20");
    // A value child has no tag, so it matches no existing child and is appended; the dump shows it
    // as "-".
    newButton->addValueChild("x");
    m_parent->addChild(newButton);

    EXPECT_EQ(tail(), "Button @3 unique = \"old\"\n  a unique = \"1\"\n  b unique = \"20\"\n  - = \"x\"\n");
    // The node left in the tree is the new object, so a caller's pointer to it stays usable after
    // the merge.
    EXPECT_EQ(m_parent->get("Button"), newButton);
}

TEST_P(QVMLAddChildTest, FlagAndTagChangesOfChildrenAreSeen)
{
    const QVMLNodePtr first = QVMLNode::create("item");
    m_parent->addChild(first);
    m_parent->addChild(QVMLNode::create("item"));
    // Made unique after it was added: the next non-unique "item" must now replace it.
    first->setUnique(true);
    m_parent->addChild(QVMLNode::create("item", "new"));
    // Both earlier "item" nodes are gone, the one made unique and the plain one.
    EXPECT_EQ(tail(), "item unique = \"new\"\n");

    const QVMLNodePtr renamed = m_parent->get("item");
    // The tag changes while the node is already a child, so the parent must find it under the new
    // tag and no longer under the old one.
    renamed->setTag("renamed");
    EXPECT_EQ(m_parent->get("item"), nullptr);
    EXPECT_EQ(m_parent->get("renamed"), renamed);
}

TEST_P(QVMLAddChildTest, RemoveAndReplaceKeepLookupsRight)
{
    const QVMLNodePtr a = QVMLNode::create("a", "1");
    const QVMLNodePtr b = QVMLNode::create("b", "2");
    m_parent->addChild(a);
    m_parent->addChild(b);
    EXPECT_TRUE(m_parent->removeChild(a));
    // The second removal returns false, because the node is no longer a child.
    EXPECT_FALSE(m_parent->removeChild(a));
    EXPECT_EQ(m_parent->get("a"), nullptr);
    EXPECT_EQ(m_parent->get("b"), b);

    const QVMLNodePtr c = QVMLNode::create("c", "3");
    EXPECT_TRUE(m_parent->replaceChild(b, c));
    // Fails because b left the tree in the first call; c must not be inserted a second time.
    EXPECT_FALSE(m_parent->replaceChild(b, c));
    EXPECT_EQ(m_parent->get("b"), nullptr);
    EXPECT_EQ(m_parent->get("c"), c);
    // Adding another "c" shows that the node put in by replaceChild takes part in the replace
    // rule; otherwise the dump would list two.
    m_parent->addChild(QVMLNode::create("c", "4"));
    EXPECT_EQ(tail(), "c unique = \"4\"\n");

    m_parent->clear();
    EXPECT_EQ(m_parent->size(), 0);
    EXPECT_EQ(m_parent->get("c"), nullptr);
}

INSTANTIATE_TEST_SUITE_P(ShortAndLongLists, QVMLAddChildTest, testing::Values(0, 40));

TEST(QVMLNodeTest, LookupsSkipNullChildrenExceptByIndex)
{
    const QVMLNodePtr node = QVMLNode::create("root");
    node->setSource("data/x.qvui:12");
    const QVMLNodePtr nullX = QVMLNode::create("x");
    nullX->setNull(true);
    node->addChild(nullX);
    EXPECT_FALSE(node->hasChildren());
    const QVMLNodePtr presentX = QVMLNode::create("x");
    // Neither "x" is unique, so the null one stays at index 0 and the new one goes to index 1.
    // That makes 2 the first index past the end.
    node->addChild(presentX);

    EXPECT_TRUE(node->hasChildren());
    EXPECT_EQ(node->get("x"), presentX);
    EXPECT_EQ(node->get(0), nullX);
    EXPECT_EQ(node->get(2), nullptr);
    EXPECT_EQ(node->get(-1), nullptr);
    EXPECT_EQ(node->children(), QVMLNodeList { presentX });

    try {
        node->at("size");
        FAIL() << "at() did not throw";
    } catch (const QVMLException& e) {
        // The text names the node that was searched, by its source, and the tag or index that was
        // missing.
        EXPECT_STREQ(e.what(), "QVML error in 'data/x.qvui:12': child node with tag 'size' not found");
    }
    try {
        node->at(5);
        FAIL() << "at() did not throw";
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in 'data/x.qvui:12': child node with index '5' not found");
    }
    // Access by index returns the null child, unlike access by tag, so at(0) does not throw.
    EXPECT_EQ(node->at(0), nullX);
}

TEST(QVMLNodeTest, CloneMergeAndCopy)
{
    const QVMLNodePtr original = QVMLNode::create("Window", "w");
    original->setSource("a.qvui:1");
    const QVMLNodePtr nullChild = QVMLNode::create("gone");
    nullChild->setNull(true);
    original->addChild(nullChild);
    original->addTaggedChild("size", "1 2");

    const QVMLNodePtr clone = original->clone();
    EXPECT_EQ(dump(clone), dump(original));
    EXPECT_EQ(clone->source(), "a.qvui:1");
    // The children are new nodes as well. Changing the clone's size to "9 9" must leave the
    // original at "1 2".
    EXPECT_NE(clone->get("size"), original->get("size"));
    clone->get("size")->setValue("9 9");
    EXPECT_EQ(original->get("size")->rawValue(), "1 2");

    const QVMLNodePtr other = QVMLNode::create("Other", "o");
    other->setSource("b.qvui:7");
    other->addTaggedChild("size", "3 4");
    other->addTaggedChild("color", "red");
    // merge() takes tag and source from the other node but keeps the own value "w". The size is
    // replaced in place, the colour is appended, and the null child stays.
    clone->merge(other);
    EXPECT_EQ(clone->tag(), "Other");
    EXPECT_EQ(clone->source(), "b.qvui:7");
    EXPECT_EQ(clone->rawValue(), "w");
    EXPECT_EQ(dump(clone), "gone null\nsize unique = \"3 4\"\ncolor unique = \"red\"\n");

    const QVMLNodePtr target = QVMLNode::create("target");
    target->addTaggedChild("old", "x");
    // Unlike merge(), copy() takes over the value too and drops the children the target had, so
    // "old" is gone afterwards. The new children are separate nodes.
    target->copy(original);
    EXPECT_EQ(target->tag(), "Window");
    EXPECT_EQ(target->rawValue(), "w");
    EXPECT_EQ(dump(target), dump(original));
    EXPECT_NE(target->get("size"), original->get("size"));

    // Copying from itself keeps the children it had.
    target->copy(target);
    EXPECT_EQ(dump(target), dump(original));
}

// raw is the value as it would stand in a document and text is what value<std::string>() must
// return; both are written with C++ escapes on top.
struct TextCase
{
    const char* raw;
    const char* text;
};

TEST(QVMLNodeTest, TextValueRemovesOnePairOfQuotesAndDecodesInOnePass)
{
    const TextCase cases[] = {
        { "plain", "plain" },
        { "\"quoted\"", "quoted" },
        { "'single'", "'single'" },
        { "\"\"", "" },
        { "\"", "\"" },
        { "\"a\\tb\\nc\"", "a\tb\nc" },
        { "\"say \\\"hi\\\" it\\'s\"", "say \"hi\" it's" },
        // An escaped backslash stays one, whatever follows it.
        { "\"a\\\\nb\"", "a\\nb" },
        { "\"end\\\\\"", "end\\" },
        { "\"other \\x kept\"", "other \\x kept" },
        // Without surrounding quotes nothing is decoded.
        { "a\\nb", "a\\nb" },
    };
    for (const auto& c : cases) {
        const QVMLNodePtr node = QVMLNode::create("k", c.raw);
        EXPECT_EQ(node->value<std::string>(), c.text) << c.raw;
    }
}

// Returns the exception text of a failed cast, or "no error" when the cast succeeds, so comparing
// with EXPECT_NE means that some error was raised. The fixed source gives the messages a known
// prefix.
template <typename T> std::string castFailure(const std::string& raw)
{
    const QVMLNodePtr node = QVMLNode::create("k", raw);
    node->setSource("f.qvml:4");
    try {
        node->value<T>();
    } catch (const QVMLException& e) {
        return e.what();
    }
    return "no error";
}

TEST(QVMLNodeTest, TypedValues)
{
    const auto value = [](const std::string& raw) { return QVMLNode::create("k", raw); };

    EXPECT_EQ(value("-12")->value<int>(), -12);
    // A lone minus sign and an empty value both count as 0 and not as an error.
    EXPECT_EQ(value("-")->value<int>(), 0);
    EXPECT_EQ(value("")->value<int>(), 0);
    EXPECT_EQ(value("2147483647")->value<int>(), 2147483647);
    EXPECT_TRUE(value("true")->value<bool>());
    EXPECT_FALSE(value("false")->value<bool>());
    EXPECT_FLOAT_EQ(value("1.5")->value<float>(), 1.5f);
    EXPECT_DOUBLE_EQ(value("-0.25")->value<double>(), -0.25);
    EXPECT_EQ(value("65535")->value<uint16_t>(), 65535);
    // Red fills the lowest byte and alpha the highest, so the result is 0xFF0000FF. A colour
    // written without alpha is opaque.
    EXPECT_EQ(value("#ff0000")->value<Color>(), Color(255u | 0xff000000u));
    EXPECT_EQ(value("1 2")->value<TPoint<int>>(), TPoint<int>(1, 2));
    EXPECT_EQ(value("3 4")->value<TSize<int>>(), TSize<int>(3, 4));
    // The text holds x, y, width and height, and the far edges are inclusive: right is 10 + 30 - 1
    // = 39 and bottom is 20 + 40 - 1 = 59.
    const TRect<int> rect = value("10 20 30 40")->value<TRect<int>>();
    EXPECT_EQ(rect.left(), 10);
    EXPECT_EQ(rect.top(), 20);
    EXPECT_EQ(rect.right(), 39);
    EXPECT_EQ(rect.bottom(), 59);
    const TPoint<float> point = value("1.5 -2")->value<TPoint<float>>();
    EXPECT_FLOAT_EQ(point.x, 1.5f);
    EXPECT_FLOAT_EQ(point.y, -2.0f);

    // The whole text has to be a number; leading digits alone are not enough.
    EXPECT_EQ(castFailure<int>("12a"), "QVML error in 'f.qvml:4': failed to cast node value '12a' to type 'int'");
    EXPECT_EQ(castFailure<int>("1-2"), "QVML error in 'f.qvml:4': failed to cast node value '1-2' to type 'int'");
    // Beyond the range of int: refused instead of wrapped into another number.
    EXPECT_NE(castFailure<int>("99999999999"), "no error");
    // Booleans are case-sensitive, and the next check shows that exponents are not accepted for
    // doubles.
    EXPECT_EQ(castFailure<bool>("True"), "QVML error in 'f.qvml:4': failed to cast node value 'True' to type 'bool'");
    EXPECT_EQ(castFailure<double>("1e5"), "QVML error in 'f.qvml:4': failed to cast node value '1e5' to type 'double'");
    EXPECT_EQ(castFailure<TPoint<int>>("1 2 3"),
        "QVML error in 'f.qvml:4': failed to cast node value '1 2 3' to type 'TPoint<int>'");
    EXPECT_NE(castFailure<Color>("notacolour"), "no error");
    // 65535 is the largest uint16_t and passes above, so this is the first value out of range.
    EXPECT_NE(castFailure<uint16_t>("65536"), "no error");
}

TEST(QVMLNodeTest, ValueAtFallsBackForMissingAndNullChildren)
{
    const QVMLNodePtr node = QVMLNode::create("root");
    node->addTaggedChild("width", "12");
    const QVMLNodePtr nullHeight = QVMLNode::create("height");
    nullHeight->setNull(true);
    node->addChild(nullHeight);

    EXPECT_EQ(node->valueAt<int>("width", 5), 12);
    // The height child exists but is null, so it counts as missing and gives the fallback 5.
    EXPECT_EQ(node->valueAt<int>("height", 5), 5);
    EXPECT_EQ(node->valueAt<std::string>("missing", "none"), "none");
    node->addTaggedChild("bad", "x");
    // The fallback covers only absent or null children. A value that is present but cannot be cast
    // still throws, so mistakes in a document are not hidden.
    EXPECT_THROW(node->valueAt<int>("bad", 0), QVMLException);
}

TEST(QVMLNodeTest, ExceptionTexts)
{
    const QVMLDocumentPtr document = QVMLDocument::create();
    EXPECT_EQ(document->tag(), "doc");
    // Without a source the line number is left out as well, because it would refer to nothing.
    EXPECT_STREQ(QVMLException(document.get(), "oops", 3).what(), "QVML error: oops");
    document->setSource("/data/a.qvml");
    EXPECT_STREQ(QVMLException(document.get(), "oops", 3).what(), "QVML error in '/data/a.qvml' at line 3: oops");
    EXPECT_STREQ(QVMLException(document.get(), "oops", 0).what(), "QVML error in '/data/a.qvml' at line 0: oops");
    EXPECT_STREQ(QVMLException(document.get(), "oops").what(), "QVML error in '/data/a.qvml': oops");
    EXPECT_STREQ(QVMLException(nullptr, "oops", 3).what(), "QVML error: oops");
    EXPECT_STREQ(QVMLException(*QVMLNode::create("k"), "bad").what(), "QVML error: bad");
}

} // namespace
