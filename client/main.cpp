// Program entry. Start-up and shutdown are driven from here; until the application object
// exists the program only reports that it started and ends cleanly.
#include <framework/core/logger.h>
#include <framework/stdext/time.h>

int main(int, char**)
{
    g_logger.info("Application started at {}", stdext::time());
    return 0;
}
