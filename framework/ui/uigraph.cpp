/*
 * Turns integer samples into connected lines and draws them with a title, the extreme values and a
 * readout under the mouse. Setters that change samples or geometry only raise m_needsUpdate;
 * drawSelf later calls updateGraph, which rebuilds the vertices and raises m_hoverStale.
 * updateHover consumes that second flag, so it must run after updateGraph or the readout would be
 * placed on old data. Lines go into the draw pool as actions carrying their own copy of points and
 * state, since they run later on the render thread.
 */
#include "uigraph.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include <framework/core/logger.h>
#include <framework/graphics/bitmapfont.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/painter.h>
#include <framework/qvml/qvmlnode.h>
#include <framework/stdext/hash.h>

#include "uimanager.h"

namespace {

// A background whose alpha is at or below this is not drawn.
constexpr float MinVisibleOpacity = 0.003f;
// A quarter turn in radians, which makes the labels read upwards.
constexpr float VerticalTextAngle = -1.5707964f;
// The markers and texts of the hover and the labels, whatever the graphs' colours.
const Color FixedColor = Color::white;
const Color OutlineColor = Color::from8bit(0, 0, 0, 200);
const Color SoftOutlineColor = Color::from8bit(0, 0, 0, 150);

// Can still be null when neither font is set, so callers test the result before drawing.
const BitmapFontPtr& graphFont()
{
    const BitmapFontPtr& font = g_fonts.getDefaultWidgetFont();
    return font ? font : g_fonts.getDefaultFont();
}

Size textSize(const std::string& text)
{
    const BitmapFontPtr& font = graphFont();
    return font ? font->calculateTextBoxSize(text) : Size(0, 0);
}

// Horizontal distance between neighbouring samples over the width.
float sampleStep(const int width, const size_t count)
{
    // The samples span the full width, so there is one step fewer than samples: width 200 with 5
    // samples gives 50. A single sample would otherwise divide by zero.
    return count >= 3 ? static_cast<float>(width) / static_cast<float>(count - 1) : static_cast<float>(width);
}

struct Span
{
    int64_t low;
    int64_t high;
    // hi - lo, or 1 when they are equal; 64 bits, so that the full 32-bit range cannot overflow.
    double range;
};

// The values must not be empty, because both iterators are dereferenced; the callers check this
// first.
Span spanOf(const std::deque<int32_t>& values)
{
    const auto [low, high] = std::minmax_element(values.begin(), values.end());
    const int64_t range = static_cast<int64_t>(*high) - *low;
    return { *low, *high, range == 0 ? 1.0 : static_cast<double>(range) };
}

// Screen y grows downwards, so the lowest value lies at the bottom and the highest at the top.
// With top 10, height 100 and a span of 0 to 50, the value 25 gives 110 - 0.5 * 100 = 60. When all
// samples are equal, value - low is 0 and the line lies on the bottom.
float valueY(const Rect& dest, const int64_t value, const Span& span)
{
    const float height = static_cast<float>(dest.height());
    return static_cast<float>(dest.top()) + height
        - static_cast<float>(static_cast<double>(value - span.low) / span.range) * height;
}

// One connected line drawn on the render thread with the pool's state as it is now.
void queueLine(std::vector<PointF> points, const int width, const Color& color)
{
    const DrawPool* pool = g_drawPool.getCurrentPool();
    if (!pool || points.size() < 2)
        return;
    // Read now and captured by value: by the time the action runs, the pool may have moved on to
    // another clip, opacity or transform.
    const Rect clip = pool->getClipRect();
    const float opacity = pool->getOpacity();
    const Matrix3 transform = pool->getTransformMatrix();
    // What the line shows, so that a pool that keeps unchanged frames sees a changed one.
    uint64_t hash = stdext::hash_combine(static_cast<uint64_t>(width) + 1, color.rgba());
    hash = stdext::hash_combine(hash, DrawPool::rectHash(clip));
    hash = stdext::hash_combine(hash, transform.hash());
    hash = stdext::hash_combine(hash, stdext::hash_float(opacity));
    for (const PointF& point : points)
        hash = stdext::hash_combine(
            stdext::hash_combine(hash, stdext::hash_float(point.x)), stdext::hash_float(point.y));
    // The lowest bit of the hash is forced on, so the value handed over is never zero.
    g_drawPool.addAction(
        [points = std::move(points), width, color, clip, opacity, transform] {
            if (!g_painter)
                return;
            g_painter->setClipRect(clip);
            g_painter->setOpacity(opacity);
            g_painter->setTransformMatrix(transform);
            g_painter->drawLine(points, width, color);
        },
        hash | 1);
}

} // namespace

void UIGraph::clear()
{
    m_graphs.clear();
    m_needsUpdate = true;
}

size_t UIGraph::createGraph()
{
    m_graphs.emplace_back();
    return m_graphs.size();
}

// The pointer leads into the vector, so a later createGraph or clear can invalidate it.
const UIGraph::Graph* UIGraph::getGraph(const size_t index) const
{
    return index >= 1 && index <= m_graphs.size() ? &m_graphs[index - 1] : nullptr;
}

UIGraph::Graph* UIGraph::graphAt(const size_t index, const char* method)
{
    if (index >= 1 && index <= m_graphs.size())
        return &m_graphs[index - 1];
    g_logger.warning("[UIGraph::{} ({})] Graph of index {} out of bounds.", method, getId(), index);
    return nullptr;
}

void UIGraph::addValue(const size_t index, const int32_t value, const bool ignoreSmallValues)
{
    if (index < 1 || index > m_graphs.size()) {
        g_logger.warning("[UIGraph::addValue ({})] Graph of index {} out of bounds. Use:\n"
                         "    if graph:getGraphsCount() == 0 then\n"
                         "        graph:createGraph()\n"
                         "        graph:setLineWidth(1, 1)\n"
                         "        graph:setLineColor(1, \"#FF0000\")\n"
                         "    end\n"
                         "    graph:addValue(1,value)",
            getId(), index);
        return;
    }
    Graph& graph = m_graphs[index - 1];
    // The counter grows only when both the new and the newest stored sample are 2 or less. If the
    // newest is 1 and zeros keep coming, ten are dropped, the eleventh is stored and the count
    // starts again; a larger sample also resets it. The first sample of an empty graph is stored
    // whatever its size. The counter belongs to the widget, not to one graph.
    if (ignoreSmallValues) {
        if (!graph.values.empty() && value <= 2 && graph.values.back() <= 2 && ++m_ignores <= SmallValueRun)
            return;
        m_ignores = 0;
    }
    graph.values.push_back(value);
    // A loop, because setCapacity may have lowered the limit by more than one since the last
    // sample. With a capacity of 0 the new sample itself is removed again.
    while (graph.values.size() > m_capacity)
        graph.values.pop_front();
    m_needsUpdate = true;
}

void UIGraph::setCapacity(const int32_t capacity)
{
    // A negative capacity would become an enormous unsigned one and keep every sample for ever.
    if (capacity < 0) {
        g_logger.warning(
            "[UIGraph::setCapacity ({})] A capacity of {} is refused; it stays {}.", getId(), capacity, m_capacity);
        return;
    }
    m_capacity = static_cast<uint64_t>(capacity);
    m_needsUpdate = true;
}

void UIGraph::setLineWidth(const size_t index, const int32_t width)
{
    if (Graph* graph = graphAt(index, "setLineWidth")) {
        graph->width = width;
        m_needsUpdate = true;
    }
}

// The colour is read at each draw and is not part of the vertices, so no rebuild is requested.
void UIGraph::setLineColor(const size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setLineColor"))
        graph->lineColor = color;
}

void UIGraph::setInfoText(const size_t index, const std::string& text)
{
    if (Graph* graph = graphAt(index, "setInfoText"))
        graph->infoText = text;
}

void UIGraph::setInfoLineColor(const size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setInfoLineColor"))
        graph->infoLineColor = color;
}

void UIGraph::setTextBackground(const size_t index, const Color& color)
{
    if (Graph* graph = graphAt(index, "setTextBackground"))
        graph->textBackground = color;
}

// updateGraph builds the vertices of hidden graphs too, so showing one again needs no rebuild.
void UIGraph::setGraphVisible(const size_t index, const bool visible)
{
    if (Graph* graph = graphAt(index, "setGraphVisible"))
        graph->visible = visible;
}

std::string UIGraph::formatValue(const int64_t value)
{
    // The magnitude in 64 bits: that of the lowest 32-bit value does not fit in 32.
    const uint64_t magnitude = value < 0 ? 0 - static_cast<uint64_t>(value) : static_cast<uint64_t>(value);
    const char* const sign = value < 0 ? "-" : "";
    if (magnitude < 1000)
        return fmt::format("{}{}", sign, magnitude);
    if (magnitude < 1000000) {
        // Whole thousands lose their decimal: 2000 gives "2K", while 12340 gives "12.3K".
        const float thousands = static_cast<float>(magnitude) / 1000.0f;
        if (thousands == std::trunc(thousands))
            return fmt::format("{}{}K", sign, static_cast<uint64_t>(thousands));
        return fmt::format("{}{:.1f}K", sign, thousands);
    }
    // From 100 million on the fraction is cut, not rounded: 150700000 gives "150KK", while 2540000
    // gives "2.5KK".
    const float millions = static_cast<float>(magnitude) / 1000000.0f;
    if (millions >= 100.0f || millions == std::trunc(millions))
        return fmt::format("{}{}KK", sign, static_cast<uint64_t>(millions));
    return fmt::format("{}{:.1f}KK", sign, millions);
}

void UIGraph::updateGraph()
{
    if (!m_needsUpdate)
        return;
    // Returning before the flag is cleared keeps the rebuild pending until the widget has a usable
    // rect.
    const Rect dest = getPaddingRect();
    if (!dest.isValid())
        return;
    m_needsUpdate = false;
    m_hoverStale = true;

    // These stand when there are no samples. Each graph is scaled to its own span, and each one
    // with samples overwrites both labels, so they show the extremes of the last such graph.
    m_minValue = "0";
    m_maxValue = "1";
    for (Graph& graph : m_graphs) {
        graph.vertices.clear();
        if (graph.values.empty())
            continue;
        const Span span = spanOf(graph.values);
        const float step = sampleStep(dest.width(), graph.values.size());
        graph.vertices.reserve(graph.values.size());
        for (size_t i = 0; i < graph.values.size(); ++i) {
            const float x = static_cast<float>(dest.left()) + static_cast<float>(i) * step;
            graph.vertices.emplace_back(static_cast<int>(x), static_cast<int>(valueY(dest, graph.values[i], span)));
        }
        m_minValue = formatValue(span.low);
        m_maxValue = formatValue(span.high);
    }
}

// The text rect and the marker hold absolute positions, so this must run after every move of
// infoRect. With the box top at 100 and a text height of 14, the center is 110, the text starts at
// 104 and the marker at 106.
void UIGraph::placeInfoInBox(Graph& graph)
{
    const Rect& box = graph.infoRect;
    const int h = graph.infoTextSize.height();
    const int w = graph.infoTextSize.width();
    const int center = box.top() + (h + 7) / 2;
    graph.infoTextRect = Rect(box.right() - w - 3, center - (h - 1) / 2, w, h);
    graph.infoIndicator.moveTo(
        static_cast<int>(static_cast<float>(box.left()) + static_cast<float>(h - 2) / 2.0f), center - 4);
}

bool UIGraph::updateGraphInfo(Graph& graph, const Rect& dest, const int mouseX, const bool force)
{
    if (graph.values.empty())
        return false;
    const size_t count = graph.values.size();
    const float step = sampleStep(dest.width(), count);
    // Clamped as a float first: a mouse far outside must not overflow the integer.
    const float last = static_cast<float>(count - 1);
    // Adding a half before the cut picks the nearest sample: with a step of 50, a mouse 80 pixels
    // in gives 2.1 and so index 2, while 70 pixels gives 1.9 and index 1.
    const float position = std::clamp(static_cast<float>(mouseX - dest.left()) / step + 0.5f, 0.0f, last);
    // A very large count can round up when turned into a float, so the index is limited once more
    // as an integer.
    const int64_t index = std::min(static_cast<int64_t>(position), static_cast<int64_t>(count) - 1);
    // The same index may hold another value after samples were added or the widget moved; force
    // covers that case.
    if (index == graph.infoIndex && !force)
        return false;
    graph.infoIndex = static_cast<int32_t>(index);

    const int32_t value = graph.values[static_cast<size_t>(index)];
    const float px = static_cast<float>(index) * step + static_cast<float>(dest.left());
    graph.infoLine = { Point(static_cast<int>(px), dest.top()), Point(static_cast<int>(px), dest.bottom()) };
    graph.infoValue = fmt::format("{} {}", graph.infoText, formatValue(value));

    // Uses the same scale as the vertices, so the point lies on the drawn line.
    const float py = valueY(dest, value, spanOf(graph.values));
    graph.infoTextSize = textSize(graph.infoValue);
    const int w = graph.infoTextSize.width();
    const int h = graph.infoTextSize.height();

    // Centres the box vertically on the sample.
    const int top = static_cast<int>(py - static_cast<float>(h + 8) / 2.0f);
    int left = 0;
    int right = 0;
    // The box goes to the side with more room, 10 pixels from the line. For a sample in the right
    // half at 180 with a text width of 60, right is 170 and left is 170 - 60 - 23 = 87.
    if (px >= static_cast<float>(dest.left()) + static_cast<float>(dest.right() - dest.left()) / 2.0f) {
        right = static_cast<int>(px - 10.0f);
        left = right - w - 23;
    } else {
        left = static_cast<int>(px + 10.0f);
        right = left + w + 23;
    }
    graph.infoRect = Rect(Point(left, top), Point(right, top + h + 7));
    placeInfoInBox(graph);

    graph.infoPointInner.moveTo(static_cast<int>(px - 3.0f), static_cast<int>(py - 3.0f));
    // One pixel up and left of the inner square, so the larger outer one shows as a rim around it.
    graph.infoPointOuter.moveTo(graph.infoPointInner.left() - 1, graph.infoPointInner.top() - 1);
    graph.originalInfoRect = graph.infoRect;
    return true;
}

void UIGraph::separateInfoBoxes(const Rect& dest)
{
    // Starting again from the boxes as first placed keeps the shifts of earlier passes from adding
    // up.
    for (Graph& graph : m_graphs) {
        graph.infoRect = graph.originalInfoRect;
        placeInfoInBox(graph);
    }
    const auto overlaps = [](const Rect& a, const Rect& b) {
        return a.left() <= b.right() && b.left() <= a.right() && a.top() <= b.bottom() && b.top() <= a.bottom();
    };
    for (size_t i = 0; i < m_graphs.size(); ++i) {
        Graph& graph = m_graphs[i];
        if (!graph.visible || graph.infoIndex < 0)
            continue;
        for (size_t j = 0; j < m_graphs.size(); ++j) {
            const Graph& other = m_graphs[j];
            if (j == i || !other.visible || other.infoIndex < 0)
                continue;
            Rect& box = graph.infoRect;
            // The box first tries the place above the other one, is held at the top edge of the
            // graph, and goes below if it still overlaps there. If the other spans 40 to 60 and
            // the box is 21 high, it moves to 17; with the graph's top at 30 it is put at 30,
            // overlaps again and ends at 62.
            if (overlaps(box, other.infoRect))
                box.moveTo(box.left(), other.infoRect.top() - 2 - box.height());
            if (box.top() < dest.top())
                box.moveTo(box.left(), dest.top());
            if (overlaps(box, other.infoRect))
                box.moveTo(box.left(), other.infoRect.bottom() + 2);
            placeInfoInBox(graph);
        }
    }
}

bool UIGraph::updateHover(const int mouseX)
{
    const Rect dest = getPaddingRect();
    if (!dest.isValid())
        return false;
    // Taken only once the rect is known to be valid, so a failed attempt does not lose the
    // request.
    const bool force = std::exchange(m_hoverStale, false);
    bool changed = false;
    bool placed = false;
    for (Graph& graph : m_graphs) {
        if (!graph.visible)
            continue;
        // The call stands left of the || so that it runs for each visible graph; the other way
        // round, the first change would skip the rest.
        changed = updateGraphInfo(graph, dest, mouseX, force) || changed;
        placed = placed || graph.infoIndex >= 0;
    }
    if (changed)
        separateInfoBoxes(dest);
    // Tells whether there is something to draw, not whether it changed, so the readout stays while
    // the mouse rests.
    return placed;
}

void UIGraph::drawOutlinedText(const std::string& text, const Rect& rect, const Fw::AlignmentFlag align) const
{
    const BitmapFontPtr& font = graphFont();
    if (!font || text.empty())
        return;
    static constexpr std::array<Point, 4> Sides { Point(-1, 0), Point(1, 0), Point(0, -1), Point(0, 1) };
    static constexpr std::array<Point, 4> Corners { Point(-1, -1), Point(1, -1), Point(-1, 1), Point(1, 1) };
    // The eight shifted copies form the outline; the text itself comes last so that it lies on top
    // of them.
    for (const Point& offset : Sides)
        font->drawText(text, rect.translated(offset), OutlineColor, align);
    for (const Point& offset : Corners)
        font->drawText(text, rect.translated(offset), SoftOutlineColor, align);
    font->drawText(text, rect, FixedColor, align);
}

void UIGraph::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    if (getBackgroundColor().a() > MinVisibleOpacity)
        drawBackground(getRect());
    drawBorder(getRect());

    updateGraph();
    const Rect dest = getPaddingRect();

    for (const Graph& graph : m_graphs) {
        // A line needs two points. A graph with one sample draws no line but can still show its
        // hover.
        if (!graph.visible || graph.vertices.size() < 2)
            continue;
        std::vector<PointF> points;
        points.reserve(graph.vertices.size());
        for (const Point& vertex : graph.vertices)
            points.emplace_back(static_cast<float>(vertex.x), static_cast<float>(vertex.y));
        queueLine(std::move(points), graph.width, graph.lineColor);
    }

    // The tests run left to right, so without a hovering mouse no hover is computed and
    // m_hoverStale stays set for the next time.
    if (m_showInfo && isHovered() && updateHover(g_ui.getMousePosition().x)) {
        const auto shown = [](const Graph& graph) { return graph.visible && graph.infoIndex >= 0; };
        // Three passes over the graphs put all info lines below all points, and those below all
        // boxes, whatever the order of the graphs.
        for (const Graph& graph : m_graphs) {
            if (shown(graph))
                queueLine({ PointF(graph.infoLine[0]), PointF(graph.infoLine[1]) }, 1, graph.infoLineColor);
        }
        for (const Graph& graph : m_graphs) {
            if (!shown(graph))
                continue;
            g_drawPool.addFilledRect(graph.infoPointOuter, FixedColor);
            g_drawPool.addFilledRect(graph.infoPointInner, graph.lineColor);
        }
        const BitmapFontPtr& font = graphFont();
        for (const Graph& graph : m_graphs) {
            if (!shown(graph))
                continue;
            g_drawPool.addFilledRect(graph.infoRect, graph.textBackground);
            g_drawPool.addFilledRect(graph.infoIndicator, graph.lineColor);
            if (font)
                font->drawText(graph.infoValue, graph.infoTextRect, FixedColor, Fw::AlignLeftCenter);
        }
    }

    if (!dest.isValid())
        return;
    if (!m_title.empty())
        drawOutlinedText(m_title, dest, Fw::AlignTopCenter);

    if (m_showLabels) {
        // Both labels run upwards along the left edge: the highest value ends at the top, the lowest
        // starts at the bottom.
        const auto drawVertical = [this](const std::string& text, const Point& pivot) {
            const Size size = textSize(text);
            // The push and pop keep the rotation from reaching whatever is drawn next.
            g_drawPool.pushTransformMatrix();
            g_drawPool.rotate(static_cast<float>(pivot.x), static_cast<float>(pivot.y), VerticalTextAngle);
            drawOutlinedText(text, Rect(pivot, size), Fw::AlignTopLeft);
            g_drawPool.popTransformMatrix();
        };
        // The turned text extends upwards from its pivot, so the pivot sits one text width below
        // the top edge: top 10 and width 30 give 39, and the text covers 10 to 39.
        drawVertical(m_maxValue, Point(dest.left(), dest.top() + textSize(m_maxValue).width() - 1));
        drawVertical(m_minValue, Point(dest.left(), dest.bottom()));
    }
}

void UIGraph::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    UIWidget::onStyleApply(styleName, styleNode);
    for (const QVMLNodePtr& node : styleNode->children()) {
        const std::string& tag = node->tag();
        if (tag == "capacity")
            setCapacity(node->value<int32_t>());
        else if (tag == "title")
            setTitle(node->value<std::string>());
        else if (tag == "show-labels")
            setShowLabels(node->value<bool>());
        else if (tag == "show-info")
            setShowInfo(node->value<bool>());
    }
}

void UIGraph::onGeometryChange(const Rect& oldRect, const Rect& newRect)
{
    // The vertices are absolute positions, so even a move without a resize makes them outdated.
    UIWidget::onGeometryChange(oldRect, newRect);
    m_needsUpdate = true;
}

void UIGraph::onLayoutUpdate()
{
    UIWidget::onLayoutUpdate();
    m_needsUpdate = true;
}

void UIGraph::onVisibilityChange(const bool visible)
{
    UIWidget::onVisibilityChange(visible);
    // Hiding drops a pending rebuild; showing always requests one, so samples added in between
    // still appear.
    m_needsUpdate = visible;
}
