// quarvel_gameserver: a game-server stand-in for one client on 127.0.0.1.
//   quarvel_gameserver [--profile 1098] [--world world.json] [--scenario scenario.json] [--log log.jsonl]
//                      [--key key.pem] [--things folder] [--limit ms]
//   quarvel_gameserver --catalogue [--profile 1098] [--world world.json]
// It prints one JSON line with its port and RSA public key, then serves; the exit code is 0 when every step
// held. --things writes the world's thing files for the profile first; --catalogue prints every catalogue
// body of the profile, one JSON line each, and ends.
#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>
#include <string>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

#include "catalogue.h"
#include "gameserver.h"

namespace {

std::string readText(const std::string& path)
{
    std::ifstream in(path);
    if (!in)
        throw std::runtime_error("unable to read " + path);
    std::stringstream text;
    text << in.rdbuf();
    return text.str();
}

int usage(const char* program)
{
    std::cerr << "usage: " << program
              << " [--profile NAME] [--world FILE] [--scenario FILE] [--log FILE] [--key PEM] [--things FOLDER]"
                 " [--limit MS] [--catalogue]\n";
    return 2;
}

} // namespace

int main(int argc, char** argv)
{
    using namespace gameserver;
    try {
        GameServer::Options options;
        options.profile = Profile::byName("1098");
        options.world = World::standard();
        std::string things;
        bool catalogue = false;
        int limit = -1;
        for (int i = 1; i < argc; ++i) {
            const std::string option = argv[i];
            if (option == "--catalogue") {
                catalogue = true;
                continue;
            }
            if (i + 1 >= argc)
                return usage(argv[0]);
            const std::string value = argv[++i];
            if (option == "--profile")
                options.profile = Profile::byName(value);
            else if (option == "--world")
                options.world = World::load(value);
            else if (option == "--scenario")
                options.scenario = Scenario::fromJson(nlohmann::json::parse(readText(value)));
            else if (option == "--log")
                options.logFile = value;
            else if (option == "--key")
                options.key = RsaKey::fromPem(readText(value));
            else if (option == "--things")
                things = value;
            else if (option == "--limit")
                limit = std::stoi(value);
            else
                return usage(argv[0]);
        }
        if (limit >= 0)
            options.scenario.limit = limit;
        if (!things.empty())
            options.world.writeThingFiles(things, options.profile);
        if (catalogue) {
            Scene scene(options.world, options.profile);
            for (const CatalogueEntry* entry : Catalogue::instance().entriesFor(scene)) {
                const Body body = Catalogue::instance().render(*entry, scene);
                std::cout << nlohmann::json {
                    { "opcode", fmt::format("0x{:02X}", body.opcode) }, { "parser", body.parser },
                    { "variant", body.variant }, { "bytes", hex(body.bytes) }
                }.dump() << '\n';
            }
            return 0;
        }

        GameServer server(std::move(options));
        std::cout << nlohmann::json {
            { "port", server.port() }, { "profile", server.profile().name },
            { "clientVersion", server.profile().clientVersion },
            { "protocolVersion", server.profile().protocolVersion }, { "features", server.profile().featureList() },
            { "rsa", { { "modulus", server.key().modulus() }, { "exponent", server.key().exponent() } } }
        }.dump() << std::endl;
        server.start();
        server.join();
        for (const std::string& failure : server.failures())
            std::cerr << "failed: " << failure << '\n';
        return server.ok() ? 0 : 1;
    } catch (const std::exception& e) {
        std::cerr << "error: " << e.what() << '\n';
        return 1;
    }
}
