// A widget that draws line graphs of integer samples inside its padding rect, each graph keeping a
// window of its newest samples, with the lowest and highest value, a title and, under the mouse,
// the value of the nearest sample. Scripts feed it on the logic thread; the line vertices and the
// hover boxes are caches that the foreground builder brings up to date while it draws.
#pragma once

#include <array>
#include <cstdint>
#include <deque>
#include <string>
#include <vector>

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "uiwidget.h"

class UIGraph : public UIWidget
{
public:
    // One graph: its samples (oldest first), how it is drawn and what the hover shows of it.
    struct Graph
    {
        std::vector<Point> vertices;
        std::deque<int32_t> values;
        std::string infoText { "Value: " };
        Color infoLineColor;
        Color textBackground { Color::from8bit(0, 0, 0, 100) };
        Color lineColor;
        int32_t width { 1 };
        bool visible { true };

        // The hover: the sample under the mouse, its text, where the info line and the boxes lie.
        int32_t infoIndex { -1 };
        std::string infoValue;
        std::array<Point, 2> infoLine {};
        Size infoTextSize;
        Rect infoTextRect;
        Rect infoRect;
        // The box as placed next to the line, before the boxes of several graphs were held apart.
        Rect originalInfoRect;
        Rect infoIndicator { 0, 0, 10, 10 };
        Rect infoPointInner { 0, 0, 5, 5 };
        Rect infoPointOuter { 0, 0, 7, 7 };
    };

    static constexpr uint64_t DefaultCapacity = 100;
    // Of a run of small samples that scripts ask to thin, this many in a row are dropped.
    static constexpr uint64_t SmallValueRun = 10;

    void clear();
    // The index (1-based) of the new graph, which is the number of graphs.
    size_t createGraph();
    size_t getGraphsCount() const { return m_graphs.size(); }
    // With ignoreSmallValues, a sample of 2 or less after a newest sample of 2 or less is dropped
    // unless ten such were dropped in a row before it.
    void addValue(size_t index, int32_t value, bool ignoreSmallValues = false);
    // A negative capacity is refused with a warning; the samples past a smaller one go with the
    // next addValue.
    void setCapacity(int32_t capacity);
    void setTitle(const std::string& title) { m_title = title; }
    void setShowLabels(const bool show) { m_showLabels = show; }
    void setShowInfo(const bool show) { m_showInfo = show; }
    void setLineWidth(size_t index, int32_t width);
    void setLineColor(size_t index, const Color& color);
    void setInfoText(size_t index, const std::string& text);
    void setInfoLineColor(size_t index, const Color& color);
    void setTextBackground(size_t index, const Color& color);
    void setGraphVisible(size_t index, bool visible);

    uint64_t getCapacity() const { return m_capacity; }
    const std::string& getTitle() const { return m_title; }
    bool isShowingLabels() const { return m_showLabels; }
    bool isShowingInfo() const { return m_showInfo; }
    bool needsUpdate() const { return m_needsUpdate; }
    const std::string& getMinLabel() const { return m_minValue; }
    const std::string& getMaxLabel() const { return m_maxValue; }
    // The graph of a 1-based index; null outside 1 .. count.
    const Graph* getGraph(size_t index) const;

    // "999", "1K", "1.5K", "-2K", "2.5KK", "150KK": the value label form.
    static std::string formatValue(int64_t value);

    // The line vertices and labels again, when something changed since the last time.
    void updateGraph();
    // The hover of every visible graph for the mouse at x, the boxes kept apart when a hovered
    // sample changed; false when no graph has its hover placed.
    bool updateHover(int mouseX);

    void drawSelf(DrawPoolType drawPane) override;
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;
    void onGeometryChange(const Rect& oldRect, const Rect& newRect) override;
    void onLayoutUpdate() override;
    void onVisibilityChange(bool visible) override;

private:
    // The graph of a 1-based index, or null after the warning of the calling method.
    Graph* graphAt(size_t index, const char* method);
    // Computes one graph's hover; true when its hovered sample changed.
    bool updateGraphInfo(Graph& graph, const Rect& dest, int mouseX, bool force);
    void separateInfoBoxes(const Rect& dest);
    // Puts the text rect and the marker square of the graph back inside its box.
    static void placeInfoInBox(Graph& graph);
    void drawOutlinedText(const std::string& text, const Rect& rect, Fw::AlignmentFlag align) const;

    std::string m_minValue;
    std::string m_maxValue;
    std::string m_title;
    bool m_showLabels { true };
    bool m_showInfo { true };
    bool m_needsUpdate { false };
    // Set when the vertices were rebuilt, so that the hover is placed again on the new data.
    bool m_hoverStale { true };
    uint64_t m_capacity { DefaultCapacity };
    uint64_t m_ignores { 0 };
    std::vector<Graph> m_graphs;
};
