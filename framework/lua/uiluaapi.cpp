// The interface as scripts see it: the manager g_ui, the widget class, the layout classes, the QR
// code widget and the particle widget, in the order of their registration. Main thread, during
// start-up.
#include "luaapi.h"

#include <framework/luaengine/luabinder.h>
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

// Exposes the interface system to scripts in small registration steps, which the functions outside
// the unnamed namespace run in a fixed order. The steps share nothing but the Lua state behind
// g_lua, yet they depend on each other through it: a class has to be registered before members are
// added to it and before another class names it as its base. Manager entries act on the one
// instance stored in their closure, while class members take their object as the first argument.
// The binds only store callables; no widget or layout exists because of them until a script calls
// one.
void registerManager()
{
    // The closures copy this address and hold no ownership, so the manager has to outlive the last
    // script call that goes through g_ui.
    UIManager* const ui = &g_ui;
    g_lua.registerSingletonTable("g_ui");
    // The member's type is deduced from its address, so a bound name must stand for one member.
    // Adding an overload of it would make the address ambiguous, and the bind would need a cast to
    // compile.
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
    // These entries go into the table of UIWidget, a class this function does not register itself,
    // so registerWidgetClass must have run before. With the member given as a template argument,
    // the thunk has it built in, and the closure needs no stored pointer.
    g_lua.bindClassMemberFunction<W, &W::setFlexDirection>("setFlexDirection");
    g_lua.bindClassMemberFunction<W, &W::getFlexDirection>("getFlexDirection");
    g_lua.bindClassMemberFunction<W, &W::setFlexWrap>("setFlexWrap");
    g_lua.bindClassMemberFunction<W, &W::getFlexWrap>("getFlexWrap");
    g_lua.bindClassMemberFunction<W, &W::setJustifyContent>("setJustifyContent");
    g_lua.bindClassMemberFunction<W, &W::getJustifyContent>("getJustifyContent");
    g_lua.bindClassMemberFunction<W, &W::setAlignItems>("setAlignItems");
    g_lua.bindClassMemberFunction<W, &W::getAlignItems>("getAlignItems");
    g_lua.bindClassMemberFunction<W, &W::setAlignContent>("setAlignContent");
    g_lua.bindClassMemberFunction<W, &W::getAlignContent>("getAlignContent");
    g_lua.bindClassMemberFunction<W, &W::setRowGap>("setRowGap");
    g_lua.bindClassMemberFunction<W, &W::getRowGap>("getRowGap");
    g_lua.bindClassMemberFunction<W, &W::setColumnGap>("setColumnGap");
    g_lua.bindClassMemberFunction<W, &W::getColumnGap>("getColumnGap");
    // There is no getter of this name; scripts read the gaps through getRowGap and getColumnGap.
    g_lua.bindClassMemberFunction<W, &W::setGap>("setGap");
    g_lua.bindClassMemberFunction<W, &W::setOrder>("setOrder");
    g_lua.bindClassMemberFunction<W, &W::getOrder>("getOrder");
    g_lua.bindClassMemberFunction<W, &W::setFlexGrow>("setFlexGrow");
    g_lua.bindClassMemberFunction<W, &W::getFlexGrow>("getFlexGrow");
    g_lua.bindClassMemberFunction<W, &W::setFlexShrink>("setFlexShrink");
    g_lua.bindClassMemberFunction<W, &W::getFlexShrink>("getFlexShrink");
    // Where a setter takes an enum or a signed integer, the text "2" works like the number 2: Lua
    // reads a numeric string as its number, and the binder then casts that to the parameter's
    // type.
    g_lua.bindClassMemberFunction<W, &W::setAlignSelf>("setAlignSelf");
    g_lua.bindClassMemberFunction<W, &W::getAlignSelf>("getAlignSelf");
    g_lua.bindClassMemberFunction<W, &W::layoutFlex>("layoutFlex");
}

// Registers the layouts from the root down: UILayout, then the box class with its vertical and
// horizontal forms, then grid and anchor directly on the root. This chain decides what scripts
// find on an object: setSpacing belongs to the box class, so both box forms inherit it, while a
// grid has setCellSpacing instead.
void registerLayouts()
{
    using L = UILayout;
    g_lua.registerClass<L>();
    g_lua.bindClassMemberFunction<L, &L::update>("update");
    g_lua.bindClassMemberFunction<L, &L::updateLater>("updateLater");
    g_lua.bindClassMemberFunction<L, &L::applyStyle>("applyStyle");
    g_lua.bindClassMemberFunction<L, &L::addWidget>("addWidget");
    g_lua.bindClassMemberFunction<L, &L::removeWidget>("removeWidget");
    g_lua.bindClassMemberFunction<L, &L::disableUpdates>("disableUpdates");
    g_lua.bindClassMemberFunction<L, &L::enableUpdates>("enableUpdates");
    g_lua.bindClassMemberFunction<L, &L::setParent>("setParent");
    g_lua.bindClassMemberFunction<L, &L::getParentWidget>("getParentWidget");
    g_lua.bindClassMemberFunction<L, &L::isUpdateDisabled>("isUpdateDisabled");
    g_lua.bindClassMemberFunction<L, &L::isUpdating>("isUpdating");
    // A call through a member pointer runs the override when the member is virtual, so one entry
    // on the root class can answer for each kind of layout.
    g_lua.bindClassMemberFunction<L, &L::isUIAnchorLayout>("isUIAnchorLayout");
    g_lua.bindClassMemberFunction<L, &L::isUIBoxLayout>("isUIBoxLayout");
    g_lua.bindClassMemberFunction<L, &L::isUIHorizontalLayout>("isUIHorizontalLayout");
    g_lua.bindClassMemberFunction<L, &L::isUIVerticalLayout>("isUIVerticalLayout");
    g_lua.bindClassMemberFunction<L, &L::isUIGridLayout>("isUIGridLayout");

    using B = UIBoxLayout;
    // Has no create of its own: for scripts it is the shared base of the two box layouts that
    // follow.
    g_lua.registerClass<B, L>();
    g_lua.bindClassMemberFunction<B, &B::setSpacing>("setSpacing");
    g_lua.bindClassMemberFunction<B, &B::setFitChildren>("setFitChildren");

    using V = UIVerticalLayout;
    g_lua.registerClass<V, B>();
    // A nil or missing parent reaches the constructor as a null pointer, while a value that cannot
    // become a widget pointer raises a Lua error before anything is made. The new layout is at
    // first owned by the script's value.
    g_lua.bindClassStaticFunction<V>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIVerticalLayout>(parent); });
    g_lua.bindClassMemberFunction<V, &V::setAlignBottom>("setAlignBottom");
    g_lua.bindClassMemberFunction<V, &V::isAlignBottom>("isAlignBottom");

    using H = UIHorizontalLayout;
    g_lua.registerClass<H, B>();
    g_lua.bindClassStaticFunction<H>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIHorizontalLayout>(parent); });
    g_lua.bindClassMemberFunction<H, &H::setAlignRight>("setAlignRight");

    using G = UIGridLayout;
    g_lua.registerClass<G, L>();
    g_lua.bindClassStaticFunction<G>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIGridLayout>(parent); });
    // The object is cast to UIGridLayout before the call. UIGridLayout.setCellSize given a
    // vertical layout therefore logs the nil-object warning and changes nothing, although the
    // argument is a live layout.
    g_lua.bindClassMemberFunction<G, &G::setCellSize>("setCellSize");
    g_lua.bindClassMemberFunction<G, &G::setCellWidth>("setCellWidth");
    g_lua.bindClassMemberFunction<G, &G::setCellHeight>("setCellHeight");
    g_lua.bindClassMemberFunction<G, &G::setCellSpacing>("setCellSpacing");
    g_lua.bindClassMemberFunction<G, &G::setFlow>("setFlow");
    g_lua.bindClassMemberFunction<G, &G::setNumColumns>("setNumColumns");
    g_lua.bindClassMemberFunction<G, &G::setNumLines>("setNumLines");
    g_lua.bindClassMemberFunction<G, &G::getNumColumns>("getNumColumns");
    g_lua.bindClassMemberFunction<G, &G::getNumLines>("getNumLines");
    g_lua.bindClassMemberFunction<G, &G::getCellSize>("getCellSize");
    g_lua.bindClassMemberFunction<G, &G::getCellSpacing>("getCellSpacing");
    // The grid's own answer, bound again on its class; it agrees with the base entry.
    g_lua.bindClassMemberFunction<G, &G::isUIGridLayout>("isUIGridLayout");

    using A = UIAnchorLayout;
    // Based on the root layout and not on the box class, so scripts find the entries below and
    // those of UILayout on it.
    g_lua.registerClass<A, L>();
    g_lua.bindClassStaticFunction<A>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); });
    g_lua.bindClassMemberFunction<A, &A::removeAnchors>("removeAnchors");
    g_lua.bindClassMemberFunction<A, &A::centerIn>("centerIn");
    g_lua.bindClassMemberFunction<A, &A::fill>("fill");
}

void registerQrCodeWidget()
{
    using Q = UIQrCode;
    g_lua.registerClass<Q, UIWidget>();
    // Unlike the create of the layouts, this one takes no parent, and an argument passed to it is
    // ignored.
    g_lua.bindClassStaticFunction<Q>("create", [] { return std::make_shared<UIQrCode>(); });
    g_lua.bindClassMemberFunction<Q, &Q::getCode>("getCode");
    g_lua.bindClassMemberFunction<Q, &Q::getCodeBorder>("getCodeBorder");
    g_lua.bindClassMemberFunction<Q, &Q::setCode>("setCode");
    g_lua.bindClassMemberFunction<Q, &Q::setCodeBorder>("setCodeBorder");
}

} // namespace

// Gives the step in the unnamed namespace a name that other source files can link to. It needs no
// class registered beforehand, since results are turned into Lua values only when a script makes a
// call.
void registerUiManager()
{
    registerManager();
}

void registerWidgetClasses()
{
    // Has to come first: the flex members are added to the class it registers, and the text editor
    // and the QR code widget name that class as their base. The layouts do not build on UIWidget,
    // so their place in the list is free.
    registerWidgetClass();
    registerWidgetFlex();
    registerLayouts();
    registerTextEdit();
    registerQrCodeWidget();
}

// Separate from registerWidgetClasses, but this class builds on UIWidget too, so it may run only
// after that function.
void registerParticlesWidget()
{
    using P = UIParticles;
    g_lua.registerClass<P, UIWidget>();
    g_lua.bindClassStaticFunction<P>("create", [] { return std::make_shared<UIParticles>(); });
    g_lua.bindClassMemberFunction<P, &P::addEffect>("addEffect");
    g_lua.bindClassMemberFunction<P, &P::setEffect>("setEffect");
    g_lua.bindClassMemberFunction<P, &P::clearEffects>("clearEffects");
}

void registerUserInterface()
{
    registerUiManager();
    registerWidgetClasses();
    registerParticlesWidget();
}
