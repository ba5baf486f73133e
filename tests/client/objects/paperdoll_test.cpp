// Paperdolls: templates registered and looked up with their texts, clones attached to a creature by
// priority and detached by id and by slot with their Lua events, the eight placement records, and the
// drawing into a draw pool below or above the outfit (records here, pixels under the tests' X server).
#include <gtest/gtest.h>

#include <client/objects/creature.h>
#include <client/objects/paperdoll.h>
#include <client/objects/paperdollmanager.h>
#include <client/things/outfit.h>
#include <framework/graphics/drawpool.h>
#include <framework/graphics/drawpoolmanager.h>

#include <algorithm>
#include <functional>

#include "../things/thingtextureglfixture.h"
#include "../things/thingtexturesupport.h"
#include "objectsfixture.h"

using namespace objectstest;

namespace {

// Paperdolls are registered as templates in a global registry, attached to creatures or drawn
// directly, and then judged by list order, Lua events, placement records, draw records or pixels.
// The tests on the plain fixture need no pictures. The drawing tests load their own type files
// first and read a paperdoll's side from where its records land. A lookup must follow each
// registration before a drawing, because the lookup gives the template its thing type. Each test
// leaves the registry empty, since ids are reused from test to test.
class PaperdollTest : public ObjectsTest
{
protected:
    void TearDown() override
    {
        // A template left behind would make the next test's registration of the same id return
        // null.
        g_paperdolls.clear();
        ObjectsTest::TearDown();
    }

    // Returns the registered template itself and not a clone. The id must be free: a taken one
    // gives null, which setPriority would then dereference.
    static PaperdollPtr make(const uint16_t id, const uint8_t priority)
    {
        const PaperdollPtr paperdoll = g_paperdolls.registerPaperdoll(id, PlainOutfit);
        paperdoll->setPriority(priority);
        return paperdoll;
    }

    // Keeps the creature's own order, so a comparison checks the sorting as well as the members.
    static std::vector<uint16_t> ids(const Creature& creature)
    {
        std::vector<uint16_t> list;
        for (const PaperdollPtr& paperdoll : creature.getPaperdolls())
            list.push_back(paperdoll->getId());
        return list;
    }
};

TEST_F(PaperdollTest, AttachedPaperdollsKeepPriorityOrderAndASlotDetachesThemAll)
{
    const auto creature = std::make_shared<Creature>();
    // The list ascends by priority, whatever the order of attaching: paperdoll 1 has priority 2
    // and ends up behind paperdoll 2 with priority 1.
    creature->attachPaperdoll(make(1, 2));
    creature->attachPaperdoll(make(2, 1));
    EXPECT_EQ(ids(*creature), (std::vector<uint16_t> { 2, 1 }));
    // An equal priority goes behind those already there, so 3 lands after 2 and still before 1.
    creature->attachPaperdoll(make(3, 1));
    EXPECT_EQ(ids(*creature), (std::vector<uint16_t> { 2, 3, 1 }));
    // A null paperdoll is ignored and leaves the list at three.
    creature->attachPaperdoll(nullptr);
    EXPECT_EQ(creature->getPaperdolls().size(), 3u);

    EXPECT_TRUE(creature->hasPaperdollById(3));
    EXPECT_FALSE(creature->hasPaperdollById(4));
    // The slot is the priority. Slot 1 takes both 2 and 3 in one call and leaves paperdoll 1,
    // whose priority is 2.
    EXPECT_TRUE(creature->detachPaperdollBySlot(1));
    EXPECT_EQ(ids(*creature), (std::vector<uint16_t> { 1 }));
    // With the slot empty the call reports false, and so does detaching 2 by id, which went with
    // the slot.
    EXPECT_FALSE(creature->detachPaperdollBySlot(1));
    EXPECT_FALSE(creature->detachPaperdollById(2));
    EXPECT_TRUE(creature->detachPaperdollById(1));
    EXPECT_TRUE(creature->getPaperdolls().empty());
}

// A clone carries the template's script fields, handlers included: onAttach comes at the next poll,
// onDetach during the call, for each paperdoll a slot or a clear removes.
TEST_F(PaperdollTest, ClonesCarryTheTemplatesHandlersAndHearAttachAndDetach)
{
    // One clone comes from a lookup and one from the template variable, and both share id 7. A
    // creature accepts both, so an id does not have to be unique in its list.
    run(R"lua(
EVENTS = {}
local template = g_paperdolls.register(7, 1)
template.tag = 'boots'
function template:onAttach(creature) EVENTS[#EVENTS + 1] = 'attach ' .. self:getId() .. ' ' .. creature:getName() end
function template:onDetach(creature) EVENTS[#EVENTS + 1] = 'detach ' .. self.tag end
CREATURE = Creature.create()
CREATURE:attachPaperdoll(g_paperdolls.getById(7):clone())
CREATURE:attachPaperdoll(template:clone())
assert(#EVENTS == 0, 'onAttach waits for the poll')
assert(#CREATURE:getPaperdolls() == 2)
assert(CREATURE:getPaperdollById(7).tag == 'boots')
)lua");
    // The clock stays at 0; the poll is there to run the queued onAttach calls.
    pollAt(0);
    // The creature has no name, hence the space that ends each attach entry. Detaching by id
    // removes one of the two clones and logs one entry. The clear removes the other, and its entry
    // joins the first because EVENTS is not emptied in between.
    run(R"lua(
assert(table.concat(EVENTS, ',') == 'attach 7 ,attach 7 ', table.concat(EVENTS, ','))
EVENTS = {}
assert(CREATURE:detachPaperdollById(7) == true)
assert(table.concat(EVENTS, ',') == 'detach boots', table.concat(EVENTS, ','))
CREATURE:clearPaperdolls()
assert(table.concat(EVENTS, ',') == 'detach boots,detach boots', table.concat(EVENTS, ','))
assert(#CREATURE:getPaperdolls() == 0 and CREATURE:getPaperdollById(7) == nil)
assert(CREATURE:detachPaperdollById(7) == false)
)lua");
}

TEST_F(PaperdollTest, RegisterAndLookupLogTheirTextsAndReturnNil)
{
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(1, PlainOutfit));
    // The id decides, not the thing: another outfit under a taken id is refused, and the first
    // registration stays as it was.
    EXPECT_FALSE(g_paperdolls.registerPaperdoll(1, MountableOutfit));
    EXPECT_TRUE(m_log.contains("PaperdollManager::register(%d, %d): has already been registered."));
    EXPECT_EQ(g_paperdolls.getById(1)->getThingId(), PlainOutfit);

    // The thing type is resolved on lookup, and a thing past the creature types is refused then.
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(2, 999));
    // Registering 999 succeeded although the fixture has three creature types, so a bad thing id
    // shows up at the first lookup and not before.
    EXPECT_FALSE(g_paperdolls.getById(2));
    EXPECT_EQ(m_log.count("PaperdollManager::getById(2): invalid thing with id 999."), 1);
    EXPECT_FALSE(g_paperdolls.getById(3));
    EXPECT_EQ(m_log.count("PaperdollManager::getById(3): not found."), 1);
    // The looked-up template holds the very type object that the thing manager gives out.
    EXPECT_EQ(g_paperdolls.getById(1)->getThingType(), g_things.getThingType(PlainOutfit, ThingCategoryCreature));

    g_paperdolls.remove(1);
    EXPECT_FALSE(g_paperdolls.getById(1));
    // A refused registration reaches a script as nil, and clear empties the registry for scripts
    // and C++ alike.
    run(R"lua(
assert(g_paperdolls.register(5, 1) ~= nil)
assert(g_paperdolls.register(5, 1) == nil)
g_paperdolls.clear()
assert(g_paperdolls.getById(5) == nil)
)lua");
}

TEST_F(PaperdollTest, PlacementRecordsChangeOneSideAtATime)
{
    using Placement = Paperdoll::Placement;
    // Built without the registry: placement records need no thing type.
    Paperdoll paperdoll;
    // One call clears the on-top flag of all eight records, mounted and unmounted, while setOffset
    // writes the four unmounted ones and leaves the mounted offsets at zero.
    paperdoll.setOnTop(false);
    paperdoll.setOffset(3, -4);
    for (uint8_t dir = 0; dir < 4; ++dir) {
        EXPECT_EQ(paperdoll.getPlacement(false, dir), (Placement { false, { 3, -4 } }));
        EXPECT_EQ(paperdoll.getPlacement(true, dir), (Placement { false, { 0, 0 } }));
    }
    // The setter for all mounted sides runs before those for a single side, so that each single
    // change can be seen against its neighbours.
    paperdoll.setMountOffset(-1, 2);
    paperdoll.setDirOffset(Qrv::East, 5, 6, true);
    paperdoll.setMountDirOffset(Qrv::South, 7, 8, true);
    paperdoll.setMountOnTopByDir(Qrv::West, true);
    paperdoll.setOnTopByDir(Qrv::North, true);
    // Changed records stand beside ones that must keep their values. Unmounted North gets a new
    // flag but keeps the offset 3, -4, and mounted West likewise keeps -1, 2. Mounted North shows
    // that the unmounted North call did not reach it.
    const std::tuple<bool, uint8_t, Placement> expected[] = {
        { false, Qrv::North, { true, { 3, -4 } } },
        { false, Qrv::East, { true, { 5, 6 } } },
        { false, Qrv::South, { false, { 3, -4 } } },
        { true, Qrv::North, { false, { -1, 2 } } },
        { true, Qrv::South, { true, { 7, 8 } } },
        { true, Qrv::West, { true, { -1, 2 } } },
    };
    for (const auto& [mounted, dir, placement] : expected)
        EXPECT_EQ(paperdoll.getPlacement(mounted, dir), placement) << mounted << " " << int(dir);

    paperdoll.setOnlyAddon(true);
    paperdoll.setCanDrawOnUI(false);
    paperdoll.setAddons(3);
    paperdoll.setSizeFactor(2.0f);
    // Reset restores the starting state, in which each record is on top with no offset. The four
    // setters before it move the other fields away from their defaults, so the checks below can
    // tell a reset from no change.
    paperdoll.reset();
    for (const bool mounted : { false, true })
        for (uint8_t dir = 0; dir < 4; ++dir)
            EXPECT_EQ(paperdoll.getPlacement(mounted, dir), (Placement { true, { 0, 0 } }));
    EXPECT_FALSE(paperdoll.isOnlyAddon());
    EXPECT_TRUE(paperdoll.canDrawOnUI());
    EXPECT_EQ(paperdoll.getAddons(), 0u);
    EXPECT_EQ(paperdoll.getSizeFactor(), 1.0f);
}

TEST_F(PaperdollTest, LuaSettersAndTheNumericAddonTest)
{
    // Addons are bits: 5 is 4 + 1, adding 2 makes 7, and removing 5 leaves 2. The answers are
    // compared with 1 and 0 because the number 0 counts as true in Lua. A plain setColor writes
    // all four parts, so the legs colour has to be set after it.
    run(R"lua(
local p = g_paperdolls.register(1, 1)
p:setAddons(5)
assert(p:hasAddon(4) == 1 and p:hasAddon(5) == 1 and p:hasAddon(2) == 0, 'hasAddon answers 1 or 0')
p:setAddon(2)
assert(p:hasAddon(7) == 1)
p:removeAddon(5)
assert(p:hasAddon(2) == 1 and p:hasAddon(1) == 0)
p:setSpeed(1.5)
assert(p:getSpeed() == 1.5)
p:setColor(9)
p:setLegsColor(12)
assert(p:getHeadColor() == 9 and p:getBodyColor() == 9 and p:getLegsColor() == 12 and p:getFeetColor() == 9)
p:setColorByOutfit({ type = 1, head = 1, body = 2, legs = 3, feet = 4 })
assert(p:getHeadColor() == 1 and p:getBodyColor() == 2 and p:getLegsColor() == 3 and p:getFeetColor() == 4)
local copy = p:clone()
assert(copy:getId() == 1 and copy:getSpeed() == 1.5 and copy:getFeetColor() == 4 and copy:hasAddon(2) == 1)
)lua");
}

// A creature's turn, step or attach gives its paperdolls the drawn side: diagonals face east or west.
TEST_F(PaperdollTest, PaperdollsFaceTheCreaturesDrawnDirection)
{
    const auto creature = std::make_shared<Creature>();
    // The lookup resolves the thing type and hands back the template that was registered.
    const PaperdollPtr paperdoll = g_paperdolls.getById(g_paperdolls.registerPaperdoll(1, PlainOutfit)->getId());
    // Turned before the attach, so the first check shows that attaching alone passes the side on.
    creature->setDirection(Qrv::SouthWest);
    creature->attachPaperdoll(paperdoll);
    EXPECT_EQ(paperdoll->getDirection(), Qrv::West);
    // Each turn leads to another side than the one before, starting from West, so a turn that was
    // not passed on would fail its check.
    const std::pair<Qrv::Direction, uint8_t> turns[] = { { Qrv::NorthEast, Qrv::East }, { Qrv::North, Qrv::North },
        { Qrv::SouthEast, Qrv::East }, { Qrv::NorthWest, Qrv::West }, { Qrv::South, Qrv::South } };
    for (const auto& [turn, drawn] : turns) {
        creature->setDirection(turn);
        EXPECT_EQ(paperdoll->getDirection(), drawn) << int(turn);
    }
}

// Draw-pool records of a four-sided creature type with one addon row: each record's side shows as
// its own offset, so the record a drawing used can be read from where it lands.
class PaperdollDraw : public ObjectsTest
{
protected:
    void SetUp() override
    {
        ObjectsTest::SetUp();
        // A fatal failure in the base set-up returns from that function only; without this check
        // the loading would go on over a half-made fixture.
        if (HasFatalFailure())
            return;
        texturetest::enterGame();
        // Four sides by two addon rows by two mount states make 16 sprites, each filled with its
        // own colour.
        fixtures::FrameGroupSpec sides;
        sides.patternX = 4;
        sides.patternY = 2;
        sides.patternZ = 2;
        // Copied while the sprite list is still empty; the list is filled further down to suit the
        // second layer.
        fixtures::FrameGroupSpec masked = sides;
        masked.layers = 2;
        std::vector<std::vector<uint8_t>> pictures;
        for (uint32_t n = 1; n <= 16; ++n) {
            sides.sprites.push_back(n);
            pictures.push_back(texturetest::solid(texturetest::colorOf(n)));
        }
        // The masked type's pictures hold a quarter in each mask colour, so that every mask has pixels.
        std::vector<uint8_t> quarters(texturetest::S * texturetest::S * 4, 0);
        const Color maskColors[] = { Color::red, Color::green, Color::blue, Color::yellow };
        // Each colour gets its own 16 by 16 corner, for example yellow, with q = 3, at 16, 16. The
        // blocks do not overlap, so combining them bit by bit into the zeroed picture keeps each
        // colour as it is.
        for (int q = 0; q < 4; ++q) {
            const auto part = texturetest::block(maskColors[q].rgba(), q % 2 * 16, q / 2 * 16, 16, 16);
            for (size_t i = 0; i < part.size(); ++i)
                quarters[i] |= part[i];
        }
        pictures.push_back(quarters);
        // Each sprite of the masked type is picture 17, the quartered one added after the 16 plain
        // ones.
        masked.sprites.assign(masked.spriteCount(), 17);
        // The creature list gives type 1 the plain sides and type 2 the masked ones.
        texturetest::loadFiles(m_vfs.root(), { texturetest::thing(sides) }, pictures,
            { texturetest::thing(sides), texturetest::thing(masked) });
        m_paperdoll = g_paperdolls.registerPaperdoll(1, 1);
        // The lookup is needed for its effect: it resolves the thing type that drawing uses.
        m_paperdoll = g_paperdolls.getById(1);
        for (uint8_t dir = 0; dir < 4; ++dir) {
            // Unmounted records shift along x and mounted ones along y, by the side's number plus
            // one. East is 1, so it shifts by 2, and no record shares the default offset of zero.
            m_paperdoll->setDirOffset(dir, static_cast<int8_t>(dir + 1), 0, true);
            m_paperdoll->setMountDirOffset(dir, 0, static_cast<int8_t>(dir + 1), true);
        }
    }
    void TearDown() override
    {
        g_paperdolls.clear();
        texturetest::leaveGame();
        ObjectsTest::TearDown();
    }

    // Draws whatever m_paperdoll holds at the time of the call, so a test may swap the paperdoll
    // first. The onTop argument picks the layer to draw; records of the other layer leave nothing.
    std::vector<texturetest::Drawn> drawn(
        const bool mounted, const bool onTop, const DrawPoolType pool = FOREGROUND_MAP)
    {
        return texturetest::drawOnce(
            [&] { m_paperdoll->draw(Dest, 1, mounted, onTop, true, Color::white, nullptr); }, 1.0f, pool);
    }

    const Point Dest { 64, 64 };
    thingstest::ScopedVfs m_vfs;
    PaperdollPtr m_paperdoll;
};

TEST_F(PaperdollDraw, TheDrawnSidesRecordPlacesThePaperdollInItsLayer)
{
    // The creature itself is not drawn. It serves to turn the paperdoll to East through the
    // attach.
    const auto creature = std::make_shared<Creature>();
    creature->setDirection(Qrv::NorthEast);
    creature->attachPaperdoll(m_paperdoll);
    // Below the outfit nothing: every record is on top.
    EXPECT_TRUE(drawn(false, false).empty());
    // The base, then the pattern rows: row 0 always, row 1 only with its addon bit.
    auto records = drawn(false, true);
    ASSERT_EQ(records.size(), 2u);
    // The offset is subtracted: 64 - 2 puts the East record at 62, 64.
    EXPECT_EQ(records[0].dest, Rect(Dest - Point(2, 0), Size(32, 32))) << "the East record";
    EXPECT_EQ(records[1].dest, records[0].dest);
    // Addon bit 1 stands for pattern row 1, which brings a third record.
    m_paperdoll->setAddons(1);
    EXPECT_EQ(drawn(false, true).size(), 3u);
    records = drawn(true, true);
    ASSERT_EQ(records.size(), 3u);
    // The mounted record shifts up instead, to 64, 62.
    EXPECT_EQ(records[0].dest, Rect(Dest - Point(0, 2), Size(32, 32))) << "the mounted East record";

    // Only the mounted East record moves below the outfit, so all three of its records change
    // layer together.
    m_paperdoll->setMountOnTopByDir(Qrv::East, false);
    EXPECT_TRUE(drawn(true, true).empty());
    EXPECT_EQ(drawn(true, false).size(), 3u);
}

// Each case draws in the on-top layer, where all placement records of the template lie, so an
// empty result comes from the flag under test.
TEST_F(PaperdollDraw, FlagsThatKeepAPaperdollFromDrawing)
{
    struct Case
    {
        const char* name;
        std::function<void(Paperdoll&)> set;
        bool mounted;
        DrawPoolType pool;
        size_t records;
    };
    const Case cases[] = {
        { "plain", [](Paperdoll&) {}, false, FOREGROUND_MAP, 2 },
        { "only addon, no addons", [](Paperdoll& p) { p.setOnlyAddon(true); }, false, FOREGROUND_MAP, 0 },
        { "only addon, addon 1",
            [](Paperdoll& p) {
                // Base and row 0 fall away, leaving row 1 alone out of the three records that
                // addon 1 would otherwise give.
                p.setOnlyAddon(true);
                p.setAddons(1);
            },
            false, FOREGROUND_MAP, 1 },
        { "hidden on a mount", [](Paperdoll& p) { p.setShowOnMount(false); }, true, FOREGROUND_MAP, 0 },
        { "hidden on a mount, unmounted", [](Paperdoll& p) { p.setShowOnMount(false); }, false, FOREGROUND_MAP, 2 },
        { "not on the interface", [](Paperdoll& p) { p.setCanDrawOnUI(false); }, false, FOREGROUND, 0 },
        { "not on the interface, on the map", [](Paperdoll& p) { p.setCanDrawOnUI(false); }, false, FOREGROUND_MAP, 2 },
    };
    const PaperdollPtr original = m_paperdoll;
    for (const Case& c : cases) {
        // A fresh clone for each case keeps the flags of one from piling up in the next; the clone
        // brings the resolved type along.
        m_paperdoll = original->clone();
        c.set(*m_paperdoll);
        EXPECT_EQ(drawn(c.mounted, true, c.pool).size(), c.records) << c.name;
    }
    // A paperdoll that was never given a thing type draws nothing and does not fail.
    const PaperdollPtr none = std::make_shared<Paperdoll>();
    EXPECT_TRUE(texturetest::drawOnce([&] { none->draw(Dest, 1, false, true, true, Color::white, nullptr); }).empty());
}

// A type with a template layer adds its four colour masks after each row, in the outfit palette's
// colours of head, body, legs and feet; the size factor holds for the drawing only.
TEST_F(PaperdollDraw, MaskedTypesAddTheirColourLayersAndTheSizeFactorIsRestored)
{
    const PaperdollPtr masked = g_paperdolls.registerPaperdoll(2, 2);
    // The result is dropped on purpose: the call resolves the type on the same template that
    // masked points to.
    g_paperdolls.getById(2);
    masked->setHeadColor(10);
    masked->setBodyColor(20);
    masked->setLegsColor(30);
    masked->setFeetColor(40);
    masked->setSizeFactor(2.0f);
    float scaleAfter = 0;
    const auto records = texturetest::drawOnce([&] {
        masked->draw(Dest, 1, false, true, true, Color::white, nullptr);
        // Read inside the callback, right after the drawing, while the pool drawn into is still
        // the current one.
        scaleAfter = g_drawPool.getCurrentPool()->getScaleFactor();
    });
    // The base, row 0 and the four masks of that row; without addons row 1 adds nothing.
    ASSERT_EQ(records.size(), 6u);
    EXPECT_EQ(records[0].dest.size(), Size(64, 64));
    const int colours[] = { 10, 20, 30, 40 };
    // The masks start at record 2, behind base and row, in the order head, body, legs, feet:
    // colour 10 at record 2 up to 40 at record 5.
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(records[2 + i].color, getOutfitColor(colours[i])) << i;
    EXPECT_EQ(scaleAfter, 1.0f);
}

// Under the tests' X server: a creature facing north-east shows the East column's sprite.
class PaperdollDrawGl : public ThingTextureGl
{
};

TEST_F(PaperdollDrawGl, ACreatureFacingNorthEastShowsTheEastSprite)
{
    fixtures::FrameGroupSpec sides;
    sides.patternX = 4;
    // One sprite for each side, so East, column 1, is sprite 2.
    sides.sprites = { 1, 2, 3, 4 };
    std::vector<std::vector<uint8_t>> pictures;
    for (uint32_t n = 1; n <= 4; ++n)
        pictures.push_back(texturetest::block(texturetest::colorOf(n), 4, 4, 8, 8));
    texturetest::loadFiles(m_root, { texturetest::thing(sides) }, pictures, { texturetest::thing(sides) });
    ASSERT_TRUE(g_paperdolls.registerPaperdoll(1, 1));
    const PaperdollPtr paperdoll = g_paperdolls.getById(1)->clone();
    const auto creature = std::make_shared<Creature>();
    creature->setDirection(Qrv::NorthEast);
    creature->attachPaperdoll(paperdoll);

    g_graphics.resize(Target);
    // The map pool and the graphics must both have the target's size before anything is drawn.
    g_drawPool.get(MAP)->resize(Target);
    const Rect screen(0, 0, Target.width(), Target.height());
    g_drawPool.preDraw(
        MAP, [&] { paperdoll->draw(Point(16, 16), 1, false, true, true, Color::white, nullptr); }, screen, screen);
    // preDraw only fills the pool; the pixels exist after this call.
    g_drawPool.draw();
    // Drops the top byte, so that the three colour bytes alone are compared.
    const auto rgb = [](const uint32_t p) { return p & 0xFFFFFFu; };
    // Drawn at 16, 16, the block covers 20 to 27 on both axes: 24, 24 lies inside it and 16, 16 in
    // the transparent border.
    EXPECT_EQ(rgb(pixelAt(24, 24)), rgb(texturetest::colorOf(2)));
    EXPECT_EQ(rgb(pixelAt(16, 16)), 0u);
    g_paperdolls.clear();
}

} // namespace
