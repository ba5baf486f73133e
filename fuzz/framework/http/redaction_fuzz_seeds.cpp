// Starting corpus: a login request as the login sends it and replies as login servers answer,
// written with the JSON library, behind the byte that says request (odd) or reply.
#include <nlohmann/json.hpp>

#include <fuzz/fuzzsupport.h>

int main(const int argc, char** argv)
{
    return fuzz::writeSeeds(argc, argv, [](const fuzz::SeedSink& write) {
        const nlohmann::json request = { { "email", "user@example.org" }, { "password", "hunter2" },
            { "stayloggedin", true }, { "type", "login" }, { "token", "123456" } };
        write("request.json", "\1" + request.dump());
        const nlohmann::json reply = { { "session", { { "sessionkey", "0123456789abcdef" }, { "lastlogintime", 0 } } },
            { "playdata",
                { { "worlds", nlohmann::json::array({ { { "id", 0 }, { "name", "Vorlen" } } }) },
                    { "characters", nlohmann::json::array() } } },
            { "Set-Cookie", "short" } };
        write("reply.json", std::string(1, '\0') + reply.dump());
        write("text.txt", std::string("\0not json at all ", 17) + std::string(2100, 'x'));
    });
}
