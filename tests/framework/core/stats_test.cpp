/*
 * Feeds a statistics collector hand-made samples and widgets and compares its report texts, down
 * to the column widths. Report time comes from fakeMicros, which returns the shared fakeNow, so
 * elapsed time moves just when a test changes that variable. StatsTest gives each case its own
 * collector, while the AutoStat and life-counter cases work on the process-wide g_stats and allow
 * for what it already holds. FakeWidget lets the tree report be checked without a real user
 * interface.
 */
#include <framework/core/stats.h>

#include <client/objects/creature.h>
#include <client/objects/item.h>

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

int64_t fakeNow = 0;
int64_t fakeMicros()
{
    return fakeNow;
}

// At 54 characters this overflows the name column of the pretty reports, which cut it to 45; the
// compact reports print it whole.
const std::string LongName = "PrepareTheMapViewForTheNextFrameWithEveryFloorAndLight";

std::unique_ptr<StatSample> sample(const std::string& name, const uint64_t duration, const std::string& extra = {})
{
    auto s = std::make_unique<StatSample>();
    s->name = name;
    s->duration = duration;
    s->extraDescription = extra;
    return s;
}

// Rows end in a newline, so this gives the number of rows including the header, and 0 for an empty
// report.
int countLines(const std::string& text)
{
    return static_cast<int>(std::count(text.begin(), text.end(), '\n'));
}

class StatsTest : public testing::Test
{
protected:
    // The clock is set before clear because clear starts the measured period: a later report takes
    // fakeNow - 1'000'000 as the elapsed time.
    void SetUp() override
    {
        stats.setMicrosSource(&fakeMicros);
        stats.resume();
        fakeNow = 1'000'000;
        stats.clear(Type);
    }

    // Alpha twice (the second sample's description is ignored), Beta once, a long name once.
    void addTable()
    {
        // The durations sum to 1'000'000 + 250'000 + 2000 = 1'252'000 microseconds, and the clock
        // then moves on to leave 2'000'000 elapsed.
        stats.add(Type, sample("Alpha", 500'000));
        stats.add(Type, sample("Alpha", 500'000, "second"));
        stats.add(Type, sample("Beta", 250'000));
        stats.add(Type, sample(LongName, 2000, "floor 7"));
        fakeNow = 3'000'000;
    }

    static constexpr int Type = 2;
    Stats stats;
};

TEST_F(StatsTest, PrettyReportHasItsExactColumns)
{
    addTable();
    // Time (%) is the share of the summed time and Cpu (%) the share of the elapsed time, both cut
    // rather than rounded: Beta has 250'000 / 1'252'000 = 19.97, shown as 19, and 250'000 /
    // 2'000'000 = 12.5, shown as 12.
    EXPECT_EQ(stats.get(Type, 10, true),
        "Function                                     Calls Time (ms)  Time (%)   Cpu (%)\n"
        "Alpha                                            2      1000        79        50\n"
        "Beta                                             1       250        19        12\n"
        "PrepareTheMapViewForTheNextFrameWithEveryFloo    1         2         0         0\n");
}

TEST_F(StatsTest, CompactReportAndRowLimits)
{
    addTable();
    // The header holds type, limit, current time, summed time and elapsed time; times here are
    // microseconds, not the milliseconds of the pretty form.
    EXPECT_EQ(stats.get(Type, 10, false),
        "Stats|2|10|3000000|1252000|2000000\n"
        "Alpha|2|1000000\n"
        "Beta|1|250000\n"
            + LongName + "|1|2000\n");
    // limit + 1 rows; none for a negative limit.
    EXPECT_EQ(countLines(stats.get(Type, 0, true)), 1 + 1);
    EXPECT_EQ(countLines(stats.get(Type, 1, false)), 1 + 2);
    EXPECT_EQ(countLines(stats.get(Type, -1, true)), 1);
}

TEST_F(StatsTest, EmptyTextsForEmptyTablesNoElapsedTimeAndUnknownTypes)
{
    EXPECT_EQ(stats.get(Type, 10, true), "");
    stats.add(Type, sample("Alpha", 0));
    // Some time must pass here, so that the zero sum is the one reason left for an empty text.
    fakeNow += 10;
    EXPECT_EQ(stats.get(Type, 10, true), ""); // sum of 0
    stats.add(Type, sample("Alpha", 5));
    EXPECT_NE(stats.get(Type, 10, true), "");
    stats.clear(Type);
    stats.add(Type, sample("Alpha", 5));
    EXPECT_EQ(stats.get(Type, 10, true), ""); // elapsed 0 right after clear

    // Valid types are 0 to 6, so 7 is the first index past the end; adding, clearing and reporting
    // must all tolerate it.
    stats.add(7, sample("Alpha", 5000));
    stats.clear(7);
    stats.clearSlow(7);
    EXPECT_EQ(stats.get(7, 10, true), "");
    EXPECT_EQ(stats.getSlow(7, 10, 0, true), "");
    EXPECT_EQ(stats.getSlow(-1, 10, 0, false), "");
    EXPECT_EQ(stats.types(), 7);
}

TEST_F(StatsTest, SlowReportsNewestFirstAboveTheMinimum)
{
    addTable();
    // The slow list keeps samples one by one, so both Alpha calls get a row and the second keeps
    // the description that the grouped table drops.
    EXPECT_EQ(stats.getSlow(Type, 10, 1, true),
        "Function                                 Time (ms)   Extra description\n"
        "PrepareTheMapViewForTheNextFrameWithEveryFloo    2             floor 7\n"
        "Beta                                           250                    \n"
        "Alpha                                          500              second\n"
        "Alpha                                          500                    \n");
    // The minimum is in milliseconds: 300 skips the 2 ms and 250 ms samples. Skipped samples don't
    // use up the limit, so limit 1 still yields two rows.
    EXPECT_EQ(stats.getSlow(Type, 1, 300, false),
        "Slow|2|1|300|3000000\n"
        "Alpha|500000|second\n"
        "Alpha|500000|\n");
    // clear keeps the slow list; clearSlow empties it.
    stats.clear(Type);
    EXPECT_EQ(countLines(stats.getSlow(Type, 10, 0, false)), 1 + 4);
    stats.clearSlow(Type);
    EXPECT_EQ(countLines(stats.getSlow(Type, 10, 0, false)), 1);
}

TEST_F(StatsTest, SlowThresholdIsExactlyOneMillisecondAndTheListKeeps10001)
{
    stats.add(Type, sample("AtLimit", 1000));
    stats.add(Type, sample("OverLimit", 1001));
    // Without this step the elapsed time would be 0 and the table report below would be empty.
    fakeNow += 1;
    EXPECT_EQ(stats.getSlow(Type, 10, 0, false), "Slow|2|10|0|1000001\nOverLimit|1001|\n");
    // A sample too short for the slow list still counts in the table.
    EXPECT_NE(stats.get(Type, 10, false).find("AtLimit|1|1000\n"), std::string::npos);

    stats.clearSlow(Type);
    // One sample more than the list holds, so the oldest, Slow0, has to drop out while Slow1
    // stays.
    for (int i = 0; i < 10'002; ++i)
        stats.add(Type, sample("Slow" + std::to_string(i), 2000));
    // The limit lies above the list's capacity, so the row count shows what was kept and not what
    // the report cut off.
    const std::string report = stats.getSlow(Type, 20'000, 0, false);
    EXPECT_EQ(countLines(report), 1 + 10'001);
    EXPECT_NE(report.find("\nSlow10001|2000|\n"), std::string::npos);
    EXPECT_NE(report.find("\nSlow1|2000|\n"), std::string::npos);
    EXPECT_EQ(report.find("\nSlow0|"), std::string::npos);
}

TEST_F(StatsTest, PausedCollectionRecordsNothing)
{
    stats.pause();
    stats.add(Type, sample("WhilePaused", 5000));
    // Time passes so that an empty report can't be blamed on zero elapsed time.
    fakeNow += 100;
    EXPECT_EQ(stats.get(Type, 10, false), "");
    EXPECT_EQ(countLines(stats.getSlow(Type, 10, 0, false)), 1);

    stats.resume();
    stats.addSleepTime(40);
    EXPECT_EQ(stats.getSleepTime(), 40u);
    stats.clearAll();
    EXPECT_EQ(stats.getSleepTime(), 0u);
}

TEST(AutoStatTest, MeasuresOnlyWhileCollectionRuns)
{
    // g_stats outlives this test, so the case clears type 5 for itself and takes its fake clock
    // away again at the end.
    g_stats.setMicrosSource(&fakeMicros);
    fakeNow = 5'000'000;
    g_stats.clear(5);
    g_stats.pause();
    {
        const AutoStat stat(5, "Paused");
    }
    g_stats.resume();
    {
        AutoStat stat(5, "Measured", "extra");
        // The correction is subtracted from the measured time. It is far larger than the time
        // spent here, so the result has to stop at 0: an unsigned wrap-around would give a huge
        // duration. The call itself is still counted.
        stat.setTimeCorrection(1'000'000'000); // more than measured: nothing, not a wrap-around
    }
    {
        const AutoStat stat(5, "Measured");
        // fakeNow stands still during this sleep and the scope still shows up as slow, so AutoStat
        // times itself by another clock than the one the reports use.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
    g_stats.pause();
    {
        const AutoStat stat(5, "Measured");
    }
    fakeNow += 10;
    const std::string report = g_stats.get(5, 10, false);
    EXPECT_EQ(report.find("Paused"), std::string::npos);
    // Two calls: the corrected scope and the sleeping one. The scope opened after the second pause
    // adds none, and reports can be read while paused.
    EXPECT_NE(report.find("\nMeasured|2|"), std::string::npos) << report;
    // The 2 ms scope is also kept as a slow sample.
    EXPECT_NE(g_stats.getSlow(5, 10, 2, false).find("\nMeasured|"), std::string::npos);
    g_stats.setMicrosSource(nullptr);
}

// A widget tree made by hand: a root with a panel of 55 items and three buttons, and two widgets that
// are alive but outside the tree.
class FakeWidget : public StatsWidget
{
public:
    FakeWidget(std::string id, std::string source, const long useCount)
        : m_id(std::move(id))
        , m_source(std::move(source))
        , m_useCount(useCount)
    { }

    std::string statsId() const override { return m_id; }
    std::string statsSource() const override { return m_source; }
    long statsUseCount() const override { return m_useCount; }
    // Appends to the given vector and leaves what it already holds; the pointers stay owned by
    // this widget.
    void statsChildren(std::vector<const StatsWidget*>& children) const override
    {
        for (const auto& child : m_children)
            children.push_back(child.get());
    }

    // The returned pointer is owned by this widget and stays valid when more children are added,
    // because the vector moves the unique_ptrs and not the widgets.
    FakeWidget* addChild(std::string id, std::string source, const long useCount)
    {
        m_children.push_back(std::make_unique<FakeWidget>(std::move(id), std::move(source), useCount));
        return m_children.back().get();
    }
    const std::vector<std::unique_ptr<FakeWidget>>& children() const { return m_children; }

private:
    std::string m_id;
    std::string m_source;
    long m_useCount;
    std::vector<std::unique_ptr<FakeWidget>> m_children;
};

TEST(StatsWidgetsTest, ReportWalksTheTreeAndGroupsBySource)
{
    Stats stats;
    FakeWidget root("root", "/ui/root", 1);
    FakeWidget* panel = root.addChild("panel", "/ui/panel", 2);
    for (int i = 0; i < 55; ++i)
        panel->addChild("item" + std::to_string(i), "/ui/item", 1);
    for (int i = 0; i < 3; ++i)
        root.addChild("button" + std::to_string(i), "/ui/button", 4);
    FakeWidget orphanA("lostA", "/ui/lost", 3);
    FakeWidget orphanB("lostB", "/ui/lost", 5);
    FakeWidget orphanC("lostC", "/ui/other", 1);

    stats.addWidget(&root);
    stats.addWidget(panel);
    // Being in the tree doesn't register a widget: Stats learns of living widgets through
    // addWidget and finds the tree through the root source.
    for (const auto& item : panel->children())
        stats.addWidget(item.get());
    for (const auto& child : root.children())
        if (child.get() != panel)
            stats.addWidget(child.get());
    stats.addWidget(&orphanA);
    stats.addWidget(&orphanB);
    stats.addWidget(&orphanC);
    stats.addWidget(&orphanC); // counted again, present once
    stats.removeWidget(&orphanC);
    stats.removeWidget(&orphanC); // counted again, already gone
    stats.setWidgetRootSource([&root] { return &root; });
    for (int i = 0; i < 3; ++i)
        stats.addTexture();
    stats.removeTexture();
    stats.addCreature();
    stats.addThing();

    // 64 widgets counted as made, 2 as destroyed; lostA and lostB are outside the tree.
    EXPECT_EQ(stats.getWidgetsInfo(2, true),
        "Widgets: 62 (2/64/2)\n"
        "Textures: 2 (1/3)\n"
        "Creatures: 1 (0/1)\n"
        "Things: 1 (0/1)\n"
        "Active widgets (Widget|Childerns)\n"
        "root|59\n"
        "-panel|55\n"
        "\n\nAll Widgets (Source|Widgets|UseCount)\n\n"
        "/ui/item|55|55\n"
        "\n\nUnused Widgets (Source|Widgets|UseCount)\n\n"
        "/ui/lost|2|8\n");
    // The tree stops at the depth limit; the row limits are max(limit - 1, 0) + 1.
    EXPECT_EQ(stats.getWidgetsInfo(1, false),
        "62|2|64|2\n"
        "2|1|3\n"
        "1|0|1\n"
        "1|0|1\n"
        "Active widgets (Widget|Childerns)\n"
        "root|59\n"
        "AllWidgets|Source|Widgets|UseCount\n"
        "/ui/item|55|55\n"
        "UnusedWidgets|Source|Widgets|UseCount\n"
        "/ui/lost|2|8\n");
}

TEST(StatsCountersTest, ThingsAndCreaturesCountTheirLives)
{
    // Earlier tests may have made things too, so the counts are compared as differences; unsigned
    // subtraction stays right even if a counter wraps.
    const uint32_t thingsMade = g_stats.getThingsCreated();
    const uint32_t thingsGone = g_stats.getThingsDestroyed();
    const uint32_t creaturesMade = g_stats.getCreaturesCreated();
    const uint32_t creaturesGone = g_stats.getCreaturesDestroyed();
    {
        const auto creature = std::make_shared<Creature>();
        const auto other = std::make_shared<Creature>();
        const ItemPtr item = Item::create(0);
    }
    // A creature counts as a thing as well: 2 creatures + 1 item = 3.
    EXPECT_EQ(g_stats.getThingsCreated() - thingsMade, 3u);
    EXPECT_EQ(g_stats.getThingsDestroyed() - thingsGone, 3u);
    EXPECT_EQ(g_stats.getCreaturesCreated() - creaturesMade, 2u);
    EXPECT_EQ(g_stats.getCreaturesDestroyed() - creaturesGone, 2u);
}

} // namespace
