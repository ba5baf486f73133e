// The thing-type JSON dump: a debugging run of the program that loads one thing-type file exactly
// as the client does and writes every type as one JSON document. Runs on the main thread before start-up.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

struct DatDumpOptions
{
    std::string datPath;
    std::string outputPath; // empty: standard output
    int clientVersion { 0 }; // 0 or less: the game's client version is left as it is
    bool compact { false };
    bool present { false };
};

namespace DatDump {

// Takes the dump options out of the argument list (program path first); throws on bad arguments.
DatDumpOptions parseOptions(std::vector<std::string>& args);
// Loads the file and writes the document to the output path, or to out when there is none.
bool run(const DatDumpOptions& options, std::ostream& out);
// The document of the thing types currently held by g_things.
nlohmann::json buildDocument();

} // namespace DatDump
