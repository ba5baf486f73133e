// Texts over the map with a settable clock: how long speech stays and how a bubble is composed and
// capped, how rising numbers merge (safely, in 64 bits) and stack, and where the map places, merges
// and cleans both kinds.
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/displaysettings.h>

#include <client/objects/animatedtext.h>
#include <client/objects/statictext.h>

#include "../map/mapfixture.h"

using namespace maptest;
using namespace objectstest;

namespace {

// Texts are made at a set clock time, handed to the map, and checked after the queues have run.
// Two dispatchers take part: the main one ends the messages of a bubble, while the map's one
// applies additions to the map's lists and removals of finished texts. A test therefore sets the
// clock, polls the right dispatcher and only then looks at a list. Frame-rate optimisation and the
// text switch are global settings, which the fixture puts back after each test.
class TextTest : public MapTest
{
protected:
    void SetUp() override
    {
        MapTest::SetUp();
        // Under optimisation a slow frame rate would halve every life.
        m_optimized = g_displaySettings.isOptimized();
        g_displaySettings.optimize(false);
        g_map.setCentralPosition(Position(100, 100, 7));
    }
    void TearDown() override
    {
        g_displaySettings.optimize(m_optimized);
        g_displaySettings.setDrawTexts(true);
        MapTest::TearDown();
    }

    // The mode is a plain number, so a test can also pass one that the composition does not know.
    // The first message fixes the speaker and mode that later ones must match.
    static StaticTextPtr bubble(const std::string& name, const uint8_t mode, const std::string& text)
    {
        const auto made = std::make_shared<StaticText>();
        made->addMessage(name, static_cast<Qrv::MessageMode>(mode), text);
        return made;
    }
    // Red by default, so that two texts made here differ in colour only where a test asks for it.
    static AnimatedTextPtr rising(const std::string& text, const Color& color = Color::red)
    {
        return std::make_shared<AnimatedText>(text, color);
    }
    // Runs what the map dispatcher has queued: the texts' own changes of the map's lists.
    static void mapPoll() { g_mapDispatcher.poll(); }

    bool m_optimized { false };
};

// One character in mode 1 stays 3000 ms and a hundred stay 6000. Modes 3 and 35 double the time
// for the same length: 12000 and 6000.
TEST_F(TextTest, SpeechStaysByItsLengthAndModeAndTheBubbleGoesWhenEmpty)
{
    struct Case
    {
        uint8_t mode;
        size_t length;
        int64_t stays;
    };
    for (const Case& test :
        { Case { 1, 1, 3000 }, Case { 1, 100, 6000 }, Case { 3, 100, 12000 }, Case { 35, 1, 6000 } }) {
        SCOPED_TRACE(std::to_string(test.mode) + "/" + std::to_string(test.length));
        // Each case starts again from 0, because the stay is counted from there.
        setMillis(0);
        const StaticTextPtr text = bubble("Ann", test.mode, std::string(test.length, 'a'));
        g_map.addStaticText(text, Position(100, 100, 7));
        mapPoll();
        ASSERT_EQ(g_map.getStaticTexts().size(), 1u);
        // The two polls enclose the exact end: with a stay of 3000 the message is there at 2999
        // and gone at 3000.
        pollAt(test.stays - 1);
        EXPECT_EQ(text->getMessageCount(), 1u);
        pollAt(test.stays);
        EXPECT_EQ(text->getMessageCount(), 0u);
        // The main dispatcher has emptied the bubble, but the bubble leaves the map's list with
        // this poll.
        mapPoll();
        EXPECT_TRUE(g_map.getStaticTexts().empty());
    }
}

TEST_F(TextTest, ABubbleIsComposedByModeCappedAtElevenAndKeepsItsSpeaker)
{
    struct Case
    {
        uint8_t mode;
        std::string text;
        Color color;
    };
    const Color yellow = Color::from8bit(239, 239, 0);
    // Modes 1 to 3 put the speaker and a verb on a line of their own. Modes 10 and 51 read like
    // mode 1 in another colour, and modes 9 and 44 leave the speaker out.
    const std::vector<Case> cases = {
        { 1, "Ann says:\nhi", yellow },
        { 2, "Ann whispers:\nhi", yellow },
        { 3, "Ann yells:\nhi", yellow },
        { 9, "hi", Color::from8bit(254, 101, 0) },
        { 44, "hi", Color::from8bit(254, 101, 0) },
        { 10, "Ann says:\nhi", Color::from8bit(95, 247, 247) },
        { 51, "Ann says:\nhi", Color::from8bit(95, 247, 247) },
        { 7, "hi", Color::white },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.mode);
        // Restarted for each case, so that the count below belongs to one composition.
        m_log.restart();
        const StaticTextPtr text = bubble("Ann", test.mode, "hi");
        EXPECT_EQ(text->getText(), test.text);
        EXPECT_EQ(text->getColor(), test.color);
        EXPECT_EQ(m_log.count("Unknown speak type"), test.mode == 7 ? 1 : 0);
    }

    // An unknown mode warns at each composition and shows the messages alone.
    m_log.restart();
    const StaticTextPtr unknown = bubble("Ann", 7, "one");
    EXPECT_TRUE(unknown->addMessage("Ann", static_cast<Qrv::MessageMode>(7), "two"));
    EXPECT_EQ(unknown->getText(), "one\ntwo");
    EXPECT_EQ(m_log.count("Unknown speak type: 7"), 2);

    const StaticTextPtr text = bubble("Ann", 1, "m1");
    // Eleven more messages make twelve. The twelfth pushes out the oldest, m1, and is still
    // reported as accepted.
    for (int i = 2; i <= 12; ++i)
        EXPECT_TRUE(text->addMessage("Ann", Qrv::MessageSay, "m" + std::to_string(i)));
    EXPECT_EQ(text->getMessageCount(), 11u);
    EXPECT_EQ(text->getFirstMessage(), "m2");
    // Another mode or another speaker is refused even though the name or the mode matches, and a
    // refused message pushes nothing out.
    EXPECT_FALSE(text->addMessage("Ann", Qrv::MessageYell, "loud"));
    EXPECT_FALSE(text->addMessage("Bob", Qrv::MessageSay, "other"));
    EXPECT_EQ(text->getMessageCount(), 11u);
}

TEST_F(TextTest, NumbersMergeInSixtyFourBitsAndNothingElseDoes)
{
    struct Case
    {
        std::string first;
        std::string second;
        std::string merged; // empty: no merge
    };
    // The sums reach the lowest 64-bit value exactly; one step beyond either end is refused
    // instead of wrapping round. A number too long for 64 bits, a stray character, an empty text,
    // a lone minus and a leading plus do not count as numbers.
    const std::vector<Case> cases = {
        { "25", "25", "50" },
        { "-5", "12", "7" },
        { "3000000000", "3000000000", "6000000000" },
        { "-9223372036854775807", "-1", "-9223372036854775808" },
        { "9223372036854775807", "1", "" },
        { "-9223372036854775808", "-1", "" },
        { "99999999999999999999", "1", "" },
        { "12a", "1", "" },
        { "1", "1-", "" },
        { "", "1", "" },
        { "-", "1", "" },
        { "+1", "1", "" },
    };
    for (const Case& test : cases) {
        SCOPED_TRACE(test.first + " + " + test.second);
        const AnimatedTextPtr older = rising(test.first);
        EXPECT_EQ(older->merge(rising(test.second)), !test.merged.empty());
        // A refused merge leaves the older text untouched.
        EXPECT_EQ(older->getText(), test.merged.empty() ? test.first : test.merged);
    }

    // Another colour, or an older text than two fifths of the configured 1000 ms, stays apart.
    setMillis(0);
    const AnimatedTextPtr older = rising("5");
    EXPECT_FALSE(older->merge(rising("5", Color::blue)));
    // Two fifths of 1000 is 400, and the limit itself still merges.
    setMillis(400);
    EXPECT_TRUE(older->merge(rising("5")));
    // The merge at 400 did not restart the age, so one millisecond later the text is too old and
    // stays at 5 + 5.
    setMillis(401);
    EXPECT_FALSE(older->merge(rising("5")));
    EXPECT_EQ(older->getText(), "10");
}

TEST_F(TextTest, TheMapMergesStacksAndDropsRisingTexts)
{
    const Position p(100, 100, 7);
    setMillis(0);
    // Equal place, colour and time: the second text is added into the first, and one entry with 50
    // remains.
    g_map.addAnimatedText(rising("25"), p);
    g_map.addAnimatedText(rising("25"), p);
    // Placed between draws, not at once.
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    mapPoll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    EXPECT_EQ(g_map.getAnimatedTexts()[0]->getText(), "50");
    EXPECT_EQ(g_map.getAnimatedTexts()[0]->getPosition(), p);

    // A text that does not merge starts below the last one there, by how young that one is.
    struct Case
    {
        int64_t after;
        Point offset;
    };
    // The start shrinks with the age of the text before it: 12 pixels at once, 6 after 125 ms and
    // none after 250.
    for (const Case& test : { Case { 0, { 0, 12 } }, Case { 125, { 0, 6 } }, Case { 250, { 0, 0 } } }) {
        SCOPED_TRACE(test.after);
        g_map.cleanTexts();
        // Each case has its own tile, 110, 111 or 112, apart from those of the others.
        const Position q(110 + static_cast<int>(test.after / 125), 100, 7);
        setMillis(1000);
        g_map.addAnimatedText(rising("1"), q);
        mapPoll();
        setMillis(1000 + test.after);
        // Not a number, so it cannot merge with the 1 although colour and age would allow it.
        const AnimatedTextPtr next = rising("hit");
        g_map.addAnimatedText(next, q);
        mapPoll();
        EXPECT_EQ(next->getOffset(), test.offset);
        EXPECT_EQ(g_map.getAnimatedTexts().size(), 2u);
    }

    // Each goes when its life is over; nothing joins while the texts are switched off.
    g_map.cleanTexts();
    setMillis(5000);
    g_map.addAnimatedText(rising("7"), p);
    mapPoll();
    // Made at 5000 with a life of 1000 ms: still listed at 5999, gone at 6000. The map dispatcher
    // alone is enough to remove it.
    setMillis(5999);
    mapPoll();
    EXPECT_EQ(g_map.getAnimatedTexts().size(), 1u);
    setMillis(6000);
    mapPoll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    // Texts added while the switch is off are dropped, not kept for later: the poll brings neither
    // kind.
    g_displaySettings.setDrawTexts(false);
    g_map.addAnimatedText(rising("7"), p);
    g_map.addStaticText(bubble("Ann", 1, "hi"), p);
    mapPoll();
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    g_displaySettings.setDrawTexts(true);

    // Off the configured floors a text is refused with an error.
    g_map.addAnimatedText(rising("7"), Position(100, 100, 16));
    mapPoll();
    EXPECT_TRUE(m_log.contains("Map::addAnimatedText: invalid position (100, 100, 16) refused", Fw::LogError));
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

TEST_F(TextTest, BubblesJoinTheirSpeakerAndCleaningDropsOnlyPlainMessages)
{
    const Position p(100, 100, 7);
    const StaticTextPtr ann = bubble("Ann", 1, "hello");
    g_map.addStaticText(ann, p);
    // Joining takes the same speaker on the same tile. Bob on that tile and Ann one tile further
    // each get their own bubble, which makes three out of four.
    g_map.addStaticText(bubble("Ann", 1, "again"), p);
    g_map.addStaticText(bubble("Bob", 1, "hi"), p);
    g_map.addStaticText(bubble("Ann", 1, "there"), Position(101, 100, 7));
    mapPoll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 3u);
    // The message went into the bubble that was there first, so the test's own pointer sees both
    // lines.
    EXPECT_EQ(ann->getText(), "Ann says:\nhello\nagain");
    EXPECT_EQ(ann->getPosition(), p);

    // No speaker and mode 0 make a plain message, the kind that cleaning may drop.
    const StaticTextPtr plain = bubble("", 0, "sign");
    g_map.addStaticText(plain, p);
    const StaticTextPtr farPlain = bubble("", 0, "far");
    g_map.addStaticText(farPlain, Position(130, 100, 7));
    mapPoll();
    ASSERT_EQ(g_map.getStaticTexts().size(), 5u);
    // Ann and Bob stand on this tile too, yet only the sign goes.
    g_map.cleanTile(p);
    mapPoll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 4u);
    EXPECT_EQ(std::count(g_map.getStaticTexts().begin(), g_map.getStaticTexts().end(), plain), 0);
    EXPECT_EQ(std::count(g_map.getStaticTexts().begin(), g_map.getStaticTexts().end(), ann), 1);

    // Moving the centre drops plain messages it left behind; speech stays for its own time.
    g_map.setCentralPosition(Position(100, 101, 7));
    mapPoll();
    EXPECT_EQ(std::count(g_map.getStaticTexts().begin(), g_map.getStaticTexts().end(), farPlain), 0);
    EXPECT_EQ(g_map.getStaticTexts().size(), 3u);
    // The result tells whether the text was in the list, so removing it twice gives true and then
    // false.
    EXPECT_TRUE(g_map.removeStaticText(ann));
    EXPECT_FALSE(g_map.removeStaticText(ann));
}

TEST_F(TextTest, ScriptsMakeBubblesAndReadRisingTexts)
{
    // The second message has another mode and is refused. A colour set as text comes back as a
    // table with full alpha. An unknown font name raises no error, and scripts can read rising
    // texts but have no way to create one.
    run(R"(
local t = StaticText.create()
assert(t:addMessage('Ann', 1, 'hi'))
assert(not t:addMessage('Ann', 2, 'hi'))
t:setColor('#ff0000')
local c = t:getColor()
assert(c.r == 255 and c.g == 0 and c.b == 0 and c.a == 255)
assert(t.getPosition == nil and t.isItem == nil)
t:setText('plain')
t:setFont('no such font')
g_map.addStaticText(t, {x = 100, y = 100, z = 7})
assert(AnimatedText.create == nil and AnimatedText.getOffset ~= nil)
)");
    mapPoll();
    EXPECT_EQ(g_map.getStaticTexts().size(), 1u);
    // setText replaced the composed speech, speaker line included.
    EXPECT_EQ(g_map.getStaticTexts()[0]->getText(), "plain");

    g_map.addAnimatedText(rising("9", Color::from8bit(0, 255, 0)), Position(100, 100, 7));
    mapPoll();
    ASSERT_EQ(g_map.getAnimatedTexts().size(), 1u);
    // Scripts cannot make a rising text, so the map's own object is handed over as a global, which
    // the script clears when it is done.
    g_lua.pushObject(g_map.getAnimatedTexts()[0]);
    g_lua.setGlobal("A");
    run(R"(
assert(A:getText() == '9')
local c = A:getColor()
assert(c.r == 0 and c.g == 255 and c.b == 0)
local o = A:getOffset()
assert(o.x == 0 and o.y == 0)
A = nil
)");
    // Cleaning takes effect at once, with no poll in between, and empties both lists.
    run("g_map.cleanTexts()");
    EXPECT_TRUE(g_map.getStaticTexts().empty());
    EXPECT_TRUE(g_map.getAnimatedTexts().empty());
}

} // namespace
