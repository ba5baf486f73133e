// Stacks the visible children of a widget from top to bottom (or from the bottom up), each child
// as wide as the padding rect unless its size is fixed. Logic thread.
#pragma once

#include "uiboxlayout.h"

class UIVerticalLayout : public UIBoxLayout
{
public:
    using UIBoxLayout::UIBoxLayout;

    // The box keys, then "align-bottom".
    void applyStyle(const QVMLNodePtr& styleNode) override;

    void setAlignBottom(bool alignBottom);
    bool isAlignBottom() const { return m_alignBottom; }
    bool isUIVerticalLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    bool m_alignBottom { false };
};
