// Feeds arbitrary bytes to the HTML parser, then works the tree the way the interface does: writes it
// out and parses that again, queries it, clones it, replaces a node's content with markup and takes
// nodes out. Memory errors are caught by AddressSanitizer; a broken tree aborts.
#include <cstdlib>
#include <string>
#include <string_view>

#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>

namespace {

// Every child links back to its parent and its neighbours; otherwise abort.
void checkLinks(const HtmlNodePtr& top)
{
    std::vector<HtmlNodePtr> stack { top };
    while (!stack.empty()) {
        const HtmlNodePtr node = stack.back();
        stack.pop_back();
        const HtmlNodeList& children = node->children();
        for (size_t i = 0; i < children.size(); ++i) {
            if (children[i]->parent() != node || children[i]->previousSibling() != (i > 0 ? children[i - 1] : nullptr)
                || children[i]->nextSibling() != (i + 1 < children.size() ? children[i + 1] : nullptr))
                std::abort();
            stack.push_back(children[i]);
        }
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HtmlNodePtr top = parseHtml(text);
    checkLinks(top);
    // Nothing is escaped when written, so the written form may read differently; it must read.
    checkLinks(parseHtml(top->outerHTML()));

    (void)top->textContent();
    for (const char* selector : { "*", "div p", "li:nth-child(2n+1)", ":has(b)", "[id]", "p + a ~ b" })
        (void)top->querySelectorAll(selector);
    const HtmlNodePtr copy = top->clone(true);
    checkLinks(copy);
    if (copy->outerHTML() != top->outerHTML())
        std::abort();

    if (!top->children().empty()) {
        const HtmlNodePtr first = top->children().front();
        first->setInnerHTML(text.substr(0, size / 2));
        first->setOuterHTML(text.substr(size / 2));
        checkLinks(top);
        if (!top->children().empty())
            top->children().back()->remove();
        checkLinks(top);
    }
    return 0;
}
