// Container windows: adding, updating and removing slots on plain and paged pages with the events in
// their order and the slots' positions after each change, the server's slots that lie outside the
// page, the search by id, tier and subtype, and the class as scripts see it.
#include <deque>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/objects/container.h>
#include <client/objects/item.h>

#include "objectsfixture.h"

using namespace objectstest;

namespace {

// Every slot position carries this id in its y: 0x40 | 5 is 0x45, the value the script test spells
// out.
constexpr uint8_t WindowId = 5;
// Items of the fixture without patterns of their own, told apart by id.
constexpr uint16_t FirstHeld = 200;
// Outside the range of held ids: the largest window here holds 20 items, 200 to 219, so 300 in a
// result can only be the item that came in.
constexpr uint16_t Added = 300;

// Builds a real container, lets Lua handlers write down what it raises, and compares that record,
// the items left and their positions with the expected ones.
class ContainerTest : public ObjectsTest
{
protected:
    void TearDown() override
    {
        // The script globals refer to the container and to the items named in its handlers. They
        // are dropped and collected before the base fixture tears down what it set up.
        run("C = nil events = nil collectgarbage()");
        ObjectsTest::TearDown();
    }

    // A window of the capacity holding `count` items (ids 200 on), whose events go to `events`.
    ContainerPtr makeContainer(
        const uint8_t capacity, const bool pages, const int count, const uint16_t size, const uint16_t firstIndex = 0)
    {
        // The two flags after the icon item are "has parent" (false) and "unlocked" (true), as the
        // script test reads them back. The size counts the whole window and may exceed `count`,
        // the items of this page.
        const auto container = std::make_shared<Container>(
            WindowId, capacity, "bag", Item::create(Sword), false, true, pages, size, firstIndex);
        std::vector<ItemPtr> items;
        for (int i = 0; i < count; ++i)
            items.push_back(Item::create(FirstHeld + i));
        // The page is filled before the handlers exist, so the filling leaves no trace in `events`
        // and a test reads just what its own call raised.
        container->onAddItems(items);
        push_luavalue(container);
        g_lua.setGlobal("C");
        // `events` is a global that `note` looks up on each call, so a test can assign a fresh
        // table and the handlers go on writing into that one. A repeated makeContainer starts with
        // an empty list as well.
        run(R"lua(
            events = {}
            local function note(text) events[#events + 1] = text end
            function C:onSizeChange(size) note('size ' .. size) end
            function C:onAddItem(index, item) note('add ' .. index .. ' ' .. item:getId()) end
            function C:onRemoveItem(index, item) note('remove ' .. index .. ' ' .. item:getId()) end
            function C:onUpdateItem(index, item, old) note('update ' .. index .. ' ' .. item:getId() .. ' ' .. old:getId()) end
            function C:onOpen(previous) note('open ' .. (previous and previous:getId() or 'none')) end
            function C:onClose() note('close') end
        )lua");
        return container;
    }

    // Joins the record without emptying it; a window that raised nothing gives "". A test that
    // wants a second reading has to reset the table itself.
    static std::string events()
    {
        g_lua.evaluateExpression("table.concat(events, '; ')");
        return g_lua.popString();
    }

    // The page's item ids in slot order, so a comparison checks both which items are there and
    // where.
    static std::vector<int> ids(const Container& container)
    {
        std::vector<int> out;
        for (const ItemPtr& item : container.items())
            out.push_back(static_cast<int>(item->getId()));
        return out;
    }

    // Item i sits at (65535, 0x40 | id, i) whatever changed.
    static void expectSlotPositions(const Container& container)
    {
        // The index is relative to the page and starts at 0 even when the page's first index is
        // not 0. An item that shifted must have had its position rewritten, or it would still name
        // its former slot.
        for (int i = 0; i < container.getItemsCount(); ++i) {
            EXPECT_EQ(container.getItem(i)->getPosition(), Position(65535, 0x40 | WindowId, static_cast<uint8_t>(i)))
                << "item " << i;
        }
    }
};

// One row for both the adding and the removing test: the window before, the slot sent, and what
// must be seen afterwards.
struct ChangeCase
{
    const char* name;
    uint8_t capacity;
    bool pages;
    int count;
    uint16_t size;
    uint16_t firstIndex;
    // Counted over the whole window, not the page. With a first index of 3, slot 3 is the page's
    // index 0, and slot 1 comes out as -2, before the page.
    int slot;
    bool lastItem; // removals: an item moves up from the next page
    const char* events;
    // The adding test reads an empty list as "unchanged", which spares the 20-slot row its ids.
    // The removing test compares literally.
    std::vector<int> ids;
    uint16_t sizeAfter;
    // True asks for exactly one "slot not found" in the log, false for none.
    bool slotNotFound;
};

// A full page gives up its last item before the new one goes in, which shows as two size events.
// In "full paged page" 9 drops to 8 with the removal of 202, then becomes 10, not 9: the displaced
// item still counts in the window. A slot beyond a paged page changes just the size, whereas on a
// plain window it is an error that changes nothing.
TEST_F(ContainerTest, AddingInsertsAtTheSlotAndAFullPageLetsItsLastItemGo)
{
    const ChangeCase cases[] = {
        { "into room", 3, false, 2, 2, 0, 0, false, "size 3; add 0 300", { 300, 200, 201 }, 3, false },
        { "after the last", 3, false, 2, 2, 0, 2, false, "size 3; add 2 300", { 200, 201, 300 }, 3, false },
        { "full plain page", 3, false, 3, 3, 0, 1, false, "size 2; remove 2 202; size 4; add 1 300", { 200, 300, 201 },
            4, false },
        { "full paged page", 3, true, 3, 9, 3, 3, false, "size 8; remove 2 202; size 10; add 0 300", { 300, 200, 201 },
            10, false },
        { "past a paged page", 3, true, 3, 9, 0, 5, false, "size 10", { 200, 201, 202 }, 10, false },
        // One past the page's last slot is on the next page too.
        { "at a paged page's end", 3, true, 3, 9, 0, 3, false, "size 10", { 200, 201, 202 }, 10, false },
        { "200 of a 20-slot window", 20, false, 20, 20, 0, 200, false, "", {}, 20, true },
        { "past the items", 20, false, 2, 2, 0, 5, false, "", { 200, 201 }, 2, true },
        { "at a full plain page's end", 3, false, 3, 3, 0, 3, false, "", { 200, 201, 202 }, 3, true },
        { "before the page", 3, true, 2, 9, 3, 1, false, "", { 200, 201 }, 9, true },
        { "negative", 3, false, 1, 1, 0, -1, false, "", { 200 }, 1, true },
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.restart();
        const ContainerPtr container = makeContainer(c.capacity, c.pages, c.count, c.size, c.firstIndex);
        // Taken before the call, as the expectation for rows that leave `ids` empty.
        std::vector<int> before = ids(*container);
        container->onAddItem(Item::create(Added), c.slot);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(ids(*container), c.ids.empty() ? before : c.ids);
        EXPECT_EQ(container->getSize(), c.sizeAfter);
        EXPECT_EQ(m_log.count("slot not found"), c.slotNotFound ? 1 : 0);
        expectSlotPositions(*container);
    }
}

// With an item moving up, its add is told before the removal but already at its final index. In
// "moved up", 300 is announced at 2, then 200 leaves index 0, and the page ends as 201, 202, 300.
// The size goes from 10 to 9 in total.
TEST_F(ContainerTest, RemovingTakesTheSlotOutAndAFullPageTakesTheNextPagesItem)
{
    const ChangeCase cases[] = {
        { "plain", 3, false, 3, 3, 0, 1, false, "size 2; remove 1 201", { 200, 202 }, 2, false },
        { "moved up", 3, true, 3, 10, 0, 0, true, "size 10; add 2 300; size 9; remove 0 200", { 201, 202, 300 }, 9,
            false },
        { "moved up on a later page", 3, true, 3, 10, 6, 7, true, "size 10; add 2 300; size 9; remove 1 201",
            { 200, 202, 300 }, 9, false },
        // A page with room is the last one: nothing can move up into it.
        { "page with room", 3, true, 2, 2, 0, 0, true, "size 1; remove 0 200", { 201 }, 1, false },
        { "on another page", 3, true, 3, 10, 0, 4, false, "size 9", { 200, 201, 202 }, 9, false },
        { "past the items", 3, false, 3, 3, 0, 5, false, "", { 200, 201, 202 }, 3, true },
        { "negative", 3, true, 3, 10, 3, 1, false, "", { 200, 201, 202 }, 10, true },
    };
    for (const ChangeCase& c : cases) {
        SCOPED_TRACE(c.name);
        m_log.restart();
        const ContainerPtr container = makeContainer(c.capacity, c.pages, c.count, c.size, c.firstIndex);
        // Without an item to move up the container gets a null pointer and the page simply
        // shrinks.
        container->onRemoveItem(c.slot, c.lastItem ? Item::create(Added) : nullptr);
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(ids(*container), c.ids);
        EXPECT_EQ(container->getSize(), c.sizeAfter);
        EXPECT_EQ(m_log.count("slot not found"), c.slotNotFound ? 1 : 0);
        expectSlotPositions(*container);
    }
}

TEST_F(ContainerTest, UpdatingReplacesTheItemOfAnExistingSlotOnly)
{
    // The page starts at 2 and holds slots 2, 3 and 4, so the server's slot 3 is index 1, where
    // 201 lies.
    const ContainerPtr container = makeContainer(4, true, 3, 3, 2);
    container->onUpdateItem(3, Item::create(Added));
    EXPECT_EQ(events(), "update 1 300 201");
    EXPECT_EQ(ids(*container), (std::vector<int> { 200, 300, 202 }));
    expectSlotPositions(*container);
    // Slot 1 lies before the page and -1 before the window. Slot 5 is index 3, within the capacity
    // of 4 but empty: an update does not fill an empty place.
    for (const int slot : { 1, 5, -1 }) {
        m_log.restart();
        run("events = {}");
        container->onUpdateItem(slot, Item::create(Added + 1));
        EXPECT_EQ(events(), "") << slot;
        EXPECT_EQ(m_log.count("slot not found"), 1) << slot;
    }
    EXPECT_EQ(ids(*container), (std::vector<int> { 200, 300, 202 }));
}

TEST_F(ContainerTest, FindingMatchesIdAndTierAndTheSubtypeUnlessItIsMinusOne)
{
    // Starts empty because the search needs items with subtypes and tiers, which makeContainer
    // does not set.
    const ContainerPtr container = makeContainer(5, false, 0, 0);
    const ItemPtr water = Item::create(Fluid);
    water->setCount(2);
    const ItemPtr oil = Item::create(Fluid);
    oil->setCount(5);
    const ItemPtr sword = Item::create(Sword);
    sword->setTier(1);
    container->onAddItems({ water, oil, sword });
    struct Case
    {
        uint16_t id;
        int subType;
        uint8_t tier;
        ItemPtr found;
    };
    // Water and oil share an id, so -1 returns the one that comes first, and 5 picks the oil by
    // its count. The tier has to match even when the subtype is left open: the sword of tier 1 is
    // not found under tier 0.
    const Case cases[] = {
        { Fluid, -1, 0, water },
        { Fluid, 5, 0, oil },
        { Fluid, 3, 0, nullptr },
        { Fluid, -1, 1, nullptr },
        { Sword, -1, 0, nullptr },
        { Sword, -1, 1, sword },
    };
    for (const Case& c : cases)
        EXPECT_EQ(container->findItemById(c.id, c.subType, c.tier), c.found) << c.id << " " << c.subType;
}

TEST_F(ContainerTest, ScriptsReadTheWindowAndHearItOpenAndClose)
{
    const ContainerPtr container = makeContainer(8, true, 2, 12, 4);
    // Has the same window id as the new one, hence "open 5"; opening without a previous window
    // hands the script nil, written as "none".
    const auto previous
        = std::make_shared<Container>(WindowId, 8, "old", Item::create(Sword), false, true, false, 0, 0);
    container->onOpen(previous);
    container->onOpen(nullptr);
    container->onClose();
    EXPECT_EQ(events(), "open 5; open none; close");
    // Runs after onClose, which isClosed depends on. getItem takes page indexes, so 1 is item 201
    // although the page starts at 4, and an index off either end gives nil. getSlotPosition(7)
    // answers for a slot without an item too.
    run(R"lua(
        assert(C:getId() == 5 and C:getCapacity() == 8 and C:getName() == 'bag')
        assert(C:getContainerItem():getId() == 106)
        assert(not C:hasParent() and C:isUnlocked() and C:hasPages() and C:isClosed())
        assert(C:getSize() == 12 and C:getFirstIndex() == 4 and C:getItemsCount() == 2)
        assert(C:getItem(1):getId() == 201 and C:getItem(2) == nil and C:getItem(-1) == nil)
        local items = C:getItems()
        assert(#items == 2 and items[1]:getId() == 200)
        local p = C:getSlotPosition(7)
        assert(p.x == 65535 and p.y == 0x45 and p.z == 7)
        assert(items[2]:getParentContainer() == nil) -- no session holds it
    )lua");
}

} // namespace
