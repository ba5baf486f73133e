// The store messages through the dispatcher, with hand-built bodies at the versions where their layouts
// change and with the stand-in's catalogue bodies at every profile; and the Lua form of the store records
// as the event handlers of a script see it, key set by key set over client version, offer type and page.
#include <algorithm>
#include <chrono>
#include <stdexcept>

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/game/client.h>
#include <client/game/game.h>
#include <client/game/protocolgame.h>
#include <client/game/storerecords.h>
#include <client/objects/localplayer.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <tools/gameserver/bytes.h>
#include <tools/gameserver/catalogue.h>

#include "client/game/gameeventtest.h"
#include "client/game/standinsession.h"

namespace {

using namespace std::chrono_literals;

// Fixture for the store tests: it hands the base the event names they look at. As the expected
// strings show, events() gives each raised event as its name and plain arguments, joined by "; ",
// and leaves table arguments out. Those are read through args instead, where
// args.onParseStoreGetHistory[3][1] is the first entry of that event's third argument.
class ProtocolGameStoreTest : public GameEventTest
{
protected:
    ProtocolGameStoreTest()
        : GameEventTest({ "onParseStoreError", "onParseStoreOfferDescriptions", "onParseStoreGetCoin",
            "onParseStoreGetCategories", "onParseStoreCreateHome", "onParseStoreCreateProducts",
            "onParseStoreGetHistory", "onParseStoreGetPurchaseStatus", "onResourcesBalanceChange" })
    { }
};

// A port on 127.0.0.1 that listens: the kernel completes the connections, nobody reads them.
class Listener
{
public:
    // The address is zeroed and its port left at 0, so the kernel picks a free port. Tests running
    // side by side therefore don't compete for a fixed number.
    Listener()
    {
        m_socket = ::socket(AF_INET, SOCK_STREAM, 0);
        sockaddr_in address {};
        address.sin_family = AF_INET;
        address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
        socklen_t size = sizeof(address);
        // The order matters: bind claims the port, listen opens it, and getsockname then
        // overwrites address with the port really chosen. The || chain stops at the first failure.
        // The backlog of 8 has to hold the connections of a whole test, since none is ever
        // accepted.
        if (m_socket < 0 || ::bind(m_socket, reinterpret_cast<sockaddr*>(&address), size) != 0
            || ::listen(m_socket, 8) != 0 || ::getsockname(m_socket, reinterpret_cast<sockaddr*>(&address), &size) != 0)
            throw std::runtime_error("no listening port");
        // The kernel stores the port in network byte order, while loginWorld is given port() as a
        // plain host number.
        m_port = ntohs(address.sin_port);
    }
    ~Listener() { ::close(m_socket); }
    // The object owns its descriptor. A copy would close the same number a second time, by when it
    // may belong to another socket.
    Listener(const Listener&) = delete;
    Listener& operator=(const Listener&) = delete;

    uint16_t port() const { return m_port; }

private:
    int m_socket { -1 };
    uint16_t m_port { 0 };
};

// A body at a version with its features, and the events it raises.
struct BodyCase
{
    uint16_t version;
    // Feature numbers to switch on together with the version; an empty list means the version
    // alone decides the layout.
    std::vector<int> features;
    // Hex bytes, with spaces only for reading. The first byte selects the message, numbers are
    // little-endian (64000000 is 100), and a text is a two-byte length followed by its characters
    // (0200 6e6f is "no").
    const char* body;
    // The expected events() string; an empty one means that the body is read without raising
    // anything.
    const char* events;
};

TEST_F(ProtocolGameStoreTest, ShortStoreMessagesByVersion)
{
    // The large values are chosen for their top bit: ffffffff must arrive as 4294967295 and
    // 00000080 as 2147483648, not as negative numbers. For f2 only the first two balances reach
    // the event, though three are on the wire at 1291 and four at 1340 with feature 92. For e0 the
    // text is passed before the type, the reverse of the wire order.
    const std::vector<BodyCase> cases {
        { 1290, {}, "f2 01", "" },
        { 1291, {}, "f2 00", "" },
        { 1291, {}, "f2 01 00 00 ffffffff 32000000 00000000", "onParseStoreGetCoin 4294967295 50" },
        { 1340, { 92 }, "f2 01 00 00 64000000 32000000 00000000 00000000", "onParseStoreGetCoin 100 50" },
        { 1098, {}, "e0 03 0200 6e6f", "onParseStoreError no 3" },
        { 1098, {}, "ea 00000080 0300 616263", "onParseStoreOfferDescriptions 2147483648 abc" },
        // The coins come first below 1291, and only there.
        { 1290, {}, "fe 00 0200 6f6b 64000000 32000000",
            "onParseStoreGetCoin 100 50; onParseStoreGetPurchaseStatus ok" },
        { 1291, {}, "fe 00 0200 6f6b", "onParseStoreGetPurchaseStatus ok" },
        { 1096, {}, "fd 0100 02 01 10000000 01 20000000 0100 61", "onParseStoreGetHistory 0 0" },
        { 1097, {}, "fd 03000000 04000000 00", "onParseStoreGetHistory 3 4" },
        { 1291, {}, "fd 00000000 01000000 01 aa000000 10000000 02 20000000 00 0100 61 bb",
            "onParseStoreGetHistory 0 1" },
    };
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", c.body, c.version));
        setVersion(c.version, c.features);
        // The event list outlives a case, so without this reset each case would also see the
        // events of those before it.
        run("events = {}");
        EXPECT_TRUE(consumedExactly(ProtocolGame::create(), wire(c.body)));
        EXPECT_EQ(events(), c.events);
    }
    EXPECT_TRUE(m_log.messages().empty());

    // The history entries in wire order, the coin type 1 below 1291.
    setVersion(1096, {});
    ASSERT_TRUE(consumedExactly(ProtocolGame::create(), wire("fd 0100 02 01 10000000 01 20000000 0100 61")));
    // 10000000 is 16, then the byte 01, 20000000 is 32, and the text "a". The second 1 in the
    // expected string is not on the wire at this version.
    EXPECT_EQ(lua("table.concat(args.onParseStoreGetHistory[3][1], ',')"), "16,1,32,1,a");
    setVersion(1291, {});
    ASSERT_TRUE(consumedExactly(
        ProtocolGame::create(), wire("fd 00000000 01000000 01 aa000000 10000000 02 20000000 00 0100 61 bb")));
    // Here the entry has four bytes (aa000000) before its 16 and one (bb) after the name, and
    // neither shows up in the result. The 0 before the name is the coin type, now read from the
    // wire.
    EXPECT_EQ(lua("table.concat(args.onParseStoreGetHistory[3][1], ',')"), "16,2,32,0,a");
}

TEST_F(ProtocolGameStoreTest, TheCoinBalanceSetsTheLocalPlayersResources)
{
    // The arguments of onResourcesBalanceChange are the new value, the old value and the resource
    // type. The balances on the wire go to the types 90, 91, 92 and 93 in that order, so each
    // layout that adds a number adds one event.
    const std::vector<BodyCase> cases {
        { 1098, {}, "df 00", "" },
        { 1098, {}, "df 01 64000000 32000000", "onResourcesBalanceChange 100 0 90; onResourcesBalanceChange 50 0 91" },
        { 1281, {}, "df 01 64000000 32000000 0a000000",
            "onResourcesBalanceChange 100 0 90; onResourcesBalanceChange 50 0 91; onResourcesBalanceChange 10 0 92" },
        { 1340, { 92 }, "df 01 64000000 32000000 0a000000 05000000",
            "onResourcesBalanceChange 100 0 90; onResourcesBalanceChange 50 0 91; onResourcesBalanceChange 10 0 92; "
            "onResourcesBalanceChange 5 0 93" },
        // The category tree of servers up to 1100 begins with the same block.
        { 1100, {}, "fb 01 64000000 32000000 0000",
            "onResourcesBalanceChange 100 0 90; onResourcesBalanceChange 50 0 91; onParseStoreGetCategories" },
    };
    // The protocol takes the session's player when its connection is made: a port that listens and
    // never answers is enough.
    const Listener listener;
    // Each round opens one more connection to the same listener, which stays open for the whole
    // loop. A longer case list has to stay within its backlog.
    for (const BodyCase& c : cases) {
        SCOPED_TRACE(fmt::format("{} at {}", c.body, c.version));
        // Restarting the game gives each case a player without balances, which is why the old
        // value is 0 in every expected event. With a player kept over from the case before, 100
        // after 100 would raise nothing.
        g_game.terminate();
        g_game.init();
        setVersion(c.version, c.features);
        g_game.loginWorld("1", "p", "World", "127.0.0.1", listener.port(), "Hero", "", "", "");
        // The connection completes asynchronously, so the test polls for up to 15 seconds. The
        // pointer is tested first because there may be no protocol object yet.
        ASSERT_TRUE(sessiontest::pollUntil(
            [] { return g_game.getProtocolGame() && g_game.getProtocolGame()->isConnected(); }, 15s));
        // Cleared only after the connection is up, so that whatever the restart and login raised
        // is not counted against the body.
        run("events = {}");
        // The body goes through the session's own protocol, not a freshly created one as in the
        // other tests, because only this one holds the player whose resources are to change.
        EXPECT_TRUE(consumedExactly(g_game.getProtocolGame(), wire(c.body)));
        EXPECT_EQ(events(), c.events);
    }
    // A balance that does not change raises nothing; a player that never heard of one has 0.
    run("events = {}");
    // This builds on the last case, which left 100 and 50 at version 1100. The body carries 100
    // again and 33000000, which is 51, so only type 91 changes, from 50 to 51.
    ASSERT_TRUE(consumedExactly(g_game.getProtocolGame(), wire("df 01 64000000 33000000")));
    EXPECT_EQ(events(), "onResourcesBalanceChange 51 50 91");
    EXPECT_EQ(g_game.getLocalPlayer()->getResourceBalance(90), 100u);
    EXPECT_EQ(g_game.getLocalPlayer()->getResourceBalance(7), 0u);
}

TEST_F(ProtocolGameStoreTest, TheCategoryTreeKeepsOneLevelUnderItsTopLevelCategories)
{
    setVersion(1310, {});
    // "A" with no parent, "B" under "A", "C" under "B" (not a top-level category), and "D" at the top.
    ASSERT_TRUE(consumedExactly(ProtocolGame::create(),
        wire("fb 0400 0100 41 01 0100 78 0000  0100 42 00 0100 41  0100 43 00 0100 42  0100 44 00 0000")));
    // Only A and D are listed at the top. B moves under A, and C is dropped because its parent B
    // is not a top-level category.
    EXPECT_EQ(lua("#args.onParseStoreGetCategories[1]"), "2");
    run("cats = args.onParseStoreGetCategories[1] a = cats[1] b = a.subCategories[1]");
    EXPECT_EQ(lua("a.name .. #a.subCategories .. a.icons[1]"), "A1x");
    // A top-level category has no parent key at all, rather than an empty text; B below does have
    // one.
    EXPECT_EQ(keys("a"), "icons,name,state,subCategories");
    EXPECT_EQ(lua("b.name .. b.parent"), "BA");
    EXPECT_EQ(keys("b"), "icons,name,parent,state,subCategories");
    // C named B as its parent, yet the list under B stays an empty table: a script sees two levels
    // at most.
    EXPECT_EQ(keys("b.subCategories"), "");
    EXPECT_EQ(lua("cats[2].name .. #cats[2].subCategories"), "D0");

    // With store states the state byte follows the name; from 1291 no description, above 1331 two bytes end.
    struct Case
    {
        uint16_t version;
        std::vector<int> features;
        const char* body;
    };
    // In each body 07 is the state, followed by an icon count of 0 and an empty parent. At 1290
    // the description "d" (0100 64) stands between name and state; at 1292 and later layouts it is
    // gone, and 1332 adds its two closing bytes.
    const std::vector<Case> cases {
        { 1290, { 74 }, "fb 0100 0100 41 0100 64 07 00 0000" },
        { 1291, { 74 }, "fb 0100 0100 41 07 00 0000" },
        { 1332, { 74 }, "fb 0100 0100 41 07 00 0000 00 00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(c.version, c.features);
        ASSERT_TRUE(consumedExactly(ProtocolGame::create(), wire(c.body)));
        EXPECT_EQ(lua("args.onParseStoreGetCategories[1][1].state"), "7");
    }

    // A category with a parent never shows a list of its own, whatever it holds.
    StoreCategory sub { "B", { StoreCategory { "C", {}, 0, {}, {} } }, 0, {}, "A" };
    g_lua.callGlobalField("g_game", "onParseStoreGetCategories", std::vector<StoreCategory> { sub });
    EXPECT_EQ(keys("args.onParseStoreGetCategories[1][1].subCategories"), "");
}

// The head of an offers page from 1310: redirect id 7, one menu filter "f", three skipped bytes, no
// disable reasons.
constexpr std::string_view PageHead = "07000000 00 01 0100 66 0300 aabbcc 0000";

TEST_F(ProtocolGameStoreTest, OfferPagesReadHomeOffersOnlyOnThePageNamedHome)
{
    setVersion(1310, {});
    const auto protocol = ProtocolGame::create();
    // One home offer of type 2 with a disabled reason, one banner, banner delay 0x17.
    ASSERT_TRUE(consumedExactly(protocol,
        wire(std::string("fc 0400 486f6d65 ") + std::string(PageHead)
            + " 0100 0100 50 01 02000000 0300 04000000 05 01 ff 0600 07 02 0800 090a0b0c 0d 0e00 0f00 10000000 11 1200"
              " 01 0100 62 13 14000000 15 16 17")));
    EXPECT_EQ(events(), "onParseStoreCreateHome");
    run("page = args.onParseStoreCreateHome[1] offer = page.offers[1]");
    // The joined string reads as redirect id 7, filter "f", 0 disable reasons and delay 23, which
    // is 0x17.
    EXPECT_EQ(lua("page.redirectId .. page.menuFilter[1] .. #page.disableReasons .. page.bannerDelay"), "7f023");
    EXPECT_EQ(keys("page"), "bannerDelay,banners,categoryName,disableReasons,menuFilter,offers,redirectId");
    // The wire values count up from 1 to 18 in reading order, apart from the type, so two swapped
    // or misread fields show at once. The flag 01 and the byte ff between coin type 5 and reason
    // index 6 reach none of these keys.
    EXPECT_EQ(lua("table.concat({ offer.name, offer.unknownByte, offer.id, offer.unknownU16, offer.price, "
                  "offer.coinType, offer.disabledReasonIndex, offer.unknownByte2, offer.type, offer.sexId, "
                  "offer.outfit.lookHead, offer.outfit.lookBody, offer.outfit.lookLegs, offer.outfit.lookFeet, "
                  "offer.tryOnType, offer.collection, offer.popularityScore, offer.stateNewUntil, "
                  "offer.userConfiguration, offer.productsCapacity }, ',')"),
        "P,1,2,3,4,5,6,7,2,8,9,10,11,12,13,14,15,16,17,18");
    EXPECT_EQ(keys("offer.outfit"), "lookBody,lookFeet,lookHead,lookLegs");
    // The count goes on from the offer: 0x13 to 0x16 are 19 to 22, and the page's delay 0x17
    // closes it.
    EXPECT_EQ(lua("table.concat({ page.banners[1].image, page.banners[1].bannerType, page.banners[1].offerId, "
                  "page.banners[1].unknownByte1, page.banners[1].unknownByte2 }, ',')"),
        "b,19,20,21,22");

    // The same page name in another case is a product page; "Search" ends with its results flag.
    const std::string product = " 0100 0100 50 01 01000000 0200 03000000 04 01 01 0500 02 06000000 07000000"
                                " 03 0800 09 0100 63 0a00 0b000000 01 0100 0100 78 0c 0d00";
    struct Case
    {
        const char* name;
        // Bytes after the products. Only the exact name "Search" has the flag there, so for the
        // lower-case "search" an extra byte would be left over and the tail must be empty.
        const char* tail;
        const char* event;
    };
    const std::vector<Case> cases {
        { "0400 686f6d65", "", "onParseStoreCreateProducts" },
        { "0600 536561726368", " 01", "onParseStoreCreateProducts" },
        { "0600 736561726368", "", "onParseStoreCreateProducts" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        // args is emptied as well, since every case raises the same event and an old page could
        // otherwise pass for the new one.
        run("events = {} args = {}");
        ASSERT_TRUE(consumedExactly(
            protocol, wire(std::string("fc ") + c.name + " " + std::string(PageHead) + product + c.tail)));
        EXPECT_EQ(events(), c.event);
        run("page = args.onParseStoreCreateProducts[1] offer = page.offers[1] sub = offer.subOffers[1]");
        // The collection is 0 because at this version the wire holds the text "c", which does not
        // reach the record's number. The type is 3, so the value 8 after it appears as itemId.
        EXPECT_EQ(lua("table.concat({ offer.name, offer.type, offer.itemId, offer.tryOnType, offer.collection, "
                      "offer.popularityScore, offer.stateNewUntil, tostring(offer.configurable) }, ',')"),
            "P,3,8,9,0,10,11,true");
        // The one reason id, 0500, shows up both as disabledReason and as reasonIdDisable. State 2
        // is what puts the two numbers 6 and 7 on the wire after it, as validUntil and basePrice.
        EXPECT_EQ(lua("table.concat({ sub.id, sub.count, sub.price, sub.coinType, tostring(sub.disabled), "
                      "sub.disabledReason, sub.reasonIdDisable, sub.state, sub.validUntil, sub.basePrice }, ',')"),
            "1,2,3,4,true,5,5,2,6,7");
        // *c.tail is the first character of the tail, so it is false just for the empty text.
        // Without the flag the key is absent, not false.
        EXPECT_EQ(lua("page.tooManyResults"), *c.tail ? "true" : "nil");
    }
    EXPECT_EQ(lua("page.tooManyResults"), "nil");
    EXPECT_TRUE(m_log.messages().empty());
}

TEST_F(ProtocolGameStoreTest, OfferPagesByVersion)
{
    const auto protocol = ProtocolGame::create();
    // Below 1291: the offer's own id, texts, price and state; with store states and above 1096 the sale's
    // end and base price in state 2 and the disabled reason; sub-offers are texts.
    setVersion(1098, { 74 });
    ASSERT_TRUE(consumedExactly(protocol,
        wire("fc 0100 49 0100 01000000 0100 6e 0100 64 64000000 02 00000000 78000000 01 0100 72"
             " 02 0100 69 0100 6a 0100 0100 73 0100 74 01 0100 75 0100 70")));
    run("offer = args.onParseStoreCreateProducts[1].offers[1] sub = offer.subOffers[1]");
    // State 2 brings two more numbers, 0 and 78000000, which is 120, the base price. The offer has
    // two icons, "i" and "j", and icon holds the first.
    EXPECT_EQ(lua("table.concat({ offer.id, offer.name, offer.description, offer.price, offer.state, "
                  "offer.basePrice, tostring(offer.disabled), offer.reasonIdDisable, offer.icon }, ',')"),
        "1,n,d,100,2,120,true,r,i");
    EXPECT_EQ(lua("sub.name .. sub.description .. sub.icons[1] .. sub.parent"), "stup");
    // Without store states neither the sale nor the reason is on the wire.
    setVersion(1098, {});
    // The state is 2 again, but the disabled flag 01 follows it directly, and after that come no
    // icons and no sub-offers. Reading a sale here would run past the end of the body.
    ASSERT_TRUE(consumedExactly(protocol, wire("fc 0100 49 0100 01000000 0100 6e 0100 64 64000000 02 01 00 0000")));
    EXPECT_EQ(lua("args.onParseStoreCreateProducts[1].offers[1].basePrice"), "0");

    // From 1291 to 1309 no disable-reason list; below 1300 reasons are texts; below 1311 the collection too;
    // type 4 carries the sex, both outfits and the colours.
    struct Case
    {
        uint16_t version;
        const char* head; // after the category name
        const char* reasons; // the sub-offer's one disabled reason
        const char* collection;
    };
    // The heads differ only in the list of disable reasons: absent at 1299 and 1300, one text "r"
    // at 1310, an empty list at 1311. The reason 0500 is passed on as 5 even where the list holds
    // a single entry or none.
    const std::vector<Case> cases {
        { 1299, "00000000 00 00 0000", "0100 72", "0100 63" },
        { 1300, "00000000 00 00 0000", "0500", "0100 63" },
        { 1310, "00000000 00 00 0000 0100 0100 72", "0500", "0100 63" },
        { 1311, "00000000 00 00 0000 0000", "0500", "0e00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.version);
        setVersion(c.version, {});
        // The sub-offer has state 1, so unlike state 2 it is followed directly by the offer type
        // 04. After that come sex 5, the outfits 6 and 7, the colours 0a to 0d and the try-on type
        // 9.
        ASSERT_TRUE(consumedExactly(protocol,
            wire(fmt::format("fc 0100 49 {} 0100 0100 50 01 01000000 0200 03000000 04 01 01 {} 01 04 05 0600 0700"
                             " 0a0b0c0d 09 {} 0a00 0b000000 00 0000",
                c.head, c.reasons, c.collection))));
        run("offer = args.onParseStoreCreateProducts[1].offers[1]");
        // Two results depend on the version though the body has the bytes at each. The
        // configurable byte 00 becomes a key only from 1310, and a reason sent as text, below
        // 1300, leaves reasonIdDisable at 0.
        EXPECT_EQ(lua("table.concat({ offer.sex, offer.maleOutfitId, offer.femaleOutfitId, offer.outfitHead, "
                      "offer.outfitFeet, offer.tryOnType, offer.popularityScore, tostring(offer.configurable), "
                      "offer.subOffers[1].reasonIdDisable }, ',')"),
            fmt::format("5,6,7,10,13,9,10,{},{}", c.version >= 1310 ? "false" : "nil", c.version >= 1300 ? "5" : "0"));
    }
}

TEST_F(ProtocolGameStoreTest, ShortOrOverlongStoreMessagesEndTheMessageWithAnError)
{
    struct Case
    {
        uint16_t version;
        const char* body;
    };
    // In the first body the skip length ff00 is 255 with two bytes left. In the next three a count
    // of 65535 or 255 meets a body that ends within the first entry or before it, and the last one
    // stops after its two flag bytes, before any balance.
    const std::vector<Case> cases {
        // A skip past the end of the message.
        { 1310, "fc 0100 49 07000000 00 00 ff00 aabb" },
        // Counts far beyond what the message holds.
        { 1310, "fc 0100 49 07000000 00 00 0000 0000 ffff 0100" },
        { 1101, "fb ffff 0100 41" },
        { 1291, "fd 00000000 00000000 ff" },
        { 1291, "f2 01 00" },
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.body);
        setVersion(c.version, {});
        run("events = {}");
        // The log is restarted per case, so the end-of-message error found below must come from
        // this body and not from an earlier one.
        m_log.restart();
        EXPECT_FALSE(consumedExactly(ProtocolGame::create(), wire(c.body)));
        EXPECT_TRUE(m_log.contains("InputMessage eof reached", Fw::LogError));
        // No event may be raised for a body that breaks off, so a script never gets a half-filled
        // page or list.
        EXPECT_EQ(events(), "");
    }
}

TEST_F(ProtocolGameStoreTest, CatalogueBodiesAreConsumedExactlyAtEveryProfile)
{
    std::vector<gameserver::Profile> profiles = gameserver::Profile::named();
    // The versions where a store layout changes, with the features of the 1340 profile.
    for (const uint16_t version : { 1096, 1097, 1100, 1101, 1290, 1291, 1299, 1300, 1309, 1310, 1311, 1331, 1332 }) {
        // Each added profile is a copy of 1340 with only name and versions changed. The versions
        // stand in pairs around each change, such as 1290 and 1291, so a limit that is off by one
        // shows on one side.
        gameserver::Profile profile = gameserver::Profile::byName("1340");
        profile.name = std::to_string(version);
        profile.clientVersion = profile.protocolVersion = version;
        profiles.push_back(profile);
    }
    // The last argument is the expected number of bodies, one for each of the eight parsers at
    // each profile. It guards against a parser being passed over unnoticed, and the 8 must follow
    // the length of the list.
    expectCatalogueBodiesConsumed(profiles,
        { "parseStoreCoinBalance", "parseStoreError", "parseStoreOfferDescriptions", "parseCoinBalanceUpdating",
            "parseStoreCategories", "parseStoreOffers", "parseStoreTransactionHistory", "parseStoreCompletePurchase" },
        profiles.size() * 8);
}

// The Lua form of the records, pushed through the events as the parsers push them.
class StoreRecordsTest : public ProtocolGameStoreTest
{
protected:
    // Fills the numbers near the top of their ranges: 0xFFFFFFF0 must read as 4294967280 in Lua,
    // 0xFFFF as 65535 and 0x80000000 as 2147483648. The two parameters decide which optional keys
    // the sub-offer gets.
    static StoreSubOffer subOffer(const bool disabled, const uint8_t state)
    {
        StoreSubOffer sub;
        sub.id = 0xFFFFFFF0u;
        sub.count = 0xFFFF;
        sub.disabled = disabled;
        sub.state = state;
        sub.validUntil = 0x80000000u;
        sub.name = "sub";
        return sub;
    }
};

TEST_F(StoreRecordsTest, OfferAndPageKeysByVersionTypeAndPage)
{
    const std::vector<std::string> oldOfferKeys { "description", "id", "price", "state", "stateNewUntil", "basePrice",
        "disabled", "reasonIdDisable" };
    // Indexed by offer type, 0 to 5, with an empty entry for type 5, which adds no keys. The type
    // loop below uses the same bound, so a new type needs an entry here and in the home table.
    const std::vector<std::string> typeKeys[] = {
        { "icon" },
        { "mountId" },
        { "outfitId", "outfitHead", "outfitBody", "outfitLegs", "outfitFeet" },
        { "itemId" },
        { "sex", "maleOutfitId", "femaleOutfitId", "outfitHead", "outfitBody", "outfitLegs", "outfitFeet" },
        {},
    };
    // Keys of a product offer at both versions. stateNewUntil is also among the old keys, but a
    // Lua table holds it once, so the comparison relies on sortedKeys merging the two.
    const std::vector<std::string> tail { "tryOnType", "collection", "popularityScore", "stateNewUntil",
        "productsCapacity" };
    const std::vector<std::string> subKeys { "id", "count", "price", "coinType", "disabled", "state" };
    const std::vector<std::string> subTexts { "name", "description", "icons", "parent" };
    const std::vector<std::string> pageKeys { "categoryName", "redirectId", "menuFilter", "disableReasons", "offers" };

    // 1309 and 1310 lie on either side of the point where price, state and texts leave the offer
    // and its sub-offers.
    for (const uint16_t version : { 1309, 1310 }) {
        setVersion(version, {});
        const bool old = version < 1310;
        for (const char* const name : { "Home", "home", "Search", "Items" }) {
            for (uint8_t type = 0; type <= 5; ++type) {
                SCOPED_TRACE(fmt::format("{} {} type {}", version, name, type));
                StoreOffersPage page;
                page.categoryName = name;
                StoreOffer& offer = page.offers.emplace_back();
                offer.type = type;
                offer.disabled = true;
                offer.price = 0xFFFFFFFFu;
                offer.subOffers = { subOffer(true, 2), subOffer(false, 1) };
                // The record keeps home offers in a list of their own, while Lua shows either list
                // under the key offers. Filling both means that the page name alone decides which
                // one appears.
                page.homeOffers.emplace_back().type = type;
                const bool home = std::string_view(name) == "Home";
                g_lua.callGlobalField("g_game", home ? "onParseStoreCreateHome" : "onParseStoreCreateProducts", page);
                run(std::string("page = args.") + (home ? "onParseStoreCreateHome" : "onParseStoreCreateProducts")
                    + "[1] offer = page.offers[1]");

                std::vector<std::string> expectedPage = pageKeys;
                if (home)
                    expectedPage = expectedPage + std::vector<std::string> { "banners", "bannerDelay" };
                if (std::string_view(name) == "Search")
                    expectedPage.emplace_back("tooManyResults");
                EXPECT_EQ(keys("page"), sortedKeys(expectedPage));
                if (home) {
                    // Home offers use other names than product offers for the same types, such as
                    // mountClientId for mountId, and type 4 has no keys of its own here. The
                    // version plays no part in what is expected.
                    const std::vector<std::string> homeTypeKeys[]
                        = { { "icon" }, { "mountClientId" }, { "sexId", "outfit" }, { "itemType" }, {}, {} };
                    EXPECT_EQ(keys("offer"),
                        sortedKeys(
                            std::vector<std::string> { "name", "unknownByte", "id", "unknownU16", "price", "coinType",
                                "disabledReasonIndex", "unknownByte2", "type", "tryOnType", "collection",
                                "popularityScore", "stateNewUntil", "userConfiguration", "productsCapacity" }
                            + homeTypeKeys[type]));
                    // The checks below are for product offers; a home offer has no subOffers to
                    // look into.
                    continue;
                }
                EXPECT_EQ(keys("offer"),
                    sortedKeys(std::vector<std::string> { "name", "subOffers", "type" }
                        + (old ? oldOfferKeys : std::vector<std::string> { "configurable" }) + typeKeys[type] + tail));
                // From 1310 the price is found only in the sub-offers, so the offer's own value,
                // though set in the record, must not appear.
                EXPECT_EQ(lua("offer.price"), old ? "4294967295" : "nil");
                // The first sub-offer is disabled and in state 2, so it shows both reason keys and
                // both sale keys. The second is neither and shows none of the four.
                EXPECT_EQ(keys("offer.subOffers[1]"),
                    sortedKeys(subKeys
                        + std::vector<std::string> { "disabledReason", "reasonIdDisable", "validUntil", "basePrice" }
                        + (old ? subTexts : std::vector<std::string> {})));
                EXPECT_EQ(
                    keys("offer.subOffers[2]"), sortedKeys(subKeys + (old ? subTexts : std::vector<std::string> {})));
                EXPECT_EQ(lua("offer.subOffers[1].id .. ' ' .. offer.subOffers[1].count .. ' ' .. "
                              "offer.subOffers[1].validUntil"),
                    "4294967280 65535 2147483648");
            }
        }
    }
    // An offer that is not disabled has no reason, below 1310 either.
    setVersion(1309, {});
    StoreOffersPage page;
    page.offers.emplace_back();
    g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", page);
    EXPECT_EQ(lua("args.onParseStoreCreateProducts[1].offers[1].reasonIdDisable"), "nil");
}

TEST_F(StoreRecordsTest, EmptyListsAreEmptyTables)
{
    // Below 1310 sub-offers still have their icons key, which the Items round needs for its third
    // list.
    setVersion(1309, {});
    for (const char* const name : { "Home", "Items" }) {
        SCOPED_TRACE(name);
        StoreOffersPage page;
        page.categoryName = name;
        page.offers.emplace_back().subOffers.emplace_back();
        const bool home = std::string_view(name) == "Home";
        // Both rounds use the product event, even for the page named Home. The banners are still
        // there, because the form follows the page's name and not the event.
        g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", page);
        run("page = args.onParseStoreCreateProducts[1]");
        std::string lists = "{ page.menuFilter, page.disableReasons";
        lists += home ? ", page.offers, page.banners" : ", page.offers[1].subOffers[1].icons";
        // ipairs stops at the first nil, so a list that is missing lowers the count just as one
        // with entries does. Home expects 4, including offers, because only the product list was
        // filled; Items expects 3.
        run("empty = 0 for _, list in ipairs(" + lists
            + " }) do if type(list) == 'table' and next(list) == nil "
              "then empty = empty + 1 end end");
        EXPECT_EQ(lua("empty"), home ? "4" : "3");
    }
    StoreOffersPage page;
    page.offers.emplace_back();
    g_lua.callGlobalField("g_game", "onParseStoreCreateProducts", page);
    EXPECT_EQ(lua("type(args.onParseStoreCreateProducts[1].offers[1].subOffers) .. "
                  "#args.onParseStoreCreateProducts[1].offers[1].subOffers"),
        "table0");
    StoreCategory category { "A", {}, 0, {}, {} };
    g_lua.callGlobalField("g_game", "onParseStoreGetCategories", std::vector<StoreCategory> { category });
    // If the table had an entry, the expression would give false instead of the type name, so the
    // one comparison covers both emptiness and type.
    EXPECT_EQ(lua("next(args.onParseStoreGetCategories[1][1].icons) == nil and "
                  "type(args.onParseStoreGetCategories[1][1].icons)"),
        "table");
}

} // namespace
