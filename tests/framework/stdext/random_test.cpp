/*
 * Checks the random helpers: draws stay within their inclusive bounds whichever bound comes first,
 * probabilities outside 0 to 1 throw, and threads do not repeat each other's sequence.
 */
#include <framework/stdext/random.h>

#include <cmath>
#include <set>
#include <stdexcept>
#include <thread>

#include <gtest/gtest.h>

namespace {

TEST(RandomTest, IntegerRangeInEitherOrder)
{
    std::set<int> seen;
    for (int i = 0; i < 2000; ++i) {
        const int value = stdext::random_range(5, 1);
        ASSERT_GE(value, 1);
        ASSERT_LE(value, 5);
        seen.insert(value);
    }
    // Both ends must turn up. With 2000 draws over five values, missing one by chance is
    // practically impossible.
    EXPECT_EQ(seen.size(), 5u);
    EXPECT_EQ(stdext::random_range(3, 3), 3);
}

TEST(RandomTest, FloatRangeInEitherOrder)
{
    for (int i = 0; i < 2000; ++i) {
        const float value = stdext::random_range(2.0f, -1.0f);
        ASSERT_GE(value, -1.0f);
        ASSERT_LE(value, 2.0f);
    }
}

TEST(RandomTest, BoolProbability)
{
    for (int i = 0; i < 100; ++i) {
        EXPECT_FALSE(stdext::random_bool(0.0));
        EXPECT_TRUE(stdext::random_bool(1.0));
    }
    // NaN needs its own case, since it compares false with both bounds and would slip past a check
    // for too small or too large.
    for (const double bad : { -0.01, 1.01, std::nan("") }) {
        try {
            (void)stdext::random_bool(bad);
            ADD_FAILURE() << "no exception for " << bad;
        } catch (const std::invalid_argument& e) {
            EXPECT_STREQ(e.what(), "Probability must be between 0 and 1");
        }
    }
}

TEST(RandomTest, NormalRangeStaysInsideAndCentres)
{
    double sum = 0;
    constexpr int draws = 4000;
    for (int i = 0; i < draws; ++i) {
        const int value = stdext::random_range_normal(100, 0);
        ASSERT_GE(value, 0);
        ASSERT_LE(value, 100);
        sum += value;
    }
    // Values within 0 to 100 deviate by at most 50, so the mean of 4000 draws deviates by at most
    // about 0.8, and 3 leaves ample room.
    EXPECT_NEAR(sum / draws, 50.0, 3.0);
    EXPECT_EQ(stdext::random_range_normal(7, 7), 7);
    // The width of this range does not fit an int. Any result is valid, so only the call's return
    // is checked.
    const int extreme = stdext::random_range_normal(INT32_MIN, INT32_MAX);
    (void)extreme;
}

TEST(RandomTest, EachThreadHasItsOwnEngine)
{
    // Two engines seeded from the system source give different sequences.
    std::vector<int> here, there;
    // Eight draws from about 2^30 values each make an accidental match negligible.
    for (int i = 0; i < 8; ++i)
        here.push_back(stdext::random_range(0, 1 << 30));
    std::thread([&] {
        for (int i = 0; i < 8; ++i)
            there.push_back(stdext::random_range(0, 1 << 30));
    }).join();
    EXPECT_NE(here, there);
}

} // namespace
