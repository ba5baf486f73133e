/*
 * Draws one item within the thing frame and writes its count, duration and charges over it. The
 * widget keeps the wanted id in m_itemId beside the item itself, and drawSelf puts that id and the
 * widget's colour back on the item before drawing. A display count of 1 or more takes the place of
 * the item's own count until another id or item is set.
 */
#include "uiitem.h"

#include <fmt/format.h>

#include <framework/graphics/bitmapfont.h>
#include <framework/qvml/qvmlnode.h>

#include <client/core/gameconfig.h>

#include "uithingframe.h"

namespace {

const Color CountColor = Color::from8bit(191, 191, 191);

} // namespace

UIItem::UIItem()
{
    setProp(PropDraggable, true);
}

std::string UIItem::formatCount(const int count)
{
    if (count <= 999)
        return std::to_string(count);
    // 1005 becomes 1,005, the remainder padded to three digits; from 10000 up it is cut off, not
    // rounded, so 19999 reads 19K.
    if (count <= 9999)
        return fmt::format("{},{:03d}", count / 1000, count % 1000);
    return fmt::format("{}K", count / 1000);
}

// Shows the two largest units: 3725 seconds give 1h02m, 125 give 2m05 and 45 give 45s.
std::string UIItem::formatDuration(const uint32_t seconds)
{
    if (seconds >= 3600)
        return fmt::format("{}h{:02}m", seconds / 3600, seconds % 3600 / 60);
    if (seconds < 60)
        return fmt::format("{}s", seconds);
    return fmt::format("{}m{:02}", seconds / 60, seconds % 60);
}

void UIItem::setItemId(const int id)
{
    m_itemId = id;
    m_displayCount = 0;
    // An item already held gets the new id in place, which whoever shares it sees too; a new one
    // is made only when none is held.
    if (id == 0)
        m_item.reset();
    else if (m_item)
        m_item->setId(static_cast<uint32_t>(id));
    else
        m_item = Item::create(id);
    if (m_item)
        m_item->setShader(m_shaderName);
    // Runs for id 0 as well, so a handler has to cope with a widget that holds no item.
    callLuaField("onItemChange");
}

void UIItem::setItemCount(const int count)
{
    if (m_item)
        m_item->setCount(count);
    callLuaField("onItemChange");
}

void UIItem::setItem(const ItemPtr& item)
{
    m_item = item;
    m_displayCount = 0;
    // Without this copy the next draw would force the former id onto the new item.
    if (m_item)
        m_itemId = static_cast<int>(m_item->getId());
    callLuaField("onItemChange");
}

void UIItem::setShowDuration(const bool show)
{
    m_showDuration = show;
    repaint();
}

void UIItem::setShowCharges(const bool show)
{
    m_showCharges = show;
    repaint();
}

void UIItem::setFlipDirection(const uint8_t direction)
{
    m_flipDirection = direction;
    repaint();
}

void UIItem::setShader(const std::string& name)
{
    m_shaderName = name;
    if (m_item)
        m_item->setShader(name);
}

bool UIItem::hasShader() const
{
    return m_item && m_item->getShader() != nullptr;
}

int UIItem::shownCount() const
{
    if (!m_showCount || !m_item)
        return 0;
    // A display count of 1 is shown, unlike a stack's own count of 1.
    if (m_displayCount >= 1)
        return m_displayCount;
    // A single piece of a stack, and anything that does not stack, shows no number.
    const int count = m_item->isStackable() ? m_item->getCountOrSubType() : 0;
    return count > 1 ? count : 0;
}

void UIItem::drawSelf(const DrawPoolType drawPane)
{
    if (drawPane != FOREGROUND)
        return;
    uithingframe::drawUnder(*this);
    if (m_itemVisible && m_item) {
        if (static_cast<int>(m_item->getId()) != m_itemId)
            m_item->setId(static_cast<uint32_t>(m_itemId));
        if (m_item->getColor() != getColor())
            m_item->setColor(getColor());
        uithingframe::drawThing(*this, *m_item, m_flipDirection);
        // Has to stay inside this branch: drawTexts reads m_item without testing it.
        drawTexts(getRect());
    }
    uithingframe::drawOver(*this);
}

void UIItem::drawTexts(const Rect& rect) const
{
    const BitmapFontPtr& itemFont = g_gameConfig.getItemCountFont();
    const BitmapFontPtr& font = itemFont ? itemFont : getFont();
    if (!font)
        return;
    // Each text has its own corner, so all three can show at once; a zero value draws nothing.
    if (const int count = shownCount(); count > 0)
        font->drawText(formatCount(count), rect, CountColor, Fw::AlignBottomRight);
    if (m_showDuration) {
        if (const uint32_t seconds = m_item->getDurationTime(); seconds != 0)
            font->drawText(formatDuration(seconds), rect, Color::white, Fw::AlignBottomLeft);
    }
    if (m_showCharges) {
        if (const uint32_t charges = m_item->getCharges(); charges != 0)
            font->drawText(std::to_string(charges), rect.translated(Point(2, 2)), Color::white, Fw::AlignTopLeft);
    }
}

void UIItem::onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode)
{
    // The widget's own keys first, in the style's order; a value that does not read stops here
    // with the keys before it applied.
    for (const QVMLNodePtr& node : styleNode->children()) {
        // The order of keys matters: item-count reaches only an item that exists, so item-id has
        // to stand before it.
        const std::string& tag = node->tag();
        if (tag == "item-id")
            setItemId(node->value<int>());
        else if (tag == "item-count")
            setItemCount(node->value<int>());
        else if (tag == "item-visible")
            setItemVisible(node->value<bool>());
        else if (tag == "virtual")
            setVirtual(node->value<bool>());
        else if (tag == "show-id")
            m_showId = node->value<bool>();
        else if (tag == "always-show-count")
            setShowCount(node->value<bool>());
        else if (tag == "flip-direction")
            setFlipDirection(static_cast<uint8_t>(node->value<int>()));
    }
    UIWidget::onStyleApply(styleName, styleNode);
}
