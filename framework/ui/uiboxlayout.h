// The base of the layouts that place a widget's children one after another: the spacing between
// two children and whether the widget's size follows them. Logic thread.
#pragma once

#include <cstdint>

#include "uilayout.h"

class UIBoxLayout : public UILayout
{
public:
    using UILayout::UILayout;

    // "spacing" (cut to a signed byte) and "fit-children"; other keys are left to subclasses.
    void applyStyle(const QVMLNodePtr& styleNode) override;

    void setSpacing(int spacing);
    void setFitChildren(bool fitChildren);
    int getSpacing() const { return m_spacing; }
    bool isFitChildren() const { return m_fitChildren; }
    bool isUIBoxLayout() const override { return true; }

protected:
    // Places the visible children one after another down (vertical) or across, from the end of the
    // padding rect when asked; each child fills the other direction unless its size is fixed.
    bool placeChildren(bool vertical, bool fromEnd);

    bool m_fitChildren { false };
    int8_t m_spacing { 0 };
};
