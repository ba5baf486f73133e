// The HTML service as scripts see it: the manager g_html. The HTML methods of widgets are bound with
// the widget class. Main thread, during start-up.
#include "luaapi.h"

#include <framework/html/htmlmanager.h>
#include <framework/luaengine/luabinder.h>
#include <framework/ui/uiwidget.h>

void registerHtml()
{
    HtmlManager* const html = &g_html;
    g_lua.registerSingletonTable("g_html");
    g_lua.bindSingletonMethod("g_html", "load", &HtmlManager::load, html);
    g_lua.bindSingletonMethod("g_html", "destroy", &HtmlManager::destroy, html);
    g_lua.bindSingletonMethod("g_html", "addGlobalStyle", &HtmlManager::addGlobalStyle, html);
    g_lua.bindSingletonMethod("g_html", "getRootWidget", &HtmlManager::getRootWidget, html);
    g_lua.bindSingletonMethod("g_html", "createWidgetFromHTML", &HtmlManager::createWidgetFromHTML, html);
}
