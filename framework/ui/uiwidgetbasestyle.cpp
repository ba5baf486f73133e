// The base keys of a widget style: one table from key to handler, so that applying a style costs a
// hash lookup per key. Also the Lua keys ("@" methods and "&" values) read before them, and the
// appearance setters the keys land on. Logic thread.
#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luainterface.h>
#include <framework/qvml/qvmlexception.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/string.h>

#include "geometrylimit.h"
#include "uianchorlayout.h"
#include "uigridlayout.h"
#include "uihorizontallayout.h"
#include "uitranslator.h"
#include "uiverticallayout.h"
#include "uiwidget.h"

namespace {

using StyleHandler = void (*)(UIWidget&, const QVMLNodePtr&);

// Reads the node's value as a string. The other readers here go through this one, so they work on
// the written words and do their own conversion instead of relying on the node's typed reads.
std::string text(const QVMLNodePtr& node)
{
    return node->value<std::string>();
}

// The keyword tables below are spelled in lower case and Fw::findName is given the word as it
// stands, so handlers that should take "Absolute" as well as "absolute" read their word through
// here.
std::string lowered(const QVMLNodePtr& node)
{
    std::string value = text(node);
    stdext::tolower(value);
    return value;
}

// A number read from the text by stdext::to_rounded_int, not by node->value<int>(). The size
// limits, border widths and single paddings use it, so these keys share one way of rounding with
// the pieces of the margin, padding and border shorthands.
int lenient(const QVMLNodePtr& node)
{
    return stdext::to_rounded_int(text(node));
}

// The pieces of a shorthand: split at blanks, none empty.
std::vector<std::string> pieces(const QVMLNodePtr& node)
{
    return stdext::split(text(node), " \t\r\n");
}

// The "display" handler uses the length of this table, 22, as its answer for an unknown word. No
// enumerator listed here may therefore have the value 22, or its word would be rejected as
// invalid; keep the table and the enum in step when either changes.
constexpr std::array<std::pair<std::string_view, UIWidget::DisplayType>, 22> DisplayNames { {
    { "none", UIWidget::DisplayNone },
    { "block", UIWidget::DisplayBlock },
    { "inline", UIWidget::DisplayInline },
    { "inline-block", UIWidget::DisplayInlineBlock },
    { "flex", UIWidget::DisplayFlex },
    { "inline-flex", UIWidget::DisplayInlineFlex },
    { "grid", UIWidget::DisplayGrid },
    { "inline-grid", UIWidget::DisplayInlineGrid },
    { "table", UIWidget::DisplayTable },
    { "table-row-group", UIWidget::DisplayTableRowGroup },
    { "table-header-group", UIWidget::DisplayTableHeaderGroup },
    { "table-footer-group", UIWidget::DisplayTableFooterGroup },
    { "table-row", UIWidget::DisplayTableRow },
    { "table-cell", UIWidget::DisplayTableCell },
    { "table-column-group", UIWidget::DisplayTableColumnGroup },
    { "table-column", UIWidget::DisplayTableColumn },
    { "table-caption", UIWidget::DisplayTableCaption },
    { "list-item", UIWidget::DisplayListItem },
    { "run-in", UIWidget::DisplayRunIn },
    { "contents", UIWidget::DisplayContents },
    { "initial", UIWidget::DisplayInitial },
    { "inherit", UIWidget::DisplayInherit },
} };

// Numbers stored by setFloat. A word that is not listed, such as "none", becomes 0 in the handler,
// so 0 must stay free of a name here.
constexpr std::array<std::pair<std::string_view, uint8_t>, 4> FloatNames { {
    { "left", 1 },
    { "right", 2 },
    { "inline-start", 3 },
    { "inline-end", 4 },
} };

// These numbers are not those of FloatNames: "both" takes 3, so "inline-start" is 4 here and 3
// there, and "inline-end" is 5 against 4. A float value and a clear value can only be compared
// after mapping one to the other. An unlisted word gives 0.
constexpr std::array<std::pair<std::string_view, uint8_t>, 5> ClearNames { {
    { "left", 1 },
    { "right", 2 },
    { "both", 3 },
    { "inline-start", 4 },
    { "inline-end", 5 },
} };

// Several CSS spellings fold into three results: 1 for the centre, 2 for the start side, 3 for the
// end side. "left" and "inline-start" are thus the same value once stored, and 0 stands for any
// word outside the table.
constexpr std::array<std::pair<std::string_view, uint8_t>, 9> JustifyItemsNames { {
    { "center", 1 },
    { "left", 2 },
    { "flex-start", 2 },
    { "start", 2 },
    { "inline-start", 2 },
    { "right", 3 },
    { "flex-end", 3 },
    { "end", 3 },
    { "inline-end", 3 },
} };

// The values are bits that setEventListener ors into the widget's mask. The "events" handler takes
// 0 as "no such name", so an entry with the value 0 could never be switched on.
constexpr std::array<std::pair<std::string_view, uint8_t>, 2> EventNames { {
    { "text-click", UIWidget::EventTextClick },
    { "text-hover", UIWidget::EventTextHover },
} };

// parseBorder looks words up here with 0 as the answer for "not a name", so no entry may map to 0.
// A width of zero is still possible as a number, since "0" goes through the digit test instead.
constexpr std::array<std::pair<std::string_view, int>, 3> BorderWidthNames { {
    { "thin", 1 },
    { "medium", 2 },
    { "thick", 3 },
} };

// Words that parseBorder accepts and passes over. No line style is kept, so "1px dashed red" and
// "1px solid red" set the same border. The list is checked before the colour and width tests, so
// these words never reach them.
constexpr std::array<std::string_view, 10> BorderStyleWords { "solid", "dashed", "dotted", "double", "groove", "ridge",
    "inset", "outset", "hidden", "none" };

// The four sides a box shorthand of one to four pieces gives, in the order top, right, bottom, left.
template <typename T> std::array<T, 4> boxSides(const std::vector<T>& values)
{
    // With the pieces 4 8 the result is 4, 8, 4, 8: the second piece serves right and left. With 4
    // 8 2 it is 4, 8, 2, 8, the left side copying the right. The default branch reads four pieces
    // and an empty vector has none to read, so callers return early on an empty value.
    switch (values.size()) {
        case 1:
            return { values[0], values[0], values[0], values[0] };
        case 2:
            return { values[0], values[1], values[0], values[1] };
        case 3:
            return { values[0], values[1], values[2], values[1] };
        default:
            return { values[0], values[1], values[2], values[3] };
    }
}

// One side of a margin, used by the four single keys and by the shorthand. The text is handed over
// unconverted because "auto" is a state of its own, set with setMarginAuto, and has to be
// recognised before the word is turned into a number.
void setMarginSide(UIWidget& widget, const UIWidget::Side side, const std::string& value)
{
    std::string word(stdext::trim_ascii_space(value));
    stdext::tolower(word);
    if (word == "auto") {
        widget.setMarginAuto(side);
        return;
    }
    const int margin = stdext::to_rounded_int(word);
    switch (side) {
        case UIWidget::SideTop:
            widget.setMarginTop(margin);
            break;
        case UIWidget::SideRight:
            widget.setMarginRight(margin);
            break;
        case UIWidget::SideBottom:
            widget.setMarginBottom(margin);
            break;
        case UIWidget::SideLeft:
            widget.setMarginLeft(margin);
            break;
    }
}

// The padding counterpart of setMarginSide. It takes a finished number, as padding knows no
// "auto", and exists so that the shorthand can loop over the sides.
void setPaddingSide(UIWidget& widget, const UIWidget::Side side, const int padding)
{
    switch (side) {
        case UIWidget::SideTop:
            widget.setPaddingTop(padding);
            break;
        case UIWidget::SideRight:
            widget.setPaddingRight(padding);
            break;
        case UIWidget::SideBottom:
            widget.setPaddingBottom(padding);
            break;
        case UIWidget::SideLeft:
            widget.setPaddingLeft(padding);
            break;
    }
}

// "width" and "height" in pixels: a bare number or one ending in "px". The relative forms belong to
// the HTML layout, which resolves them against the parent.
bool pixelLength(const QVMLNodePtr& node, int& out)
{
    // Trimming and lowering come first so that " 120PX " still ends in "px" for the test below.
    std::string value(stdext::trim_ascii_space(text(node)));
    stdext::tolower(value);
    if (value.ends_with("px"))
        value.resize(value.size() - 2);
    // The cast decides whether the rest is a number at all, since to_rounded_int reports no
    // failure here. "120px" becomes "120" and passes; "50%" and "auto" fail the cast, and a bare
    // "px" is left empty. On false, out is untouched and the caller leaves the widget's size as it
    // is.
    double number = 0;
    if (value.empty() || !stdext::cast(value, number))
        return false;
    // Rounding is done from the text, the same way as for the lenient keys, so the double above
    // serves only as the check.
    out = stdext::to_rounded_int(value);
    return true;
}

// "x y w h", each read wide and held to the widget range before the corners are added up: a
// rectangle made of the text as it is could overflow in its own arithmetic.
Rect limitedRect(const UIWidget& widget, const QVMLNodePtr& node)
{
    const std::vector<std::string> words = pieces(node);
    // Anything but four whole numbers is left to the node's own Rect conversion, both here for a
    // wrong count and in the loop for a piece that is no integer. None of the values read so far
    // is used in that case.
    std::array<int, 4> values {};
    if (words.size() != 4)
        return node->value<Rect>();
    for (size_t i = 0; i < values.size(); ++i) {
        // A 64-bit read lets a number such as 3000000000, too large for int, still arrive as
        // itself, so that the limit sees its true size. The tag and the widget id go along to name
        // the key and the widget concerned.
        int64_t value = 0;
        if (!stdext::cast(words[i], value))
            return node->value<Rect>();
        values[i] = geometrylimit::limit(value, node->tag(), widget.getId());
    }
    return { values[0], values[1], values[2], values[3] };
}

// Takes the words of a border in any order: "1px solid red" and "red 1px" give the same result.
// Width and colour are collected first and set only when both were found, so a value that throws
// leaves the widget's border as it was.
void parseBorder(UIWidget& widget, const QVMLNodePtr& node)
{
    std::vector<std::string> words = pieces(node);
    for (std::string& word : words)
        stdext::tolower(word);
    // A lone "none" or "hidden" is the one form that needs neither width nor colour. It clears
    // both, so that a border from an earlier style does not show through. Within a longer value
    // the same words are merely skipped as style words.
    if (words.size() == 1 && (words[0] == "none" || words[0] == "hidden")) {
        widget.setBorderWidth(0);
        widget.setBorderColor(Color::alpha);
        return;
    }
    std::optional<Color> color;
    std::optional<int> width;
    for (const std::string& word : words) {
        if (std::find(BorderStyleWords.begin(), BorderStyleWords.end(), word) != BorderStyleWords.end())
            continue;
        // The colour is tried before the width because a colour may contain digits: "#102030"
        // would otherwise pass the digit test below and be taken as a width. Once a colour is
        // found, later words are tried only as a width.
        if (!color) {
            Color parsed;
            if (stdext::cast(word, parsed)) {
                color = parsed;
                continue;
            }
        }
        // The first width wins. "thick" gives 3 from the table, while "2px" is not in it but holds
        // a digit and is converted. A word with neither a name nor a digit is dropped, so a
        // misspelt colour shows up as the missing-colour error below.
        if (!width) {
            const int named = Fw::findName(BorderWidthNames, word, 0);
            if (named != 0)
                width = named;
            else if (std::any_of(word.begin(), word.end(), [](const char c) { return c >= '0' && c <= '9'; }))
                width = stdext::to_rounded_int(word);
        }
    }
    if (!width || !color)
        throw QVMLException(*node, "border param must include width and color");
    widget.setBorderWidth(*width);
    widget.setBorderColor(*color);
}

// The type can be the node's own value, as in "layout: grid", or a "type" child beside the
// layout's other settings. With neither, the layout the widget already has stays, and the children
// only restyle it.
void parseLayout(UIWidget& widget, const QVMLNodePtr& node)
{
    std::string type = text(node);
    if (type.empty())
        type = node->valueAt<std::string>("type", "");
    // The names are compared exactly, case included, and an unknown one throws before setLayout,
    // so the present layout survives the error.
    if (!type.empty()) {
        UILayoutPtr layout;
        const UIWidgetPtr self = widget.static_self_cast();
        if (type == "horizontalBox")
            layout = std::make_shared<UIHorizontalLayout>(self);
        else if (type == "verticalBox")
            layout = std::make_shared<UIVerticalLayout>(self);
        else if (type == "grid")
            layout = std::make_shared<UIGridLayout>(self);
        else if (type == "anchor")
            layout = std::make_shared<UIAnchorLayout>(self);
        else
            throw QVMLException(*node, "cannot determine layout type");
        widget.setLayout(layout);
    }
    // This must follow setLayout, so that the settings land on the new layout and not on the one
    // it replaced. A widget without a layout and without a type ignores the children.
    if (node->hasChildren() && widget.getLayout())
        widget.getLayout()->applyStyle(node);
}

// Handles the "anchors." keys, which have no entry in the handler table because the edge is part
// of the tag. parseBaseStyle checks the prefix before calling, and the substr below depends on
// that.
void parseAnchor(UIWidget& widget, const QVMLNodePtr& node)
{
    const UIWidgetPtr parent = widget.getParent();
    // A missing parent is an error only while the widget gets its first style. Later styles,
    // applied to a widget that has no parent at that moment, skip their anchors quietly.
    if (!parent) {
        if (widget.isFirstOnStyle())
            throw QVMLException(*node, "cannot create anchor, there is no parent widget!");
        return;
    }
    const UIAnchorLayoutPtr layout = widget.getAnchoredLayout();
    if (!layout)
        throw QVMLException(*node, "cannot create anchor, the parent widget doesn't use anchor layout!");

    // "anchors.top" leaves "top", and "anchors.centerIn" leaves "centerIn".
    const std::string what = node->tag().substr(std::string_view("anchors.").size());
    const std::string value = text(node);
    const UIWidgetPtr self = widget.static_self_cast();
    // For fill and centerIn the whole value is the target, with no edge after a dot, so both are
    // dealt with before the value is split.
    if (what == "fill") {
        layout->fill(self, value);
        return;
    }
    if (what == "centerIn") {
        layout->centerIn(self, value);
        return;
    }
    const Fw::AnchorEdge anchoredEdge = Fw::translateAnchorEdge(what);
    // "none" has no dot and would fail the checks on the description, so it is handled ahead of
    // them.
    if (value == "none") {
        layout->addAnchor(self, anchoredEdge, "none", Fw::AnchorNone);
        return;
    }
    // A description is a target and one of its edges: "parent.left" gives "parent" and "left". The
    // dots are counted as well because the split drops empty pieces: "parent..left" also yields
    // two parts, but has two dots and is refused.
    const std::vector<std::string> parts = stdext::split(value, ".");
    if (parts.size() != 2 || std::count(value.begin(), value.end(), '.') != 1)
        throw QVMLException(*node, "invalid anchor description");
    if (anchoredEdge == Fw::AnchorNone)
        throw QVMLException(*node, "invalid anchor edge");
    const Fw::AnchorEdge hookedEdge = Fw::translateAnchorEdge(parts[1]);
    if (hookedEdge == Fw::AnchorNone)
        throw QVMLException(*node, "invalid anchor target edge");
    // parts[0] is passed on as text; the layout gets the name of the target, not a widget.
    layout->addAnchor(self, anchoredEdge, parts[0], hookedEdge);
}

// The setters of the flex keys, shared with the HTML style translation.
void parseFlexShorthand(UIWidget& widget, const QVMLNodePtr& node);

// The table is built on the first call and shared by all widgets afterwards. Its keys are views,
// which is sound because each one points at a string literal that lives as long as the program; a
// key built at run time would dangle. The handlers are plain function pointers, so their lambdas
// cannot capture and get all they need from the widget and the node.
const absl::flat_hash_map<std::string_view, StyleHandler>& baseStyleHandlers()
{
    static const absl::flat_hash_map<std::string_view, StyleHandler> handlers = [] {
        absl::flat_hash_map<std::string_view, StyleHandler> h;
        // Position and size.
        h["x"] = [](UIWidget& w, const QVMLNodePtr& n) { w.move(n->value<int>(), w.getY()); };
        // Each coordinate key reads the other coordinate from the widget, so "x" and "y" can come
        // in either order without undoing one another.
        h["y"] = [](UIWidget& w, const QVMLNodePtr& n) { w.move(w.getX(), n->value<int>()); };
        h["pos"] = [](UIWidget& w, const QVMLNodePtr& n) { w.move(n->value<Point>()); };
        // An HTML widget takes every CSS length form; a widget of a style file keeps to pixels.
        h["width"] = [](UIWidget& w, const QVMLNodePtr& n) {
            // The HTML branch hands over the raw text, unit and all. In the other branch a value
            // that is not in pixels, such as "50%", changes nothing, and the height is passed back
            // as it is because resize takes both.
            if (w.isOnHtml())
                w.setCssWidth(text(n));
            else if (int width = 0; pixelLength(n, width))
                w.resize(width, w.getHeight());
        };
        h["height"] = [](UIWidget& w, const QVMLNodePtr& n) {
            if (w.isOnHtml())
                w.setCssHeight(text(n));
            else if (int height = 0; pixelLength(n, height))
                w.resize(w.getWidth(), height);
        };
        h["min-width"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMinWidth(lenient(n)); };
        h["max-width"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMaxWidth(lenient(n)); };
        h["min-height"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMinHeight(lenient(n)); };
        h["max-height"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMaxHeight(lenient(n)); };
        h["rect"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setRect(limitedRect(w, n)); };
        h["size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setSize(n->value<Size>()); };
        h["fixed-size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setFixedSize(n->value<bool>()); };
        h["min-size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMinSize(n->value<Size>()); };
        h["max-size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setMaxSize(n->value<Size>()); };

        // Draw orders.
        h["background-draw-order"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setDrawOrder(UIWidget::DrawBackground, n->value<int>()); };
        h["image-draw-order"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setDrawOrder(UIWidget::DrawImage, n->value<int>()); };
        h["icon-draw-order"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setDrawOrder(UIWidget::DrawIcon, n->value<int>()); };
        h["border-draw-order"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setDrawOrder(UIWidget::DrawBorder, n->value<int>()); };
        h["text-draw-order"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setDrawOrder(UIWidget::DrawText, n->value<int>()); };

        // Background.
        h["background"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundColor(n->value<Color>()); };
        h["background-color"] = h["background"];
        h["background-offset-x"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundOffsetX(n->value<int>()); };
        h["background-offset-y"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundOffsetY(n->value<int>()); };
        h["background-offset"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundOffset(n->value<Point>()); };
        h["background-width"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundWidth(n->value<int>()); };
        h["background-height"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundHeight(n->value<int>()); };
        h["background-size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundSize(n->value<Size>()); };
        h["background-rect"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBackgroundRect(n->value<Rect>()); };

        // Icon.
        h["icon"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIcon(stdext::resolve_path(text(n), n->source())); };
        h["icon-source"] = h["icon"];
        h["icon-color"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconColor(n->value<Color>()); };
        h["icon-offset-x"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconOffsetX(n->value<int>()); };
        h["icon-offset-y"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconOffsetY(n->value<int>()); };
        h["icon-offset"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconOffset(n->value<Point>()); };
        h["icon-width"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconWidth(n->value<int>()); };
        h["icon-height"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconHeight(n->value<int>()); };
        h["icon-size"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconSize(n->value<Size>()); };
        h["icon-rect"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconRect(n->value<Rect>()); };
        h["icon-clip"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconClip(n->value<Rect>()); };
        h["icon-align"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setIconAlign(Fw::translateAlignment(text(n))); };

        // Appearance and flags.
        h["color"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setColor(n->value<Color>()); };
        h["shader"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setShader(text(n)); };
        h["opacity"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setOpacity(n->value<float>()); };
        h["rotation"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setRotation(n->value<float>()); };
        h["enabled"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setEnabled(n->value<bool>()); };
        h["visible"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setVisible(n->value<bool>()); };
        // Only the exact word "visible" shows the widget; "hidden", "collapse" or any other word
        // hides it. The key ends in the same setter as "visible", so the later of the two in a
        // style decides.
        h["visibility"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setVisible(text(n) == "visible"); };
        h["checked"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setChecked(n->value<bool>()); };
        h["on"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setOn(n->value<bool>()); };
        h["focusable"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setFocusable(n->value<bool>()); };
        h["auto-focus"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setAutoFocusPolicy(Fw::translateAutoFocusPolicy(text(n))); };
        h["draggable"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setProp(UIWidget::PropDraggable, n->value<bool>()); };
        h["phantom"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setProp(UIWidget::PropPhantom, n->value<bool>()); };
        // Written the other way round from "phantom": "none" turns the property on, and any other
        // word, such as "auto", turns it off. Both keys write PropPhantom, so the later one wins.
        h["pointer-events"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setProp(UIWidget::PropPhantom, text(n) == "none"); };
        h["clipping"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setProp(UIWidget::PropClipping, n->value<bool>()); };
        h["click-sound"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setClickSound(n->value<int>()); };
        // setSound rules apply through addSound: an id of zero or less takes the display sound
        // away again.
        h["display-sound"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.addSound(UIWidget::SoundDisplay, n->value<int>()); };

        // Border.
        h["border"] = parseBorder;
        h["border-width"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderWidth(lenient(n)); };
        h["border-width-top"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderWidthSide(UIWidget::SideTop, lenient(n)); };
        h["border-width-right"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderWidthSide(UIWidget::SideRight, lenient(n)); };
        h["border-width-bottom"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderWidthSide(UIWidget::SideBottom, lenient(n)); };
        h["border-width-left"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderWidthSide(UIWidget::SideLeft, lenient(n)); };
        h["border-top-width"] = h["border-width-top"];
        h["border-right-width"] = h["border-width-right"];
        h["border-bottom-width"] = h["border-width-bottom"];
        h["border-left-width"] = h["border-width-left"];
        h["border-color"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderColor(n->value<Color>()); };
        h["border-color-top"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderColorSide(UIWidget::SideTop, n->value<Color>()); };
        h["border-color-right"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderColorSide(UIWidget::SideRight, n->value<Color>()); };
        h["border-color-bottom"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderColorSide(UIWidget::SideBottom, n->value<Color>()); };
        h["border-color-left"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setBorderColorSide(UIWidget::SideLeft, n->value<Color>()); };

        // CSS box values.
        h["display"] = [](UIWidget& w, const QVMLNodePtr& n) {
            const std::string word = lowered(n);
            // One past the last display value marks a word that is none.
            const auto display
                = Fw::findName(DisplayNames, word, static_cast<UIWidget::DisplayType>(DisplayNames.size()));
            if (display == DisplayNames.size())
                throw QVMLException(*n, fmt::format("Invalid display value '{}'", word));
            w.setDisplay(display);
        };
        // The four offsets go on as text with the side's name, so units and keywords are left for
        // setCssOffset to read. They differ from "margin-top" and its kin, which are turned into
        // numbers here.
        h["top"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setCssOffset("top", lowered(n)); };
        h["right"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setCssOffset("right", lowered(n)); };
        h["bottom"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setCssOffset("bottom", lowered(n)); };
        h["left"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setCssOffset("left", lowered(n)); };
        h["overflow"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setOverflow(text(n)); };
        h["line-height"] = [](UIWidget& w, const QVMLNodePtr& n) { w.parseCssLength(text(n)); };
        // Has an effect only on an HTML widget and only for a true value. A false value does not
        // undo an earlier true.
        h["inherit-text"] = [](UIWidget& w, const QVMLNodePtr& n) {
            if (w.isOnHtml() && n->value<bool>())
                w.inheritHtmlText();
        };
        h["position"] = [](UIWidget& w, const QVMLNodePtr& n) {
            const std::string word = lowered(n);
            // Every word but "absolute" and "relative" ends as static, "fixed" and "sticky"
            // included.
            w.setPositionType(word == "absolute" ? UIWidget::PositionAbsolute
                    : word == "relative"         ? UIWidget::PositionRelative
                                                 : UIWidget::PositionStatic);
        };
        h["float"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setFloat(Fw::findName(FloatNames, lowered(n), uint8_t(0))); };
        h["clear"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setClear(Fw::findName(ClearNames, lowered(n), uint8_t(0))); };
        h["justify-items"] = [](UIWidget& w, const QVMLNodePtr& n) {
            w.setJustifyItems(Fw::findName(JustifyItemsNames, text(n), uint8_t(0)));
        };

        // Flex values.
        h["flex-direction"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setFlexDirection(Fw::translateFlexDirection(text(n))); };
        h["flex-wrap"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setFlexWrap(Fw::translateFlexWrap(text(n))); };
        // The words may come in either order and each one is recognised by itself: "column wrap"
        // sets both values, while "wrap" alone leaves the direction as it was. Unknown words are
        // skipped.
        h["flex-flow"] = [](UIWidget& w, const QVMLNodePtr& n) {
            for (std::string word : pieces(n)) {
                stdext::tolower(word);
                if (word == "row" || word == "row-reverse" || word == "column" || word == "column-reverse")
                    w.setFlexDirection(Fw::translateFlexDirection(word));
                else if (word == "wrap" || word == "nowrap" || word == "wrap-reverse")
                    w.setFlexWrap(Fw::translateFlexWrap(word));
            }
        };
        h["justify-content"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setJustifyContent(Fw::translateJustifyContent(text(n))); };
        h["align-items"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setAlignItems(Fw::translateAlignItems(text(n))); };
        h["align-content"]
            = [](UIWidget& w, const QVMLNodePtr& n) { w.setAlignContent(Fw::translateAlignContent(text(n))); };
        h["align-self"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setAlignSelf(Fw::translateAlignSelf(text(n))); };
        // One length serves both directions, so a "row-gap" or "column-gap" must come after "gap"
        // in a style to differ from it.
        h["gap"] = [](UIWidget& w, const QVMLNodePtr& n) {
            const int gap = Fw::parseGapLength(text(n));
            w.setGap(gap, gap);
        };
        h["row-gap"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setRowGap(Fw::parseGapLength(text(n))); };
        h["column-gap"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setColumnGap(Fw::parseGapLength(text(n))); };
        // The text is tried as a plain number first, and only if that fails does the node's own
        // float conversion decide what happens. "flex-shrink" and "order" follow the same two
        // steps.
        h["flex-grow"] = [](UIWidget& w, const QVMLNodePtr& n) {
            float value = 0;
            w.setFlexGrow(Fw::parseWholeNumber(text(n), value) ? value : n->value<float>());
        };
        h["flex-shrink"] = [](UIWidget& w, const QVMLNodePtr& n) {
            float value = 0;
            w.setFlexShrink(Fw::parseWholeNumber(text(n), value) ? value : n->value<float>());
        };
        h["order"] = [](UIWidget& w, const QVMLNodePtr& n) {
            int value = 0;
            w.setOrder(stdext::cast(text(n), value) ? value : n->value<int>());
        };
        h["flex-basis"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setFlexBasis(Fw::parseFlexBasis(text(n))); };
        h["flex"] = parseFlexShorthand;

        // Margins and paddings.
        h["margin-top"] = [](UIWidget& w, const QVMLNodePtr& n) { setMarginSide(w, UIWidget::SideTop, text(n)); };
        h["margin-right"] = [](UIWidget& w, const QVMLNodePtr& n) { setMarginSide(w, UIWidget::SideRight, text(n)); };
        h["margin-bottom"] = [](UIWidget& w, const QVMLNodePtr& n) { setMarginSide(w, UIWidget::SideBottom, text(n)); };
        h["margin-left"] = [](UIWidget& w, const QVMLNodePtr& n) { setMarginSide(w, UIWidget::SideLeft, text(n)); };
        // Each piece goes through setMarginSide, so "0 auto" gives top and bottom 0 and makes
        // right and left auto. An empty value leaves the margins alone.
        h["margin"] = [](UIWidget& w, const QVMLNodePtr& n) {
            const std::vector<std::string> values = pieces(n);
            if (values.empty())
                return;
            const std::array<std::string, 4> sides = boxSides(values);
            // The side doubles as the index into the array, which holds top, right, bottom, left.
            // The values of UIWidget::Side must keep that order from 0 to 3, or pieces would land
            // on the wrong sides; the order of this loop does not matter for that.
            for (const UIWidget::Side side :
                { UIWidget::SideTop, UIWidget::SideBottom, UIWidget::SideRight, UIWidget::SideLeft })
                setMarginSide(w, side, sides[side]);
        };
        h["padding-top"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setPaddingTop(lenient(n)); };
        h["padding-right"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setPaddingRight(lenient(n)); };
        h["padding-bottom"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setPaddingBottom(lenient(n)); };
        h["padding-left"] = [](UIWidget& w, const QVMLNodePtr& n) { w.setPaddingLeft(lenient(n)); };
        h["padding"] = [](UIWidget& w, const QVMLNodePtr& n) {
            const std::vector<std::string> values = pieces(n);
            // With no pieces or more than four, the padding stays as it was on all sides.
            if (values.empty() || values.size() > 4)
                return;
            // All pieces are converted before any side is set, and boxSides then works on numbers.
            // "5 10" becomes 5, 10, 5, 10.
            std::vector<int> numbers;
            for (const std::string& value : values)
                numbers.push_back(stdext::to_rounded_int(value));
            const std::array<int, 4> sides = boxSides(numbers);
            for (const UIWidget::Side side :
                { UIWidget::SideTop, UIWidget::SideRight, UIWidget::SideBottom, UIWidget::SideLeft })
                setPaddingSide(w, side, sides[side]);
        };

        // Layout and events.
        h["layout"] = parseLayout;
        // Adds to the events the widget already listens to. A style that names only "text-hover"
        // does not switch off "text-click"; that takes removeEventListener. Unknown names are
        // skipped.
        h["events"] = [](UIWidget& w, const QVMLNodePtr& n) {
            for (const std::string& word : pieces(n)) {
                if (const uint8_t event = Fw::findName(EventNames, word, uint8_t(0)); event != 0)
                    w.setEventListener(event);
            }
        };
        return h;
    }();
    return handlers;
}

// Works out grow, shrink and basis in locals and then sets all three, so whatever the value leaves
// out is reset and not kept from an earlier style. An empty value is the exception and changes
// nothing.
void parseFlexShorthand(UIWidget& widget, const QVMLNodePtr& node)
{
    const std::vector<std::string> values = pieces(node);
    if (values.empty())
        return;
    // What holds when a piece is absent: "2" gives grow 2, shrink 1 and a basis of 0 pixels.
    float grow = 0;
    float shrink = 1;
    FlexBasis basis { FlexBasis::Pixels, 0.0f };
    std::string first = values[0];
    stdext::tolower(first);
    // As the only piece, "auto" means grow 1 and shrink 1 and "none" means 0 and 0, both with a
    // default-made basis. Next to other pieces "auto" is no longer special and is read as a basis,
    // as in "1 0 auto".
    if (values.size() == 1 && (first == "auto" || first == "none")) {
        grow = shrink = first == "auto" ? 1.0f : 0.0f;
        basis = FlexBasis {};
    } else {
        size_t index = 0;
        float number = 0;
        // Leading numbers are taken in order, the first as grow and the second as shrink. "2 0
        // 100px" gives 2, 0 and a basis of 100px. In "2 100px" the second piece is not a whole
        // number, so shrink stays 1 and the index still points at "100px" for the basis.
        if (Fw::parseWholeNumber(values[0], number)) {
            grow = number;
            index = 1;
            if (index < values.size() && Fw::parseWholeNumber(values[index], number)) {
                shrink = number;
                ++index;
            }
        } else {
            // A first piece that is no number is the basis, as in "flex: 100px": the item grows and
            // shrinks from it.
            grow = 1;
        }
        // At most one piece is read as the basis, and anything after it is ignored.
        if (index < values.size())
            basis = Fw::parseFlexBasis(values[index]);
    }
    widget.setFlexGrow(grow);
    widget.setFlexShrink(shrink);
    widget.setFlexBasis(basis);
}

} // namespace

// Turns "@name" into a method and "&name" into a value, both stored as fields of the widget's Lua
// object. Other keys are passed over and left to parseBaseStyle.
void UIWidget::parseLuaStyleKeys(const QVMLNodePtr& styleNode)
{
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag.empty() || (tag.front() != '@' && tag.front() != '&'))
            continue;
        // Lua takes a chunk name that starts with "@" as a file name and shows it in messages, so
        // an error in the code points at the style file and the key.
        const std::string chunk = "@" + node->source() + ": [" + tag + "]";
        const std::string_view field = std::string_view(tag).substr(1);
        if (tag.front() == '@') {
            // Methods are set with the first style only, so a later style does not replace a
            // handler that a script has put there since. The "&" values are evaluated with every
            // style. Skipping happens before anything is loaded, so nothing is left on the Lua
            // stack.
            if (!isFirstOnStyle())
                continue;
            g_lua.loadFunction(text(node), chunk);
        } else {
            // The string needs a name of its own because the trimmed value is a view into it.
            const std::string written = text(node);
            const std::string_view value = stdext::trim_ascii_space(written);
            // In Lua a leading "#" is the length operator, so a colour such as #ff0000 would not
            // evaluate. Text of this form is stored as a string instead.
            if (value.starts_with('#'))
                g_lua.pushString(value);
            else
                g_lua.evaluateExpression(value, chunk);
        }
        // Stores what the branch above put on the Lua stack, so each branch that reaches this line
        // has to leave exactly one value there.
        luaSetField(field);
    }
}

// Applies a style node's children in the order they are written, so of two keys that touch the
// same value the later wins: "margin-top" after "margin" refines it, before "margin" it is
// overwritten. Tags with no handler and no "anchors." prefix are ignored. An exception from a
// handler is not caught here, so the keys after it stay unapplied.
void UIWidget::parseBaseStyle(const QVMLNodePtr& styleNode)
{
    // Done in a pass of its own so that the Lua fields are in place before the first base key
    // lands, wherever they stand in the style.
    parseLuaStyleKeys(styleNode);
    const auto& handlers = baseStyleHandlers();
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (const auto it = handlers.find(tag); it != handlers.end()) {
            // Lives exactly as long as the handler call, and ends with it even when the handler
            // throws. It holds the name of the key being applied.
            const geometrylimit::StyleKeyScope key(tag);
            it->second(*this, node);
        } else if (tag.starts_with("anchors."))
            parseAnchor(*this, node);
    }
}

// Asks the foreground pool to draw again. The appearance setters below call it when a change
// affects only the picture and not the layout.
void UIWidget::repaint()
{
    g_drawPool.repaint(DrawPoolType::FOREGROUND);
}

// m_color must still hold the old colour while the ranges are compared, so it is assigned after
// the loop. A piece given the widget's colour explicitly cannot be told from one that took it
// over, and follows the change too.
void UIWidget::setColor(const Color& color)
{
    if (color == m_color)
        return;
    // The pieces of a coloured text that showed the widget's colour follow it.
    for (auto* ranges : { &m_colorRanges, &m_wrappedColorRanges }) {
        for (auto& [index, rangeColor] : *ranges) {
            if (rangeColor == m_color)
                rangeColor = color;
        }
    }
    // The cached coordinates were made with the old colours in the ranges, so they are dropped
    // together with the screen rectangle they were computed for. Text without ranges has no such
    // pieces to drop.
    if (!m_colorRanges.empty()) {
        m_colorCoords.clear();
        m_textCachedScreenCoords = Rect();
    }
    m_color = color;
    repaint();
}

void UIWidget::setBackgroundColor(const Color& color)
{
    m_backgroundColor = color;
    repaint();
}

void UIWidget::setBackgroundOffsetX(const int x)
{
    m_backgroundRect.setLeft(x);
    repaint();
}

void UIWidget::setBackgroundOffsetY(const int y)
{
    m_backgroundRect.setTop(y);
    repaint();
}

void UIWidget::setBackgroundOffset(const Point& offset)
{
    m_backgroundRect.moveTo(offset);
    repaint();
}

void UIWidget::setBackgroundWidth(const int width)
{
    m_backgroundRect.setWidth(width);
    repaint();
}

void UIWidget::setBackgroundHeight(const int height)
{
    m_backgroundRect.setHeight(height);
    repaint();
}

void UIWidget::setBackgroundSize(const Size& size)
{
    m_backgroundRect.setSize(size);
    repaint();
}

// Offset, size and rectangle all write the one m_backgroundRect. Setting the whole rectangle
// therefore replaces any offset or size given before it, while a later "background-width" adjusts
// it.
void UIWidget::setBackgroundRect(const Rect& rect)
{
    m_backgroundRect = rect;
    repaint();
}

void UIWidget::setIcon(const std::string& path)
{
    // The texture is loaded from the dispatcher, so that a style naming an icon never waits on a file.
    g_dispatcher.addEvent([self = static_self_cast(), path] {
        // The pointer keeps the object alive but does not stop the widget from being destroyed in
        // the meantime, hence the check before its members are touched.
        if (self->isDestroyed())
            return;
        self->m_iconPath = path;
        // Cleared before loading, so that an empty path or a failed load leaves no icon instead of
        // the previous one. A failure is logged and goes no further, as nobody who asked for the
        // icon is waiting to catch it.
        self->m_icon = nullptr;
        if (!path.empty()) {
            try {
                self->m_icon = g_textures.getTexture(path);
            } catch (const std::exception& e) {
                g_logger.error("unable to load icon '{}' of widget '{}': {}", path, self->getId(), e.what());
            }
        }
        // Without a clip of its own the icon shows the whole texture.
        if (self->m_icon
            && (self->m_iconClip.right() < self->m_iconClip.left()
                || self->m_iconClip.bottom() < self->m_iconClip.top()))
            self->m_iconClip = Rect(0, 0, self->m_icon->getWidth(), self->m_icon->getHeight());
        self->repaint();
    });
}

void UIWidget::setIconColor(const Color& color)
{
    m_iconColor = color;
    repaint();
}

void UIWidget::setIconOffsetX(const int x)
{
    m_iconOffset.x = x;
    repaint();
}

void UIWidget::setIconOffsetY(const int y)
{
    m_iconOffset.y = y;
    repaint();
}

// The offset is kept apart from m_iconRect, so it survives a change of the icon's size or
// rectangle.
void UIWidget::setIconOffset(const Point& offset)
{
    m_iconOffset = offset;
    repaint();
}

void UIWidget::setIconWidth(const int width)
{
    m_iconRect.setWidth(width);
    repaint();
}

void UIWidget::setIconHeight(const int height)
{
    m_iconRect.setHeight(height);
    repaint();
}

void UIWidget::setIconSize(const Size& size)
{
    m_iconRect.setSize(size);
    repaint();
}

// Replaces the width and height set by setIconWidth, setIconHeight and setIconSize, which write
// the same rectangle.
void UIWidget::setIconRect(const Rect& rect)
{
    m_iconRect = rect;
    repaint();
}

void UIWidget::setIconClip(const Rect& rect)
{
    m_iconClip = rect;
    repaint();
}

void UIWidget::setIconAlign(const Fw::AlignmentFlag align)
{
    m_iconAlign = align;
    repaint();
}

void UIWidget::setBorderWidth(const int width)
{
    m_borderWidth.fill(width);
    updateLayout();
}

void UIWidget::setBorderWidthSide(const Side side, const int width)
{
    m_borderWidth[side] = width;
    repaint();
}

void UIWidget::setBorderColor(const Color& color)
{
    m_borderColor.fill(color);
    updateLayout();
}

void UIWidget::setBorderColorSide(const Side side, const Color& color)
{
    m_borderColor[side] = color;
    repaint();
}

// Keeps the opacity between 0 and 1: 1.5 is stored as 1 and -0.2 as 0. A NaN becomes fully opaque.
void UIWidget::setOpacity(const float opacity)
{
    // NaN would pass a clamp unchanged and then hide or show the widget at random.
    m_opacity = std::isnan(opacity) ? 1.0f : std::clamp(opacity, 0.0f, 1.0f);
    repaint();
}

void UIWidget::setRotation(const float degrees)
{
    m_rotation = degrees;
    repaint();
}

// The name is stored at once and the shader itself follows from the dispatcher, so until the event
// has run m_shader is still the previous one.
void UIWidget::setShader(const std::string& name)
{
    m_shaderName = name;
    // Clearing needs no lookup and takes effect at once. An event still waiting from an earlier
    // call then finds an empty name in place of its own and gives up, so it cannot bring the old
    // shader back.
    if (name.empty()) {
        m_shader = nullptr;
        repaint();
        return;
    }
    // The program is looked up from the dispatcher, never from the drawing path.
    g_dispatcher.addEvent([self = static_self_cast(), name] {
        // A later call has the last word.
        if (self->m_shaderName != name)
            return;
        self->m_shader = g_shaders.getShader(name);
        self->repaint();
    });
}

void UIWidget::setDrawOrder(const DrawPart part, const int order)
{
    m_drawOrders[part] = std::min<uint8_t>(static_cast<uint8_t>(order), 4);
}

void UIWidget::setPlacement(const std::string& placement)
{
    m_placement = Fw::translatePlacement(placement);
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
}

// Keeps one sound per event, and a second call for the same event replaces the first. An id of
// zero or less removes the entry, so the map never stores one and getSound can use 0 for "no
// sound".
void UIWidget::addSound(const int soundEvent, const int soundId)
{
    if (soundEvent <= 0)
        return;
    if (soundId <= 0)
        m_sounds.erase(soundEvent);
    else
        m_sounds[soundEvent] = soundId;
}

void UIWidget::removeSound(const int soundEvent)
{
    // Zero or less stands for all events here, whereas addSound ignores such an event.
    if (soundEvent <= 0)
        m_sounds.clear();
    else
        m_sounds.erase(soundEvent);
}

int UIWidget::getSound(const int soundEvent) const
{
    const auto it = m_sounds.find(soundEvent);
    return it == m_sounds.end() ? 0 : it->second;
}

// The argument is a mask, so several events can be added in one call, and adding one twice changes
// nothing.
void UIWidget::setEventListener(const uint8_t event)
{
    m_eventListeners |= event;
}

void UIWidget::removeEventListener(const uint8_t event)
{
    m_eventListeners &= ~event;
}

// Hides the widget by its display value and brings the former one back. From flex, false saves
// flex and sets none, and true sets flex again. True on a widget whose display is not none does
// nothing.
void UIWidget::setConditionIf(const bool condition)
{
    if (condition) {
        if (m_display == DisplayNone)
            setDisplay(m_savedDisplay);
        return;
    }
    // A second false must not save none over the display the first one kept.
    if (m_display != DisplayNone)
        m_savedDisplay = m_display;
    setDisplay(DisplayNone);
}

// Giving the type it already has returns early and so costs no layout. A real change always ends
// in the parent's layout being updated, while the sizes are worked out again only for an HTML
// widget that becomes absolute.
void UIWidget::setPositionType(const PositionType position)
{
    if (position == m_positionType)
        return;
    // Stored before the sizes are given again, so the calls below already run with the new type.
    m_positionType = position;
    if (position == PositionAbsolute && isOnHtml()) {
        // An absolute box sizes to its content where it was auto. A pixel record holds its
        // padding already, so it is given again as the number it was set with.
        const auto reapply = [this](const bool horizontal) {
            // A copy, so that the unit and number passed on are those from before the call,
            // whatever applyDimension does to the member.
            const HtmlLength record = horizontal ? m_cssWidth : m_cssHeight;
            const bool pixels = record.unit == HtmlLength::Px || record.unit == HtmlLength::Em;
            // A size never given has never resolved: it is auto, not a length of -1.
            if (pixels && record.resolved < 0)
                applyDimension(horizontal, HtmlLength::Auto, 0);
            else
                applyDimension(horizontal, record.unit, pixels ? record.resolved : record.value);
        };
        reapply(true);
        reapply(false);
        // Comes after both dimensions, so that the automatic size is refreshed with width and
        // height already given again.
        refreshHtmlAutoSize(false);
    }
    updateParentLayout();
}

// There is no test for an unchanged value: each call advances the flow stamp and schedules an
// update, as setClear does too.
void UIWidget::setFloat(const uint8_t value)
{
    m_float = value;
    ++s_htmlFlowStamp;
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
}

void UIWidget::setClear(const uint8_t value)
{
    m_clear = value;
    ++s_htmlFlowStamp;
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
}

// Schedules the same update as float and clear but leaves s_htmlFlowStamp alone.
void UIWidget::setJustifyItems(const uint8_t value)
{
    m_justifyItems = value;
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
}
