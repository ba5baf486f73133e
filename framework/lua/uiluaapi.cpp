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

void registerWidget()
{
    using W = UIWidget;
    g_lua.registerClass<W>();
    g_lua.bindClassStaticFunction<W>("create", [] { return std::make_shared<UIWidget>(); });
    g_lua.bindClassMemberFunction<W>("addChild", &W::addChild);
    g_lua.bindClassMemberFunction<W>("insertChild", &W::insertChild);
    g_lua.bindClassMemberFunction<W>("removeChild", &W::removeChild);
    g_lua.bindClassMemberFunction<W>("removeChildByIndex", &W::removeChildByIndex);
    g_lua.bindClassMemberFunction<W>("focusChild", &W::focusChild);
    g_lua.bindClassMemberFunction<W>("focusNextChild", &W::focusNextChild);
    g_lua.bindClassMemberFunction<W>("focusPreviousChild", &W::focusPreviousChild);
    g_lua.bindClassMemberFunction<W>("lowerChild", &W::lowerChild);
    g_lua.bindClassMemberFunction<W>("raiseChild", &W::raiseChild);
    g_lua.bindClassMemberFunction<W>("moveChildToIndex", &W::moveChildToIndex);
    g_lua.bindClassMemberFunction<W>("reorderChildren", &W::reorderChildren);
    g_lua.bindClassMemberFunction<W>("lockChild", &W::lockChild);
    g_lua.bindClassMemberFunction<W>("unlockChild", &W::unlockChild);
    g_lua.bindClassMemberFunction<W>("mergeStyle", &W::mergeStyle);
    g_lua.bindClassMemberFunction<W>("applyStyle", &W::applyStyle);
    g_lua.bindClassMemberFunction<W>("addAnchor", &W::addAnchor);
    g_lua.bindClassMemberFunction<W>("removeAnchor", &W::removeAnchor);
    g_lua.bindClassMemberFunction<W>("fill", &W::fill);
    g_lua.bindClassMemberFunction<W>("centerIn", &W::centerIn);
    g_lua.bindClassMemberFunction<W>("breakAnchors", &W::breakAnchors);
    g_lua.bindClassMemberFunction<W>("updateParentLayout", &W::updateParentLayout);
    g_lua.bindClassMemberFunction<W>("updateLayout", &W::updateLayout);
    g_lua.bindClassMemberFunction<W>("lock", &W::lock);
    g_lua.bindClassMemberFunction<W>("unlock", &W::unlock);
    g_lua.bindClassMemberFunction<W>("focus", &W::focus);
    g_lua.bindClassMemberFunction<W>("lower", &W::lower);
    g_lua.bindClassMemberFunction<W>("raise", &W::raise);
    g_lua.bindClassMemberFunction<W>("grabMouse", &W::grabMouse);
    g_lua.bindClassMemberFunction<W>("ungrabMouse", &W::ungrabMouse);
    g_lua.bindClassMemberFunction<W>("grabKeyboard", &W::grabKeyboard);
    g_lua.bindClassMemberFunction<W>("ungrabKeyboard", &W::ungrabKeyboard);
    g_lua.bindClassMemberFunction<W>("bindRectToParent", &W::bindRectToParent);
    g_lua.bindClassMemberFunction<W>("destroy", &W::destroy);
    g_lua.bindClassMemberFunction<W>("destroyChildren", &W::destroyChildren);
    g_lua.bindClassMemberFunction<W>("removeChildren", &W::removeChildren);
    g_lua.bindClassMemberFunction<W>("hideChildren", &W::hideChildren);
    g_lua.bindClassMemberFunction<W>("showChildren", &W::showChildren);
    g_lua.bindClassMemberFunction<W>("setId", &W::setId);
    g_lua.bindClassMemberFunction<W>("setParent", &W::setParent);
    g_lua.bindClassMemberFunction<W>("setLayout", &W::setLayout);
    g_lua.bindClassMemberFunction<W>("setRect", &W::setRect);
    g_lua.bindClassMemberFunction<W>("setStyle", &W::setStyle);
    g_lua.bindClassMemberFunction<W>("setStyleFromNode", &W::setStyleFromNode);
    g_lua.bindClassMemberFunction<W>("setEnabled", &W::setEnabled);
    g_lua.bindClassMemberFunction<W>("setDisabled", &W::setDisabled);
    g_lua.bindClassMemberFunction<W>("setVisible", &W::setVisible);
    g_lua.bindClassMemberFunction<W>("setOn", &W::setOn);
    g_lua.bindClassMemberFunction<W>("setChecked", &W::setChecked);
    g_lua.bindClassMemberFunction<W>("setFocusable", &W::setFocusable);
    g_lua.bindClassMemberFunction<W>("setPhantom", &W::setPhantom);
    g_lua.bindClassMemberFunction<W>("setDraggable", &W::setDraggable);
    g_lua.bindClassMemberFunction<W>("setFixedSize", &W::setFixedSize);
    g_lua.bindClassMemberFunction<W>("setClipping", &W::setClipping);
    g_lua.bindClassMemberFunction<W>("setLastFocusReason", &W::setLastFocusReason);
    g_lua.bindClassMemberFunction<W>("setAutoFocusPolicy", &W::setAutoFocusPolicy);
    g_lua.bindClassMemberFunction<W>("setVirtualOffset", &W::setVirtualOffset);
    g_lua.bindClassMemberFunction<W>("isVisible", &W::isVisible);
    g_lua.bindClassMemberFunction<W>("isChildLocked", &W::isChildLocked);
    g_lua.bindClassMemberFunction<W>("hasChild", &W::hasChild);
    g_lua.bindClassMemberFunction<W>("getChildIndex", &W::getChildIndexOf);
    g_lua.bindClassMemberFunction<W>("getMarginRect", &W::getMarginRect);
    g_lua.bindClassMemberFunction<W>("getPaddingRect", &W::getPaddingRect);
    g_lua.bindClassMemberFunction<W>("getChildrenRect", &W::getChildrenRect);
    g_lua.bindClassMemberFunction<W>("getAnchoredLayout", &W::getAnchoredLayout);
    g_lua.bindClassMemberFunction<W>("getAnchors", &W::getAnchors);
    g_lua.bindClassMemberFunction<W>("getAnchorType", &W::getAnchorType);
    g_lua.bindClassMemberFunction<W>("getRootParent", &W::getRootParent);
    g_lua.bindClassMemberFunction<W>("getChildAfter", &W::getChildAfter);
    g_lua.bindClassMemberFunction<W>("getChildBefore", &W::getChildBefore);
    g_lua.bindClassMemberFunction<W>("getChildById", &W::getChildById);
    g_lua.bindClassMemberFunction<W>("getChildByPos", &W::getChildByPos);
    g_lua.bindClassMemberFunction<W>("getChildByIndex", &W::getChildByIndex);
    g_lua.bindClassMemberFunction<W>("getChildByState", &W::getChildByState);
    g_lua.bindClassMemberFunction<W>("getChildByStyleName", &W::getChildByStyleName);
    g_lua.bindClassMemberFunction<W>("getNearestChild", &W::getNearestChild);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildById", &W::recursiveGetChildById);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildByPos", &W::recursiveGetChildByPos);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildByState", &W::recursiveGetChildByState);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildren", &W::recursiveGetChildren);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildrenByPos", &W::recursiveGetChildrenByPos);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildrenByMarginPos", &W::recursiveGetChildrenByMarginPos);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildrenByState", &W::recursiveGetChildrenByState);
    g_lua.bindClassMemberFunction<W>("recursiveGetChildrenByStyleName", &W::recursiveGetChildrenByStyleName);
    g_lua.bindClassMemberFunction<W>("backwardsGetWidgetById", &W::backwardsGetWidgetById);
    g_lua.bindClassMemberFunction<W>("resize", &W::resize);
    g_lua.bindClassMemberFunction<W>("move", static_cast<void (W::*)(int, int)>(&W::move));
    g_lua.bindClassMemberFunction<W>("hide", &W::hide);
    g_lua.bindClassMemberFunction<W>("show", &W::show);
    g_lua.bindClassMemberFunction<W>("disable", &W::disable);
    g_lua.bindClassMemberFunction<W>("enable", &W::enable);
    g_lua.bindClassMemberFunction<W>("isActive", &W::isActive);
    g_lua.bindClassMemberFunction<W>("isEnabled", &W::isEnabled);
    g_lua.bindClassMemberFunction<W>("isDisabled", &W::isDisabled);
    g_lua.bindClassMemberFunction<W>("isFocused", &W::isFocused);
    g_lua.bindClassMemberFunction<W>("isHovered", &W::isHovered);
    g_lua.bindClassMemberFunction<W>("isChildHovered", &W::isChildHovered);
    g_lua.bindClassMemberFunction<W>("isPressed", &W::isPressed);
    g_lua.bindClassMemberFunction<W>("isFirst", &W::isFirst);
    g_lua.bindClassMemberFunction<W>("isMiddle", &W::isMiddle);
    g_lua.bindClassMemberFunction<W>("isLast", &W::isLast);
    g_lua.bindClassMemberFunction<W>("isAlternate", &W::isAlternate);
    g_lua.bindClassMemberFunction<W>("isChecked", &W::isChecked);
    g_lua.bindClassMemberFunction<W>("isOn", &W::isOn);
    g_lua.bindClassMemberFunction<W>("isDragging", &W::isDragging);
    g_lua.bindClassMemberFunction<W>("isHidden", &W::isHidden);
    g_lua.bindClassMemberFunction<W>("isExplicitlyEnabled", &W::isExplicitlyEnabled);
    g_lua.bindClassMemberFunction<W>("isExplicitlyVisible", &W::isExplicitlyVisible);
    g_lua.bindClassMemberFunction<W>("isFocusable", &W::isFocusable);
    g_lua.bindClassMemberFunction<W>("isPhantom", &W::isPhantom);
    g_lua.bindClassMemberFunction<W>("isDraggable", &W::isDraggable);
    g_lua.bindClassMemberFunction<W>("isFixedSize", &W::isFixedSize);
    g_lua.bindClassMemberFunction<W>("isClipping", &W::isClipping);
    g_lua.bindClassMemberFunction<W>("isDestroyed", &W::isDestroyed);
    g_lua.bindClassMemberFunction<W>("isFirstOnStyle", &W::isFirstOnStyle);
    g_lua.bindClassMemberFunction<W>("isTextWrap", &W::isTextWrap);
    g_lua.bindClassMemberFunction<W>("hasChildren", &W::hasChildren);
    g_lua.bindClassMemberFunction<W>("containsMarginPoint", &W::containsMarginPoint);
    g_lua.bindClassMemberFunction<W>("containsPaddingPoint", &W::containsPaddingPoint);
    g_lua.bindClassMemberFunction<W>("containsPoint", &W::containsPoint);
    g_lua.bindClassMemberFunction<W>("intersects", &W::intersects);
    g_lua.bindClassMemberFunction<W>("intersectsMargin", &W::intersectsMargin);
    g_lua.bindClassMemberFunction<W>("intersectsPadding", &W::intersectsPadding);
    g_lua.bindClassMemberFunction<W>("getId", &W::getId);
    g_lua.bindClassMemberFunction<W>("getSource", &W::getSource);
    g_lua.bindClassMemberFunction<W>("getParent", &W::getParent);
    g_lua.bindClassMemberFunction<W>("getFocusedChild", &W::getFocusedChild);
    g_lua.bindClassMemberFunction<W>("getHoveredChild", &W::getHoveredChild);
    g_lua.bindClassMemberFunction<W>("getChildren", &W::getChildrenVector);
    g_lua.bindClassMemberFunction<W>("getReverseChildren", &W::getReverseChildren);
    g_lua.bindClassMemberFunction<W>("getFirstChild", &W::getFirstChild);
    g_lua.bindClassMemberFunction<W>("getLastChild", &W::getLastChild);
    g_lua.bindClassMemberFunction<W>("getLayout", &W::getLayout);
    g_lua.bindClassMemberFunction<W>("getStyle", &W::getStyle);
    g_lua.bindClassMemberFunction<W>("getChildCount", &W::getChildCount);
    g_lua.bindClassMemberFunction<W>("getLastFocusReason", &W::getLastFocusReason);
    g_lua.bindClassMemberFunction<W>("getAutoFocusPolicy", &W::getAutoFocusPolicy);
    g_lua.bindClassMemberFunction<W>("getVirtualOffset", &W::getVirtualOffset);
    g_lua.bindClassMemberFunction<W>("getStyleName", &W::getStyleName);
    g_lua.bindClassMemberFunction<W>("getLastClickPosition", &W::getLastClickPosition);
    g_lua.bindClassMemberFunction<W>("setX", &W::setX);
    g_lua.bindClassMemberFunction<W>("setY", &W::setY);
    g_lua.bindClassMemberFunction<W>("setSize", &W::setSize);
    g_lua.bindClassMemberFunction<W>("setMinWidth", &W::setMinWidth);
    g_lua.bindClassMemberFunction<W>("setMaxWidth", &W::setMaxWidth);
    g_lua.bindClassMemberFunction<W>("setMinHeight", &W::setMinHeight);
    g_lua.bindClassMemberFunction<W>("setMaxHeight", &W::setMaxHeight);
    g_lua.bindClassMemberFunction<W>("setMinSize", &W::setMinSize);
    g_lua.bindClassMemberFunction<W>("setMaxSize", &W::setMaxSize);
    g_lua.bindClassMemberFunction<W>("setPosition", &W::setPosition);
    g_lua.bindClassMemberFunction<W>("setMargin", &W::setMargin);
    g_lua.bindClassMemberFunction<W>("setMarginHorizontal", &W::setMarginHorizontal);
    g_lua.bindClassMemberFunction<W>("setMarginVertical", &W::setMarginVertical);
    g_lua.bindClassMemberFunction<W>("setMarginTop", &W::setMarginTop);
    g_lua.bindClassMemberFunction<W>("setMarginRight", &W::setMarginRight);
    g_lua.bindClassMemberFunction<W>("setMarginBottom", &W::setMarginBottom);
    g_lua.bindClassMemberFunction<W>("setMarginLeft", &W::setMarginLeft);
    g_lua.bindClassMemberFunction<W>("setPadding", &W::setPadding);
    g_lua.bindClassMemberFunction<W>("setPaddingHorizontal", &W::setPaddingHorizontal);
    g_lua.bindClassMemberFunction<W>("setPaddingVertical", &W::setPaddingVertical);
    g_lua.bindClassMemberFunction<W>("setPaddingTop", &W::setPaddingTop);
    g_lua.bindClassMemberFunction<W>("setPaddingRight", &W::setPaddingRight);
    g_lua.bindClassMemberFunction<W>("setPaddingBottom", &W::setPaddingBottom);
    g_lua.bindClassMemberFunction<W>("setPaddingLeft", &W::setPaddingLeft);
    g_lua.bindClassMemberFunction<W>("getX", &W::getX);
    g_lua.bindClassMemberFunction<W>("getY", &W::getY);
    g_lua.bindClassMemberFunction<W>("getPosition", &W::getPosition);
    g_lua.bindClassMemberFunction<W>("getCenter", &W::getCenter);
    g_lua.bindClassMemberFunction<W>("getWidth", &W::getWidth);
    g_lua.bindClassMemberFunction<W>("getHeight", &W::getHeight);
    g_lua.bindClassMemberFunction<W>("getSize", &W::getSize);
    g_lua.bindClassMemberFunction<W>("getRect", &W::getRect);
    g_lua.bindClassMemberFunction<W>("getMinWidth", &W::getMinWidth);
    g_lua.bindClassMemberFunction<W>("getMaxWidth", &W::getMaxWidth);
    g_lua.bindClassMemberFunction<W>("getMinHeight", &W::getMinHeight);
    g_lua.bindClassMemberFunction<W>("getMaxHeight", &W::getMaxHeight);
    g_lua.bindClassMemberFunction<W>("getMinSize", &W::getMinSize);
    g_lua.bindClassMemberFunction<W>("getMaxSize", &W::getMaxSize);
    g_lua.bindClassMemberFunction<W>("getMarginTop", &W::getMarginTop);
    g_lua.bindClassMemberFunction<W>("getMarginRight", &W::getMarginRight);
    g_lua.bindClassMemberFunction<W>("getMarginBottom", &W::getMarginBottom);
    g_lua.bindClassMemberFunction<W>("getMarginLeft", &W::getMarginLeft);
    g_lua.bindClassMemberFunction<W>("getPaddingTop", &W::getPaddingTop);
    g_lua.bindClassMemberFunction<W>("getPaddingRight", &W::getPaddingRight);
    g_lua.bindClassMemberFunction<W>("getPaddingBottom", &W::getPaddingBottom);
    g_lua.bindClassMemberFunction<W>("getPaddingLeft", &W::getPaddingLeft);
    g_lua.bindClassMemberFunction<W>("disableUpdateTemporarily", &W::disableUpdateTemporarily);
    g_lua.bindClassMemberFunction<W>("getNextWidget", &W::getNextWidget);
    g_lua.bindClassMemberFunction<W>("getPrevWidget", &W::getPrevWidget);
    g_lua.bindClassMemberFunction<W>("hasAnchoredLayout", &W::hasAnchoredLayout);
    g_lua.bindClassMemberFunction<W>("isOnHtml", &W::isOnHtml);
    g_lua.bindClassMemberFunction<W>("append", &W::append);
    g_lua.bindClassMemberFunction<W>("prepend", &W::prepend);
    g_lua.bindClassMemberFunction<W>("insert", &W::insert);
    g_lua.bindClassMemberFunction<W>("html", &W::html);
    g_lua.bindClassMemberFunction<W>("remove", &W::remove);
    g_lua.bindClassMemberFunction<W>("getHtmlId", &W::getHtmlId);
    g_lua.bindClassMemberFunction<W>("querySelectorAll", &W::querySelectorAll);
    g_lua.bindClassMemberFunction<W>("querySelector", &W::querySelector);
}

// The setters the base style keys land on, and their getters. Sides: 0 top, 1 right, 2 bottom, 3 left.
void registerWidgetAppearance()
{
    using W = UIWidget;
    g_lua.bindClassMemberFunction<W>("setColor", &W::setColor);
    g_lua.bindClassMemberFunction<W>("getColor", &W::getColor);
    g_lua.bindClassMemberFunction<W>("setBackgroundColor", &W::setBackgroundColor);
    g_lua.bindClassMemberFunction<W>("getBackgroundColor", &W::getBackgroundColor);
    g_lua.bindClassMemberFunction<W>("setBackgroundOffsetX", &W::setBackgroundOffsetX);
    g_lua.bindClassMemberFunction<W>("setBackgroundOffsetY", &W::setBackgroundOffsetY);
    g_lua.bindClassMemberFunction<W>("setBackgroundOffset", &W::setBackgroundOffset);
    g_lua.bindClassMemberFunction<W>("setBackgroundWidth", &W::setBackgroundWidth);
    g_lua.bindClassMemberFunction<W>("setBackgroundHeight", &W::setBackgroundHeight);
    g_lua.bindClassMemberFunction<W>("setBackgroundSize", &W::setBackgroundSize);
    g_lua.bindClassMemberFunction<W>("setBackgroundRect", &W::setBackgroundRect);
    g_lua.bindClassMemberFunction<W>("getBackgroundRect", &W::getBackgroundRect);
    g_lua.bindClassMemberFunction<W>("setIcon", &W::setIcon);
    g_lua.bindClassMemberFunction<W>("getIconPath", &W::getIconPath);
    g_lua.bindClassMemberFunction<W>("setIconColor", &W::setIconColor);
    g_lua.bindClassMemberFunction<W>("getIconColor", &W::getIconColor);
    g_lua.bindClassMemberFunction<W>("setIconOffsetX", &W::setIconOffsetX);
    g_lua.bindClassMemberFunction<W>("setIconOffsetY", &W::setIconOffsetY);
    g_lua.bindClassMemberFunction<W>("setIconOffset", &W::setIconOffset);
    g_lua.bindClassMemberFunction<W>("getIconOffset", &W::getIconOffset);
    g_lua.bindClassMemberFunction<W>("setIconWidth", &W::setIconWidth);
    g_lua.bindClassMemberFunction<W>("setIconHeight", &W::setIconHeight);
    g_lua.bindClassMemberFunction<W>("setIconSize", &W::setIconSize);
    g_lua.bindClassMemberFunction<W>("setIconRect", &W::setIconRect);
    g_lua.bindClassMemberFunction<W>("getIconRect", &W::getIconRect);
    g_lua.bindClassMemberFunction<W>("setIconClip", &W::setIconClip);
    g_lua.bindClassMemberFunction<W>("getIconClip", &W::getIconClip);
    g_lua.bindClassMemberFunction<W>("setIconAlign", &W::setIconAlign);
    g_lua.bindClassMemberFunction<W>("getIconAlign", &W::getIconAlign);
    g_lua.bindClassMemberFunction<W>("setBorderWidth", &W::setBorderWidth);
    g_lua.bindClassMemberFunction<W>("setBorderColor", &W::setBorderColor);
    g_lua.bindClassMemberFunction<W>("getBorderWidth", &W::getBorderWidth);
    g_lua.bindClassMemberFunction<W>("getBorderColor", &W::getBorderColor);
    g_lua.bindClassMemberFunction<W>("setOpacity", &W::setOpacity);
    g_lua.bindClassMemberFunction<W>("getOpacity", &W::getOpacity);
    g_lua.bindClassMemberFunction<W>("setRotation", &W::setRotation);
    g_lua.bindClassMemberFunction<W>("getRotation", &W::getRotation);
    g_lua.bindClassMemberFunction<W>("setShader", &W::setShader);
    g_lua.bindClassMemberFunction<W>("getShaderName", &W::getShaderName);
    g_lua.bindClassMemberFunction<W>("setPlacement", &W::setPlacement);
    g_lua.bindClassMemberFunction<W>("getPlacement", &W::getPlacement);
    g_lua.bindClassMemberFunction<W>("setClickSound", &W::setClickSound);
    g_lua.bindClassMemberFunction<W>("getClickSound", &W::getClickSound);
    g_lua.bindClassMemberFunction<W>("addSound", &W::addSound);
    g_lua.bindClassMemberFunction<W>("removeSound", &W::removeSound);
    g_lua.bindClassMemberFunction<W>("setEventListener", &W::setEventListener);
    g_lua.bindClassMemberFunction<W>("removeEventListener", &W::removeEventListener);
    g_lua.bindClassMemberFunction<W>("hasEventListener", &W::hasEventListener);
}

// The image part's setters and getters, and what drawing and text clicks answer.
void registerWidgetImage()
{
    using W = UIWidget;
    g_lua.bindClassMemberFunction<W>("setImageSource", &W::setImageSource);
    g_lua.bindClassMemberFunction<W>("getImageSource", &W::getImageSource);
    g_lua.bindClassMemberFunction<W>("setImageClip", &W::setImageClip);
    g_lua.bindClassMemberFunction<W>("getImageClip", &W::getImageClip);
    g_lua.bindClassMemberFunction<W>("setImageOffsetX", &W::setImageOffsetX);
    g_lua.bindClassMemberFunction<W>("setImageOffsetY", &W::setImageOffsetY);
    g_lua.bindClassMemberFunction<W>("setImageOffset", &W::setImageOffset);
    g_lua.bindClassMemberFunction<W>("getImageOffsetX", &W::getImageOffsetX);
    g_lua.bindClassMemberFunction<W>("getImageOffsetY", &W::getImageOffsetY);
    g_lua.bindClassMemberFunction<W>("getImageOffset", &W::getImageOffset);
    g_lua.bindClassMemberFunction<W>("setImageWidth", &W::setImageWidth);
    g_lua.bindClassMemberFunction<W>("setImageHeight", &W::setImageHeight);
    g_lua.bindClassMemberFunction<W>("setImageSize", &W::setImageSize);
    g_lua.bindClassMemberFunction<W>("getImageWidth", &W::getImageWidth);
    g_lua.bindClassMemberFunction<W>("getImageHeight", &W::getImageHeight);
    g_lua.bindClassMemberFunction<W>("getImageSize", &W::getImageSize);
    g_lua.bindClassMemberFunction<W>("setImageRect", &W::setImageRect);
    g_lua.bindClassMemberFunction<W>("getImageRect", &W::getImageRect);
    g_lua.bindClassMemberFunction<W>("setImageColor", &W::setImageColor);
    g_lua.bindClassMemberFunction<W>("getImageColor", &W::getImageColor);
    g_lua.bindClassMemberFunction<W>("setImageFixedRatio", &W::setImageFixedRatio);
    g_lua.bindClassMemberFunction<W>("isImageFixedRatio", &W::isImageFixedRatio);
    g_lua.bindClassMemberFunction<W>("setImageRepeated", &W::setImageRepeated);
    g_lua.bindClassMemberFunction<W>("setImageSmooth", &W::setImageSmooth);
    g_lua.bindClassMemberFunction<W>("isImageSmooth", &W::isImageSmooth);
    g_lua.bindClassMemberFunction<W>("setImageAutoResize", &W::setImageAutoResize);
    g_lua.bindClassMemberFunction<W>("isImageAutoResize", &W::isImageAutoResize);
    g_lua.bindClassMemberFunction<W>("setImageBorderTop", &W::setImageBorderTop);
    g_lua.bindClassMemberFunction<W>("setImageBorderRight", &W::setImageBorderRight);
    g_lua.bindClassMemberFunction<W>("setImageBorderBottom", &W::setImageBorderBottom);
    g_lua.bindClassMemberFunction<W>("setImageBorderLeft", &W::setImageBorderLeft);
    g_lua.bindClassMemberFunction<W>("setImageBorder", &W::setImageBorder);
    g_lua.bindClassMemberFunction<W>("getImageBorderTop", &W::getImageBorderTop);
    g_lua.bindClassMemberFunction<W>("getImageBorderRight", &W::getImageBorderRight);
    g_lua.bindClassMemberFunction<W>("getImageBorderBottom", &W::getImageBorderBottom);
    g_lua.bindClassMemberFunction<W>("getImageBorderLeft", &W::getImageBorderLeft);
    g_lua.bindClassMemberFunction<W>("getImageTextureWidth", &W::getImageTextureWidth);
    g_lua.bindClassMemberFunction<W>("getImageTextureHeight", &W::getImageTextureHeight);
    g_lua.bindClassMemberFunction<W>("hasShader", &W::hasShader);
    g_lua.bindClassMemberFunction<W>("getTextByPos", &W::getTextByPos);
}

// The widget's text, its font and its layout rules.
void registerWidgetText()
{
    using W = UIWidget;
    g_lua.bindClassMemberFunction<W>("resizeToText", &W::resizeToText);
    g_lua.bindClassMemberFunction<W>("clearText", &W::clearText);
    g_lua.bindClassMemberFunction<W>("setText", &W::setText);
    g_lua.bindClassMemberFunction<W>("setTextAlign", &W::setTextAlign);
    g_lua.bindClassMemberFunction<W>("setTextOffset", &W::setTextOffset);
    g_lua.bindClassMemberFunction<W>("setTextWrap", &W::setTextWrap);
    g_lua.bindClassMemberFunction<W>("setTextAutoResize", &W::setTextAutoResize);
    g_lua.bindClassMemberFunction<W>("setTextVerticalAutoResize", &W::setTextVerticalAutoResize);
    g_lua.bindClassMemberFunction<W>("setTextHorizontalAutoResize", &W::setTextHorizontalAutoResize);
    g_lua.bindClassMemberFunction<W>("setFont", &W::setFont);
    g_lua.bindClassMemberFunction<W>("setFontScale", &W::setFontScale);
    g_lua.bindClassMemberFunction<W>("setTTFFont", &W::setTTFFont);
    g_lua.bindClassMemberFunction<W>("getText", &W::getText);
    g_lua.bindClassMemberFunction<W>("getDrawText", &W::getDrawText);
    g_lua.bindClassMemberFunction<W>("getTextAlign", &W::getTextAlign);
    g_lua.bindClassMemberFunction<W>("getTextOffset", &W::getTextOffset);
    g_lua.bindClassMemberFunction<W>("getFont", &W::getFontName);
    g_lua.bindClassMemberFunction<W>("getTextSize", &W::getTextSize);
    g_lua.bindClassMemberFunction<W>("setTextDrawOrder", &W::setTextDrawOrder);
    g_lua.bindClassMemberFunction<W>("setTextOverflowLength", &W::setTextOverflowLength);
    g_lua.bindClassMemberFunction<W>("setTextOverflowCharacter", &W::setTextOverflowCharacter);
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

    using A = UIAnchorLayout;
    g_lua.registerClass<A, L>();
    g_lua.bindClassStaticFunction<A>(
        "create", [](const UIWidgetPtr& parent) { return std::make_shared<UIAnchorLayout>(parent); });
    g_lua.bindClassMemberFunction<A>("removeAnchors", &A::removeAnchors);
    g_lua.bindClassMemberFunction<A>("centerIn", &A::centerIn);
    g_lua.bindClassMemberFunction<A>("fill", &A::fill);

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
    g_lua.bindClassMemberFunction<G>("setFitChildren", &G::setFitChildren);
    g_lua.bindClassMemberFunction<G>("setNumColumns", &G::setNumColumns);
    g_lua.bindClassMemberFunction<G>("setNumLines", &G::setNumLines);
    g_lua.bindClassMemberFunction<G>("getNumColumns", &G::getNumColumns);
    g_lua.bindClassMemberFunction<G>("getNumLines", &G::getNumLines);
    g_lua.bindClassMemberFunction<G>("getCellSize", &G::getCellSize);
    g_lua.bindClassMemberFunction<G>("getCellSpacing", &G::getCellSpacing);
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

void registerParticlesWidget()
{
    using P = UIParticles;
    g_lua.registerClass<P, UIWidget>();
    g_lua.bindClassStaticFunction<P>("create", [] { return std::make_shared<UIParticles>(); });
    g_lua.bindClassMemberFunction<P>("addEffect", &P::addEffect);
    g_lua.bindClassMemberFunction<P>("setEffect", &P::setEffect);
    g_lua.bindClassMemberFunction<P>("clearEffects", &P::clearEffects);
}

} // namespace

void registerUserInterface()
{
    registerManager();
    registerWidget();
    registerWidgetAppearance();
    registerWidgetImage();
    registerWidgetText();
    registerWidgetFlex();
    registerLayouts();
    registerTextEdit();
    registerQrCodeWidget();
    registerParticlesWidget();
}
