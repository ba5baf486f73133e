// Feeds arbitrary text to the interface loader: style declarations with inheritance, a main widget
// with child widgets, state sub-styles and Lua expression keys, then the deferred work the new tree
// asks for. Whatever the markup, the loader answers with a widget or nothing (a logged failure), and
// the tree it leaves keeps its invariants: every child's index is its place and its parent is the
// widget that holds it. Expressions run in a state without the os and io libraries and with a
// budget of instructions, so an input can neither touch the machine nor hang the run. Files it names
// are looked up in an empty scratch folder.
#include <cstdlib>
#include <string>

#include <lua.hpp>

#include <framework/events/eventdispatcher.h>
#include <framework/lua/luaapi.h>
#include <framework/luaengine/luainterface.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiwidget.h>

#include <fuzz/framework/ui/widgettree.h>
#include <fuzz/fuzzsupport.h>

namespace {

void stopRunaway(lua_State* L, lua_Debug*)
{
    luaL_error(L, "instruction budget spent");
}

void setUp()
{
    // Styles name files (image sources, fonts, imports): the virtual file system is started, as the
    // program starts it before any interface is loaded, over an empty scratch folder.
    fuzz::ScratchFolder::get();
    g_lua.init();
    lua_State* L = g_lua.getState();
    for (const char* library :
        { "os", "io", "require", "dofile", "loadfile", "load", "loadstring", "package", "debug", "dofiles" }) {
        lua_pushnil(L);
        lua_setglobal(L, library);
    }
    // Compiled traces never see the count hook; interpreted code always does.
    luaJIT_setmode(L, 0, LUAJIT_MODE_ENGINE | LUAJIT_MODE_OFF);
    lua_sethook(L, stopRunaway, LUA_MASKCOUNT, 1000000);
    registerUserInterface();
    g_dispatcher.init(1);
    g_ui.init();
    g_ui.resize(Size(800, 600));
    // The widget tree and the Lua state that holds widgets go before the statistics the widgets
    // report to are torn down at exit.
    // Torn down in the program's own order: events still due run while Lua can take them.
    std::atexit([] {
        g_ui.terminate();
        g_dispatcher.shutdown();
        g_lua.terminate();
    });
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    static const bool ready = (fuzz::quietLogs(), setUp(), true);
    (void)ready;

    const UIWidgetPtr& root = g_ui.getRootWidget();
    g_ui.clearStyles();
    const UIWidgetPtr widget = g_ui.loadUIFromString(std::string(fuzz::asText(data, size)), root);
    fuzz::check(!widget || widget->getParent() == root);
    g_dispatcher.poll();
    fuzz::checkTree(root);
    root->destroyChildren();
    g_dispatcher.poll();
    fuzz::check(root->getChildCount() == 0);
    g_lua.clearStack();
    return 0;
}
