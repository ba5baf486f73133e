// The interface as scripts see it: the manager g_ui, the widget class, the layout classes, the QR
// code widget and the particle widget, in the order of their registration. Main thread, during
// start-up.
#include "luaapi.h"

#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/ui/uianchorlayout.h>
#include <framework/ui/uigridlayout.h>
#include <framework/ui/uihorizontallayout.h>
#include <framework/ui/uimanager.h>
#include <framework/ui/uiparticles.h>
#include <framework/ui/uiqrcode.h>
#include <framework/ui/uiverticallayout.h>
#include <framework/ui/uiwidget.h>

namespace {

void registerManager()
{
    UIManager* const ui = &g_ui;
    g_lua.registerSingletonTable("g_ui");
    g_lua.bindSingletonMethod("g_ui", "clearStyles", &UIManager::clearStyles, ui);
    g_lua.bindSingletonMethod("g_ui", "importStyle", &UIManager::importStyle, ui);
    g_lua.bindSingletonMethod("g_ui", "getStyle", &UIManager::getStyle, ui);
    g_lua.bindSingletonMethod("g_ui", "getStyleName", &UIManager::getStyleName, ui);
    g_lua.bindSingletonMethod("g_ui", "getStyleClass", &UIManager::getStyleClass, ui);
    g_lua.bindSingletonMethod("g_ui", "loadUI", &UIManager::loadUI, ui);
    g_lua.bindSingletonMethod("g_ui", "loadUIFromString", &UIManager::loadUIFromString, ui);
    g_lua.bindSingletonMethod("g_ui", "displayUI", &UIManager::displayUI, ui);
    g_lua.bindSingletonMethod("g_ui", "createWidget", &UIManager::createWidget, ui);
    g_lua.bindSingletonMethod("g_ui", "createWidgetFromQVML", &UIManager::createWidgetFromQVML, ui);
    g_lua.bindSingletonMethod("g_ui", "getRootWidget", &UIManager::getRootWidget, ui);
    g_lua.bindSingletonMethod("g_ui", "getDraggingWidget", &UIManager::getDraggingWidget, ui);
    g_lua.bindSingletonMethod("g_ui", "getPressedWidget", &UIManager::getPressedWidget, ui);
    g_lua.bindSingletonMethod("g_ui", "setDebugBoxesDrawing", &UIManager::setDebugBoxesDrawing, ui);
    g_lua.bindSingletonMethod("g_ui", "isDrawingDebugBoxes", &UIManager::isDrawingDebugBoxes, ui);
    g_lua.bindSingletonMethod("g_ui", "isMouseGrabbed", &UIManager::isMouseGrabbed, ui);
    g_lua.bindSingletonMethod("g_ui", "isKeyboardGrabbed", &UIManager::isKeyboardGrabbed, ui);
}

// Flex container and item values, in the numbers their style words give.
void registerWidgetFlex()
{
    using W = UIWidget;
    g_lua.bindClassMemberFunction<W>("setFlexDirection", &W::setFlexDirection);
    g_lua.bindClassMemberFunction<W>("getFlexDirection", &W::getFlexDirection);
    g_lua.bindClassMemberFunction<W>("setFlexWrap", &W::setFlexWrap);
    g_lua.bindClassMemberFunction<W>("getFlexWrap", &W::getFlexWrap);
    g_lua.bindClassMemberFunction<W>("setJustifyContent", &W::setJustifyContent);
    g_lua.bindClassMemberFunction<W>("getJustifyContent", &W::getJustifyContent);
    g_lua.bindClassMemberFunction<W>("setAlignItems", &W::setAlignItems);
    g_lua.bindClassMemberFunction<W>("getAlignItems", &W::getAlignItems);
    g_lua.bindClassMemberFunction<W>("setAlignContent", &W::setAlignContent);
    g_lua.bindClassMemberFunction<W>("getAlignContent", &W::getAlignContent);
    g_lua.bindClassMemberFunction<W>("setRowGap", &W::setRowGap);
    g_lua.bindClassMemberFunction<W>("getRowGap", &W::getRowGap);
    g_lua.bindClassMemberFunction<W>("setColumnGap", &W::setColumnGap);
    g_lua.bindClassMemberFunction<W>("getColumnGap", &W::getColumnGap);
    g_lua.bindClassMemberFunction<W>("setGap", &W::setGap);
    g_lua.bindClassMemberFunction<W>("setOrder", &W::setOrder);
    g_lua.bindClassMemberFunction<W>("getOrder", &W::getOrder);
    g_lua.bindClassMemberFunction<W>("setFlexGrow", &W::setFlexGrow);
    g_lua.bindClassMemberFunction<W>("getFlexGrow", &W::getFlexGrow);
    g_lua.bindClassMemberFunction<W>("setFlexShrink", &W::setFlexShrink);
    g_lua.bindClassMemberFunction<W>("getFlexShrink", &W::getFlexShrink);
    g_lua.bindClassMemberFunction<W>("setAlignSelf", &W::setAlignSelf);
    g_lua.bindClassMemberFunction<W>("getAlignSelf", &W::getAlignSelf);
    g_lua.bindClassMemberFunction<W>("layoutFlex", &W::layoutFlex);
}

void registerLayouts()
{
    using L = UILayout;
    g_lua.registerClass<L>();
    g_lua.bindClassMemberFunction<L>("update", &L::update);
    g_lua.bindClassMemberFunction<L>("updateLater", &L::updateLater);
    g_lua.bindClassMemberFunction<L>("applyStyle", &L::applyStyle);
    g_lua.bindClassMemberFunction<L>("addWidget", &L::addWidget);
    g_lua.bindClassMemberFunction<L>("removeWidget", &L::removeWidget);
    g_lua.bindClassMemberFunction<L>("disableUpdates", &L::disableUpdates);
    g_lua.bindClassMemberFunction<L>("enableUpdates", &L::enableUpdates);
    g_lua.bindClassMemberFunction<L>("setParent", &L::setParent);
    g_lua.bindClassMemberFunction<L>("getParentWidget", &L::getParentWidget);
    g_lua.bindClassMemberFunction<L>("isUpdateDisabled", &L::isUpdateDisabled);
    g_lua.bindClassMemberFunction<L>("isUpdating", &L::isUpdating);
    g_lua.bindClassMemberFunction<L>("isUIAnchorLayout", &L::isUIAnchorLayout);
    g_lua.bindClassMemberFunction<L>("isUIBoxLayout", &L::isUIBoxLayout);
    g_lua.bindClassMemberFunction<L>("isUIHorizontalLayout", &L::isUIHorizontalLayout);
    g_lua.bindClassMemberFunction<L>("isUIVerticalLayout", &L::isUIVerticalLayout);
    g_lua.bindClassMemberFunction<L>("isUIGridLayout", &L::isUIGridLayout);

    using B = UIBoxLayout;
    g_lua.registerClass<B, L>();
    g_lua.bindClassMemberFunction<B>("setSpacing", &B::setSpacing);
    g_lua.bindClassMemberFunction<B>("setFitChildren", &B::setFitChildren);

    using V = UIVerticalLayout;
    g_lua.registerClass<V, B>();
    g_lua.bindClassStaticFunction<V>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIVerticalLayout>(parent); });
    g_lua.bindClassMemberFunction<V>("setAlignBottom", &V::setAlignBottom);
    g_lua.bindClassMemberFunction<V>("isAlignBottom", &V::isAlignBottom);

    using H = UIHorizontalLayout;
    g_lua.registerClass<H, B>();
    g_lua.bindClassStaticFunction<H>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIHorizontalLayout>(parent); });
    g_lua.bindClassMemberFunction<H>("setAlignRight", &H::setAlignRight);

    using G = UIGridLayout;
    g_lua.registerClass<G, L>();
    g_lua.bindClassStaticFunction<G>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIGridLayout>(parent); });
    g_lua.bindClassMemberFunction<G>("setCellSize", &G::setCellSize);
    g_lua.bindClassMemberFunction<G>("setCellWidth", &G::setCellWidth);
    g_lua.bindClassMemberFunction<G>("setCellHeight", &G::setCellHeight);
    g_lua.bindClassMemberFunction<G>("setCellSpacing", &G::setCellSpacing);
    g_lua.bindClassMemberFunction<G>("setFlow", &G::setFlow);
    g_lua.bindClassMemberFunction<G>("setNumColumns", &G::setNumColumns);
    g_lua.bindClassMemberFunction<G>("setNumLines", &G::setNumLines);
    g_lua.bindClassMemberFunction<G>("getNumColumns", &G::getNumColumns);
    g_lua.bindClassMemberFunction<G>("getNumLines", &G::getNumLines);
    g_lua.bindClassMemberFunction<G>("getCellSize", &G::getCellSize);
    g_lua.bindClassMemberFunction<G>("getCellSpacing", &G::getCellSpacing);
    // The grid's own answer, bound again on its class; it agrees with the base entry.
    g_lua.bindClassMemberFunction<G>("isUIGridLayout", &G::isUIGridLayout);

    using A = UIAnchorLayout;
    g_lua.registerClass<A, L>();
    g_lua.bindClassStaticFunction<A>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); });
    g_lua.bindClassMemberFunction<A>("removeAnchors", &A::removeAnchors);
    g_lua.bindClassMemberFunction<A>("centerIn", &A::centerIn);
    g_lua.bindClassMemberFunction<A>("fill", &A::fill);
}

void registerQrCodeWidget()
{
    using Q = UIQrCode;
    g_lua.registerClass<Q, UIWidget>();
    g_lua.bindClassStaticFunction<Q>("create", [] { return std::make_shared<UIQrCode>(); });
    g_lua.bindClassMemberFunction<Q>("getCode", &Q::getCode);
    g_lua.bindClassMemberFunction<Q>("getCodeBorder", &Q::getCodeBorder);
    g_lua.bindClassMemberFunction<Q>("setCode", &Q::setCode);
    g_lua.bindClassMemberFunction<Q>("setCodeBorder", &Q::setCodeBorder);
}

} // namespace

void registerUiManager()
{
    registerManager();
}

void registerWidgetClasses()
{
    registerWidgetClass();
    registerWidgetFlex();
    registerLayouts();
    registerTextEdit();
    registerQrCodeWidget();
}

void registerParticlesWidget()
{
    using P = UIParticles;
    g_lua.registerClass<P, UIWidget>();
    g_lua.bindClassStaticFunction<P>("create", [] { return std::make_shared<UIParticles>(); });
    g_lua.bindClassMemberFunction<P>("addEffect", &P::addEffect);
    g_lua.bindClassMemberFunction<P>("setEffect", &P::setEffect);
    g_lua.bindClassMemberFunction<P>("clearEffects", &P::clearEffects);
}

void registerUserInterface()
{
    registerUiManager();
    registerWidgetClasses();
    registerParticlesWidget();
}
