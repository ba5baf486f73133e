// The CSS box of a widget built from HTML: its lengths and how a width or height becomes the widget
// rect, display and overflow, the containing block of an absolute widget and the inline-sibling
// test the flow layout asks. The layout passes read these fields; the setters here only record
// them and queue the pass. Logic thread.
#include <framework/stdext/string.h>

#include "geometrylimit.h"
#include "uimanager.h"
#include "uiwidget.h"

namespace {

// Pixels a scroll wheel step moves the box that overflow scroll gave a bar.
constexpr int ScrollBarStep = 48;

bool isInlineLevel(const UIWidget::DisplayType display)
{
    return display == UIWidget::DisplayInline || display == UIWidget::DisplayInlineBlock
        || display == UIWidget::DisplayInlineFlex || display == UIWidget::DisplayInlineGrid;
}

// The displays whose auto width is the width of the containing block.
bool takesAvailableWidth(const UIWidget::DisplayType display)
{
    return display == UIWidget::DisplayBlock || display == UIWidget::DisplayFlex || display == UIWidget::DisplayGrid
        || display == UIWidget::DisplayListItem;
}

bool isFlexContainer(const UIWidget::DisplayType display)
{
    return display == UIWidget::DisplayFlex || display == UIWidget::DisplayInlineFlex;
}

std::string loweredTrimmed(const std::string_view text)
{
    std::string value(stdext::trim_ascii_space(text));
    stdext::tolower(value);
    return value;
}

} // namespace

HtmlLength HtmlLength::parse(const std::string_view text)
{
    HtmlLength length;
    std::string_view number = text;
    if (text == "fit-content") {
        length.unit = FitContent;
        number = {};
    } else if (text == "auto") {
        length.unit = Auto;
        number = {};
    } else if (text.ends_with("px")) {
        number.remove_suffix(2);
    } else if (text.ends_with("em")) {
        length.unit = Em;
        number.remove_suffix(2);
    } else if (text.ends_with('%')) {
        length.unit = Percent;
        number.remove_suffix(1);
    }
    length.value = stdext::to_rounded_int(number);
    return length;
}

int UIWidget::parseCssLength(const std::string& text)
{
    const HtmlLength parsed = HtmlLength::parse(loweredTrimmed(text));
    m_cssLineHeight = { parsed.unit, parsed.value, parsed.value, 0, true };
    return parsed.value;
}

void UIWidget::setSizeFromCss(const bool horizontal, const std::string& text)
{
    const std::string value = loweredTrimmed(text);
    const HtmlLength parsed = HtmlLength::parse(value);
    applyDimension(horizontal, parsed.unit, geometrylimit::limit(parsed.value, horizontal ? "width" : "height", m_id));
    // Later style passes over the node must see the size a script set.
    if (m_htmlBox && !isDestroyed())
        m_htmlBox->setHtmlStyle(horizontal ? "width" : "height", text);
}

void UIWidget::applyDimension(const bool horizontal, HtmlLength::Unit unit, const int value)
{
    if (isDestroyed())
        return;
    if (unit == HtmlLength::Auto && m_positionType == PositionAbsolute)
        unit = HtmlLength::FitContent;

    HtmlLength& record = horizontal ? m_cssWidth : m_cssHeight;
    switch (unit) {
        case HtmlLength::Percent:
            record = { HtmlLength::Percent, value, -1, 0, m_display != DisplayInline };
            break;
        case HtmlLength::FitContent:
            record = { HtmlLength::FitContent, value, -1, 0, true };
            break;
        case HtmlLength::Auto:
            if (horizontal && takesAvailableWidth(m_display))
                record = { HtmlLength::Auto, value, -1, 0, m_parent != nullptr };
            else
                record = { HtmlLength::FitContent, value, -1, 0, true };
            break;
        default: {
            int size = value;
            if (isOnHtml())
                size += horizontal ? m_paddingLeft + m_paddingRight : m_paddingTop + m_paddingBottom;
            Rect rect = m_rect;
            if (horizontal)
                rect.setWidth(size);
            else
                rect.setHeight(size);
            // The record first: the geometry hooks of setRect read it.
            record = { unit, size, value, 0, false };
            setRect(rect);
            break;
        }
    }

    if (!isOnHtml() || isDestroyed())
        return;
    if (record.pending || ((unit == HtmlLength::Px || unit == HtmlLength::Em) && isFlexContainer(m_display)))
        scheduleHtmlUpdate(PropHtmlLayoutScheduled);
    refreshHtmlAutoSize(true);
}

void UIWidget::setCssOffset(const std::string_view side, const std::string& text)
{
    Side index;
    if (side == "top")
        index = SideTop;
    else if (side == "right")
        index = SideRight;
    else if (side == "bottom")
        index = SideBottom;
    else if (side == "left")
        index = SideLeft;
    else
        return;
    const HtmlLength parsed = HtmlLength::parse(loweredTrimmed(text));
    m_cssOffsets[index].unit = parsed.unit;
    m_cssOffsets[index].value = parsed.value;
    ++s_htmlFlowStamp;
}

void UIWidget::setCssOffsetPixels(const Side side, const int pixels)
{
    HtmlLength& record = m_cssOffsets[side & 3];
    record.unit = HtmlLength::Px;
    record.value = pixels;
    ++s_htmlFlowStamp;
    scheduleHtmlUpdate(PropHtmlLayoutScheduled);
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
    updateLayout();
}

void UIWidget::setDisplay(const DisplayType display)
{
    if (display == m_display)
        return;
    const DisplayType old = std::exchange(m_display, display);
    if (old == DisplayNone || display == DisplayNone)
        setVisible(display != DisplayNone);
    scheduleHtmlUpdate(PropHtmlAlignmentScheduled);
    updateParentLayout();
}

void UIWidget::setOverflow(const std::string& overflow)
{
    std::string word = overflow;
    stdext::tolower(word);
    const OverflowType mode = word == "hidden" ? OverflowHidden
        : word == "scroll"                     ? OverflowScroll
        : word == "auto"                       ? OverflowAuto
        : word == "clip"                       ? OverflowClip
                                               : OverflowVisible;
    setOverflowMode(mode);
    setProp(PropClipping, mode == OverflowHidden || mode == OverflowScroll || mode == OverflowClip, true);
}

void UIWidget::setOverflowMode(const OverflowType overflow)
{
    if (overflow == m_overflow)
        return;
    m_overflow = overflow;
    // The bar lives beside the widget under its parent: a widget without one only keeps the mode.
    // A bar made before is kept when the mode leaves scroll, and serves again when it comes back.
    if (overflow != OverflowScroll || !m_parent || isDestroyed())
        return;
    if (const UIWidgetPtr bar = m_verticalScrollBar.lock(); bar && !bar->isDestroyed())
        return;

    const UIWidgetPtr parent = m_parent;
    const UIWidgetPtr bar = g_ui.createWidget("VerticalScrollBar", parent);
    if (!bar)
        return;
    m_verticalScrollBar = bar;
    bar->setDisplay(m_display);
    bar->setInFlow(false);
    if (parent->hasChild(bar) && m_childIndex >= 1 && bar->getChildIndex() != m_childIndex + 1)
        parent->moveChildToIndex(bar, m_childIndex + (bar->getChildIndex() > m_childIndex ? 1 : 0));
    callLuaField("setVerticalScrollBar", bar);
    if (bar->isDestroyed() || isDestroyed())
        return;
    bar->addAnchor(Fw::AnchorTop, m_id, Fw::AnchorTop);
    bar->addAnchor(Fw::AnchorRight, m_id, Fw::AnchorRight);
    bar->addAnchor(Fw::AnchorBottom, m_id, Fw::AnchorBottom);
    bar->callLuaField("setStep", ScrollBarStep);
    bar->callLuaField("setPixelsScroll", true);
}

UIWidgetPtr UIWidget::getPositionedParent() const
{
    if (m_positionType != PositionAbsolute || !m_parent)
        return m_parent;
    // A page whose ancestors are all static places against the topmost of them.
    UIWidgetPtr at = m_parent;
    while (at->m_positionType == PositionStatic && at->m_parent)
        at = at->m_parent;
    return at;
}

bool UIWidget::hasInlineSibling() const
{
    if (!isInlineLevel(m_display) || !m_parent)
        return false;
    for (const UIWidgetPtr& sibling : m_parent->m_children) {
        if (sibling.get() == this)
            continue;
        if (sibling->m_display != DisplayNone && sibling->m_inFlow && sibling->m_positionType != PositionAbsolute
            && sibling->m_float == 0 && isInlineLevel(sibling->m_display))
            return true;
    }
    return false;
}

void UIWidget::assignHtmlId()
{
    if (m_htmlBox && !isDestroyed())
        m_htmlBox->assignHtmlId();
}

void UIWidget::inheritHtmlText()
{
    if (m_htmlBox && !isDestroyed())
        m_htmlBox->inheritHtmlText();
}
