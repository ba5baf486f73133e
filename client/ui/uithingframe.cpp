#include "uithingframe.h"

#include <algorithm>

#include <framework/graphics/drawpoolmanager.h>

#include <client/core/gameconfig.h>

namespace uithingframe {

namespace {

// A background this transparent draws nothing worth a record.
constexpr float VisibleAlpha = 0.003f;

} // namespace

void drawUnder(UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    if (widget.getBackgroundColor().a() > VisibleAlpha)
        widget.drawBackground(rect);
    widget.drawImage(rect);
}

void drawThing(const UIWidget& widget, Thing& thing, const int flip)
{
    const int sprite = g_gameConfig.getSpriteSize();
    const int size = std::max(sprite, thing.getExactSize());
    g_drawPool.bindFrameBuffer(Size(size, size), Color::white);
    const Point displacement = thing.getDisplacement();
    thing.draw(Point(size - sprite + displacement.x, size - sprite + displacement.y), true, nullptr);
    g_drawPool.releaseFrameBuffer(widget.getPaddingRect(), flip);
}

void drawOver(UIWidget& widget)
{
    const Rect& rect = widget.getRect();
    widget.drawBorder(rect);
    widget.drawIcon(rect);
    widget.drawText(rect);
}

} // namespace uithingframe
