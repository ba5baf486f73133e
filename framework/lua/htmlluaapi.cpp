// The HTML service as scripts see it: the manager g_html, and the CSS box and text methods of
// widgets (the markup methods are bound with the widget class). Main thread, during start-up.
#include "luaapi.h"

#include <framework/html/htmlmanager.h>
#include <framework/luaengine/luainterface.h>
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

void registerHtmlWidget()
{
    using W = UIWidget;
    g_lua.bindClassMemberFunction<W>("setWidth", &W::setCssWidth);
    g_lua.bindClassMemberFunction<W>("setHeight", &W::setCssHeight);
    g_lua.bindClassMemberFunction<W>("setDisplay", &W::setDisplay);
    g_lua.bindClassMemberFunction<W>("getDisplay", &W::getDisplay);
    g_lua.bindClassMemberFunction<W>("setOverflow", &W::setOverflow);
    g_lua.bindClassMemberFunction<W>("getOverflow", &W::getOverflow);
    g_lua.bindClassMemberFunction<W>("setColoredText", &W::setColoredText);
    g_lua.bindClassMemberFunction<W>("setStroke", &W::setStroke);
}
