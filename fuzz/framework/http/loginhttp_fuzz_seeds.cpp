// Starting corpus: login replies as servers answer them (an accepted login, a refusal with an error
// code, a missing list), written with the JSON library, behind the byte that picks the status.
#include <nlohmann/json.hpp>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const nlohmann::json accepted = { { "session", { { "sessionkey", "key" }, { "ispremium", true } } },
            { "playdata",
                { { "worlds", nlohmann::json::array({ { { "id", 1 }, { "name", "Vorlen" } } }) },
                    { "characters", nlohmann::json::array({ { { "worldid", 1 }, { "name", "Hero" } } }) } } } };
        write("accepted.json", std::string(1, '\0') + accepted.dump());
        const nlohmann::json refused
            = { { "errorCode", 3 }, { "errorMessage", "Account name or password is not correct." } };
        write("refused.json", std::string(1, '\0') + refused.dump());
        write("token.json", std::string(1, '\0') + nlohmann::json { { "errorCode", 6 } }.dump());
        write("missing.json", std::string(1, '\1') + nlohmann::json { { "session", 1 } }.dump());
        write("forbidden.json", std::string(1, '\x13') + refused.dump());
    });
}
