// Feeds arbitrary bytes to the CSS parser, then matches every selector it found against a small
// document, and reads the bytes as one selector list too. Memory errors are caught by
// AddressSanitizer; a rule without selectors or with an empty selector aborts.
#include <cstdlib>
#include <string_view>

#include <framework/html/cssparser.h>
#include <framework/html/htmlnode.h>
#include <framework/html/htmlparser.h>
#include <framework/html/statecondition.h>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const HtmlNodePtr document = parseHtml("<div id=a class='x y'><p class=x title='t v'>1</p><ul><li>a<li "
                                                  "class=y>b</ul><span></span></div><p lang=en-us>2</p>");
    const std::string_view text(reinterpret_cast<const char*>(data), size);
    for (const CssRule& rule : css::parse(text)) {
        if (rule.selectors.empty() || rule.selectors.size() != rule.stateConditions.size())
            std::abort();
        for (const std::string& selector : rule.selectors) {
            if (selector.empty())
                std::abort();
            (void)document->querySelectorAll(selector);
        }
    }
    (void)document->querySelectorAll(text);
    (void)css::collectStateConditions(text);
    (void)css::stripStatePseudoClasses(text);
    return 0;
}
