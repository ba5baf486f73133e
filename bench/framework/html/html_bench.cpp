// The HTML parser and the selector matcher, each beside its limit measured in the same iteration:
// - parsing a 1 MB document beside a plain byte scan that counts "<" over the same bytes;
// - applying 200 rules to 5,000 elements of depth 12, and the worst cases "div div div div p" and
//   ":has(.x)", beside the same match sets computed by a plain walk over all elements that tests each
//   one right to left with a class set precomputed per element.
// The counters give both times and their ratio (ours / limit).
#include <random>

#include <absl/container/flat_hash_map.h>
#include <absl/container/flat_hash_set.h>
#include <benchmark/benchmark.h>

#include <bench/alternatingpair.h>
#include <framework/html/compiledselector.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>
#include <framework/html/selectormatcher.h>

namespace {

// An interface-like page: panels of nested blocks with attributes, entities, comments and bindings.
std::string makeDocument(const size_t bytes)
{
    std::string text = "<!DOCTYPE html>\n<html><head><title>Bench &amp; page</title></head><body>\n";
    // The size is tested only before a panel is added, so panels stay whole and the text ends a
    // little above the bytes asked for. Rates must therefore use text.size().
    for (int i = 0; text.size() < bytes; ++i) {
        const std::string n = std::to_string(i);
        text += "<div id=\"panel" + n + "\" class=\"panel box" + std::to_string(i % 7) + "\" data-index=" + n + ">\n";
        text += "  <h2 class=title>Panel " + n + " &lt;" + n + "&gt;</h2>\n";
        text += "  <!-- panel " + n + " -->\n";
        // The list items have no end tags, so the parser must end each one at the next item or at
        // the end of the list. The table cells below ask the same of it.
        text += "  <ul class='list'><li class=item>One<li class=item>Two &amp; three<li>Four</ul>\n";
        text += "  <p>Some text with <b>bold</b>, <i>italic</i> and a {{ value" + n + " }} binding.&nbsp;End.</p>\n";
        text += "  <img src=\"images/icon" + n + ".png\" width=16 height=16><br>\n";
        text += "  <table><tr><td class=cell>1<td class=cell>2</tr></table>\n";
        text += "</div>\n";
    }
    return text + "</body></html>\n";
}

void BM_ParseDocument(benchmark::State& state)
{
    const std::string text = makeDocument(1 << 20);
    int64_t brackets = 0;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                // The tree is let go outside the parse's time.
                HtmlNodePtr top;
                return bench::secondsOf([&] {
                    top = parseHtml(text);
                    benchmark::DoNotOptimize(top);
                });
            },
            [&] {
                int64_t count = 0;
                for (const char c : text)
                    count += c == '<';
                // Without this the compiler could drop the scan as unused work, and the limit
                // would read as almost no time.
                benchmark::DoNotOptimize(count);
                brackets = count;
            });
    }
    // The megabytes cover all rounds, because the times they are divided by are totals too. Ten
    // rounds of 1 MB in 0.5 s give 20 MB per second.
    const double megabytes = static_cast<double>(text.size()) / (1 << 20) * static_cast<double>(pair.rounds());
    state.counters["MB_per_s"] = megabytes / pair.measured();
    state.counters["limit_MB_per_s"] = megabytes / pair.reference();
    state.counters["ratio"] = pair.ratio();
    // Counts "<" bytes, so end tags, comments and the doctype are included, while an escaped
    // "&lt;" is not.
    state.counters["tags"] = static_cast<double>(brackets);
    // The library divides these bytes by the time of the whole loop, scan included, so its rate is
    // lower than MB_per_s.
    state.SetBytesProcessed(static_cast<int64_t>(text.size()) * state.iterations());
}
BENCHMARK(BM_ParseDocument)->Unit(benchmark::kMillisecond);

// 5,000 elements in chains of depth 12, with tags and classes drawn from small sets.
std::string makeDeepDocument()
{
    // The fixed seed gives the same document on each run, so times and match counts can be
    // compared between runs.
    std::mt19937 random(7);
    const char* tags[] = { "div", "div", "div", "section", "span", "ul", "li", "a", "p" };
    std::string text;
    int elements = 0;
    while (elements < 5000) {
        std::vector<std::string> open;
        for (int depth = 0; depth < 12 && elements < 5000; ++depth) {
            // The twelfth step always makes a "p", which gives the "div div div div p" case its
            // subjects; "div" fills three of the nine slots to make matching ancestors common.
            const std::string tag = depth == 11 ? "p" : tags[random() % 9];
            // Ids run from e0 to e4999 without repeats. About one element in four also gets class
            // x, and one in five gets data-k=v.
            text += "<" + tag + " id=e" + std::to_string(elements) + " class='c" + std::to_string(random() % 20)
                + (random() % 4 == 0 ? " x" : "") + "'" + (random() % 5 == 0 ? " data-k=v" : "") + ">";
            open.push_back(tag);
            ++elements;
            // An element closed at once becomes the previous sibling of the next one. If step 3
            // closes early, step 4 opens inside the element of step 2, so the "+" and "~" rules
            // have siblings to find and that chain nests less deeply than 12.
            if (depth == 11 || random() % 6 == 0) {
                text += "t</" + open.back() + ">";
                open.pop_back();
            }
        }
        // Closes what is still open, innermost first, also when the limit of 5,000 stops a chain
        // halfway.
        while (!open.empty()) {
            text += "</" + open.back() + ">";
            open.pop_back();
        }
    }
    return text;
}

// 200 selectors in the forms style sheets use.
std::vector<std::string> makeRules()
{
    std::mt19937 random(11);
    const char* tags[] = { "div", "section", "span", "ul", "li", "a", "p" };
    // Both helpers draw from the one generator, so adding or moving a call changes the rules made
    // after it.
    const auto tag = [&] { return std::string(tags[random() % 7]); };
    const auto cls = [&] { return ".c" + std::to_string(random() % 20); };
    std::vector<std::string> rules;
    for (int i = 0; i < 200; ++i) {
        // Ten forms over 200 rounds give 20 rules of each form.
        switch (i % 10) {
            case 0:
                rules.push_back(cls());
                break;
            case 1:
                rules.push_back(tag() + cls());
                break;
            case 2:
                rules.push_back(tag() + " " + tag());
                break;
            case 3:
                rules.push_back(tag() + " > " + tag());
                break;
            case 4:
                rules.push_back(cls() + " " + cls());
                break;
            case 5:
                // The range equals the number of ids in makeDeepDocument, so each such rule names
                // an id that exists. Change the two together.
                rules.push_back("#e" + std::to_string(random() % 5000));
                break;
            case 6:
                rules.push_back(tag() + ":first-child");
                break;
            case 7:
                rules.push_back(tag() + cls() + " + " + tag());
                break;
            case 8:
                rules.push_back(tag() + "[data-k=v]");
                break;
            default:
                rules.push_back(cls() + " ~ " + tag() + ":nth-child(2n+1)");
                break;
        }
    }
    return rules;
}

// The limit: every element tested right to left by a plain recursive matcher whose class test is a
// look-up in a set made for each element beforehand.
class PlainMatcher
{
public:
    explicit PlainMatcher(const HtmlNodePtr& top)
    {
        // Children are pushed in reverse so that the stack yields them in document order. The top
        // node itself is not listed.
        std::vector<HtmlNodePtr> stack(top->children().rbegin(), top->children().rend());
        while (!stack.empty()) {
            HtmlNodePtr node = std::move(stack.back());
            stack.pop_back();
            if (!node->isElement())
                continue;
            // Holding the shared pointer keeps the node alive, which the raw pointer keys of
            // m_classes rely on.
            m_elements.push_back(node);
            // The subscript makes an entry even for an element without classes; hasClassBelow
            // needs that for its at() call.
            m_classes[node.get()].insert(node->classes().begin(), node->classes().end());
            for (auto it = node->children().rbegin(); it != node->children().rend(); ++it)
                stack.push_back(*it);
        }
    }

    const std::vector<HtmlNodePtr>& elements() const { return m_elements; }

    // Starts at compound 0, the rightmost one, with the element itself as the subject. Each
    // element adds at most 1, however many ways its ancestors could match.
    size_t count(const CompiledSelector& selector) const
    {
        size_t found = 0;
        for (const HtmlNodePtr& element : m_elements)
            found += matches(element.get(), selector, 0);
        return found;
    }

    // Tests descendants only, never the node itself, and stops at the first hit. The order of the
    // visit does not matter, so children are pushed as they come.
    bool hasClassBelow(const HtmlNode& node, const std::string& name) const
    {
        std::vector<const HtmlNode*> stack;
        for (const HtmlNodePtr& child : node.children())
            stack.push_back(child.get());
        while (!stack.empty()) {
            const HtmlNode* at = stack.back();
            stack.pop_back();
            if (!at->isElement())
                continue;
            if (m_classes.at(at).contains(name))
                return true;
            for (const HtmlNodePtr& child : at->children())
                stack.push_back(child.get());
        }
        return false;
    }

private:
    // Accepts null, because matches() passes on a missing parent or sibling unchecked; null simply
    // fails. The cheap tag test comes before the look-ups.
    bool compound(const HtmlNode* node, const SelectorCompound& c) const
    {
        if (!node || !node->isElement() || (!c.tag.empty() && c.tag != node->tag()))
            return false;
        if (!c.id.empty() && node->getAttr("id") != c.id)
            return false;
        // The node may have no entry, as ancestors are followed up to the top node, which the
        // constructor leaves out. The end check below covers that.
        const auto classes = m_classes.find(node);
        for (const std::string& name : c.classes) {
            if (classes == m_classes.end() || !classes->second.contains(name))
                return false;
        }
        for (const AttributeCondition& a : c.attributes) {
            // Only Equals compares the value; any other operator is taken as a test for presence.
            // The rules here use only [data-k=v], so a rule with another operator needs its own
            // case.
            if (!node->hasAttr(a.name) || (a.op == AttributeCondition::Equals && node->getAttr(a.name) != a.value))
                return false;
        }
        for (const std::string& pseudo : c.pseudoClasses) {
            // Uses the library's own test, so the walk holds no second reading of :nth-child.
            if (!SelectorMatcher::matchPseudoClass(*node, pseudo))
                return false;
        }
        return true;
    }

    // Skips text and comments between elements and returns null before the first one. The raw
    // pointer stays valid after the local one is gone, because the tree owns the node.
    static const HtmlNode* previousElement(const HtmlNode* node)
    {
        HtmlNodePtr at = node->previousSibling();
        while (at && !at->isElement())
            at = at->previousSibling();
        return at.get();
    }

    // Here k is the compound to test on this node, and a higher k lies further left. For "div >
    // p", k = 0 tests "p" on the element and k = 1 tests "div" on its parent.
    bool matches(const HtmlNode* node, const CompiledSelector& s, const size_t k) const
    {
        if (!compound(node, s.compounds[k]))
            return false;
        if (k + 1 == s.compounds.size())
            return true;
        switch (s.compounds[k].combinator) {
            case SelectorCompound::Child:
                return matches(node->parent().get(), s, k + 1);
            case SelectorCompound::Adjacent:
                return matches(previousElement(node), s, k + 1);
            case SelectorCompound::Sibling:
                // The nearest match may fail further left, so each earlier sibling gets a try.
                for (const HtmlNode* at = previousElement(node); at; at = previousElement(at)) {
                    if (matches(at, s, k + 1))
                        return true;
                }
                return false;
            default:
                // Tries all ancestors for the same reason, which makes long chains costly. A "p"
                // with three "div" ancestors, tested against four, goes through 3 single, 3 double
                // and 1 triple partial match before it fails.
                for (HtmlNodePtr at = node->parent(); at; at = at->parent()) {
                    if (matches(at.get(), s, k + 1))
                        return true;
                }
                return false;
        }
    }

    std::vector<HtmlNodePtr> m_elements;
    absl::flat_hash_map<const HtmlNode*, absl::flat_hash_set<std::string>> m_classes;
};

const HtmlNodePtr& deepDocument()
{
    // Parsed once, on first use, and then shared by the selector benchmarks, which must leave the
    // tree unchanged.
    static const HtmlNodePtr top = parseHtml(makeDeepDocument());
    return top;
}

// Ours against the plain walk for a list of selectors; the two must find as many elements.
void compareSelectors(benchmark::State& state, const std::vector<std::string>& selectors)
{
    const HtmlNodePtr& top = deepDocument();
    const PlainMatcher plain(top);
    std::vector<CompiledSelector> compiled;
    // Compiled ahead for the plain walk only. Ours receives the selector text, so whatever
    // querySelectorAll does with that text counts in its time.
    for (const std::string& selector : selectors)
        compiled.push_back(css::compileSelector(selector));
    size_t oursFound = 0, plainFound = 0;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        pair.round(
            [&] {
                // Both totals restart in each round; otherwise they would add up over rounds.
                oursFound = 0;
                for (const std::string& selector : selectors)
                    oursFound += top->querySelectorAll(selector).size();
            },
            [&] {
                plainFound = 0;
                for (const CompiledSelector& selector : compiled)
                    plainFound += plain.count(selector);
            });
        // Compares totals, not the elements themselves. The return is needed because SkipWithError
        // does not leave the function.
        if (oursFound != plainFound) {
            state.SkipWithError("the plain walk found other elements");
            return;
        }
    }
    pair.report(state, "ms", "limit_ms", 1e3, static_cast<double>(pair.rounds()));
    state.counters["elements"] = static_cast<double>(plain.elements().size());
    // Summed over the selectors: an element that three rules match counts three times, so this may
    // exceed the element count.
    state.counters["matched"] = static_cast<double>(oursFound);
}

void BM_Apply200Rules(benchmark::State& state)
{
    compareSelectors(state, makeRules());
}
BENCHMARK(BM_Apply200Rules)->Unit(benchmark::kMillisecond);

void BM_DescendantChain(benchmark::State& state)
{
    compareSelectors(state, { "div div div div p" });
}
BENCHMARK(BM_DescendantChain)->Unit(benchmark::kMillisecond);

void BM_HasClassBelow(benchmark::State& state)
{
    const HtmlNodePtr& top = deepDocument();
    const PlainMatcher plain(top);
    size_t oursFound = 0, plainFound = 0;
    bench::AlternatingPair pair;
    for (auto _ : state) {
        // The plain side asks hasClassBelow for each element instead of compiling the selector, so
        // its cost is one subtree search per element, cut short at the first x.
        pair.round([&] { oursFound = top->querySelectorAll(":has(.x)").size(); },
            [&] {
                plainFound = 0;
                for (const HtmlNodePtr& element : plain.elements())
                    plainFound += plain.hasClassBelow(*element, "x");
            });
        if (oursFound != plainFound) {
            state.SkipWithError("the plain walk found other elements");
            return;
        }
    }
    state.counters["matched"] = static_cast<double>(oursFound);
    pair.report(state, "ms", "limit_ms", 1e3, static_cast<double>(pair.rounds()));
}
BENCHMARK(BM_HasClassBelow)->Unit(benchmark::kMillisecond);

} // namespace
