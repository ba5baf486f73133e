/*
 * Checks that the stdext clocks count from the program's start, that time() agrees with the
 * system's, and that sleeps last at least as long as asked while zero or negative ones return at
 * once.
 */
#include <framework/stdext/time.h>

#include <chrono>
#include <limits>
#include <type_traits>

#include <gtest/gtest.h>

namespace {

TEST(TimeTest, CountsFromTheProgramStart)
{
    static_assert(std::is_same_v<stdext::millis_t, int64_t> && std::is_same_v<stdext::micros_t, int64_t>);
    const int64_t micros = stdext::micros();
    const int64_t millis = stdext::millis();
    EXPECT_GE(micros, 0);
    // Holds because micros was read first; read in the other order, a millisecond passing in
    // between could break it.
    EXPECT_GE(millis, micros / 1000);
    // The test binary has run well under an hour.
    EXPECT_LT(millis, 3600 * 1000);
    EXPECT_NEAR(double(stdext::time()), double(std::time(nullptr)), 2.0);
}

TEST(TimeTest, SleepsAndCaps)
{
    const int64_t before = stdext::micros();
    stdext::millisleep(0);
    stdext::millisleep(-5);
    stdext::microsleep(-1);
    EXPECT_LT(stdext::micros() - before, 5000);

    stdext::millisleep(20);
    EXPECT_GE(stdext::micros() - before, 20000);
    stdext::microsleep(2000);
    EXPECT_GE(stdext::micros() - before, 22000);
}

} // namespace
