// Container windows and inventory slots through the dispatcher and the session: every catalogue body
// read to its last byte at every profile, the removal's moved-up item read without a second id, the
// open message's extras, the inventory slots, the session's routing and searches, and the requests
// and replies of a session with the game-server stand-in.
#include <gtest/gtest.h>

#include <client/game/client.h>
#include <client/map/map.h>
#include <client/objects/container.h>
#include <client/objects/item.h>
#include <client/objects/localplayer.h>
#include <client/things/thingtypemanager.h>
#include <framework/net/clientversion.h>

#include "client/things/thingsfixture.h"
#include "gameeventtest.h"
#include "sessionevents.h"
#include "standinsession.h"

namespace {

using namespace std::chrono_literals;
using gameserver::Profile;
using gameserver::Step;

// The stand-in world's item types.
constexpr uint16_t Coin = 103;
constexpr uint16_t Backpack = 104;
constexpr uint16_t Flask = 105;
constexpr uint16_t Sword = 108;
constexpr uint16_t Apple = 109;
constexpr uint16_t Shield = 110;

// Every container's events go to `events` as "event id name arguments": a container by its name, an
// item by its id.
void recordContainerEvents()
{
    g_lua.runBuffer(R"lua(
        events = events or {}
        local function text(v)
            if type(v) == 'userdata' then
                return v:getClassName() == 'Container' and v:getName() or tostring(v:getId())
            end
            return tostring(v)
        end
        for _, name in ipairs({ 'onOpen', 'onClose', 'onSizeChange', 'onAddItem', 'onRemoveItem', 'onUpdateItem' }) do
            Container[name] = function(self, ...)
                local line = name .. ' ' .. self:getId() .. ' ' .. self:getName()
                for i = 1, select('#', ...) do line = line .. ' ' .. text(select(i, ...)) end
                events[#events + 1] = line
            end
        end
    )lua",
        "container events");
}

std::vector<ItemPtr> itemsOf(const std::vector<uint16_t>& ids)
{
    std::vector<ItemPtr> items;
    for (const uint16_t id : ids)
        items.push_back(Item::create(id));
    return items;
}

std::vector<int> idsIn(const ContainerPtr& container)
{
    std::vector<int> ids;
    for (const ItemPtr& item : container->items())
        ids.push_back(static_cast<int>(item->getId()));
    return ids;
}

class ContainerMessages : public GameEventTest
{
protected:
    ContainerMessages()
        : GameEventTest({})
    { }

    void SetUp() override
    {
        GameEventTest::SetUp();
        recordContainerEvents();
    }

    void TearDown() override
    {
        run("for _, name in ipairs({ 'onOpen', 'onClose', 'onSizeChange', 'onAddItem', 'onRemoveItem', "
            "'onUpdateItem' }) do Container[name] = nil end");
        g_game.terminate();
        g_things.terminate();
        GameEventTest::TearDown();
    }

    // A protocol at the profile with the world's thing types loaded.
    ProtocolGamePtr protocolAt(const std::string& name)
    {
        const Profile& profile = Profile::byName(name);
        setVersion(profile.clientVersion, profile.featureList());
        loadWorldThings(m_vfs.root(), profile);
        return ProtocolGame::create();
    }

    // A session that has its local player: logging in to nowhere.
    static void giveSessionAPlayer()
    {
        g_game.loginWorld("1", "p", "World", "127.0.0.1", 1, "Hero", "", "", "");
        ASSERT_NE(g_game.getLocalPlayer(), nullptr);
    }

    static void open(const int id, const std::string& name, const uint8_t capacity, const std::vector<uint16_t>& ids,
        const bool pages = false, const uint16_t size = 0)
    {
        g_game.processOpenContainer(
            id, Item::create(Backpack), name, capacity, false, itemsOf(ids), true, pages, size, 0);
    }

    thingstest::ScopedVfs m_vfs;
};

TEST_F(ContainerMessages, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    const std::vector<std::string> parsers { "parseOpenContainer", "parseCloseContainer", "parseContainerAddItem",
        "parseContainerUpdateItem", "parseContainerRemoveItem", "parseAddInventoryItem", "parseRemoveInventoryItem" };
    for (const Profile& profile : Profile::named()) {
        SCOPED_TRACE(profile.name);
        setVersion(profile.clientVersion, profile.featureList());
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        expectCatalogueBodiesConsumed({ profile }, parsers, parsers.size());
        // The catalogue opens window 0 before changing its slots and closes it after them.
        EXPECT_EQ(g_game.getContainer(0), nullptr);
    }
}

TEST_F(ContainerMessages, TheRemovalsMovedUpItemIsReadWithoutASecondId)
{
    const ProtocolGamePtr protocol = protocolAt("1098");
    struct Case
    {
        const char* name;
        const char* body;
        const char* events;
        std::vector<int> ids;
    };
    const Case cases[] = {
        { "no item moves up", "72 07 0000 0000", "onSizeChange 7 bag 4; onRemoveItem 7 bag 0 108", { 110 } },
        // A coin's record after its id is its count.
        { "a coin moves up", "72 07 0000 6700 05",
            "onSizeChange 7 bag 5; onAddItem 7 bag 1 103; onSizeChange 7 bag 4; onRemoveItem 7 bag 0 108",
            { 110, 103 } },
        // Without pagination the slot is one byte and nothing follows.
        { "a plain slot", "72 07 01", "onSizeChange 7 bag 4; onRemoveItem 7 bag 1 110", { 108 } },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        g_game.setFeature(Qrv::GameContainerPagination, std::string(c.name) != "a plain slot");
        open(7, "bag", 2, { Sword, Shield }, true, 5);
        run("events = {}");
        EXPECT_TRUE(consumedExactly(protocol, wire(c.body)));
        EXPECT_EQ(events(), c.events);
        EXPECT_EQ(idsIn(g_game.getContainer(7)), c.ids);
    }
    EXPECT_EQ(g_game.getContainer(7)->getItem(1), nullptr);
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(ContainerMessages, OpeningReadsTheExtrasAndTheTrailingBytesBeforeTheWindowOpens)
{
    const ProtocolGamePtr protocol = protocolAt("1340");
    ASSERT_TRUE(g_game.getFeature(Qrv::GameContainerExtras));
    // Window 3: the backpack (its kind byte 0), "bag", 20 slots, no parent, the 1281 byte, unlocked and
    // paged with 9 items from slot 0, one apple; the extras' byte and two pairs; the two 1340 bytes.
    const std::string head = "6e 03 6800 00 0300 626167 14 00 00 01 01 0900 0000 01 6d00";
    const std::string extras = " 07 02 01 0100 61 02 0200 6263";
    const std::string tail = " 05 06";

    // Cut before its last byte, the message ends before anything opens.
    protocol->dispatchServerMessage(message(wire(head + extras + " 05")));
    EXPECT_EQ(g_game.getContainer(3), nullptr);
    EXPECT_TRUE(m_log.contains("ProtocolGame parse message exception"));

    EXPECT_TRUE(consumedExactly(protocol, wire(head + extras + tail)));
    const ContainerPtr container = g_game.getContainer(3);
    ASSERT_NE(container, nullptr);
    EXPECT_EQ(container->getName(), "bag");
    EXPECT_EQ(container->getCapacity(), 20);
    EXPECT_TRUE(container->isUnlocked());
    EXPECT_TRUE(container->hasPages());
    EXPECT_EQ(container->getSize(), 9);
    EXPECT_EQ(container->getContainerItem()->getId(), Backpack);
    EXPECT_EQ(idsIn(container), (std::vector<int> { Apple }));
    EXPECT_EQ(events(), "onOpen 3 bag nil");
}

TEST_F(ContainerMessages, InventorySlotsAreFilledAndEmptied)
{
    const ProtocolGamePtr protocol = protocolAt("1098");
    ASSERT_NO_FATAL_FAILURE(giveSessionAPlayer());
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    push_luavalue(CreaturePtr(player));
    g_lua.setGlobal("P");
    run("function P:onInventoryChange(slot, item, old) events[#events + 1] = 'inventory ' .. slot .. ' ' .. "
        "tostring(item and item:getId()) .. ' ' .. tostring(old and old:getId()) end");

    EXPECT_TRUE(consumedExactly(protocol, wire("78 03 6800")));
    const ItemPtr backpack = player->getInventoryItem(3);
    ASSERT_NE(backpack, nullptr);
    EXPECT_EQ(backpack->getPosition(), Position(65535, 3, 0));
    EXPECT_TRUE(consumedExactly(protocol, wire("79 03")));
    EXPECT_EQ(player->getInventoryItem(3), nullptr);
    // Emptying a slot leaves where the item was alone.
    EXPECT_EQ(backpack->getPosition(), Position(65535, 3, 0));
    g_game.processInventoryChange(3, nullptr);
    EXPECT_EQ(events(), "inventory 3 104 nil; inventory 3 nil 104");
    run("P = nil");
}

TEST_F(ContainerMessages, TheSessionRoutesToOpenWindowsOnlyAndReplacesAnOpenId)
{
    protocolAt("1098");
    open(3, "first", 4, { Sword });
    open(3, "second", 4, { Apple });
    // The new window hears of the old one first, then the old one closes.
    EXPECT_EQ(events(), "onOpen 3 first nil; onOpen 3 second first; onClose 3 first");
    EXPECT_EQ(g_game.getContainer(3)->getName(), "second");

    run("events = {}");
    g_game.processCloseContainer(7);
    g_game.processContainerAddItem(7, Item::create(Coin), 0);
    g_game.processContainerUpdateItem(7, 0, Item::create(Coin));
    g_game.processContainerRemoveItem(7, 0, nullptr);
    EXPECT_EQ(events(), "");
    EXPECT_EQ(lua("g_game.getContainer(7)"), "nil");

    g_game.processContainerAddItem(3, Item::create(Shield), 1);
    g_game.processCloseContainer(3);
    g_game.processContainerAddItem(3, Item::create(Coin), 0);
    EXPECT_EQ(events(), "onSizeChange 3 second 1; onAddItem 3 second 1 110; onClose 3 second");
    EXPECT_EQ(g_game.getContainer(3), nullptr);
    EXPECT_TRUE(m_log.messages().empty());

    // A new session closes every window still open.
    open(1, "a", 4, {});
    open(4, "b", 4, {});
    run("events = {}");
    g_game.init();
    EXPECT_EQ(events(), "onClose 1 a; onClose 4 b");
    EXPECT_TRUE(g_game.getContainers().empty());
}

TEST_F(ContainerMessages, SearchesLookAtSlotsOneToFifteenThenTheOpenWindows)
{
    protocolAt("1098");
    ASSERT_NO_FATAL_FAILURE(giveSessionAPlayer());
    const LocalPlayerPtr player = g_game.getLocalPlayer();
    const ItemPtr inSlotZero = Item::create(Sword);
    const ItemPtr inSlotFifteen = Item::create(Shield);
    const ItemPtr flask = Item::create(Flask);
    flask->setCount(2);
    g_game.processInventoryChange(0, inSlotZero);
    g_game.processInventoryChange(15, inSlotFifteen);
    g_game.processInventoryChange(4, flask);
    open(2, "bag", 8, { Apple, Sword });
    open(6, "box", 8, { Apple });
    const ContainerPtr bag = g_game.getContainer(2);

    struct Case
    {
        uint16_t id;
        int subType;
        ItemPtr found;
    };
    const Case cases[] = {
        { Shield, -1, inSlotFifteen },
        { Flask, 2, flask },
        { Flask, 3, nullptr },
        { Flask, -1, flask },
        // Slot 0 is not searched: the sword found is the bag's.
        { Sword, -1, bag->getItem(1) },
        // The windows in id order.
        { Apple, -1, bag->getItem(0) },
        { Coin, -1, nullptr },
    };
    for (const Case& c : cases)
        EXPECT_EQ(g_game.findInventoryItem(c.id, c.subType), c.found) << c.id << " " << c.subType;

    run(R"lua(
        assert(g_game.findItemInContainers(109, -1, 0) == g_game.getContainer(2):getItem(0))
        assert(g_game.findItemInContainers(110, -1, 0) == nil)
        local ids = {}
        for id, container in pairs(g_game.getContainers()) do ids[#ids + 1] = id .. container:getName() end
        table.sort(ids)
        assert(table.concat(ids, ',') == '2bag,6box', table.concat(ids, ','))
        -- An item in a window finds it; one in an inventory slot has none.
        local apple = g_game.getContainer(6):getItem(0)
        assert(apple:getParentContainer() == g_game.getContainer(6))
        assert(g_game.getLocalPlayer():getInventoryItem(15):getParentContainer() == nil)
    )lua");
    EXPECT_EQ(bag->getItem(1)->getParentContainer(), bag);
    // The player counts the windows' items with its own.
    EXPECT_EQ(player->getInventoryCount(Apple, 0), 2u);
    EXPECT_EQ(player->getInventoryCount(Sword, 0), 2u);
}

// The container requests and the stand-in's replies.
class ContainerSession : public LuaApiTest
{
protected:
    void SetUp() override
    {
        LuaApiTest::SetUp();
        g_client.registerLuaFunctions();
        g_game.init();
        g_map.init();
        // The stand-in's game start sets the world light, which later tests expect as they left it.
        m_light = g_map.getLight();
        sessiontest::recordGameEvents();
        recordContainerEvents();
        m_log.restart();
    }

    void TearDown() override
    {
        run("for _, name in ipairs({ 'onOpen', 'onClose', 'onSizeChange', 'onAddItem', 'onRemoveItem', "
            "'onUpdateItem' }) do Container[name] = nil end");
        g_game.terminate();
        g_map.setLight(m_light);
        g_map.terminate();
        g_things.terminate();
        for (int i = 0; i < 10; ++i)
            Connection::poll();
        m_server.reset();
        net::setWorldName({});
        LuaApiTest::TearDown();
    }

    // Online with the stand-in at the profile, the world's thing types loaded, the inventory given.
    void startSession(const std::string& name)
    {
        const Profile& profile = Profile::byName(name);
        g_gameConfig.setLastSupportedVersion(1600);
        g_game.setClientVersion(profile.clientVersion);
        g_game.setProtocolVersion(profile.protocolVersion);
        for (const int f : profile.featureList())
            g_game.enableFeature(static_cast<Qrv::GameFeature>(f));
        ASSERT_NO_FATAL_FAILURE(loadWorldThings(m_vfs.root(), profile));
        m_server = sessiontest::loginToStandIn(profile, "", {}, true);
        ASSERT_TRUE(sessiontest::pollUntil(
            [] { return g_game.isOnline() && g_game.getLocalPlayer()->getInventoryItem(3) != nullptr; }, 15s))
            << sessiontest::recordedGameEvents();
    }

    // The client messages of this name the stand-in has read, once there are `count` of them.
    std::vector<nlohmann::json> received(const std::string& name, const size_t count)
    {
        EXPECT_TRUE(sessiontest::pollUntil([&] { return m_server->received(name).size() >= count; }, 15s)) << name;
        return m_server->received(name);
    }

    static bool waitFor(const std::function<bool()>& done) { return sessiontest::pollUntil(done, 15s); }
    static std::string lua(const std::string& expression)
    {
        g_lua.evaluateExpression("tostring(" + expression + ")");
        return g_lua.popString();
    }

    SavedSessionState m_saved;
    LogCapture m_log;
    thingstest::ScopedVfs m_vfs;
    Light m_light;
    std::unique_ptr<gameserver::GameServer> m_server;
};

TEST_F(ContainerSession, OpenAsksForTheFirstFreeIdOrThePreviousWindowsAndSendsNothingOffline)
{
    ASSERT_NO_FATAL_FAILURE(startSession("1098"));
    run("backpack = g_game.getLocalPlayer():getInventoryItem(3)");
    // The stand-in opens what is used: windows 0 and 1, so the next is 2.
    EXPECT_EQ(lua("g_game.open(backpack)"), "0");
    ASSERT_TRUE(waitFor([] { return g_game.getContainer(0) != nullptr; }));
    EXPECT_EQ(lua("g_game.open(backpack)"), "1");
    ASSERT_TRUE(waitFor([] { return g_game.getContainer(1) != nullptr; }));
    EXPECT_EQ(lua("g_game.open(backpack)"), "2");
    g_game.processOpenContainer(5, Item::create(Backpack), "five", 20, false, {}, true, false, 0, 0);
    EXPECT_EQ(lua("g_game.open(backpack, g_game.getContainer(5))"), "5");
    EXPECT_EQ(lua("g_game.open(nil)"), "-1");
    const auto uses = received("useItem", 4);
    ASSERT_EQ(uses.size(), 4u);
    for (size_t i = 0; i < uses.size(); ++i) {
        const auto& fields = uses[i]["fields"];
        EXPECT_EQ(fields["index"], std::vector<int>({ 0, 1, 2, 5 })[i]);
        EXPECT_EQ(fields["itemId"], Backpack);
        EXPECT_EQ(fields["position"], nlohmann::json::array({ 65535, 3, 0 }));
    }

    // Without a window the requests send nothing: the last refresh marks the end.
    run("g_game.close(nil) g_game.openParent(nil) g_game.refreshContainer(nil)"
        " g_game.openParent(g_game.getContainer(1)) g_game.seekInContainer(1, 20)"
        " g_game.refreshContainer(g_game.getContainer(2))");
    ASSERT_EQ(received("refreshContainer", 1).at(0)["fields"]["containerId"], 2);
    EXPECT_EQ(m_server->received("upContainer").size(), 1u);
    EXPECT_EQ(m_server->received("upContainer").at(0)["fields"]["containerId"], 1);
    EXPECT_EQ(m_server->received("seekInContainer").at(0)["fields"]["index"], 20);
    EXPECT_TRUE(m_server->received("closeContainer").empty());

    // Offline nothing goes and open answers -1.
    m_server->post(Step::fault("close"));
    ASSERT_TRUE(waitFor([] { return !g_game.isOnline(); }));
    EXPECT_EQ(lua("g_game.open(backpack)"), "-1");
    run("backpack = nil");
}

TEST_F(ContainerSession, TheStandInsOpenFillMoveAndCloseLeaveTheWindowsItDescribes)
{
    for (const char* name : { "1098", "1340" }) {
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(startSession(name));
        const gameserver::World& world = m_server->world();
        const gameserver::Thing& slot = world.inventory().at(3);
        // The ids in slot order, and the counts the world gives.
        std::vector<int> described;
        std::vector<std::pair<int, int>> counts;
        for (const gameserver::Thing& inner : slot.contents) {
            if (inner.count >= 0)
                counts.emplace_back(static_cast<int>(described.size()), inner.count);
            described.push_back(inner.item);
        }
        const auto expectDescribed = [&](const ContainerPtr& window) {
            EXPECT_EQ(idsIn(window), described);
            for (const auto& [index, count] : counts)
                EXPECT_EQ(window->getItem(index)->getCountOrSubType(), count) << index;
            for (int i = 0; i < window->getItemsCount(); ++i)
                EXPECT_EQ(window->getItem(i)->getPosition(), Position(65535, 0x40, static_cast<uint8_t>(i)));
        };

        // Open: the backpack's contents in window 0, in its slots.
        run("g_game.open(g_game.getLocalPlayer():getInventoryItem(3))");
        ASSERT_TRUE(waitFor([] { return g_game.getContainer(0) != nullptr; }));
        const ContainerPtr window = g_game.getContainer(0);
        EXPECT_EQ(window->getName(), "backpack");
        EXPECT_EQ(window->getCapacity(), 20);
        expectDescribed(window);

        // Fill: an item into slot 0; move: slot 0 changes and goes, the rest moves up.
        run("events = {}");
        for (const char* opcode : { "0x70", "0x71", "0x72" })
            m_server->post(Step::send({ opcode }));
        // Two events for the add, one for the update, two for the removal.
        ASSERT_TRUE(waitFor([] {
            g_lua.evaluateExpression("#events");
            return g_lua.popInteger() >= 5;
        })) << sessiontest::recordedGameEvents();
        expectDescribed(window);

        // Close: the window goes.
        run("g_game.close(g_game.getContainer(0))");
        ASSERT_TRUE(waitFor([] { return g_game.getContainer(0) == nullptr; }));
        EXPECT_TRUE(window->isClosed());
        EXPECT_FALSE(m_log.contains("slot not found"));
        EXPECT_FALSE(m_log.contains("ProtocolGame parse message exception"));

        m_server->post(Step::fault("close"));
        ASSERT_TRUE(waitFor([] { return !g_game.isOnline(); }));
        g_game.terminate();
        g_game.init();
        g_things.terminate();
        m_server.reset();
        run("events = {}");
    }
}

} // namespace
