// A thing of the item category: grounds, walls, furniture, fluids, stacks and equipment. It picks
// its sprite pattern from its count, fluid or map position, animates in step with the clock and
// counts down a duration. Made by the protocol's item reader and by scripts; logic thread only.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include <client/things/thingtypemanager.h>

#include "thing.h"

class Item final : public Thing
{
public:
    // Of its own, so that a new item is not zeroed first and then given its fields.
    Item();

    // An id past the item types, or 0, gives an item of id 0.
    static ItemPtr create(int id);
    // Takes back a thing that leaves the map: an item that nothing else holds and that carries nothing
    // a new item lacks (attachments, script fields) is kept, as if destroyed, and handed out again by
    // create as a new item. A map description drops and makes thousands at once, and the shared
    // reference's counts cost locked instructions at each birth and death. Anything else is let go.
    static void recycle(ThingPtr&& thing);
    // The same for a stack's things known to be items, after each one's disappearance: what is not
    // kept leaves with its stack position and mark cleared. Every reference is taken.
    static void recycleStack(std::vector<ThingPtr>& items);
    // A copy with its own attachment lists holding the same effects and widgets.
    ItemPtr clone() const;

    // The item's frame for its patterns and phase in its colour, between the attached effects below
    // and above it, then its mark or highlight; nothing while an attached effect hides it.
    void draw(const Point& dest, bool drawThings = true, LightSink* lightView = nullptr) override;
    void drawLight(const Point& dest, LightSink* lightView) override;
    void setId(uint32_t id) override;
    bool isItem() const override { return true; }
    // In line: every item of a description asks it a few times. Bounds are checked by setId; a later
    // load with fewer types must not read past them.
    const ThingTypePtr& getThingType() const override
    {
        const ThingTypeList& types = g_things.getThingTypes(ThingCategoryItem);
        return m_id < types.size() ? types[m_id] : g_things.getNullThingType();
    }
    // With the item's own patterns and its current animation phase.
    int getExactSize(
        int layer = 0, int xPattern = 0, int yPattern = 0, int zPattern = 0, int animationPhase = 0) override;
    int getClothSlot() const override { return Thing::getClothSlot(); }

    void setCount(int count);
    // The stack's count for a stackable type, else 1.
    int getCount() const;
    // The fluid of a splash or fluid container; other items have 1 before client version 863 and 0
    // from it on.
    int getSubType() const;
    int getCountOrSubType() const { return m_countOrSubType; }

    void setTooltip(std::string tooltip) { m_tooltip = std::move(tooltip); }
    const std::string& getTooltip() const { return m_tooltip; }
    // The text the server sends with the item record.
    void setText(std::string text) { m_text = std::move(text); }
    const std::string& getText() const { return m_text; }
    void setTier(const uint8_t tier) { m_tier = tier; }
    uint8_t getTier() const { return m_tier; }
    void setCharges(const uint32_t charges) { m_charges = charges; }
    uint32_t getCharges() const { return m_charges; }
    void setColor(const Color& color) { m_color = color; }
    const Color& getColor() const { return m_color; }

    // Remaining seconds: counted down by the clock while running, held while paused.
    void setDurationTime(uint32_t seconds);
    void setDurationRunning(bool running);
    bool isDurationRunning() const { return m_durationRunning; }
    uint32_t getDurationTime() const;

    void updatePatterns();
    // What a move onto a tile does to an item, with its type at hand: a record fills thousands.
    // A null type is an item without one, which shows no pattern.
    void placeOnTile(const Position& position, const int8_t stackPos, const ThingType* type)
    {
        m_stackPos = stackPos;
        if (m_position == position)
            return;
        m_position = position;
        if (type)
            updatePatterns(*type);
        else
            m_patternX = m_patternY = m_patternZ = 0;
    }
    // The phase all items of the type show at this moment.
    int calculateAnimationPhase() const;

protected:
    void onPositionChange(const Position& newPos, const Position& oldPos) override;

private:
    void updatePatterns(const ThingType& type);
    // Whether recycle may keep this item, whose last reference is the caller's.
    bool isRecyclable() const { return !hasScriptState() && !isOwnerHidden() && !hasAttachments(); }
    // Keeps the item the reference holds for create when nothing else holds it and it carries
    // nothing a new item lacks, taking the reference; else false, the reference left as it was.
    static bool keepForReuse(ThingPtr& item);
    // The item as first made, its count of things made taken back.
    void resetForReuse();

    uint16_t m_countOrSubType { 0 };
    uint32_t m_durationTime { 0 };
    int64_t m_durationEnd { 0 };
    bool m_durationRunning { false };
    uint32_t m_charges { 0 };
    uint8_t m_tier { 0 };
    Color m_color { Color::white };
    std::string m_tooltip;
    std::string m_text;
};
