// The HTML side of a widget: the markup operations scripts call on a widget built from HTML, and
// the points where the CSS rules take over from the widget's own. The work itself is the HTML
// box's, which the HTML layer gave the widget.
#include <framework/graphics/bitmapfont.h>

#include "uiwidget.h"

void UIWidget::setHtmlBox(std::unique_ptr<UIHtmlBox> box)
{
    m_htmlBox = std::move(box);
}

const std::string& UIWidget::getHtmlId() const
{
    static const std::string none;
    return m_htmlBox ? m_htmlBox->getHtmlId() : none;
}

void UIWidget::applyHtmlWhiteSpace()
{
    if (m_htmlBox)
        m_htmlBox->applyHtmlWhiteSpace();
}

void UIWidget::scheduleHtmlUpdate(const uint64_t flag)
{
    if (m_htmlBox && !isDestroyed())
        m_htmlBox->scheduleHtmlUpdate(flag);
}

void UIWidget::refreshHtmlAutoSize(const bool alsoSiblings)
{
    if (m_htmlBox && !isDestroyed())
        m_htmlBox->refreshHtmlAutoSize(alsoSiblings);
}

void UIWidget::layoutHtmlInline()
{
    if (m_htmlBox)
        m_htmlBox->layoutHtmlInline();
}

void UIWidget::measureHtmlText()
{
    // Shared by every measurement of a text's natural size.
    static std::vector<Point> glyphScratch;
    if (isOnHtml() && m_font)
        m_font->calculateGlyphsPositions(m_text, Fw::AlignTopLeft, glyphScratch, &m_htmlTextSize);
}

UIWidgetVector UIWidget::querySelectorAll(const std::string& selector) const
{
    return m_htmlBox ? m_htmlBox->queryHtmlWidgets(selector) : UIWidgetVector {};
}

UIWidgetPtr UIWidget::querySelector(const std::string& selector) const
{
    return m_htmlBox ? m_htmlBox->queryHtmlWidget(selector) : nullptr;
}

UIWidgetPtr UIWidget::append(const std::string& html)
{
    return m_htmlBox ? m_htmlBox->buildHtmlFragment(html) : nullptr;
}

UIWidgetPtr UIWidget::insert(const int index, const std::string& html)
{
    if (!m_htmlBox)
        return nullptr;
    m_insertIndex = index;
    UIWidgetPtr widget = append(html);
    // A text that made no widget leaves no index behind for the next, unrelated creation.
    m_insertIndex = -1;
    return widget;
}

UIWidgetPtr UIWidget::prepend(const std::string& html)
{
    return insert(1, html);
}

UIWidgetPtr UIWidget::html(const std::string& html)
{
    if (!m_htmlBox)
        return nullptr;
    destroyChildren();
    return append(html);
}

uint64_t UIWidget::remove(const std::string& selector)
{
    uint64_t removed = 0;
    for (const UIWidgetPtr& widget : querySelectorAll(selector)) {
        // A widget inside one removed earlier went with it.
        if (widget->isDestroyed())
            continue;
        widget->destroy();
        ++removed;
    }
    return removed;
}
