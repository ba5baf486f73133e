// Test entry: tests never wait for a click on a message box and never need a sound card; the
// process locale is taken from the environment when asked, so that the same cases can run under
// a locale whose decimal separator is a comma. The whole binary may run as one process: each test
// starts with its own log capture and the program-wide state it may change set back.
#include <clocale>
#include <cstdlib>
#include <locale>

#include <gtest/gtest.h>

#include <framework/core/threadpool.h>

#include "testglobals.h"

int main(int argc, char** argv)
{
    setenv("QUARVEL_NO_DIALOG", "1", 0);
    setenv("ALSOFT_DRIVERS", "null", 0);
    if (std::getenv("QUARVEL_TEST_LOCALE")) {
        std::setlocale(LC_ALL, "");
        std::locale::global(std::locale(""));
    }
    testing::InitGoogleTest(&argc, argv);
    // As the application's start-up does.
    g_threadPool.start();
    testing::UnitTest::GetInstance()->listeners().Append(new TestGlobals);
    const int result = RUN_ALL_TESTS();
    g_threadPool.terminate();
    return result;
}
