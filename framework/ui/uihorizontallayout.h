// Lines up the visible children of a widget from left to right (or from the right), each child as
// tall as the padding rect unless its size is fixed: the vertical layout turned on its side.
// Logic thread.
#pragma once

#include "uiboxlayout.h"

class UIHorizontalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    // The box keys, then "align-right".
    void applyStyle(const QVMLNodePtr& styleNode) override;

    void setAlignRight(bool alignRight);
    bool isAlignRight() const { return m_alignRight; }
    bool isUIHorizontalLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignRight { false };
};
