// The login server's reply: with a status of 200 the body is checked for the session and the
// character and world lists, and whatever the status the failure told to the script is composed
// from it. An accepted reply gives three JSON texts; a refused one always has a message.
#include <nlohmann/json.hpp>

#include <framework/http/loginhttp.h>

#include <fuzz/fuzzsupport.h>

namespace {

bool isJson(const std::string& text)
{
    return !nlohmann::json::parse(text, nullptr, false).is_discarded();
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    fuzz::quietLogs();
    if (size < 1)
        return 0;
    static constexpr int Statuses[] = { 200, 200, 401, 403, 500, 503, 302, 0 };
    LoginHttp::LoginAttemptResult result;
    result.hasResponse = (data[0] & 8) == 0;
    result.status = Statuses[data[0] & 7];
    result.reason = data[0] & 16 ? "Unauthorized" : "";
    result.body.assign(reinterpret_cast<const char*>(data + 1), size - 1);

    const LoginHttpPtr login = LoginHttp::create();
    if (result.hasResponse && result.status == 200 && login->parseJsonResponse(result.body)) {
        fuzz::check(isJson(login->getSession()) && isJson(login->getCharacters()) && isJson(login->getWorlds()));
        return 0;
    }
    const LoginHttp::Failure failure = login->composeFailure(result);
    fuzz::check(!failure.message.empty() || !result.hasResponse);
    return 0;
}
