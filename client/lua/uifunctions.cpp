// Lua registration of the widget classes of the game's panels that the framework makes: the graph
// widget of the statistics panels.
#include <memory>

#include <framework/luaengine/luainterface.h>
#include <framework/ui/uigraph.h>

#include "luaregistration.h"

namespace clientlua {

void registerGraphWidget()
{
    using G = UIGraph;
    g_lua.registerClass<G, UIWidget>();
    g_lua.bindClassStaticFunction<G>("create", [] { return std::make_shared<UIGraph>(); });
    g_lua.bindClassMemberFunction<G>("clear", &G::clear);
    g_lua.bindClassMemberFunction<G>("createGraph", &G::createGraph);
    g_lua.bindClassMemberFunction<G>("getGraphsCount", &G::getGraphsCount);
    g_lua.bindClassMemberFunction<G>("addValue", &G::addValue);
    g_lua.bindClassMemberFunction<G>("setCapacity", &G::setCapacity);
    g_lua.bindClassMemberFunction<G>("setTitle", &G::setTitle);
    g_lua.bindClassMemberFunction<G>("setShowLabels", &G::setShowLabels);
    g_lua.bindClassMemberFunction<G>("setShowInfo", &G::setShowInfo);
    g_lua.bindClassMemberFunction<G>("setLineWidth", &G::setLineWidth);
    g_lua.bindClassMemberFunction<G>("setLineColor", &G::setLineColor);
    g_lua.bindClassMemberFunction<G>("setInfoText", &G::setInfoText);
    g_lua.bindClassMemberFunction<G>("setInfoLineColor", &G::setInfoLineColor);
    g_lua.bindClassMemberFunction<G>("setTextBackground", &G::setTextBackground);
    g_lua.bindClassMemberFunction<G>("setGraphVisible", &G::setGraphVisible);
}

} // namespace clientlua
