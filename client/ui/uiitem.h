// A widget that shows one game item: inventory slots, containers, trade and market lists. It draws
// the item into a frame buffer copied into its padding rect, then the stack count, the remaining
// duration and the charges over it. Scripts hear "onItemChange" on every change of the item.
// Logic thread.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include <framework/ui/uiwidget.h>

#include <client/objects/item.h>

class UIItem : public UIWidget
{
public:
    UIItem();

    // The count text: the number up to 999, "1,000" to "9,999", then thousands as "10K".
    static std::string formatCount(int count);
    // The duration text: "59s", "1m00" to "59m59", then "1h00m".
    static std::string formatDuration(uint32_t seconds);

    void drawSelf(DrawPoolType drawPane) override;

    // Goes to the item, not to the widget's own shader.
    void setShader(const std::string& name) override;
    bool hasShader() const override;

    // 0 drops the item; another id changes the held item's id or makes a new item.
    void setItemId(int id);
    // The count or subtype of the held item; the event fires with or without one.
    void setItemCount(int count);
    void setItemSubType(const int subType) { setItemCount(subType); }
    void setItemVisible(const bool visible) { m_itemVisible = visible; }
    // Shares the item; nil keeps the id asked for last.
    void setItem(const ItemPtr& item);
    void setVirtual(const bool isVirtual) { m_virtual = isVirtual; }
    void setShowCount(const bool show) { m_showCount = show; }
    void setShowDuration(bool show);
    void setShowCharges(bool show);
    // A count of 1 or more is shown in place of the item's own.
    void setDisplayCount(const int count) { m_displayCount = count; }
    void clearItem() { setItemId(0); }
    void setFlipDirection(uint8_t direction);

    int getItemId() const { return m_item ? static_cast<int>(m_item->getId()) : 0; }
    int getItemCount() const { return m_item ? m_item->getCount() : 0; }
    int getItemSubType() const { return m_item ? m_item->getSubType() : 0; }
    int getItemCountOrSubType() const { return m_item ? m_item->getCountOrSubType() : 0; }
    const ItemPtr& getItem() const { return m_item; }
    bool isVirtual() const { return m_virtual; }
    bool isItemVisible() const { return m_itemVisible; }
    bool isShowingId() const { return m_showId; }
    bool isShowingCount() const { return m_showCount; }
    int getDisplayCount() const { return m_displayCount; }
    uint8_t getFlipDirection() const { return m_flipDirection; }

    // The count the widget shows, 0 for none.
    int shownCount() const;

protected:
    void onStyleApply(const std::string& styleName, const QVMLNodePtr& styleNode) override;

private:
    void drawTexts(const Rect& rect) const;

    std::string m_shaderName;
    ItemPtr m_item;
    int m_itemId { 0 };
    int m_displayCount { 0 };
    uint8_t m_flipDirection { 0 };
    bool m_virtual { false };
    bool m_showId { false };
    bool m_itemVisible { true };
    bool m_showCount { true };
    bool m_showDuration { false };
    bool m_showCharges { false };
};

using UIItemPtr = std::shared_ptr<UIItem>;
