/*
 * Checks QVML text in both directions: reading it into a tree of nodes, and writing a tree back as
 * text. The parser tests feed strings through an in-memory stream and look at error messages, node
 * sources and variable scopes. The emitter tests build or parse a tree, emit it and compare the
 * text, or parse that text again and compare the two trees. The file tests do the same through
 * g_resources, which the fixture points at a fresh temporary folder before each test and
 * terminates before that folder is removed.
 */
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <framework/core/resourcemanager.h>
#include <framework/qvml/qvmldocument.h>

#include "qvmltreedump.h"

namespace {

// The default source gives errors and nodes a file name to show; a test passes its own when that
// name is what it checks.
QVMLDocumentPtr parse(const std::string& text, const std::string& source = "t.qvml", const QVMLVariables& globals = {})
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, source, globals);
}

// Turns the outcome into a string that one EXPECT_EQ can compare. Only QVMLException is caught, so
// another kind of exception still fails the calling test.
std::string parseError(const std::string& text, const std::string& source)
{
    try {
        parse(text, source);
    } catch (const QVMLException& e) {
        return e.what();
    }
    return "no error";
}

TEST(QVMLParserTest, StreamAndSourceErrors)
{
    std::istringstream broken("a: 1");
    // The text itself is valid, so the error expected below can come only from the state of the
    // stream.
    broken.setstate(std::ios::failbit);
    try {
        QVMLDocument::parse(broken, "bad.qvml", {});
        FAIL() << "parse did not throw";
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in 'bad.qvml': cannot read from input stream");
    }
    // Without a source the message has no place and no line.
    EXPECT_EQ(parseError("a:\n   b", ""), "QVML error: must indent every 2 spaces");
}

TEST(QVMLParserTest, NodeSourcesNameTheFileAndTheNodesOwnLine)
{
    const QVMLDocumentPtr document = parse("a: |\n  one\n  two\nb: 1\n", "data/styles/main.qvui");
    EXPECT_EQ(document->source(), "data/styles/main.qvui");
    EXPECT_EQ(document->at("a")->source(), "data/styles/main.qvui:1");
    EXPECT_EQ(document->at("b")->source(), "data/styles/main.qvui:4");
}

TEST(QVMLParserTest, ResolveVariablesOnASubtreeUsesTheGivenScopeOnly)
{
    const QVMLDocumentPtr document = parse("style:\n  &local: blue\n  color: $g\n  border: $local\n  other: $top\n");
    const QVMLNodePtr style = document->at("style");
    // Puts the raw reference back after the parse, so that the call below has something to
    // resolve. The quotes around 'green' are gone from the result, "$local" takes its value from
    // inside the subtree, and "$top", defined nowhere, stays as written.
    style->at("color")->setValue("$g");
    style->resolveVariables({ { "g", "'green'" } });
    EXPECT_EQ(style->at("color")->rawValue(), "green");
    EXPECT_EQ(style->at("border")->rawValue(), "blue");
    EXPECT_EQ(style->at("other")->rawValue(), "$top");
    EXPECT_TRUE(document->getVariables().empty());
}

TEST(QVMLParserTest, DeepScopesResolveThroughEveryLevel)
{
    std::string text = "&v0: base\n";
    // Each level indents by two more spaces: n0 by 0 and n49 by 98. The leaf at 100 is therefore a
    // child of n49, fifty levels below the definition of v0.
    for (int depth = 0; depth < 50; ++depth)
        text += std::string(2 * depth, ' ') + "n" + std::to_string(depth) + ":\n";
    text += std::string(100, ' ') + "leaf: $v0\n";
    const QVMLDocumentPtr document = parse(text);
    QVMLNodePtr node = document;
    for (int depth = 0; depth < 50; ++depth)
        node = node->at("n" + std::to_string(depth));
    EXPECT_EQ(node->at("leaf")->rawValue(), "base");
}

// What the emitter writes for trees built in code, with the node's own line first and no line
// feed after the last line.
TEST(QVMLEmitterTest, WritesFlagsAndValuesAsTheyRead)
{
    const QVMLNodePtr root = QVMLNode::create("root");
    root->addChild(QVMLNode::create("plain"));
    root->addChild(QVMLNode::create("unique", true));
    // The null flag wins over the value: the node is emitted as "gone: ~" and the text "ignored"
    // does not appear.
    const QVMLNodePtr nullNode = QVMLNode::create("gone", "ignored");
    nullNode->setNull(true);
    root->addChild(nullNode);
    root->addTaggedChild("quoted", "\"a b\"");
    root->addValueChild("item");
    EXPECT_EQ(root->emit(), "root\n  plain\n  unique:\n  gone: ~\n  quoted: a b\n  - item");
    EXPECT_EQ(QVMLNode::create("k", "v")->emit(), "k: v");
    EXPECT_EQ(QVMLDocument::create()->emit(), "\n");
}

// Every text must read back as itself wherever its node stands; the ones that cannot be written
// bare come out quoted.
TEST(QVMLEmitterTest, EveryTextReadsBackInEveryPlace)
{
    const std::string texts[] = {
        "plain",
        "~",
        "[a]",
        "[a, b]",
        "$v",
        "$&v",
        "$",
        " padded ",
        "\tlead",
        "trail\r",
        "\"q\"",
        "\"",
        "|",
        "|-",
        "|+",
        "a\\nb",
        "back\\",
        "a: b",
        "# not a comment",
        "// nor this",
        "- dash",
        "ends:",
        "line\nbreak",
        "two\n",
        "three\n\n",
        "\nfirst empty",
        "blank\n\nline",
        "spaces\n  \nline",
        "cr\r\nline",
        "[list\nlike]",
        "$ref\nlike",
        "tab\tinside",
        "",
    };
    // Each text is tried in 16 places: four tags, with and without a child, and as the last node
    // or with one after it. A line feed at the end of a text is the delicate case, since what
    // follows the node could change how it reads.
    for (const std::string& text : texts) {
        for (const std::string tag : { "k", "", "http://host:8/p", "&def" }) {
            for (const bool withChild : { false, true }) {
                for (const bool last : { false, true }) {
                    const QVMLDocumentPtr document = QVMLDocument::create();
                    // An empty tag stands for an untagged node, which is made without the unique
                    // flag.
                    const QVMLNodePtr node = tag.empty() ? QVMLNode::create() : QVMLNode::create(tag, true);
                    // Quoted on purpose, so that the text itself is what the node holds.
                    std::string raw = "\"";
                    // Backslashes and quotes get a backslash and a line feed becomes \n; other
                    // characters, carriage return and tab included, go in as they are. The text
                    // a\nb, with a real backslash, becomes a\\nb and so is not read as a line
                    // break.
                    for (const char c : text)
                        raw += (c == '\\' || c == '"') ? std::string("\\") + c : c == '\n' ? "\\n" : std::string(1, c);
                    node->setValue(raw + "\"");
                    // Proves the starting node before anything is emitted, so a later mismatch
                    // belongs to the round trip and not to the quoting above.
                    ASSERT_EQ(node->value<std::string>(), text);
                    if (withChild)
                        node->addTaggedChild("child", "c");
                    document->addChild(node);
                    if (!last)
                        document->addTaggedChild("after", "x");

                    const std::string emitted = document->emit();
                    QVMLDocumentPtr again;
                    ASSERT_NO_THROW(again = parse(emitted)) << emitted;
                    ASSERT_GE(again->size(), 1) << emitted;
                    EXPECT_EQ(again->get(0)->value<std::string>(), text)
                        << "tag '" << tag << "' emitted as " << qvmltest::quoted(emitted);
                    // Goes past the value checked above: the child, the node after it, the tags
                    // and the flags must survive too.
                    EXPECT_EQ(qvmltest::treeDifference(*document, *again, ""), "") << emitted;
                }
            }
        }
    }
}

TEST(QVMLEmitterTest, TextsThatReadBackAreWrittenBare)
{
    // The special characters here stand where they have no special meaning, such as a second
    // colon, a "#" after a value or a lone "$", so quoting them would be needless.
    const QVMLDocumentPtr document = parse("a: x: y\nb: 1 # two\nc: ~x\n- $\n&d: $e\nf: it's\n");
    EXPECT_EQ(document->emit(), "a: x: y\nb: 1 # two\nc: ~x\n- $\n&d: $e\nf: it's\n");
}

// The file entry points go through the resource manager: a temporary write folder that is also
// searched for reading.
class QVMLFileTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-qvml-XXXXXX").string();
        // mkdtemp replaces the six X characters in place, so it needs a writable buffer and m_root
        // can be taken from it only afterwards.
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_root = pattern;
        std::filesystem::create_directories(m_root / "home");
        // Both variables are set before init, so that a home folder looked up from there on lies
        // inside the temporary one.
        setenv("HOME", (m_root / "home").c_str(), 1);
        setenv("XDG_DATA_HOME", (m_root / "home").c_str(), 1);
        g_resources.init(nullptr);
        ASSERT_TRUE(g_resources.setWriteDir(m_root.string()));
        ASSERT_TRUE(g_resources.addSearchPath(m_root.string()));
    }

    void TearDown() override
    {
        // The resource manager lets go of the folder before it is deleted. The error_code overload
        // keeps a failed removal from throwing out of the teardown.
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_root, error);
    }

    std::filesystem::path m_root;
};

TEST_F(QVMLFileTest, SaveAndParseAFile)
{
    const QVMLDocumentPtr document = parse("settings:\n  name: \" Ann \"\n  volume: 80\n");
    // The document was parsed under the name "t.qvml"; a successful save gives it the path it was
    // saved to.
    ASSERT_TRUE(document->save("/settings.qvml"));
    EXPECT_EQ(document->source(), "/settings.qvml");

    // Read directly from disk and in binary mode, so the bytes are compared without help from the
    // parser. The quotes around " Ann " must stay, because they hold its outer spaces.
    std::ifstream file(m_root / "settings.qvml", std::ios::binary);
    const std::string written { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
    EXPECT_EQ(written, "settings:\n  name: \" Ann \"\n  volume: 80\n");

    const QVMLDocumentPtr loaded = QVMLDocument::parse("/settings.qvml", {});
    EXPECT_EQ(loaded->source(), "/settings.qvml");
    EXPECT_EQ(loaded->at("settings")->at("name")->value<std::string>(), " Ann ");
    EXPECT_EQ(loaded->at("settings")->at("volume")->source(), "/settings.qvml:3");
}

TEST_F(QVMLFileTest, ParseErrorsNameTheResolvedFile)
{
    // The stream is a temporary, closed at the end of this statement, so the text is on disk
    // before the parse. Its second line is indented by three spaces, which is not a multiple of
    // two.
    std::ofstream(m_root / "broken.qvml", std::ios::binary) << "a:\n   b\n";
    try {
        QVMLDocument::parse("/broken.qvml", {});
        FAIL() << "parse did not throw";
    } catch (const QVMLException& e) {
        EXPECT_STREQ(e.what(), "QVML error in '/broken.qvml' at line 2: must indent every 2 spaces");
    }
    EXPECT_ANY_THROW(QVMLDocument::parse("/missing.qvml", {}));
}

} // namespace
