#include <framework/stdext/cast.h>
#include <framework/stdext/string.h>
#include <framework/util/color.h>
#include <framework/util/point.h>

#include <clocale>
#include <cstdlib>
#include <locale>

#include <gtest/gtest.h>

namespace {

// When the suite runs again under a locale with a decimal comma, make sure that locale is really in
// force; otherwise the second run would prove nothing.
TEST(LocaleTest, ForeignLocaleIsInForceWhenAsked)
{
    if (!std::getenv("QUARVEL_TEST_LOCALE"))
        GTEST_SKIP() << "runs under the process locale of the environment only";
    EXPECT_STREQ(std::localeconv()->decimal_point, ",");
    EXPECT_EQ(std::use_facet<std::numpunct<char>>(std::locale()).decimal_point(), ',');
}

TEST(LocaleTest, TextToValueIgnoresTheProcessLocale)
{
    double number = 0;
    ASSERT_TRUE(stdext::cast("1.25", number));
    EXPECT_DOUBLE_EQ(number, 1.25);
    EXPECT_FALSE(stdext::cast("1,25", number));

    PointF point;
    ASSERT_TRUE(stdext::cast("0.5 1.5", point));
    EXPECT_FLOAT_EQ(point.x, 0.5f);

    int grouped = 0;
    EXPECT_FALSE(stdext::cast("1.000", grouped));

    Color color;
    ASSERT_TRUE(stdext::cast("hsla(0, 100%, 50%, 0.5)", color));
    EXPECT_EQ(color, Color::from8bit(255, 0, 0, 128));
    EXPECT_EQ(stdext::to_rounded_int("2.5"), 3);
}

} // namespace
