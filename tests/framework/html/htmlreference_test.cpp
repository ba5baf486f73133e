// The parser and the selector matcher beside a reference HTML parser and selector engine that no one
// here wrote, run by node on the documents of corpus/. The set-up case html_reference_packages
// installs them from the lock file of reference/ into the build folder.
#include <filesystem>
#include <fstream>
#include <set>
#include <spawn.h>
#include <sstream>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>
#include <nlohmann/json.hpp>

#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>

#include "htmltreedump.h"

// POSIX leaves this declaration to the program. It hands the child the environment of the test.
extern char** environ;

namespace {

namespace fs = std::filesystem;

// The corpus is read from the source tree, while the reference packages and their script are taken
// from the build folder.
const fs::path Corpus = fs::path(QUARVEL_SOURCE_DIR) / "tests/framework/html/corpus";
const fs::path ReferenceFolder = fs::path(QUARVEL_BINARY_DIR) / "tests/html-reference";

// Binary mode keeps carriage returns as they are in the document. A file that cannot be opened
// reads as an empty text, so a caller that must tell the two apart checks for the file first.
std::string readFile(const fs::path& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// A final newline adds no empty line: "a\n" and "a" both give one line. Empty lines in between are
// kept.
std::vector<std::string> lines(const std::string& text)
{
    std::vector<std::string> out;
    std::istringstream in(text);
    for (std::string line; std::getline(in, line);)
        out.push_back(line);
    return out;
}

// The lines of a list file without comments and empty lines.
std::vector<std::string> listFile(const fs::path& path)
{
    std::vector<std::string> out;
    for (const std::string& line : lines(readFile(path))) {
        // Only a "#" in the first column marks a comment, so a selector that starts with an id,
        // such as #main, would be dropped when written at the start of a line.
        if (!line.empty() && line[0] != '#')
            out.push_back(line);
    }
    return out;
}

// The .html files of a corpus folder, relative to the corpus, sorted.
std::vector<std::string> corpusFiles(const std::string& folder)
{
    std::vector<std::string> files;
    for (const auto& entry : fs::directory_iterator(Corpus / folder)) {
        // The extension test leaves out the .diff files that lie beside the malformed documents.
        if (entry.path().extension() == ".html")
            files.push_back(folder + "/" + entry.path().filename().string());
    }
    // A directory is listed in no particular order; sorting keeps the request and the order of
    // failures the same from run to run.
    std::sort(files.begin(), files.end());
    return files;
}

// The standard output of the program, or an error text beginning with "error: ".
std::string runProgram(const std::vector<std::string>& arguments)
{
    int pipe[2];
    if (::pipe(pipe) != 0)
        return "error: no pipe";
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    // In the child, standard output becomes the write end of the pipe and the read end is closed.
    // Standard error is left alone, so messages of the program appear in the test's own output.
    posix_spawn_file_actions_adddup2(&actions, pipe[1], STDOUT_FILENO);
    posix_spawn_file_actions_addclose(&actions, pipe[0]);
    // The pointers refer to the strings in arguments, which outlive the call. The cast is needed
    // only because the interface takes non-const pointers.
    std::vector<char*> argv;
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    // The argument list has to end with a null pointer.
    argv.push_back(nullptr);
    pid_t pid = 0;
    // Searches PATH, so a bare "node" is enough. It returns an error number directly, with 0 for
    // success.
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    ::close(pipe[1]);
    // The parent's write end is closed by now; were it still open, the read loop would never see
    // the end of the output.
    std::string out;
    if (spawned == 0) {
        char buffer[65536];
        // The output is read to its end before waiting for the child. The other way round, a child
        // with more output than the pipe holds would block on writing while the parent waited for
        // it.
        for (ssize_t n; (n = ::read(pipe[0], buffer, sizeof(buffer))) > 0;)
            out.append(buffer, static_cast<size_t>(n));
    }
    ::close(pipe[0]);
    // Checked only after both ends are closed, so this path leaks no descriptor; there is no child
    // to wait for.
    if (spawned != 0)
        return "error: cannot start " + arguments[0];
    int status = 0;
    ::waitpid(pid, &status, 0);
    // Death by a signal and a non-zero status both count as failure, and the output read so far is
    // thrown away.
    if (!WIFEXITED(status) || WEXITSTATUS(status) != 0)
        return "error: " + arguments[0] + " failed";
    return out;
}

// The selectors whose results differ from the reference engine's on purpose, with both results as
// the ids of the matched elements.
struct IntendedDifference
{
    // Relative to the corpus and including the folder, as corpusFiles() writes it, because the
    // reference answers are looked up by this text.
    const char* file;
    const char* selector;
    // Ids joined by single spaces in the order the matches are returned, so a difference in order
    // alone is a difference too.
    const char* ours;
    // Holds "refused" where the reference engine gives no result for the selector.
    const char* reference;
    const char* why;
};

// SetUpTestSuite adds these selectors to the request by itself, so a new row needs no entry in the
// selector lists. The file has to be a well-formed one, since only those are named for selection.
const IntendedDifference IntendedDifferences[] = {
    { "wellformed/lists.html", "li:NTH-CHILD(odd)", "s1 s2 s3 b1 b2", "s1 s3 b1",
        "pseudo-class names are compared as written, and an unknown one matches everything" },
    { "wellformed/page.html", "li:not(:first-child)", "l1 l2 l3 l4", "l2 l3 l4",
        "a pseudo-class runs to the next colon: this is \"not(\" and \"first-child)\", both unknown" },
    { "wellformed/nested.html", "p:first-child.x", "p1 p2 p3 p4 p5", "p1 p5",
        "the class after the pseudo-class is part of its text" },
    { "wellformed/page.html", "a[data-kind='']", "a1 a2 a4", "", "an absent attribute has the empty value" },
    { "wellformed/page.html", "a[data-kind^='']", "a1 a2 a3 a4", "", "an empty value begins every value" },
    { "wellformed/lists.html", "p:not(div p)", "", "para para2",
        "only the subject compound of a :not() argument is tested" },
    { "wellformed/form.html", "option:empty", "o1 o2", "",
        "the text of a raw-text element is its own, not a child node" },
    { "wellformed/page.html", "div:has(> p)", "page cards c1 c2 c3", "c1 c2 c3",
        "the relative combinator of a :has() argument is ignored" },
    { "wellformed/nested.html", "p.y, p.x", "p3 p4 p1 p5", "p1 p3 p4 p5",
        "a list is ordered by selector, then by document order" },
};

// Node is started once for the whole suite. Its answer is kept in static members that the tests
// share and look up by file and selector.
class HtmlReferenceTest : public testing::Test
{
protected:
    // A problem here is only noted in s_error; SetUp() then reports it for each test.
    static void SetUpTestSuite()
    {
        s_answer = nlohmann::json();
        if (!fs::exists(ReferenceFolder / "node_modules")) {
            s_error = "the reference packages are not installed in " + ReferenceFolder.string()
                + ": run the test html_reference_packages (ctest does, as a fixture)";
            return;
        }
        nlohmann::json request;
        request["corpus"] = Corpus.string();
        std::vector<std::string> files = corpusFiles("wellformed");
        // Set before the malformed files are appended below: trees are asked for all documents,
        // but selections only for the well-formed ones.
        request["selectFiles"] = files;
        const std::vector<std::string> malformed = corpusFiles("malformed");
        files.insert(files.end(), malformed.begin(), malformed.end());
        request["files"] = files;
        std::vector<std::string> selectors = listFile(Corpus / "selectors.txt");
        const std::vector<std::string> walkOrder = listFile(Corpus / "selectors-walk-order.txt");
        selectors.insert(selectors.end(), walkOrder.begin(), walkOrder.end());
        // A selector that is not in the request has no entry in the answer, and the lookup would
        // then read as a refusal.
        for (const IntendedDifference& difference : IntendedDifferences)
            selectors.push_back(difference.selector);
        request["selectors"] = selectors;

        // The process id keeps apart test processes that run at the same time and share the
        // temporary folder.
        const fs::path requestFile
            = fs::path(testing::TempDir()) / ("html-reference-" + std::to_string(::getpid()) + ".json");
        std::ofstream(requestFile) << request.dump();
        const std::string output
            = runProgram({ "node", (ReferenceFolder / "reference.mjs").string(), requestFile.string() });
        // Removed before the output is looked at, so that the file goes away on failure too.
        fs::remove(requestFile);
        // The prefix is how runProgram() reports failure, and no JSON text can begin with it.
        if (output.starts_with("error: ")) {
            s_error = output;
            return;
        }
        s_answer = nlohmann::json::parse(output);
    }

    // A fatal failure in SetUp keeps the test body from running, so no test looks anything up in
    // an answer that was never filled.
    void SetUp() override { ASSERT_TRUE(s_error.empty()) << s_error; }

    // For a file the answer does not contain, the lookup yields null and the conversion to a
    // string throws, which fails the test.
    static std::string referenceTree(const std::string& file) { return s_answer["trees"][file].get<std::string>(); }

    // The reference engine's matches by document position, or nullopt when it refused the selector.
    static std::optional<std::vector<int>> referenceSelection(const std::string& file, const std::string& selector)
    {
        // A missing entry is null as well, so a misspelt file or selector looks the same as a
        // refused one.
        const nlohmann::json& selection = s_answer["selections"][file][selector];
        if (selection.is_null())
            return std::nullopt;
        return selection.get<std::vector<int>>();
    }

    static nlohmann::json s_answer;
    // Empty as long as the set-up has succeeded.
    static std::string s_error;
};

nlohmann::json HtmlReferenceTest::s_answer;
std::string HtmlReferenceTest::s_error;

// The lines only the reference has ("-") and only ours has ("+"), in order, from a longest common
// subsequence of the two.
std::vector<std::string> lineDifference(const std::vector<std::string>& reference, const std::vector<std::string>& ours)
{
    const size_t n = reference.size();
    const size_t m = ours.size();
    // common[i][j] is the length of the longest common subsequence of reference from line i and
    // ours from line j. The extra row and column of zeros stand for an exhausted side and spare
    // the loops a bounds check.
    std::vector<std::vector<int>> common(n + 1, std::vector<int>(m + 1, 0));
    // Runs from the end because each cell needs its neighbours at i + 1 and j + 1. The decrement
    // inside the condition lets the unsigned index reach 0 without wrapping.
    for (size_t i = n; i-- > 0;) {
        for (size_t j = m; j-- > 0;)
            common[i][j]
                = reference[i] == ours[j] ? common[i + 1][j + 1] + 1 : std::max(common[i + 1][j], common[i][j + 1]);
    }
    std::vector<std::string> out;
    size_t i = 0;
    size_t j = 0;
    while (i < n || j < m) {
        if (i < n && j < m && reference[i] == ours[j]) {
            ++i;
            ++j;
        } else if (i < n && (j == m || common[i + 1][j] >= common[i][j + 1])) {
            // On a tie the reference line goes first: {a, b, c} against {a, x, c} gives "-b" and
            // then "+x". The .diff files are compared in order and depend on this.
            out.push_back("-" + reference[i++]);
        } else {
            // Here j is below m: with ours used up, the branch above takes whatever is left of the
            // reference.
            out.push_back("+" + ours[j++]);
        }
    }
    return out;
}

// The element positions of the nodes in document order.
std::vector<int> positions(const HtmlNodePtr& top, const HtmlNodeList& nodes)
{
    const std::vector<HtmlNodePtr> elements = htmltest::elementsInOrder(top);
    std::vector<int> out;
    // The result keeps the order of the nodes given, so comparing two such lists compares order as
    // well as content. A node that is not in the tree gets the number of elements, one past the
    // last position.
    for (const HtmlNodePtr& node : nodes)
        out.push_back(static_cast<int>(std::find(elements.begin(), elements.end(), node) - elements.begin()));
    return out;
}

// Also used for positions from the reference engine, which works because both trees of a
// well-formed document number their elements alike. A position outside the tree makes at() throw.
std::string idsAt(const HtmlNodePtr& top, const std::vector<int>& list)
{
    const std::vector<HtmlNodePtr> elements = htmltest::elementsInOrder(top);
    std::string out;
    for (const int position : list)
        out += (out.empty() ? "" : " ") + elements.at(static_cast<size_t>(position))->getAttr("id");
    return out;
}

// The selector tests rest on this one: positions from the two engines name the same elements only
// while the trees agree.
TEST_F(HtmlReferenceTest, WellFormedDocumentsGiveTheReferenceTree)
{
    for (const std::string& file : corpusFiles("wellformed"))
        EXPECT_EQ(htmltest::neutral(parseHtml(readFile(Corpus / file))), referenceTree(file)) << file;
}

// Each malformed document differs from the reference tree exactly in the lines its .diff file lists
// beside it; the comment lines there say which rule of the forgiving parser makes the difference.
TEST_F(HtmlReferenceTest, MalformedDocumentsDifferExactlyWhereTheForgivingRulesSay)
{
    for (const std::string& file : corpusFiles("malformed")) {
        // The reference comes first, so "-" marks a line only it has and "+" a line only our
        // parser has.
        const std::vector<std::string> difference
            = lineDifference(lines(referenceTree(file)), lines(htmltest::neutral(parseHtml(readFile(Corpus / file)))));
        fs::path expectedFile = Corpus / file;
        expectedFile.replace_extension(".diff");
        // Without this check a missing file would read as empty and show up as a less telling
        // failure below.
        ASSERT_TRUE(fs::exists(expectedFile)) << expectedFile;
        std::vector<std::string> expected;
        bool explained = false;
        // Lines beginning with "#" explain, and the rest are taken word for word as expected
        // differences.
        for (const std::string& line : lines(readFile(expectedFile))) {
            if (line.starts_with("#"))
                explained = true;
            else if (!line.empty())
                expected.push_back(line);
        }
        EXPECT_TRUE(explained) << expectedFile << " says why";
        // A document that parses just like the reference belongs in the wellformed folder, where
        // whole trees are compared.
        EXPECT_FALSE(expected.empty()) << file << " should differ from the reference";
        std::string got;
        for (const std::string& line : difference)
            got += line + "\n";
        EXPECT_EQ(difference, expected) << file << " differs by:\n" << got;
    }
}

TEST_F(HtmlReferenceTest, SelectorsMatchWhatTheReferenceEngineMatches)
{
    const std::vector<std::string> selectors = listFile(Corpus / "selectors.txt");
    for (const std::string& file : corpusFiles("wellformed")) {
        const HtmlNodePtr top = parseHtml(readFile(Corpus / file));
        for (const std::string& selector : selectors) {
            const std::optional<std::vector<int>> reference = referenceSelection(file, selector);
            // Stops the test at once, because the optional is dereferenced in the next line.
            ASSERT_TRUE(reference) << "the reference engine refused " << selector;
            EXPECT_EQ(positions(top, top->querySelectorAll(selector)), *reference) << file << ": " << selector;
        }
    }
}

TEST_F(HtmlReferenceTest, UniversalSubjectsMatchTheSameSetsInTheTreeWalkOrder)
{
    for (const std::string& file : corpusFiles("wellformed")) {
        const HtmlNodePtr top = parseHtml(readFile(Corpus / file));
        // The walk: the last child of each node first.
        std::vector<HtmlNodePtr> walk;
        // Children are pushed in order and popped from the back. For a(b c) followed by d the walk
        // is d, a, c, b, which are the document positions 3, 0, 2, 1.
        std::vector<HtmlNodePtr> stack { top };
        while (!stack.empty()) {
            HtmlNodePtr node = std::move(stack.back());
            stack.pop_back();
            // The top node and nodes that are no elements are left out of the walk, but their
            // children are still followed.
            if (node != top && node->isElement())
                walk.push_back(node);
            for (const HtmlNodePtr& child : node->children())
                stack.push_back(child);
        }
        const std::vector<int> walkPositions = positions(top, walk);
        for (const std::string& selector : listFile(Corpus / "selectors-walk-order.txt")) {
            const std::optional<std::vector<int>> reference = referenceSelection(file, selector);
            ASSERT_TRUE(reference) << "the reference engine refused " << selector;
            // Puts the reference's matches into walk order: with the walk 3, 0, 2, 1 and the
            // matches 1 and 3, the expected list is 3, 1. A missing, an extra and a misplaced
            // match all fail the comparison.
            std::vector<int> inWalkOrder;
            for (const int position : walkPositions) {
                if (std::find(reference->begin(), reference->end(), position) != reference->end())
                    inWalkOrder.push_back(position);
            }
            EXPECT_EQ(positions(top, top->querySelectorAll(selector)), inWalkOrder) << file << ": " << selector;
        }
    }
}

TEST_F(HtmlReferenceTest, IntendedDifferencesFromTheReferenceEngine)
{
    // Both results are checked, so a row also fails when the reference engine changes or when our
    // matcher starts to agree with it.
    for (const IntendedDifference& difference : IntendedDifferences) {
        const HtmlNodePtr top = parseHtml(readFile(Corpus / difference.file));
        EXPECT_EQ(idsAt(top, positions(top, top->querySelectorAll(difference.selector))), difference.ours)
            << difference.selector << ": " << difference.why;
        const std::optional<std::vector<int>> reference = referenceSelection(difference.file, difference.selector);
        EXPECT_EQ(reference ? idsAt(top, *reference) : "refused", difference.reference)
            << difference.selector << " in the reference engine";
    }
}

} // namespace
