// Reads arbitrary bytes as an HTML page and runs the cascade a page build runs, without widgets: each
// element's inline style and presentational attributes, and the declarations of the page's style
// sheets stored on the elements their selectors match, inherited values pushed down the tree. Memory
// errors are caught by AddressSanitizer; a declaration that leaves its property missing from the
// element's styles aborts.
#include <cstdlib>
#include <string_view>
#include <vector>

#include <framework/html/cssparser.h>
#include <framework/html/htmlcascade.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    const HtmlNodePtr top = parseHtml(text);
    std::vector<HtmlNode*> pending { top.get() };
    while (!pending.empty()) {
        HtmlNode* const node = pending.back();
        pending.pop_back();
        css::parseInlineStyle(node->getAttr("style"), node->inlineStyle());
        for (const css::PresentationalHint& hint : css::presentationalHints(*node)) {
            if (hint.property.empty())
                std::abort();
        }
        if (node->isElement() && node->tag() == "style") {
            for (const CssRule& rule : css::parse(node->textContent())) {
                for (const std::string& selector : rule.selectors) {
                    for (const HtmlNodePtr& match : top->querySelectorAll(selector)) {
                        for (const CssDeclaration& declaration : rule.declarations) {
                            css::storeDeclaration(*match, css::BaseStyleKey, declaration, selector == "*", "fuzz");
                            const auto& styles = match->ruleStyles()[std::string(css::BaseStyleKey)];
                            if (!styles.contains(declaration.property))
                                std::abort();
                        }
                    }
                }
            }
        }
        for (const HtmlNodePtr& child : node->children())
            pending.push_back(child.get());
    }
    return 0;
}
