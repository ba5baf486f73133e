// How a widget becomes draw-pool records: the walk over the tree with clipping, rotation and the
// lower-opacity rule, and the widget's own parts (background, border, image, icon). Runs on the
// builder of the foreground pool while the logic thread only reads the tree.
#include <array>

#include <framework/graphics/animatedtexture.h>
#include <framework/graphics/coordsbuffer.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/texture.h>
#include <framework/graphics/textureatlas.h>

#include "uimanager.h"
#include "uiwidget.h"

namespace {

// Below this a widget is not drawn at all: nothing of it would show.
constexpr float MinVisibleOpacity = 0.003f;
constexpr float DegreesToRadians = 0.017453293f;

const Color DebugBoxColor = Color::green;
const Color FocusedDebugBoxColor = Color::yellow;

// A rect of the size placed inside the outer rect by the alignment; an axis without a flag is
// centred.
Rect alignedIn(const Size& size, const Rect& outer, const Fw::AlignmentFlag align)
{
    int x = outer.left() + (outer.width() - size.width()) / 2;
    int y = outer.top() + (outer.height() - size.height()) / 2;
    if (align & Fw::AlignLeft)
        x = outer.left();
    else if (align & Fw::AlignRight)
        x = outer.right() - size.width() + 1;
    if (align & Fw::AlignTop)
        y = outer.top();
    else if (align & Fw::AlignBottom)
        y = outer.bottom() - size.height() + 1;
    return Rect(x, y, size.width(), size.height());
}

Rect fromEdges(const int x1, const int y1, const int x2, const int y2)
{
    return Rect(Point(x1, y1), Point(x2, y2));
}

// Sets the pool's draw order for one part and puts it back to 0 when done.
class DrawOrderScope
{
public:
    explicit DrawOrderScope(const uint8_t order) { g_drawPool.setDrawOrder(order); }
    ~DrawOrderScope() { g_drawPool.setDrawOrder(0); }
    DrawOrderScope(const DrawOrderScope&) = delete;
    DrawOrderScope& operator=(const DrawOrderScope&) = delete;
};

} // namespace

void UIWidget::draw(const Rect& visibleRect, const DrawPoolType drawPane)
{
    const bool clips = isClipping();
    Rect oldClipRect;
    if (clips) {
        oldClipRect = g_drawPool.getClipRect();
        g_drawPool.setClipRect(visibleRect);
    }

    // NaN counts as turned: it is not 0.
    const bool rotated = m_rotation != 0.0f;
    if (rotated) {
        g_drawPool.pushTransformMatrix();
        g_drawPool.rotate(static_cast<float>((m_rect.left() + m_rect.right()) / 2),
            static_cast<float>((m_rect.top() + m_rect.bottom()) / 2), m_rotation * DegreesToRadians);
    }

    drawSelf(drawPane);

    if (hasChildren()) {
        if (clips) {
            const Rect padding = getPaddingRect();
            const Rect inner = visibleRect.intersects(padding) ? visibleRect.intersection(padding) : Rect();
            g_drawPool.setClipRect(inner.isValid() ? inner : fromEdges(0, 0, -1, -1));
        }
        drawChildren(visibleRect, drawPane);
    }

    if (rotated)
        g_drawPool.popTransformMatrix();
    if (clips)
        g_drawPool.setClipRect(oldClipRect);
}

void UIWidget::drawChildren(const Rect& visibleRect, const DrawPoolType drawPane)
{
    for (const UIWidgetPtr& child : m_children) {
        if (!child->hasProp(PropVisible) || child->m_opacity <= MinVisibleOpacity || child->m_display == DisplayNone)
            continue;
        const Rect& childRect = child->m_rect;
        if (!childRect.isValid() && !child->isOnHtml())
            continue;
        // Children outside the visible part are skipped before any draw call, so a hidden or
        // scrolled-away subtree costs nothing; a box whose overflow is visible lets its children
        // draw outside it (badges, tooltips and menus of a page), within what it may show itself.
        Rect childVisibleRect = visibleRect;
        if (childRect.intersects(visibleRect))
            childVisibleRect = childRect.intersection(visibleRect);
        else if (m_overflow != OverflowVisible)
            continue;

        // The lower of the two opacities applies: they do not multiply.
        const float oldOpacity = g_drawPool.getOpacity();
        if (oldOpacity > child->m_opacity)
            g_drawPool.setOpacity(child->m_opacity);

        child->draw(childVisibleRect, drawPane);

        if (drawPane == FOREGROUND && g_ui.isDrawingDebugBoxes())
            g_drawPool.addBoundingRect(
                childRect, child->hasState(Fw::FocusState) ? FocusedDebugBoxColor : DebugBoxColor, 1);

        g_drawPool.setOpacity(oldOpacity);
    }
}

void UIWidget::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    // A widget's shader covers its own parts; its children choose their own.
    const bool shaded = m_shader != nullptr;
    PainterShaderProgramPtr oldShader;
    if (shaded) {
        if (const DrawPool* pool = g_drawPool.getCurrentPool())
            oldShader = pool->getShaderProgram();
        g_drawPool.setShaderProgram(m_shader);
    }
    drawBackground(m_rect);
    drawBorder(m_rect);
    drawImage(m_rect);
    drawIcon(m_rect);
    drawText(m_rect);
    if (shaded)
        g_drawPool.setShaderProgram(oldShader);
}

void UIWidget::drawBackground(const Rect& screenCoords) const
{
    if (m_backgroundColor.a8() == 0)
        return;
    Rect rect = screenCoords;
    rect.translate(m_backgroundRect.topLeft());
    if (m_backgroundRect.isValid())
        rect.setBottomRight(screenCoords.topLeft() + m_backgroundRect.bottomRight());
    const DrawOrderScope order(m_drawOrders[DrawBackground]);
    g_drawPool.addFilledRect(rect, m_backgroundColor);
}

void UIWidget::drawBorder(const Rect& screenCoords) const
{
    const int x1 = screenCoords.left();
    const int y1 = screenCoords.top();
    const int x2 = screenCoords.right();
    const int y2 = screenCoords.bottom();
    const std::array<Rect, 4> sides {
        fromEdges(x1, y1, x2, y1 + m_borderWidth[SideTop] - 1),
        fromEdges(x2 - m_borderWidth[SideRight] + 1, y1, x2, y2),
        fromEdges(x1, y2 - m_borderWidth[SideBottom] + 1, x2, y2),
        fromEdges(x1, y1, x1 + m_borderWidth[SideLeft] - 1, y2),
    };
    const DrawOrderScope order(m_drawOrders[DrawBorder]);
    for (size_t side = 0; side < sides.size(); ++side) {
        if (m_borderWidth[side] > 0)
            g_drawPool.addFilledRect(sides[side], m_borderColor[side]);
    }
}

TexturePtr UIWidget::currentImageTexture()
{
    if (hasProp(PropImageIndividualAnimation) && m_imageTexture->isAnimatedTexture())
        return std::static_pointer_cast<AnimatedTexture>(m_imageTexture)
            ->get(m_imageAnimationFrame, m_imageAnimationTimer);
    return m_imageTexture;
}

void UIWidget::drawImage(const Rect& screenCoords)
{
    if (!m_imageTexture || !screenCoords.isValid())
        return;

    const TexturePtr texture = currentImageTexture();
    if (!texture)
        return;

    // Once the texture is in the pool's atlas the image is drawn from the atlas layer, so that
    // many images share one record.
    const AtlasRegion* region = nullptr;
    if (const DrawPool* pool = g_drawPool.getCurrentPool(); pool && pool->getAtlas())
        region = TextureAtlas::usableRegion(*texture, pool->getAtlas()->getKind());
    const Point regionOrigin = region ? Point(region->x, region->y) : Point();
    if (region != m_imageCachedRegion || regionOrigin != m_imageCachedRegionOrigin
        || texture.get() != m_imageCachedTexture) {
        m_imageCachedRegion = region;
        m_imageCachedRegionOrigin = regionOrigin;
        m_imageCachedTexture = texture.get();
        m_imageCachedScreenCoords = Rect();
    }

    if (!m_imageCoords)
        m_imageCoords = std::make_shared<CoordsBuffer>(64);
    if (screenCoords != m_imageCachedScreenCoords) {
        m_imageCoords->clear();
        m_imageCachedScreenCoords = screenCoords;
        Rect source = m_imageClip.isValid() ? m_imageClip : Rect(0, 0, texture->getWidth(), texture->getHeight());
        source.translate(regionOrigin);
        buildImageCoords(screenCoords, source);
    }

    const DrawOrderScope order(m_drawOrders[DrawImage]);
    g_drawPool.addTexturedCoordsBuffer(region ? region->layerTexture : texture, m_imageCoords, m_imageColor);
}

void UIWidget::buildImageCoords(const Rect& screenCoords, const Rect& source)
{
    Rect dest = screenCoords;
    dest.translate(m_imageRect.topLeft());
    if (m_imageRect.isValid())
        dest.setSize(m_imageRect.size());
    if (!dest.isValid() || !source.isValid())
        return;

    CoordsBuffer& coords = *m_imageCoords;
    const auto addTiled = [&coords](const Rect& to, const Rect& from) {
        if (to.isValid() && from.isValid())
            coords.addRepeatedRects(to, from);
    };

    if (hasProp(PropImageBordered)) {
        const int top = m_imageBorder[SideTop];
        const int right = m_imageBorder[SideRight];
        const int bottom = m_imageBorder[SideBottom];
        const int left = m_imageBorder[SideLeft];
        const int dx1 = dest.left(), dy1 = dest.top(), dx2 = dest.right(), dy2 = dest.bottom();
        const int sx1 = source.left(), sy1 = source.top(), sx2 = source.right(), sy2 = source.bottom();

        // The centre first, when anything of it is left between the borders.
        addTiled(fromEdges(dx1 + left, dy1 + top, dx2 - right, dy2 - bottom),
            fromEdges(sx1 + left, sy1 + top, sx2 - right, sy2 - bottom));
        // Corners.
        addTiled(
            fromEdges(dx1, dy1, dx1 + left - 1, dy1 + top - 1), fromEdges(sx1, sy1, sx1 + left - 1, sy1 + top - 1));
        addTiled(
            fromEdges(dx2 - right + 1, dy1, dx2, dy1 + top - 1), fromEdges(sx2 - right + 1, sy1, sx2, sy1 + top - 1));
        addTiled(fromEdges(dx1, dy2 - bottom + 1, dx1 + left - 1, dy2),
            fromEdges(sx1, sy2 - bottom + 1, sx1 + left - 1, sy2));
        addTiled(fromEdges(dx2 - right + 1, dy2 - bottom + 1, dx2, dy2),
            fromEdges(sx2 - right + 1, sy2 - bottom + 1, sx2, sy2));
        // Edges.
        addTiled(fromEdges(dx1 + left, dy1, dx2 - right, dy1 + top - 1),
            fromEdges(sx1 + left, sy1, sx2 - right, sy1 + top - 1));
        addTiled(fromEdges(dx2 - right + 1, dy1 + top, dx2, dy2 - bottom),
            fromEdges(sx2 - right + 1, sy1 + top, sx2, sy2 - bottom));
        addTiled(fromEdges(dx1 + left, dy2 - bottom + 1, dx2 - right, dy2),
            fromEdges(sx1 + left, sy2 - bottom + 1, sx2 - right, sy2));
        addTiled(fromEdges(dx1, dy1 + top, dx1 + left - 1, dy2 - bottom),
            fromEdges(sx1, sy1 + top, sx1 + left - 1, sy2 - bottom));
        return;
    }

    Rect from = source;
    if (hasProp(PropImageFixedRatio)) {
        // The middle of the texture at the widget's ratio: the excess is cut equally on both sides.
        const int64_t sourceWide = static_cast<int64_t>(source.width()) * dest.height();
        const int64_t destWide = static_cast<int64_t>(dest.width()) * source.height();
        if (sourceWide > destWide) {
            const int width = static_cast<int>(destWide / dest.height());
            from = Rect(source.left() + (source.width() - width) / 2, source.top(), width, source.height());
        } else if (sourceWide < destWide) {
            const int height = static_cast<int>(sourceWide / dest.width());
            from = Rect(source.left(), source.top() + (source.height() - height) / 2, source.width(), height);
        }
        if (!from.isValid())
            return;
    }
    if (hasProp(PropImageRepeated))
        coords.addRepeatedRects(dest, from);
    else
        coords.addRect(dest, from);
}

void UIWidget::drawIcon(const Rect& screenCoords) const
{
    if (!m_icon)
        return;
    Rect dest;
    if (m_iconRect.isValid()) {
        dest = m_iconRect;
        dest.translate(screenCoords.topLeft());
    } else if (m_iconAlign == Fw::AlignNone) {
        const Size size = m_iconClip.size();
        dest = Rect((screenCoords.left() + screenCoords.right()) / 2 - size.width() / 2,
            (screenCoords.top() + screenCoords.bottom()) / 2 - size.height() / 2, size.width(), size.height());
    } else {
        dest = alignedIn(m_iconClip.size(), screenCoords, m_iconAlign);
    }
    dest.translate(m_iconOffset);
    const DrawOrderScope order(m_drawOrders[DrawIcon]);
    g_drawPool.addTexturedRect(dest, m_icon, m_iconClip, m_iconColor);
}
