// The HTML side of a widget: the markup operations scripts call on a widget built from HTML, and
// the mirror that keeps its node tree in the order of the widget tree. The work itself is the HTML
// service's, reached through the hooks it installed.
#include "uihtmlhooks.h"
#include "uiwidget.h"

UIWidgetVector UIWidget::querySelectorAll(const std::string& selector) const
{
    if (!m_htmlNode || !s_htmlHooks)
        return {};
    return s_htmlHooks->queryHtmlWidgets(m_htmlNode, selector);
}

UIWidgetPtr UIWidget::querySelector(const std::string& selector) const
{
    if (!m_htmlNode || !s_htmlHooks)
        return nullptr;
    return s_htmlHooks->queryHtmlWidget(m_htmlNode, selector);
}

UIWidgetPtr UIWidget::append(const std::string& html)
{
    if (!m_htmlNode || !s_htmlHooks)
        return nullptr;
    return s_htmlHooks->buildHtmlFragment(html, static_self_cast(), m_htmlDocumentId);
}

UIWidgetPtr UIWidget::insert(const int index, const std::string& html)
{
    if (!m_htmlNode || !s_htmlHooks)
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
    if (!m_htmlNode || !s_htmlHooks)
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
