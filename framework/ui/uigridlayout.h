// Places the visible children of a widget in cells of one size, line by line from the top left:
// a fixed number of columns, or as many as the width takes when the grid flows. Logic thread.
#pragma once

#include <cstdint>

#include <framework/util/size.h>

#include "uilayout.h"

class UIGridLayout : public UILayout
{
public:
    using UILayout::UILayout;

    // "cell-size", "cell-width", "cell-height", "cell-spacing", "num-columns", "num-lines", "flow"
    // and "fit-children".
    void applyStyle(const QVMLNodePtr& styleNode) override;

    void setCellSize(const Size& size);
    void setCellWidth(int width);
    void setCellHeight(int height);
    void setCellSpacing(int spacing);
    void setNumColumns(int columns);
    void setNumLines(int lines);
    void setFlow(bool flow);
    void setFitChildren(bool fitChildren);
    Size getCellSize() const { return m_cellSize; }
    int getCellSpacing() const { return m_cellSpacing; }
    int getNumColumns() const { return m_numColumns; }
    int getNumLines() const { return m_numLines; }
    bool isFlow() const { return m_flow; }
    bool isFitChildren() const { return m_fitChildren; }
    bool isUIGridLayout() const override { return true; }

protected:
    bool internalUpdate() override;

private:
    Size m_cellSize { 16, 16 };
    uint8_t m_cellSpacing { 0 };
    uint8_t m_numColumns { 1 };
    // 0: as many lines as the children need; otherwise children past the last cell are not placed.
    uint16_t m_numLines { 0 };
    bool m_flow { false };
    bool m_fitChildren { false };
};
