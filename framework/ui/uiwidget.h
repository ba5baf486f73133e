// The element of every interface: a rectangle in a tree of widgets with properties, states, a style
// node and a Lua object that scripts extend with fields and event handlers. Widgets live on the
// logic thread (the one that runs Lua and polls the main dispatcher); nothing here is locked.
#pragma once

#include <algorithm>
#include <array>
#include <atomic>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include <framework/const.h>
#include <framework/core/statswidget.h>
#include <framework/core/timer.h>
#include <framework/graphics/declarations.h>
#include <framework/luaengine/luaobject.h>
#include <framework/qvml/declarations.h>
#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"
#include "uihtmlbox.h"
#include "uitranslator.h"

// A CSS length of a widget built from HTML, and what the HTML layout last made of it.
struct HtmlLength
{
    enum Unit : uint8_t
    {
        Auto = 0,
        FitContent = 1,
        Px = 2,
        Em = 3,
        Percent = 4,
    };

    Unit unit { Px };
    // The number given: pixels for px and em (a width or height of an HTML widget with its padding
    // already added), percent for percent.
    int32_t value { 0 };
    // The size the layout last gave this axis; -1 while not yet computed.
    int32_t resolved { -1 };
    // The layout generation when resolved was last written.
    uint32_t generation { 0 };
    // The next layout pass still has to compute the size.
    bool pending { false };

    // Reads a trimmed, lower-cased CSS length: "auto", "fit-content", a number ending in "px", "em"
    // or "%", or a bare number (px). A text without digits gives 0. resolved, generation and
    // pending keep their initial values.
    static HtmlLength parse(std::string_view text);
    // The pixels the length stands for now: the number given for px and em, what the layout resolved
    // otherwise (0 until it did).
    int32_t pixels() const { return unit == Px || unit == Em ? value : std::max(resolved, 0); }

    bool operator==(const HtmlLength&) const = default;
};

// The copy of a widget's flex settings that the flex layout works from.
struct FlexLayoutSnapshot
{
    uint8_t display { 0 };
    uint8_t position { 0 };
    uint8_t direction { 0 };
    uint8_t wrap { 0 };
    uint8_t justifyContent { 0 };
    uint8_t alignItems { 0 };
    uint8_t alignContent { 0 };
    int rowGap { 0 };
    int columnGap { 0 };
    int order { 0 };
    float grow { 0.0f };
    float shrink { 1.0f };
    FlexBasis basis;
    uint8_t alignSelf { 0 };
    Size minSize;
    Size maxSize;
    std::array<bool, 4> marginAuto {};
};

struct TextWrapOptions;

class UIWidget : public LuaObject, public StatsWidget
{
public:
    // Sides in the order of the box shorthands.
    enum Side : uint8_t
    {
        SideTop = 0,
        SideRight = 1,
        SideBottom = 2,
        SideLeft = 3,
    };

    // Display values of the "display" key; the HTML layout gives them their meaning.
    enum DisplayType : uint8_t
    {
        DisplayNone = 0,
        DisplayBlock = 1,
        DisplayInline = 2,
        DisplayInlineBlock = 3,
        DisplayFlex = 4,
        DisplayInlineFlex = 5,
        DisplayGrid = 6,
        DisplayInlineGrid = 7,
        DisplayTable = 8,
        DisplayTableRowGroup = 9,
        DisplayTableHeaderGroup = 10,
        DisplayTableFooterGroup = 11,
        DisplayTableRow = 12,
        DisplayTableCell = 13,
        DisplayTableColumnGroup = 14,
        DisplayTableColumn = 15,
        DisplayTableCaption = 16,
        DisplayListItem = 17,
        DisplayRunIn = 18,
        DisplayContents = 19,
        DisplayInitial = 20,
        DisplayInherit = 21,
    };

    enum OverflowType : uint8_t
    {
        OverflowVisible = 0,
        OverflowHidden = 1,
        OverflowScroll = 2,
        OverflowAuto = 3,
        OverflowClip = 4,
    };

    enum PositionType : uint8_t
    {
        PositionStatic = 0,
        PositionAbsolute = 1,
        PositionRelative = 2,
    };

    // The draw orders a style sets, one per drawn part.
    enum DrawPart : uint8_t
    {
        DrawBackground = 0,
        DrawImage = 1,
        DrawIcon = 2,
        DrawBorder = 3,
        DrawText = 4,
    };

    // Bits of the event-listener mask.
    enum EventListener : uint8_t
    {
        EventTextClick = 1,
        EventTextHover = 2,
    };

    // Sound events a widget can carry a sound for.
    enum SoundEvent : uint8_t
    {
        SoundClick = 1,
        SoundDisplay = 2,
    };

    // Bits of the property word.
    enum Property : uint64_t
    {
        PropTextWrap = 0x1,
        PropTextVerticalAutoResize = 0x2,
        PropTextHorizontalAutoResize = 0x4,
        PropTextOnlyUpperCase = 0x8,
        PropEnabled = 0x10,
        PropVisible = 0x20,
        PropFocusable = 0x40,
        PropFixedSize = 0x80,
        PropPhantom = 0x100,
        PropDraggable = 0x200,
        PropDestroyed = 0x400,
        PropClipping = 0x800,
        PropCustomId = 0x1000,
        PropUpdateGeometryScheduled = 0x2000,
        PropUpdateMoveScheduled = 0x4000,
        PropUpdatingStyle = 0x8000,
        PropUpdateStyleScheduled = 0x10000,
        PropFirstOnStyle = 0x20000,
        PropImageBordered = 0x40000,
        PropImageFixedRatio = 0x80000,
        PropImageRepeated = 0x100000,
        PropImageSmooth = 0x200000,
        PropImageAutoResize = 0x400000,
        PropImageIndividualAnimation = 0x800000,
        PropChildIndexStatesScheduled = 0x1000000,
        PropUpdatesSuspended = 0x2000000,
        // Queued for the deferred HTML pass: placing by anchors, and sizing.
        PropHtmlAlignmentScheduled = 0x4000000,
        PropHtmlLayoutScheduled = 0x8000000,
    };

    UIWidget();
    ~UIWidget() override;

    // Properties and states.
    void setProp(uint64_t prop, bool value, bool fireEvent = false);
    bool hasProp(const uint64_t prop) const { return (m_props & prop) != 0; }
    bool hasState(const Fw::WidgetState state) const { return state != Fw::InvalidState && (m_states & state) != 0; }
    int32_t getStates() const { return m_states; }
    // The primitive under every state change: true when the bit changed (and the state style was
    // brought up to date).
    bool setState(Fw::WidgetState state, bool on);
    // Re-derives one state from the widget's situation; true when it changed.
    bool updateState(Fw::WidgetState state);
    void updateStates();

    void setEnabled(bool enabled);
    void enable() { setEnabled(true); }
    void disable() { setEnabled(false); }
    void setDisabled(const bool disabled) { setEnabled(!disabled); }
    void setVisible(bool visible);
    void show() { setVisible(true); }
    void hide() { setVisible(false); }
    void setFocusable(bool focusable);
    void setPhantom(bool phantom);
    void setDraggable(bool draggable);
    void setFixedSize(bool fixed);
    void setClipping(bool clipping);
    void setChecked(bool checked);
    void setOn(bool on);
    void setAutoFocusPolicy(const Fw::AutoFocusPolicy policy) { m_autoFocusPolicy = policy; }
    void setLastFocusReason(const Fw::FocusReason reason) { m_lastFocusReason = reason; }
    // Stored for scripts that repeat an action while the widget is held; the widget itself reads it nowhere.
    void setAutoRepeatDelay(const uint16_t delay) { m_autoRepeatDelay = delay; }
    uint16_t getAutoRepeatDelay() const { return m_autoRepeatDelay; }
    void focus();
    void grabMouse();
    void ungrabMouse();
    void grabKeyboard();
    void ungrabKeyboard();

    bool isActive() const { return hasState(Fw::ActiveState); }
    bool isEnabled() const { return !hasState(Fw::DisabledState); }
    bool isDisabled() const { return hasState(Fw::DisabledState); }
    bool isFocused() const { return hasState(Fw::FocusState); }
    bool isHovered(bool orChild = false) const;
    bool isChildHovered() const { return getHoveredChild() != nullptr; }
    bool isPressed() const { return hasState(Fw::PressedState); }
    bool isFirst() const { return hasState(Fw::FirstState); }
    bool isMiddle() const { return hasState(Fw::MiddleState); }
    bool isLast() const { return hasState(Fw::LastState); }
    bool isAlternate() const { return hasState(Fw::AlternateState); }
    bool isChecked() const { return hasState(Fw::CheckedState); }
    bool isOn() const { return hasState(Fw::OnState); }
    bool isDragging() const { return hasState(Fw::DraggingState); }
    bool isHidden() const { return hasState(Fw::HiddenState); }
    bool isVisible() const { return !hasState(Fw::HiddenState); }
    // A hidden widget still shows when a display other than none keeps it in its layout.
    bool isEffectivelyVisible() const { return !hasState(Fw::HiddenState) || m_display != DisplayNone; }
    bool isExplicitlyEnabled() const { return hasProp(PropEnabled); }
    bool isExplicitlyVisible() const { return hasProp(PropVisible); }
    bool isFocusable() const { return hasProp(PropFocusable); }
    bool isFixedSize() const { return hasProp(PropFixedSize); }
    bool isPhantom() const { return hasProp(PropPhantom); }
    bool isDraggable() const { return hasProp(PropDraggable); }
    bool isClipping() const { return hasProp(PropClipping); }
    bool isDestroyed() const { return hasProp(PropDestroyed); }
    bool isFirstOnStyle() const { return hasProp(PropFirstOnStyle); }
    bool isTextWrap() const { return hasProp(PropTextWrap); }
    Fw::FocusReason getLastFocusReason() const { return m_lastFocusReason; }
    Fw::AutoFocusPolicy getAutoFocusPolicy() const { return m_autoFocusPolicy; }
    Point getLastClickPosition() const { return m_lastClickPosition; }

    // Identity and destruction.
    void setId(const std::string& id);
    const std::string& getId() const { return m_id; }
    const std::string& getSource() const { return m_source; }
    void destroy();
    void addOnDestroyCallback(const std::string& name, std::function<void()> callback);
    void removeOnDestroyCallback(const std::string& name);

    // Tree.
    void addChild(const UIWidgetPtr& child);
    void insertChild(int index, const UIWidgetPtr& child);
    void removeChild(const UIWidgetPtr& child);
    void removeChildByIndex(int index);
    void setParent(const UIWidgetPtr& parent);
    void lowerChild(const UIWidgetPtr& child);
    void raiseChild(const UIWidgetPtr& child);
    void moveChildToIndex(const UIWidgetPtr& child, int index);
    void reorderChildren(const UIWidgetVector& widgets);
    void lockChild(const UIWidgetPtr& child);
    void unlockChild(const UIWidgetPtr& child);
    void lock();
    void unlock();
    void lower();
    void raise();
    void removeChildren();
    void destroyChildren();
    void hideChildren();
    void showChildren();
    void focusChild(const UIWidgetPtr& child, Fw::FocusReason reason);
    void focusNextChild(Fw::FocusReason reason, bool rotate = false);
    void focusPreviousChild(Fw::FocusReason reason, bool rotate = false);
    void updateChildrenIndexStates();
    // Where the next widget the manager creates under this one goes (1-based); -1 appends.
    void setInsertIndex(const int index) { m_insertIndex = index; }
    int getInsertIndex() const { return m_insertIndex; }

    bool hasChild(const UIWidgetPtr& child) const;
    bool hasChildren() const { return !m_children.empty(); }
    bool isChildLocked(const UIWidgetPtr& child) const;
    int getChildCount() const { return static_cast<int>(m_children.size()); }
    int getChildIndex() const { return m_childIndex; }
    int getChildIndexOf(const UIWidgetPtr& child) const;
    const UIWidgetList& getChildren() const { return m_children; }
    UIWidgetVector getChildrenVector() const { return { m_children.begin(), m_children.end() }; }
    UIWidgetVector getReverseChildren() const { return { m_children.rbegin(), m_children.rend() }; }
    UIWidgetPtr getParent() const { return m_parent; }
    UIWidgetPtr getFocusedChild() const { return m_focusedChild; }
    UIWidgetPtr getHoveredChild() const;
    UIWidgetPtr getChildAfter(const UIWidgetPtr& child) const;
    UIWidgetPtr getChildBefore(const UIWidgetPtr& child) const;
    UIWidgetPtr getChildById(const std::string& id) const;
    UIWidgetPtr getChildByIndex(int index) const;
    UIWidgetPtr getFirstChild() const { return getChildByIndex(1); }
    UIWidgetPtr getLastChild() const { return getChildByIndex(-1); }
    UIWidgetPtr getChildByPos(const Point& point) const;
    UIWidgetPtr getChildByState(Fw::WidgetState state) const;
    UIWidgetPtr getChildByStyleName(const std::string& name) const;
    UIWidgetPtr getNearestChild(const Point& point) const;
    UIWidgetPtr getNextWidget() const;
    UIWidgetPtr getPrevWidget() const;
    UIWidgetPtr getRootParent();
    UIWidgetPtr recursiveGetChildById(const std::string& id) const;
    UIWidgetPtr recursiveGetChildByPos(const Point& point, bool wantsPhantom) const;
    UIWidgetPtr recursiveGetChildByState(Fw::WidgetState state, bool wantsPhantom) const;
    UIWidgetPtr backwardsGetWidgetById(const std::string& id) const;
    UIWidgetVector recursiveGetChildren() const;
    UIWidgetVector recursiveGetChildrenByPos(const Point& point) const;
    UIWidgetVector recursiveGetChildrenByMarginPos(const Point& point) const;
    UIWidgetVector recursiveGetChildrenByState(Fw::WidgetState state) const;
    UIWidgetVector recursiveGetChildrenByStyleName(const std::string& name) const;

    // Geometry.
    bool setRect(const Rect& rect);
    void move(int x, int y);
    void move(const Point& point) { move(point.x, point.y); }
    void setX(const int x) { move(x, m_rect.y()); }
    void setY(const int y) { move(m_rect.x(), y); }
    void setPosition(const Point& point) { move(point); }
    void resize(int width, int height);
    void setSize(const Size& size) { resize(size.width(), size.height()); }
    void setMinWidth(int width);
    void setMaxWidth(int width);
    void setMinHeight(int height);
    void setMaxHeight(int height);
    void setMinSize(const Size& size);
    void setMaxSize(const Size& size);
    void setVirtualOffset(const Point& offset);
    void bindRectToParent();

    const Rect& getRect() const { return m_rect; }
    int getX() const { return m_rect.x(); }
    int getY() const { return m_rect.y(); }
    Point getPosition() const { return m_rect.topLeft(); }
    int getWidth() const { return m_rect.width(); }
    int getHeight() const { return m_rect.height(); }
    Size getSize() const { return m_rect.size(); }
    Point getCenter() const { return m_rect.center(); }
    int getMinWidth() const { return m_minSize.width(); }
    int getMaxWidth() const { return m_maxSize.width(); }
    int getMinHeight() const { return m_minSize.height(); }
    int getMaxHeight() const { return m_maxSize.height(); }
    Size getMinSize() const { return m_minSize; }
    Size getMaxSize() const { return m_maxSize; }
    Point getVirtualOffset() const { return m_virtualOffset; }
    Rect getPaddingRect() const;
    Rect getMarginRect() const;
    Rect getChildrenRect() const;
    bool containsPoint(const Point& point) const { return m_rect.contains(point); }
    bool containsMarginPoint(const Point& point) const { return getMarginRect().contains(point); }
    bool containsPaddingPoint(const Point& point) const { return getPaddingRect().contains(point); }
    bool intersects(const Rect& rect) const { return m_rect.intersects(rect); }
    bool intersectsMargin(const Rect& rect) const { return getMarginRect().intersects(rect); }
    bool intersectsPadding(const Rect& rect) const { return getPaddingRect().intersects(rect); }

    // Box edges: layouts read them, so every change asks the layouts to update.
    void setMarginTop(int margin);
    void setMarginRight(int margin);
    void setMarginBottom(int margin);
    void setMarginLeft(int margin);
    void setMargin(int margin);
    void setMarginHorizontal(int margin);
    void setMarginVertical(int margin);
    void setPaddingTop(int padding);
    void setPaddingRight(int padding);
    void setPaddingBottom(int padding);
    void setPaddingLeft(int padding);
    void setPadding(int padding);
    void setPaddingHorizontal(int padding);
    void setPaddingVertical(int padding);
    int getMarginTop() const { return m_marginTop; }
    int getMarginRight() const { return m_marginRight; }
    int getMarginBottom() const { return m_marginBottom; }
    int getMarginLeft() const { return m_marginLeft; }
    int getPaddingTop() const { return m_paddingTop; }
    int getPaddingRight() const { return m_paddingRight; }
    int getPaddingBottom() const { return m_paddingBottom; }
    int getPaddingLeft() const { return m_paddingLeft; }

    // Margins a style wrote as "auto"; the flex and HTML layouts give them their meaning.
    void setMarginAuto(Side side);
    bool isMarginAuto(const Side side) const { return m_marginAuto[side]; }

    // Appearance. The setters store and ask for a repaint; the border ones of all four sides also
    // update the layout, as borders take room.
    void repaint();
    void setColor(const Color& color);
    void setBackgroundColor(const Color& color);
    void setBackgroundOffsetX(int x);
    void setBackgroundOffsetY(int y);
    void setBackgroundOffset(const Point& offset);
    void setBackgroundWidth(int width);
    void setBackgroundHeight(int height);
    void setBackgroundSize(const Size& size);
    void setBackgroundRect(const Rect& rect);
    void setIcon(const std::string& path);
    void setIconColor(const Color& color);
    void setIconOffsetX(int x);
    void setIconOffsetY(int y);
    void setIconOffset(const Point& offset);
    void setIconWidth(int width);
    void setIconHeight(int height);
    void setIconSize(const Size& size);
    void setIconRect(const Rect& rect);
    void setIconClip(const Rect& rect);
    void setIconAlign(Fw::AlignmentFlag align);
    void setBorderWidth(int width);
    void setBorderWidthSide(Side side, int width);
    void setBorderWidthTop(const int width) { setBorderWidthSide(SideTop, width); }
    void setBorderWidthRight(const int width) { setBorderWidthSide(SideRight, width); }
    void setBorderWidthBottom(const int width) { setBorderWidthSide(SideBottom, width); }
    void setBorderWidthLeft(const int width) { setBorderWidthSide(SideLeft, width); }
    void setBorderColor(const Color& color);
    void setBorderColorSide(Side side, const Color& color);
    void setBorderColorTop(const Color& color) { setBorderColorSide(SideTop, color); }
    void setBorderColorRight(const Color& color) { setBorderColorSide(SideRight, color); }
    void setBorderColorBottom(const Color& color) { setBorderColorSide(SideBottom, color); }
    void setBorderColorLeft(const Color& color) { setBorderColorSide(SideLeft, color); }
    void setOpacity(float opacity);
    void setRotation(float degrees);
    void rotate(const float degrees) { setRotation(degrees); }
    // Game widgets that show a thing pass the name on to the thing instead.
    virtual void setShader(const std::string& name);
    void setDrawOrder(DrawPart part, int order);
    void setBackgroundDrawOrder(const uint8_t order) { setDrawOrder(DrawBackground, order); }
    void setImageDrawOrder(const uint8_t order) { setDrawOrder(DrawImage, order); }
    void setIconDrawOrder(const uint8_t order) { setDrawOrder(DrawIcon, order); }
    void setBorderDrawOrder(const uint8_t order) { setDrawOrder(DrawBorder, order); }
    void setPlacement(const std::string& placement);
    // A sound id of 0 or less takes the event's sound away; event 0 or less is no event.
    void setClickSound(int soundId) { addSound(SoundClick, soundId); }
    void addSound(int soundEvent, int soundId);
    // Event 0 or less clears every sound.
    void removeSound(int soundEvent);
    void setEventListener(uint8_t event);
    void removeEventListener(uint8_t event);

    const Color& getColor() const { return m_color; }
    const Color& getBackgroundColor() const { return m_backgroundColor; }
    const Rect& getBackgroundRect() const { return m_backgroundRect; }
    int getBackgroundOffsetX() const { return m_backgroundRect.left(); }
    int getBackgroundOffsetY() const { return m_backgroundRect.top(); }
    Point getBackgroundOffset() const { return m_backgroundRect.topLeft(); }
    int getBackgroundWidth() const { return m_backgroundRect.width(); }
    int getBackgroundHeight() const { return m_backgroundRect.height(); }
    Size getBackgroundSize() const { return m_backgroundRect.size(); }
    const std::string& getIconPath() const { return m_iconPath; }
    TexturePtr getIcon() const { return m_icon; }
    const Color& getIconColor() const { return m_iconColor; }
    const Point& getIconOffset() const { return m_iconOffset; }
    const Rect& getIconRect() const { return m_iconRect; }
    int getIconOffsetX() const { return m_iconOffset.x; }
    int getIconOffsetY() const { return m_iconOffset.y; }
    int getIconWidth() const { return m_iconRect.width(); }
    int getIconHeight() const { return m_iconRect.height(); }
    Size getIconSize() const { return m_iconRect.size(); }
    const Rect& getIconClip() const { return m_iconClip; }
    Fw::AlignmentFlag getIconAlign() const { return m_iconAlign; }
    // Scripts pass the side as a number: one past the four sides reads nothing.
    int getBorderWidth(const Side side) const { return side < 4 ? m_borderWidth[side] : 0; }
    Color getBorderColor(const Side side) const { return side < 4 ? m_borderColor[side] : Color::alpha; }
    int getBorderTopWidth() const { return m_borderWidth[SideTop]; }
    int getBorderRightWidth() const { return m_borderWidth[SideRight]; }
    int getBorderBottomWidth() const { return m_borderWidth[SideBottom]; }
    int getBorderLeftWidth() const { return m_borderWidth[SideLeft]; }
    const Color& getBorderTopColor() const { return m_borderColor[SideTop]; }
    const Color& getBorderRightColor() const { return m_borderColor[SideRight]; }
    const Color& getBorderBottomColor() const { return m_borderColor[SideBottom]; }
    const Color& getBorderLeftColor() const { return m_borderColor[SideLeft]; }
    float getOpacity() const { return m_opacity; }
    float getRotation() const { return m_rotation; }
    const std::string& getShaderName() const { return m_shaderName; }
    PainterShaderProgramPtr getShader() const { return m_shader; }
    uint8_t getDrawOrder(const DrawPart part) const { return m_drawOrders[part]; }
    Fw::AlignmentFlag getPlacement() const { return m_placement; }
    // The client sound id of a sound event; 0 when none is set.
    int getSound(int soundEvent) const;
    int getClickSound() const { return getSound(SoundClick); }
    bool hasEventListener(const uint8_t event) const { return (m_eventListeners & event) != 0; }

    // The image part: a texture drawn in the widget rect, stretched, tiled, sliced in nine or cropped
    // to the widget's ratio. The setters store and invalidate the drawn rect, so the next frame
    // rebuilds the image's vertices.
    void parseImageStyle(const QVMLNodePtr& styleNode);
    // An empty source removes the image; with base64 the source is the picture's bytes in Base64.
    void setImageSource(const std::string& source, bool base64 = false);
    // A texture made in memory as the image, the source left as it is; null removes the image. A
    // widget without a width or height, or that auto-resizes, takes the texture's size.
    void setImageTexture(const TexturePtr& texture);
    void setImageClip(const Rect& clip);
    void setImageOffsetX(int x);
    void setImageOffsetY(int y);
    void setImageOffset(const Point& offset);
    void setImageWidth(int width);
    void setImageHeight(int height);
    void setImageSize(const Size& size);
    void setImageRect(const Rect& rect);
    void setImageColor(const Color& color);
    void setImageFixedRatio(bool fixedRatio);
    void setImageRepeated(bool repeated);
    void setImageSmooth(bool smooth) { setProp(PropImageSmooth, smooth); }
    void setImageAutoResize(bool autoResize) { setProp(PropImageAutoResize, autoResize); }
    void setImageIndividualAnimation(bool individual) { setProp(PropImageIndividualAnimation, individual); }
    void setImageBorderTop(int border);
    void setImageBorderRight(int border);
    void setImageBorderBottom(int border);
    void setImageBorderLeft(int border);
    void setImageBorder(int border);
    const std::string& getImageSource() const { return m_imageSource; }
    TexturePtr getImageTexture() const { return m_imageTexture; }
    const Rect& getImageClip() const { return m_imageClip; }
    const Rect& getImageRect() const { return m_imageRect; }
    int getImageOffsetX() const { return m_imageRect.left(); }
    int getImageOffsetY() const { return m_imageRect.top(); }
    Point getImageOffset() const { return m_imageRect.topLeft(); }
    int getImageWidth() const { return m_imageRect.width(); }
    int getImageHeight() const { return m_imageRect.height(); }
    Size getImageSize() const { return m_imageRect.size(); }
    const Color& getImageColor() const { return m_imageColor; }
    int getImageBorderTop() const { return m_imageBorder[SideTop]; }
    int getImageBorderRight() const { return m_imageBorder[SideRight]; }
    int getImageBorderBottom() const { return m_imageBorder[SideBottom]; }
    int getImageBorderLeft() const { return m_imageBorder[SideLeft]; }
    bool isImageFixedRatio() const { return hasProp(PropImageFixedRatio); }
    bool isImageRepeated() const { return hasProp(PropImageRepeated); }
    bool isImageSmooth() const { return hasProp(PropImageSmooth); }
    bool isImageAutoResize() const { return hasProp(PropImageAutoResize); }
    int getImageTextureWidth() const;
    int getImageTextureHeight() const;

    // Drawing into the calling thread's draw pool: the widget's own parts, then its children
    // inside visibleRect, the part of the screen where the widget may show. Builders read the
    // tree while the logic thread leaves it alone; only the widget's vertex caches change.
    virtual void draw(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void drawChildren(const Rect& visibleRect, DrawPoolType drawPane);
    virtual void drawSelf(DrawPoolType drawPane);
    void drawBackground(const Rect& screenCoords) const;
    void drawBorder(const Rect& screenCoords) const;
    void drawImage(const Rect& screenCoords);
    void drawIcon(const Rect& screenCoords) const;
    void drawText(const Rect& screenCoords);
    virtual bool hasShader() const { return m_shader != nullptr; }

    // The widget's one text: the text as set, and the drawn text made from it (upper-cased,
    // shortened, wrapped, without its text-event tags), laid out in the widget's font. The setters
    // lay the text out again; the glyph quads are rebuilt at the next draw.
    void parseTextStyle(const QVMLNodePtr& styleNode);
    void setText(std::string_view text, bool dontFireLuaCall = false);
    void clearText() { setText(""); }
    // A font name that is not loaded gives the default font, with the error logged.
    void setFont(const std::string& fontName);
    // A TrueType font at a pixel size, with an outline when strokeWidth is above 0, made on first
    // use under its key (the file's base name, the size and the stroke).
    void setTTFFont(const std::string& file, int size, int strokeWidth, const Color& strokeColor);
    // The widget takes the size of its text, with the paddings and the text offset.
    void resizeToText();
    void setTextAlign(Fw::AlignmentFlag align);
    void setTextOffset(const Point& offset);
    void setTextWrap(bool wrap);
    void setTextAutoResize(bool autoResize);
    void setTextVerticalAutoResize(bool autoResize);
    void setTextHorizontalAutoResize(bool autoResize);
    void setTextOnlyUpperCase(bool upperCase);
    // 0 draws the whole text; otherwise at most that many characters, the marker included.
    void setTextOverflowLength(uint16_t length);
    void setTextOverflowCharacter(const std::string& marker);
    void setFontScale(float scale);
    void setTextDrawOrder(const int order) { setDrawOrder(DrawText, order); }
    void setTextWrapOptions(int wordBreak, int overflowWrap, int hyphens, const std::string& lang);

    const std::string& getText() const { return m_text; }
    const std::string& getDrawText() const { return m_drawText; }
    Fw::AlignmentFlag getTextAlign() const { return m_textAlign; }
    const Point& getTextOffset() const { return m_textOffset; }
    const Size& getTextSize() const { return m_textSize; }
    const BitmapFontPtr& getFont() const { return m_font; }
    // The name of the font; empty without one.
    std::string getFontName() const;
    float getFontScale() const { return m_fontScale; }
    uint16_t getTextOverflowLength() const { return m_textOverflowLength; }
    const std::string& getTextOverflowCharacter() const { return m_textOverflowCharacter; }
    const std::string& getTTFFile() const { return m_ttfFile; }
    const std::string& getTTFName() const { return m_ttfName; }
    int getTTFSize() const { return m_ttfSize; }
    int getTTFStrokeWidth() const { return m_ttfStrokeWidth; }
    const Color& getTTFStrokeColor() const { return m_ttfStrokeColor; }
    int getWordBreak() const { return m_wordBreak; }
    int getOverflowWrap() const { return m_overflowWrap; }
    int getHyphens() const { return m_hyphens; }
    const std::string& getTextLang() const { return m_textLang; }
    bool isTextOnlyUpperCase() const { return hasProp(PropTextOnlyUpperCase); }
    bool isTextVerticalAutoResize() const { return hasProp(PropTextVerticalAutoResize); }
    bool isTextHorizontalAutoResize() const { return hasProp(PropTextHorizontalAutoResize); }
    // Where each byte of the drawn text is laid out, against the text box's top-left.
    const std::vector<Point>& getGlyphsPositions() const { return m_glyphsPositions; }
    // The screen rect of each byte of the drawn text at the last draw (empty for a line feed).
    const std::vector<Rect>& getGlyphRects() const { return m_glyphRects; }
    // The quads of the drawn text at the last draw.
    const CoordsBufferPtr& getTextCoords() const { return m_textCoords; }

    // A piece of the text between the tags [text-event] and [/text-event]: its text and its byte
    // range in the text without the tags. A piece whose first byte was 0x01 (not drawn) is marked
    // and gets no underline.
    struct TextEventPiece
    {
        std::string text;
        int start { 0 };
        int end { 0 };
        bool marked { false };
        bool operator==(const TextEventPiece&) const = default;
    };
    const std::vector<TextEventPiece>& getTextEventPieces() const { return m_textEventPieces; }

    // The spans of the widget's text that react to clicks and hovers, in screen coordinates, as
    // the text layout leaves them.
    struct TextEvent
    {
        Rect rect;
        std::string text;
    };
    void setTextEvents(std::vector<TextEvent> events) { m_textEvents = std::move(events); }
    const std::vector<TextEvent>& getTextEvents() const { return m_textEvents; }
    // The text of the first span holding the point; empty when none does.
    std::string getTextByPos(const Point& point) const;
    // Plays the client sound stored for the event, if any.
    void playSound(int soundEvent) const;

    // CSS box values. The HTML layout reads them; a style and scripts only store them here.
    // A display from or to none shows or hides the widget; every change queues its placement.
    void setDisplay(DisplayType display);
    // False hides the widget by display none and keeps its display; true brings that display back
    // when nothing else changed it since.
    void setConditionIf(bool condition);
    // The display that a condition restores.
    void setSavedDisplay(const DisplayType display) { m_savedDisplay = display; }
    DisplayType getSavedDisplay() const { return m_savedDisplay; }
    // "hidden", "scroll", "auto" and "clip" (any case); anything else is visible. Clipping follows.
    void setOverflow(const std::string& overflow);
    // Scroll gives the widget a vertical scroll bar beside it under its parent, made once.
    void setOverflowMode(OverflowType overflow);
    OverflowType getOverflow() const { return m_overflow; }
    UIWidgetPtr getVerticalScrollBar() const { return m_verticalScrollBar.lock(); }
    // Lua setWidth / setHeight: a CSS length text ("auto", "fit-content", px, em, %, a bare number).
    void setSizeFromCss(bool horizontal, const std::string& text);
    void setCssWidth(const std::string& text) { setSizeFromCss(true, text); }
    void setCssHeight(const std::string& text) { setSizeFromCss(false, text); }
    // Records a width or height; px and em sizes (with the padding of the axis) apply at once.
    void applyDimension(bool horizontal, HtmlLength::Unit unit, int value);
    // side is "top", "right", "bottom" or "left"; other names are ignored.
    void setCssOffset(std::string_view side, const std::string& text);
    // Lua setTop, setRight, setBottom, setLeft: the offset in pixels, then the box and its placement
    // queued and the layout updated.
    void setCssOffsetPixels(Side side, int pixels);
    void setTop(const int pixels) { setCssOffsetPixels(SideTop, pixels); }
    void setRight(const int pixels) { setCssOffsetPixels(SideRight, pixels); }
    void setBottom(const int pixels) { setCssOffsetPixels(SideBottom, pixels); }
    void setLeft(const int pixels) { setCssOffsetPixels(SideLeft, pixels); }
    // The line-height key: stores the record and returns its value.
    int parseCssLength(const std::string& text);
    const HtmlLength& getCssWidth() const { return m_cssWidth; }
    const HtmlLength& getCssHeight() const { return m_cssHeight; }
    const HtmlLength& getCssLineHeight() const { return m_cssLineHeight; }
    const HtmlLength& getCssOffset(const Side side) const { return m_cssOffsets[side & 3]; }
    // The layout passes write what they resolved into the records.
    HtmlLength& cssWidth() { return m_cssWidth; }
    HtmlLength& cssHeight() { return m_cssHeight; }
    HtmlLength& cssOffset(const Side side) { return m_cssOffsets[side & 3]; }
    // Whether the HTML layout passes size and place this widget (a scroll bar is left to its anchors).
    void setInFlow(const bool inFlow)
    {
        m_inFlow = inFlow;
        ++s_htmlFlowStamp;
    }
    bool isInFlow() const { return m_inFlow; }
    // The containing block of an absolutely positioned widget: the nearest positioned ancestor, or
    // the topmost one when none is; the parent for any other widget.
    UIWidgetPtr getPositionedParent() const;
    // An inline-level widget with another inline-level sibling in the flow.
    bool hasInlineSibling() const;
    // The size the text takes unwrapped, measured when an HTML widget's text is set.
    const Size& getHtmlTextSize() const { return m_htmlTextSize; }
    void setPositionType(PositionType position);
    // Each of these queues the widget's placement.
    void setFloat(uint8_t value);
    void setClear(uint8_t value);
    void setJustifyItems(uint8_t value);
    DisplayType getDisplay() const { return m_display; }
    PositionType getPositionType() const { return m_positionType; }
    uint8_t getFloat() const { return m_float; }
    uint8_t getClear() const { return m_clear; }
    uint8_t getJustifyItems() const { return m_justifyItems; }
    // The offsets as the flow places by them: a side is set when its unit is not auto; its pixels are
    // the number given (px, em) or what the layout resolved (percent, 0 until then).
    bool isCssOffsetSet(const Side side) const { return m_cssOffsets[side & 3].unit != HtmlLength::Auto; }
    int getCssOffsetPixels(const Side side) const { return m_cssOffsets[side & 3].pixels(); }
    // The line height in pixels, 0 while none was given.
    int getHtmlLineHeight() const { return m_cssLineHeight.pixels(); }
    // Counts every change that can move an HTML line (a rect, a box value, the tree), so that a walk
    // over the siblings can be kept while nothing moved.
    static uint64_t getHtmlFlowStamp() { return s_htmlFlowStamp; }

    // How far a table cell stands right of the cell before it in its row (or of the row's start):
    // the width of the columns between them that cells of rows above cover.
    int getHtmlTableShift() const { return m_htmlTableShift; }
    void setHtmlTableShift(const int shift) { m_htmlTableShift = shift; }

    // Flex container settings (direction, wrap and the alignments as their word parsers give them).
    void setFlexDirection(uint8_t direction);
    void setFlexWrap(uint8_t wrap);
    void setJustifyContent(uint8_t justify);
    void setAlignItems(uint8_t align);
    void setAlignContent(uint8_t align);
    void setRowGap(int gap);
    void setColumnGap(int gap);
    void setGap(int rowGap, int columnGap);
    // Flex item settings.
    void setOrder(int order);
    void setFlexGrow(float grow);
    void setFlexShrink(float shrink);
    void setFlexBasis(FlexBasis basis);
    void setAlignSelf(uint8_t align);
    uint8_t getFlexDirection() const { return m_flexDirection; }
    uint8_t getFlexWrap() const { return m_flexWrap; }
    uint8_t getJustifyContent() const { return m_justifyContent; }
    uint8_t getAlignItems() const { return m_alignItems; }
    uint8_t getAlignContent() const { return m_alignContent; }
    int getRowGap() const { return m_rowGap; }
    int getColumnGap() const { return m_columnGap; }
    int getOrder() const { return m_order; }
    float getFlexGrow() const { return m_flexGrow; }
    float getFlexShrink() const { return m_flexShrink; }
    FlexBasis getFlexBasis() const { return m_flexBasis; }
    uint8_t getAlignSelf() const { return m_alignSelf; }
    FlexLayoutSnapshot getFlexLayoutSnapshot() const;
    // Places the visible children as flex items along the widget's padding rect.
    void layoutFlex();
    bool isFlexLayoutRunning() const { return m_flexLayoutRunning; }

    // Layout hooks and anchors.
    void updateLayout();
    void updateParentLayout();
    void setLayout(const UILayoutPtr& layout);
    UILayoutPtr getLayout() const { return m_layout; }
    void disableUpdateTemporarily();
    UIAnchorLayoutPtr getAnchoredLayout() const;
    bool hasAnchoredLayout() const { return getAnchoredLayout() != nullptr; }
    void addAnchor(Fw::AnchorEdge anchoredEdge, const std::string& hookedWidgetId, Fw::AnchorEdge hookedEdge);
    void removeAnchor(Fw::AnchorEdge anchoredEdge);
    void centerIn(const std::string& hookedWidgetId);
    void fill(const std::string& hookedWidgetId);
    void breakAnchors();
    void resetAnchors();
    std::vector<Fw::AnchorEdge> getAnchors() const;
    Fw::AnchorEdge getAnchorType(Fw::AnchorEdge anchoredEdge) const;
    bool isAnchored() const;

    // Styles.
    void applyStyle(const QVMLNodePtr& styleNode);
    void mergeStyle(const QVMLNodePtr& styleNode);
    void setStyle(const std::string& styleName);
    void setStyleFromNode(const QVMLNodePtr& styleNode);
    void updateStyle();
    QVMLNodePtr getStyle() const { return m_style; }
    QVMLNodePtr getStateStyle() const { return m_stateStyle; }
    std::string getStyleName() const;

    // Event operations, in the order of their slots. Those returning bool answer whether the event
    // was taken, so that dispatch stops at the first widget that took it.
    virtual void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode);
    virtual void onGeometryChange(const Rect& oldRect, const Rect& newRect);
    virtual void onLayoutUpdate();
    virtual void onFocusChange(bool focused, Fw::FocusReason reason);
    virtual void onChildFocusChange(
        const UIWidgetPtr& focusedChild, const UIWidgetPtr& unfocusedChild, Fw::FocusReason reason);
    virtual void onHoverChange(bool hovered);
    virtual void onVisibilityChange(bool visible);
    virtual bool onDragEnter(const Point& mousePos);
    virtual bool onDragLeave(const UIWidgetPtr& droppedWidget, const Point& mousePos);
    virtual bool onDragMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onDrop(const UIWidgetPtr& draggedWidget, const Point& mousePos);
    virtual bool onKeyText(const std::string& keyText);
    virtual bool onKeyDown(uint8_t keyCode, int keyboardModifiers);
    virtual bool onKeyPress(uint8_t keyCode, int keyboardModifiers, int autoRepeatTicks);
    virtual bool onKeyUp(uint8_t keyCode, int keyboardModifiers);
    virtual bool onMousePress(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseRelease(const Point& mousePos, Fw::MouseButton button);
    virtual bool onMouseMove(const Point& mousePos, const Point& mouseMoved);
    virtual bool onMouseWheel(const Point& mousePos, Fw::MouseWheelDirection direction);
    virtual bool onClick(const Point& mousePos);
    virtual bool onDoubleClick(const Point& mousePos);
    // Makes the drawn text, its layout and, with auto-resize, the widget's size from the text.
    virtual void updateText();
    virtual void onTextChange(const std::string& text, const std::string& oldText);
    virtual void onFontChange(const std::string& font);
    virtual bool isTextEdit() const { return false; }
    // The base keys of a style: geometry, appearance, box edges, layout and anchors, flex values.
    void parseBaseStyle(const QVMLNodePtr& styleNode);
    // Subclasses read their own style keys here.
    virtual void parseCustomStyle(const QVMLNodePtr&) { }

    // The HTML side of a widget built from HTML: its node, its document and the CSS layout, which
    // the HTML layer owns. A widget without a box is not on HTML: the queries answer nothing and
    // change nothing.
    bool isOnHtml() const { return m_htmlBox != nullptr; }
    UIHtmlBox* getHtmlBox() const { return m_htmlBox.get(); }
    void setHtmlBox(std::unique_ptr<UIHtmlBox> box);
    const std::string& getHtmlId() const;
    // The generated id of an element's widget, and its id attribute as widget id unless another
    // element below the parent holds that id first.
    void assignHtmlId();
    // Inherit-text: the widget shows its node's text in place of its children.
    void inheritHtmlText();

    // The HTML text rules and the deferred HTML pass. Setting the text of an HTML widget applies
    // the white-space rules and queues the widget for sizing; the pass runs once per dispatcher
    // cycle over every queued widget, within a budget, and leaves the rest to the next poll.
    void applyHtmlWhiteSpace();
    // flag is PropHtmlLayoutScheduled or PropHtmlAlignmentScheduled; other values are ignored.
    void scheduleHtmlUpdate(uint64_t flag);
    // Re-applies the outermost content-sized ancestors and, with alsoSiblings, queues the
    // placement of every child of the parent.
    void refreshHtmlAutoSize(bool alsoSiblings);
    // The box update of the HTML layout, which the pass runs before the placement: sizes the widget
    // from its records, its content and its containing block, then lays out its flex, table or text.
    void layoutHtmlInline();

    // Text in colours: "{colour, text}" groups, the rest in the widget's colour.
    void setColoredText(const std::string& text, bool silent = false);
    // An outline for the text: the TrueType font is made again with it where the font allows.
    void setStroke(int width, const Color& color);
    // Where each colour begins in the text.
    const std::vector<std::pair<int, Color>>& getColorRanges() const { return m_colorRanges; }

    UIWidgetVector querySelectorAll(const std::string& selector) const;
    UIWidgetPtr querySelector(const std::string& selector) const;
    UIWidgetPtr append(const std::string& html);
    // index is 1-based among the children.
    UIWidgetPtr insert(int index, const std::string& html);
    UIWidgetPtr prepend(const std::string& html);
    UIWidgetPtr html(const std::string& html);
    uint64_t remove(const std::string& selector);

    UIWidgetPtr static_self_cast() { return std::static_pointer_cast<UIWidget>(shared_from_this()); }
    // The widget's own handle from a query; the widget itself is not changed through it.
    UIWidgetPtr constSelf() const
    {
        return std::const_pointer_cast<UIWidget>(std::static_pointer_cast<const UIWidget>(shared_from_this()));
    }

    // What the statistics report reads.
    std::string statsId() const override { return m_id; }
    std::string statsSource() const override { return m_source; }
    long statsUseCount() const override { return getUseCount(); }
    void statsChildren(std::vector<const StatsWidget*>& children) const override;

    // The number of widgets made so far, also the last generated id's number.
    static uint32_t getWidgetCounter() { return s_widgetCounter.load(std::memory_order_relaxed); }

protected:
    // For a widget that makes its own layout when it first needs one: stored as it is, without
    // what setLayout tells the old and the new layout.
    void adoptLayout(const UILayoutPtr& layout) { m_layout = layout; }

private:
    // The widget side of destruction, after the widget has left its parent; also run on every child.
    void internalDestroy();
    // The two halves of destroying one widget: before its children are destroyed, and after.
    UIWidgetList detachForDestroy();
    void finishDestroy();
    // Asks the Lua handler of an event whether it took it.
    template <typename... T> bool callLuaEvent(std::string_view field, const T&... args);
    void registerChildId(const UIWidgetPtr& child);
    void unregisterChildId(const UIWidgetPtr& child);
    void renumberChildren(size_t from, size_t to);
    // Keeps a moved child's HTML node at the same place among this widget's node's children.
    void mirrorHtmlChildMove(const UIWidgetPtr& child, size_t index);
    // The children whose enabled bit changes for the lock holder (or none): every other is disabled.
    void applyChildrenLock(const UIWidgetPtr& holder);
    void attachChild(const UIWidgetPtr& child);
    void notifyGeometryLater(const Rect& oldRect);
    void shiftHtmlDescendants(const Point& offset);
    void runGeometryNotification(const Rect& oldRect);
    void evaluateStyleExpressions(const QVMLNodePtr& styleNode);
    // The "@" (methods, first application only) and "&" (values) keys of a style.
    void parseLuaStyleKeys(const QVMLNodePtr& styleNode);
    // An item setting changed: the layout that places this widget runs again.
    void updateFlexItemLayout();
    UIWidgetPtr findFocusCandidate(bool forward, bool rotate) const;
    // The parent's anchor layout, or null after logging that the widget cannot be anchored.
    UIAnchorLayoutPtr anchorLayoutForAnchoring() const;
    // The drawn image rect is computed again at the next draw.
    void invalidateImageCache();
    // The texture of the current frame that the image part shows.
    TexturePtr currentImageTexture();
    // Fills the image vertices for the texture's source rect (in texels of the drawn texture).
    void buildImageCoords(const Rect& screenCoords, const Rect& source);

    // The editor lays out its own displayed text with the widget's text fields.
    friend class UITextEdit;

    // The pieces between text-event tags, and the text without the tags.
    void parseTextEvents();
    // A widget without a width or height, or one that auto-resizes, takes the size of its text.
    void applyTextAutoResize();
    // How the text wraps, as the style keys word-break, overflow-wrap and hyphens set it.
    TextWrapOptions textWrapOptions() const;
    // The natural size of an HTML widget's text, laid out unwrapped.
    void measureHtmlText();
    // The layout objects of the HTML layer size and place a widget through its box values.
    friend class HtmlLayout;
    bool isHtmlTextNode() const { return m_htmlTextNode && isOnHtml(); }
    // Rebuilds the clickable rects and the underlines of the pieces from the glyph rects.
    void updateTextLineCache();

    // Identity.
    std::string m_id;
    std::string m_source;

    // Tree.
    UIWidgetPtr m_parent;
    UIWidgetList m_children;
    QVMLNodePtr m_style;
    int16_t m_childIndex { -1 };
    UILayoutPtr m_layout;
    UIWidgetList m_lockedChildren;
    UIWidgetPtr m_focusedChild;
    absl::flat_hash_map<std::string, UIWidgetPtr> m_childrenById;
    absl::flat_hash_map<std::string, std::function<void()>> m_onDestroyCallbacks;
    // Set once two children shared an id: only then must a removal look for the other holder.
    bool m_childIdsCollided { false };
    int m_insertIndex { -1 };

    // Geometry.
    Rect m_rect;
    Point m_virtualOffset;
    Size m_minSize { -1, -1 };
    Size m_maxSize { -1, -1 };
    // The rect before the first move of a cycle, which the deferred re-application reports as old.
    Rect m_rectBeforeMove;

    // Focus.
    Timer m_clickTimer;
    Point m_lastClickPosition;
    Fw::FocusReason m_lastFocusReason { Fw::ActiveFocusReason };
    Fw::AutoFocusPolicy m_autoFocusPolicy { Fw::AutoFocusLast };
    uint16_t m_autoRepeatDelay { 500 };

    // Properties and states.
    uint64_t m_props { PropEnabled | PropVisible | PropFocusable | PropFirstOnStyle };
    QVMLNodePtr m_stateStyle;
    // The style node and the positions of its "$" sub-styles that the state style was built from.
    QVMLNodePtr m_stateStyleSource;
    std::vector<int> m_stateStyleHolding;
    int32_t m_states { 0 };

    // Box edges.
    int m_marginTop { 0 };
    int m_marginRight { 0 };
    int m_marginBottom { 0 };
    int m_marginLeft { 0 };
    int m_paddingTop { 0 };
    int m_paddingRight { 0 };
    int m_paddingBottom { 0 };
    int m_paddingLeft { 0 };
    std::array<bool, 4> m_marginAuto {};

    // Appearance.
    Color m_color { Color::white };
    Color m_backgroundColor { Color::alpha };
    Rect m_backgroundRect;
    std::string m_iconPath;
    TexturePtr m_icon;
    Color m_iconColor { Color::white };
    Point m_iconOffset;
    Rect m_iconRect;
    Rect m_iconClip;
    Fw::AlignmentFlag m_iconAlign { Fw::AlignNone };
    std::array<int, 4> m_borderWidth {};
    std::array<Color, 4> m_borderColor { Color::black, Color::black, Color::black, Color::black };
    float m_opacity { 1.0f };
    float m_rotation { 0.0f };
    std::string m_shaderName;
    PainterShaderProgramPtr m_shader;
    std::array<uint8_t, 5> m_drawOrders {};
    Fw::AlignmentFlag m_textAlign { Fw::AlignCenter };
    Fw::AlignmentFlag m_placement { Fw::AlignNone };
    absl::flat_hash_map<int, int> m_sounds;
    uint8_t m_eventListeners { 0 };
    std::vector<TextEvent> m_textEvents;

    // Text.
    std::string m_text;
    std::string m_drawText;
    // The text without its text-event tags, which the layout starts from while pieces exist.
    std::string m_eventFreeText;
    std::vector<TextEventPiece> m_textEventPieces;
    // From each index on, the text takes that colour: as set, and moved along by the wrapping.
    std::vector<std::pair<int, Color>> m_colorRanges;
    std::vector<std::pair<int, Color>> m_wrappedColorRanges;
    std::vector<std::pair<Color, CoordsBufferPtr>> m_colorCoords;
    Color m_coloredTextBaseColor { Color::white };
    Point m_textOffset;
    Size m_textSize;
    BitmapFontPtr m_font;
    float m_fontScale { 1.0f };
    uint16_t m_textOverflowLength { 0 };
    std::string m_textOverflowCharacter { "..." };
    std::string m_ttfFile;
    std::string m_ttfName;
    int m_ttfSize { 0 };
    int m_ttfStrokeWidth { 0 };
    Color m_ttfStrokeColor { Color::black };
    int m_wordBreak { 0 };
    int m_overflowWrap { 1 };
    int m_hyphens { 1 };
    std::string m_textLang;
    std::vector<Point> m_glyphsPositions;
    std::vector<Rect> m_glyphRects;
    int m_lastWrapWidth { 0 };
    // What the text quads were built for: the screen rect and the atlas place of the font texture.
    Rect m_textCachedScreenCoords;
    const AtlasRegion* m_textCachedRegion { nullptr };
    CoordsBufferPtr m_textCoords;
    // The dotted underlines of the unmarked pieces, made on first need.
    CoordsBufferPtr m_textDecoration;

    // Image.
    std::string m_imageSource;
    TexturePtr m_imageTexture;
    Rect m_imageRect;
    Rect m_imageClip;
    Color m_imageColor { Color::white };
    std::array<int, 4> m_imageBorder {};
    // What the vertices were built for: the screen rect, and the atlas place of the texture.
    Rect m_imageCachedScreenCoords;
    const AtlasRegion* m_imageCachedRegion { nullptr };
    Point m_imageCachedRegionOrigin;
    const Texture* m_imageCachedTexture { nullptr };
    CoordsBufferPtr m_imageCoords;
    uint32_t m_imageAnimationFrame { 0 };
    Timer m_imageAnimationTimer;

    // CSS box values.
    DisplayType m_display { DisplayInline };
    DisplayType m_savedDisplay { DisplayInline };
    OverflowType m_overflow { OverflowHidden };
    HtmlLength m_cssWidth;
    HtmlLength m_cssHeight;
    HtmlLength m_cssLineHeight;
    // An offset nobody set is auto.
    std::array<HtmlLength, 4> m_cssOffsets { HtmlLength { HtmlLength::Auto }, HtmlLength { HtmlLength::Auto },
        HtmlLength { HtmlLength::Auto }, HtmlLength { HtmlLength::Auto } };
    bool m_inFlow { true };
    Size m_htmlTextSize;
    int m_htmlTableShift { 0 };
    // The widget stands for a text node (known once its text went through the white-space rules).
    bool m_htmlTextNode { false };
    // Every child is queued for its placement: set when they were all queued, cleared when one
    // is placed or a child comes.
    bool m_childrenAlignmentQueued { false };
    // The scroll bar that overflow scroll made, reused when the mode comes back to scroll.
    UIWidgetWeakPtr m_verticalScrollBar;
    PositionType m_positionType { PositionStatic };
    uint8_t m_float { 0 };
    uint8_t m_clear { 0 };
    uint8_t m_justifyItems { 0 };

    // Flex container and item settings.
    uint8_t m_flexDirection { 0 };
    uint8_t m_flexWrap { 0 };
    uint8_t m_justifyContent { 0 };
    uint8_t m_alignItems { 0 };
    uint8_t m_alignContent { 0 };
    int m_rowGap { 0 };
    int m_columnGap { 0 };
    int m_order { 0 };
    float m_flexGrow { 0.0f };
    float m_flexShrink { 1.0f };
    FlexBasis m_flexBasis;
    uint8_t m_alignSelf { 0 };
    bool m_flexLayoutRunning { false };

    // HTML.
    std::unique_ptr<UIHtmlBox> m_htmlBox;

    inline static std::atomic<uint32_t> s_widgetCounter { 0 };
    inline static uint64_t s_htmlFlowStamp { 1 };
};
