// The drawing the widgets that show one thing (item, effect, missile) share: the widget's parts
// under the thing, the thing through a frame buffer into the padding rect, and the parts over it.
#pragma once

#include <framework/ui/uiwidget.h>

#include <client/objects/thing.h>

namespace uithingframe {

// The background when it shows at all, then the image.
void drawUnder(UIWidget& widget);
// The thing, animated and without light, at the bottom-right of a frame as large as its trimmed
// drawing (at least a sprite), so that a large thing is shrunk into the rect whole.
void drawThing(const UIWidget& widget, Thing& thing, int flip = 0);
// Border, icon and text over the thing.
void drawOver(UIWidget& widget);

} // namespace uithingframe
