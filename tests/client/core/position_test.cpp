// Positions: validity against the configured highest floor, steps by direction, floor moves that
// change nothing when refused, the hash, and the angle and direction between two positions.
#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <ostream>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include <client/core/gameconfig.h>
#include <client/core/position.h>
#include <framework/core/resourcemanager.h>

// gtest finds this printer by argument-dependent lookup in the namespace of Position, so it stands
// outside the unnamed namespace; inside, failure messages would not pick it up.
std::ostream& operator<<(std::ostream& out, const Position& p)
{
    // The cast prints the floor as a number; a floor held in a byte would otherwise come out as a
    // character.
    return out << "(" << p.x << ", " << p.y << ", " << int(p.z) << ")";
}

namespace {

// Copies the global g_gameConfig before a test and puts it back afterwards, so the highest floor
// of 10 that one test loads does not reach the others.
class PositionTest : public testing::Test
{
protected:
    void SetUp() override { m_saved = g_gameConfig; }
    void TearDown() override { g_gameConfig = m_saved; }

    GameConfig m_saved;
};

TEST_F(PositionTest, ValidityFollowsTheHighestFloor)
{
    struct Case
    {
        Position position;
        bool valid;
    };
    // 65534 is the largest accepted x and y. The rows for floors 15 and 16 need the
    // configuration's highest floor to be 15 when the test starts.
    for (const Case& c : { Case { Position(), false }, Case { Position(65534, 65534, 15), true },
             Case { Position(0, 0, 0), true }, Case { Position(65535, 0, 7), false },
             Case { Position(0, 65535, 7), false }, Case { Position(-1, 5, 7), false },
             Case { Position(5, -1, 7), false }, Case { Position(5, 5, 16), false } })
        EXPECT_EQ(c.position.isValid(), c.valid) << c.position;
    // The default position means no position and is never valid.
    EXPECT_EQ(Position(), Position(65535, 65535, 255));
}

TEST_F(PositionTest, StepsByDirection)
{
    const Position from(100, 100, 7);
    // The index is the direction's numeric value: 0 to 3 are the straight steps, clockwise from y
    // - 1, and 4 to 7 the diagonals. Values 8 and 9 give the position back unchanged.
    const std::vector<Position> expected { { 100, 99, 7 }, { 101, 100, 7 }, { 100, 101, 7 }, { 99, 100, 7 },
        { 101, 99, 7 }, { 101, 101, 7 }, { 99, 101, 7 }, { 99, 99, 7 }, { 100, 100, 7 }, { 100, 100, 7 } };
    for (int direction = 0; direction < 10; ++direction)
        EXPECT_EQ(from.translatedToDirection(static_cast<Qrv::Direction>(direction)), expected[direction]) << direction;
}

TEST_F(PositionTest, FloorMovesChangeAllOrNothing)
{
    enum Move
    {
        Up,
        Down,
        UpDiagonal,
        DownDiagonal
    };
    struct Case
    {
        Position start;
        Move move;
        int n;
        bool accepted;
        Position result;
    };
    // Up lowers z and Down raises it. A diagonal step up also adds n to x and y: 7 steps from (10,
    // 10, 7) end at (17, 17, 0). Up 4 from floor 3 would reach -1, so it is refused.
    const std::vector<Case> cases {
        { { 5, 5, 7 }, Up, 1, true, { 5, 5, 6 } },
        { { 5, 5, 0 }, Up, 1, false, { 5, 5, 0 } },
        { { 5, 5, 15 }, Down, 1, false, { 5, 5, 15 } },
        { { 5, 5, 14 }, Down, 1, true, { 5, 5, 15 } },
        { { 5, 5, 3 }, Up, 4, false, { 5, 5, 3 } },
        { { 10, 10, 7 }, UpDiagonal, 1, true, { 11, 11, 6 } },
        { { 65535, 10, 7 }, UpDiagonal, 1, false, { 65535, 10, 7 } },
        { { 10, 65535, 7 }, UpDiagonal, 1, false, { 10, 65535, 7 } },
        { { 10, 10, 0 }, UpDiagonal, 1, false, { 10, 10, 0 } },
        { { 10, 10, 7 }, UpDiagonal, 7, true, { 17, 17, 0 } },
        { { 10, 10, 7 }, DownDiagonal, 1, true, { 9, 9, 8 } },
        { { 0, 10, 7 }, DownDiagonal, 1, false, { 0, 10, 7 } },
        { { 10, 10, 15 }, DownDiagonal, 1, false, { 10, 10, 15 } },
        // A negative step moves the other way under the same rule.
        { { 10, 10, 7 }, UpDiagonal, -1, true, { 9, 9, 8 } },
    };
    for (const Case& c : cases) {
        Position p = c.start;
        bool accepted = false;
        switch (c.move) {
            case Up:
                accepted = p.up(static_cast<uint8_t>(c.n));
                break;
            case Down:
                accepted = p.down(static_cast<uint8_t>(c.n));
                break;
            case UpDiagonal:
                accepted = p.upDiagonal(static_cast<int8_t>(c.n));
                break;
            case DownDiagonal:
                accepted = p.downDiagonal(static_cast<int8_t>(c.n));
                break;
        }
        EXPECT_EQ(accepted, c.accepted) << c.start << " move " << c.move << " by " << c.n;
        // Compared for refused rows too: a move that changed x or y before finding the floor out
        // of range would still report false.
        EXPECT_EQ(p, c.result) << c.start << " move " << c.move << " by " << c.n;
    }
}

TEST_F(PositionTest, TheHighestFloorComesFromTheConfiguration)
{
    // mkdtemp replaces the X's in place, so it needs a writable string, and root can be built from
    // it only afterwards.
    std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-position-XXXXXX").string();
    ASSERT_NE(mkdtemp(pattern.data()), nullptr);
    const std::filesystem::path root = pattern;
    std::filesystem::create_directories(root / "data");
    // The temporary stream is closed at the end of this statement, so the text is written out
    // before init() reads the configuration.
    std::ofstream(root / "data" / "setup.qvml") << "game\n  map\n    max-z: 10\n";
    g_resources.init(nullptr);
    ASSERT_TRUE(g_resources.addSearchPath(root.string()));
    g_gameConfig.init();
    g_resources.terminate();
    // Removed before the check on the floor, because a failed ASSERT leaves the test at once and
    // would leave the directory behind.
    std::filesystem::remove_all(root);
    ASSERT_EQ(g_gameConfig.getMapMaxZ(), 10);

    EXPECT_TRUE(Position(5, 5, 10).isValid());
    EXPECT_FALSE(Position(5, 5, 11).isValid());
    Position deepest(5, 5, 10);
    EXPECT_FALSE(deepest.down());
    EXPECT_FALSE(deepest.downDiagonal());
    EXPECT_EQ(deepest, Position(5, 5, 10));
    // The target floor is what counts: 12 - 1 = 11 is still above 10, although the move goes
    // towards the valid floors.
    Position high(5, 5, 12);
    EXPECT_FALSE(high.up()) << "floor 11 lies past the highest floor too";
}

TEST_F(PositionTest, HashSpreadsTheThreeFields)
{
    const Position::Hasher hash;
    // x << 17 plus y << 4 plus z. At x 65535 the shift wraps to -131072, so (65535, 65535, 255)
    // gives -131072 + 1048560 + 255 = 917743.
    EXPECT_EQ(hash(Position(1, 2, 3)), size_t(131072 + 32 + 3));
    EXPECT_EQ(hash(Position(0, 0, 7)), size_t(7));
    // 32-bit wrap-around, read as a signed value and widened.
    EXPECT_EQ(hash(Position(65535, 65535, 255)), size_t(int64_t(int32_t(uint32_t(65535) << 17) + (65535 << 4) + 255)));
    EXPECT_EQ(hash(Position(-1, 0, 0)), size_t(int64_t(-131072)));
    EXPECT_NE(hash(Position(1, 0, 7)), hash(Position(0, 1, 7)));
}

TEST_F(PositionTest, AngleAndDirectionBetweenPositions)
{
    struct Case
    {
        Position to;
        double angle;
        Qrv::Direction direction;
    };
    const Position from(100, 100, 7);
    // Angles are radians counterclockwise from east, with y growing southwards. The first target
    // differs just in its floor, so there is no angle: the result is -1 and the direction East.
    const std::vector<Case> cases {
        { { 100, 100, 3 }, -1, Qrv::East },
        { { 101, 100, 7 }, 0, Qrv::East },
        { { 100, 99, 7 }, 1.5707963, Qrv::North },
        { { 101, 99, 7 }, 0.7853982, Qrv::NorthEast },
        { { 99, 99, 7 }, 2.3561945, Qrv::NorthWest },
        { { 99, 100, 7 }, 3.1415927, Qrv::West },
        { { 99, 101, 7 }, 3.9269910, Qrv::SouthWest },
        { { 100, 101, 7 }, 4.7123892, Qrv::South },
        { { 101, 101, 7 }, 5.4977873, Qrv::SouthEast },
        // Close to the sector bounds: about 333.4 and 338.2 degrees.
        { { 102, 101, 7 }, 5.8195379, Qrv::SouthEast },
        { { 105, 102, 7 }, 5.9026791, Qrv::East },
    };
    for (const Case& c : cases) {
        EXPECT_NEAR(getAngleFromPos(from, c.to), c.angle, 1e-6) << c.to;
        EXPECT_EQ(getDirectionFromPos(from, c.to), c.direction) << c.to;
    }
}

} // namespace
