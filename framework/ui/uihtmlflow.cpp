// The two steps the deferred HTML pass runs on a queued widget: the box update, which sizes it,
// and the placement by anchors in its parent. Until the inline flow places boxes, a text box is
// laid out in its own rect (taking its text's size while it has none) and a box keeps its place.
// Logic thread.
#include "uiwidget.h"

void UIWidget::layoutHtmlInline()
{
    if (!m_inFlow || isDestroyed())
        return;
    if (isHtmlTextNode())
        updateText();
}

void UIWidget::anchorHtmlWidget() { }
