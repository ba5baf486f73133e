// Markup parse and emit over a large interface-like document, and the child operations on one node
// with many children: each runs at two sizes with a fitted complexity, so a quadratic step shows.
#include <sstream>

#include <benchmark/benchmark.h>

#include <framework/qvml/qvmldocument.h>

namespace {

// About 25 nodes per widget: fields, an anchor group, a block, an inline list and a variable.
std::string makeDocumentText(const int widgets)
{
    // The accent variable is defined once at the top and used by every Panel, while each Button
    // defines and uses a local one, so both scopes of variable occur in the text.
    std::string text = "&accent: #ff8800\n";
    for (int i = 0; i < widgets; ++i) {
        text += "Panel\n";
        text += "  id: panel" + std::to_string(i) + "\n";
        text += "  size: 120 40\n  margin: 2 4 2 4\n  color: $accent\n  opacity: 0.5\n";
        text += "  anchors:\n    top: prev.bottom\n    left: parent.left\n    right: parent.right\n";
        text += "  text: |\n    first line of the label\n    second line\n";
        text += "  tags: [one, two, three, four]\n";
        text += "  Label\n    id: label" + std::to_string(i) + "\n    text: \"a quoted \\\"label\\\"\"\n";
        text += "    font: verdana-11px\n    text-auto-resize: true\n";
        text += "  Button\n    id: button" + std::to_string(i) + "\n    &local: 7\n    width: $local\n";
    }
    return text;
}

// The text is built on the first call and kept until exit, so the parse and emit benchmarks work
// on the same 4000 widgets and their times can be compared.
const std::string& largeDocumentText()
{
    static const std::string text = makeDocumentText(4000);
    return text;
}

QVMLDocumentPtr parseText(const std::string& text)
{
    std::istringstream in(text);
    return QVMLDocument::parse(in, "bench.qvui", {});
}

// Counts the node itself and everything below it, so a leaf gives 1 and a node with two leaves
// gives 3. The recursion goes as deep as the tree does.
int countNodes(const QVMLNode& node)
{
    int count = 1;
    for (int i = 0; i < node.size(); ++i)
        count += countNodes(*node.get(i));
    return count;
}

void BM_ParseLargeDocument(benchmark::State& state)
{
    const std::string& text = largeDocumentText();
    for (auto _ : state)
        benchmark::DoNotOptimize(parseText(text));
    // The document is parsed once more after the loop, so that walking the tree is not part of the
    // timed work.
    state.counters["nodes"] = countNodes(*parseText(text));
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * text.size()));
}
BENCHMARK(BM_ParseLargeDocument)->Unit(benchmark::kMillisecond);

void BM_EmitLargeDocument(benchmark::State& state)
{
    const QVMLDocumentPtr document = parseText(largeDocumentText());
    for (auto _ : state)
        benchmark::DoNotOptimize(document->emit());
}
BENCHMARK(BM_EmitLargeDocument)->Unit(benchmark::kMillisecond);

// With unique set, two children give the lines "key0: value" and "key1: value" under root. Without
// it they give two Label lines, so every child has the same tag and any work done per same-tag
// sibling shows up.
std::string makeWideText(const int children, const bool unique)
{
    std::string text = "root:\n";
    for (int i = 0; i < children; ++i)
        text += unique ? "  key" + std::to_string(i) + ": value\n" : "  Label\n";
    return text;
}

void BM_ParseWideNode(benchmark::State& state)
{
    const std::string text = makeWideText(static_cast<int>(state.range(0)), state.range(1) != 0);
    for (auto _ : state)
        benchmark::DoNotOptimize(parseText(text));
    // N is the number of children alone; whether the tags are unique does not enter the fit.
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_ParseWideNode)
    ->ArgNames({ "children", "unique" })
    ->Args({ 1000, 1 })
    ->Args({ 10000, 1 })
    ->Args({ 1000, 0 })
    ->Args({ 10000, 0 })
    ->Complexity()
    ->Unit(benchmark::kMicrosecond);

void BM_EmitWideNode(benchmark::State& state)
{
    // Parsing happens before the loop, so only emit is timed.
    const QVMLDocumentPtr document = parseText(makeWideText(static_cast<int>(state.range(0)), true));
    for (auto _ : state)
        benchmark::DoNotOptimize(document->emit());
    state.SetComplexityN(state.range(0));
}
BENCHMARK(BM_EmitWideNode)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

// The tags depend only on the index, so two lists of the same count carry the same tags, key0
// upwards, and differ just in their values. The replace and merge benchmarks need that overlap:
// with other tags the second list would be added beside the first instead of replacing it.
QVMLNodeList makeChildren(const int count, const std::string& value)
{
    QVMLNodeList children;
    for (int i = 0; i < count; ++i)
        children.push_back(QVMLNode::create("key" + std::to_string(i), value));
    return children;
}

// Every child replaces an earlier one of its tag: the lookup and the removal of same-tag siblings.
void BM_ReplaceEveryChild(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    // Both lists are made once, outside the loop, so creating the children is not timed.
    const QVMLNodeList first = makeChildren(count, "a");
    const QVMLNodeList second = makeChildren(count, "b");
    for (auto _ : state) {
        // Each iteration needs a root of its own, because the previous one already holds the
        // second list and its first additions would be replacements too. A count of 1000 makes
        // 2000 addChild calls, the last 1000 of which meet a child of the same tag.
        const QVMLNodePtr node = QVMLNode::create("root");
        for (const auto& child : first)
            node->addChild(child);
        for (const auto& child : second)
            node->addChild(child);
        benchmark::DoNotOptimize(node);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_ReplaceEveryChild)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

// Merging two wide nodes: clones, then one replace per child.
void BM_MergeWideNodes(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QVMLNodePtr base = QVMLNode::create("root");
    const QVMLNodePtr overlay = QVMLNode::create("root");
    for (const auto& child : makeChildren(count, "a"))
        base->addChild(child);
    for (const auto& child : makeChildren(count, "b"))
        overlay->addChild(child);
    for (auto _ : state) {
        // merge changes the node it is called on, so each iteration works on a clone. Merging into
        // base itself would leave later iterations with the overlay's values already in place. The
        // clone is part of the measured time.
        const QVMLNodePtr merged = base->clone();
        merged->merge(overlay);
        benchmark::DoNotOptimize(merged);
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_MergeWideNodes)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

// One lookup by tag for every child of a wide node.
void BM_GetEveryChild(benchmark::State& state)
{
    const int count = static_cast<int>(state.range(0));
    const QVMLNodePtr node = QVMLNode::create("root");
    std::vector<std::string> tags;
    for (const auto& child : makeChildren(count, "a")) {
        node->addChild(child);
        // The tags are collected beforehand, so the loop times the lookups and not the reading of
        // tags from the children.
        tags.push_back(child->tag());
    }
    // One iteration makes count lookups. Going from 1000 to 10000 children should therefore take
    // about ten times as long if a lookup has constant cost, and about a hundred times if each one
    // walks the children.
    for (auto _ : state) {
        for (const auto& tag : tags)
            benchmark::DoNotOptimize(node->get(tag));
    }
    state.SetComplexityN(count);
}
BENCHMARK(BM_GetEveryChild)->Arg(1000)->Arg(10000)->Complexity()->Unit(benchmark::kMicrosecond);

} // namespace
