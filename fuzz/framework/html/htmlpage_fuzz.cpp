// Reads the input as an HTML page of a module's folder, next to a style sheet it may link: the page is
// built into widgets under the root, laid out by the deferred work it asks for, and destroyed. A page
// from outside a module carries no code, so nothing of the input runs. Whatever the markup and the
// styles, the build answers with a tree or a thrown read error, the tree keeps its invariants (each
// child's index is its place, its parent is the widget that holds it) and destroying the document
// takes its widgets away.
#include <framework/events/eventdispatcher.h>
#include <framework/html/htmlmanager.h>
#include <framework/stdext/exception.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include <fuzz/framework/ui/fontfuzzsetup.h>
#include <fuzz/framework/ui/widgettree.h>
#include <fuzz/fuzzsupport.h>

namespace {

void setUp()
{
    fuzz::setUpInterfaceWithFont("fuzzpage");
    g_html.init();
    const auto& scratch = fuzz::ScratchFolder::get();
    std::filesystem::create_directories(scratch.path() / "modules" / "page");
    scratch.write("modules/page/style.css",
        "body { width: 300px; padding: 4px; } .row { display: flex; gap: 2px; } #a:hover { color: red; }\n"
        "div > span { margin: 1px 2px; width: 50%; } p { text-align: center; line-height: 12px; }\n");
    std::atexit([] { g_html.terminate(); });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (setUp(), true);
    (void)ready;
    // The ids the manager gives its documents, one after the other: the next one is looked for after
    // each load, so that a document is let go of whether or not its load got to the end.
    static uint32_t nextId = 1;

    fuzz::ScratchFolder::get().write("modules/page/page.html", fuzz::asText(data, size));
    const UIWidgetPtr& root = g_ui.getRootWidget();
    try {
        (void)g_html.load("page", "page.html", root);
    } catch (const stdext::exception&) { }
    g_dispatcher.poll();
    fuzz::checkTree(root);

    while (g_html.findDocument(nextId)) {
        g_html.destroy(nextId);
        ++nextId;
    }
    g_dispatcher.poll();
    root->destroyChildren();
    g_dispatcher.poll();
    fuzz::check(root->getChildCount() == 0);
    g_lua.clearStack();
    return 0;
}
