// Writes the stand-in's sessions as the starting corpus of the server-stream target, and reads every
// one of them, the short runs as well as each profile's whole session, through the client as the
// target does: the stand-in's bodies are well formed for the thing types the client loads, so a body
// read past its end, or one that leaves bytes for the dispatcher to take as an unknown opcode, is the
// client's misreading (or the stand-in's), reported here and failing the program, not a gap of the
// fixture.
#include <cstdio>

#include <framework/core/logger.h>

#include "sessionseeds.h"
#include "streamsession.h"

int main(const int argc, char** argv)
{
    int misread = 0;
    const int status = fuzz::writeSeeds(argc, argv, [&](const fuzz::SeedSink& write) {
        g_logger.setOnLog([&](const Fw::LogLevel level, const std::string_view text, int64_t) {
            if ((level >= Fw::LogError && text.find("ProtocolGame parse message exception") != std::string_view::npos)
                || (level >= Fw::LogWarning && text.find("Unhandled opcode") != std::string_view::npos))
                ++misread;
        });
        serverstream::writeSessions(write, "");
        serverstream::writeSessions(
            [&](const std::string& name, const std::string_view bytes) {
                const int before = misread;
                streamsession::play(serverstream::profileOf(static_cast<uint8_t>(bytes[0])), bytes.substr(1));
                if (misread != before)
                    std::fprintf(stderr, "%s: %d messages misread\n", name.c_str(), misread - before);
            },
            "");
        g_logger.setOnLog({});
    });
    return status != 0 ? status : misread != 0 ? 1 : 0;
}
