// The fixture corpus: every fixtures/<name>.qvml is parsed and compared with <name>.dump (the tree,
// see qvmltreedump.h) or with <name>.error (the exact exception text). Optional files: <name>.log,
// the warnings and errors logged while parsing ("error: <text>" or "warning: <text>" per line), and
// <name>.emit, the exact text the document emits. Every fixture that parses is also emitted, parsed
// again and compared node by node.
#include <filesystem>
#include <fstream>
#include <sstream>

#include <gtest/gtest.h>

#include <framework/core/logger.h>

#include "qvmltreedump.h"
#include "testsupport.h"

namespace {

const std::filesystem::path FixtureDir = std::filesystem::path(QUARVEL_SOURCE_DIR) / "tests/framework/qvml/fixtures";

const QVMLVariables& fixtureGlobals()
{
    static const QVMLVariables globals = {
        { "gcolor", "#ff0000" },
        { "gquoted", "\"quoted global\"" },
        { "gref", "$gcolor" },
    };
    return globals;
}

std::string readFile(const std::filesystem::path& path)
{
    std::ifstream file(path, std::ios::binary);
    return { std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>() };
}

std::vector<std::string> fixtureNames()
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(FixtureDir)) {
        if (entry.path().extension() == ".qvml")
            names.push_back(entry.path().stem().string());
    }
    std::sort(names.begin(), names.end());
    return names;
}

QVMLDocumentPtr parseText(const std::string& text, const std::string& source)
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, source, fixtureGlobals());
}

// The warnings and errors of the capture, as "<level>: <text>" lines.
std::string warningsAndErrors(const LogCapture& log)
{
    std::string out;
    for (const auto& record : log.messages()) {
        if (record.level < Fw::LogWarning)
            continue;
        std::string text = record.message;
        // The console writer may keep its level prefix in the history.
        for (const std::string_view prefix : { "ERROR: ", "WARNING: " }) {
            if (text.starts_with(prefix))
                text.erase(0, prefix.size());
        }
        out += (record.level == Fw::LogWarning ? "warning: " : "error: ") + text + "\n";
    }
    return out;
}

class QVMLFixtureTest : public testing::TestWithParam<std::string>
{
};

TEST_P(QVMLFixtureTest, ParsesToTheExpectedTreeAndRoundTrips)
{
    const std::string name = GetParam();
    const std::filesystem::path base = FixtureDir / name;
    const std::string source = name + ".qvml";
    const std::string text = readFile(base.string() + ".qvml");

    const LogCapture log;
    QVMLDocumentPtr document;
    std::string error;
    try {
        document = parseText(text, source);
    } catch (const QVMLException& e) {
        error = e.what();
    }
    const std::string logged = warningsAndErrors(log);

    if (std::filesystem::exists(base.string() + ".error")) {
        std::string expected = readFile(base.string() + ".error");
        while (!expected.empty() && expected.back() == '\n')
            expected.pop_back();
        EXPECT_EQ(error, expected);
        EXPECT_FALSE(document);
        return;
    }

    ASSERT_TRUE(document) << error;
    const std::string dump = qvmltest::dumpDocument(*document);
    if (std::getenv("QVML_PRINT_DUMPS"))
        std::cout << "=== " << name << "\n" << dump << "=== emit\n" << document->emit() << "===\n" << logged;
    EXPECT_EQ(dump, readFile(base.string() + ".dump"));
    const std::string logFile = base.string() + ".log";
    EXPECT_EQ(logged, std::filesystem::exists(logFile) ? readFile(logFile) : std::string());

    const std::string emitted = document->emit();
    if (std::filesystem::exists(base.string() + ".emit")) {
        EXPECT_EQ(emitted, readFile(base.string() + ".emit"));
    }

    QVMLDocumentPtr again;
    ASSERT_NO_THROW(again = parseText(emitted, source)) << emitted;
    EXPECT_EQ(qvmltest::treeDifference(*document, *again, ""), "") << emitted;
    EXPECT_EQ(again->emit(), emitted);
}

INSTANTIATE_TEST_SUITE_P(
    Corpus, QVMLFixtureTest, testing::ValuesIn(fixtureNames()), [](const testing::TestParamInfo<std::string>& info) {
        std::string name = info.param;
        std::replace(name.begin(), name.end(), '-', '_');
        return name;
    });

} // namespace
