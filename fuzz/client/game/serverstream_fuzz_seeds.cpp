// Writes the stand-in's sessions as the starting corpus of the server-stream target.
#include "sessionseeds.h"

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) { serverstream::writeSessions(write, ""); });
}
