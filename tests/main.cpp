// Test entry: takes the process locale from the environment when asked, so that the same
// cases can run under a locale whose decimal separator is a comma.
#include <clocale>
#include <cstdlib>
#include <locale>

#include <gtest/gtest.h>

int main(int argc, char** argv)
{
    if (std::getenv("QUARVEL_TEST_LOCALE")) {
        std::setlocale(LC_ALL, "");
        std::locale::global(std::locale(""));
    }
    testing::InitGoogleTest(&argc, argv);
    return RUN_ALL_TESTS();
}
