#include "redaction.h"

#include <algorithm>
#include <array>

#include <fmt/format.h>
#include <nlohmann/json.hpp>

namespace {

constexpr size_t MaxLoggedBody = 2048;
// A reply secret longer than this keeps its first and last few bytes, so that a developer can
// tell two sessions apart without the log holding either one.
constexpr size_t MaxHiddenReplyValue = 8;
constexpr size_t KeptReplyBytes = 4;
// Masking and writing walk the document recursively; a hostile reply must not exhaust the stack.
constexpr int MaxJsonDepth = 200;

constexpr std::array<std::string_view, 5> SecretHeaders = {
    "cookie",
    "set-cookie",
    "x-auth-token",
    "authorization",
    "proxy-authorization",
};
constexpr std::array<std::string_view, 3> SecretRequestKeys = { "password", "token", "session" };
constexpr std::array<std::string_view, 3> SecretReplyKeys = { "token", "session", "cookie" };

std::string asciiLower(const std::string_view text)
{
    std::string lower(text);
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z')
            c = static_cast<char>(c - 'A' + 'a');
    }
    return lower;
}

bool isSecretKey(const std::string_view key, const bool isRequest)
{
    const std::string lower = asciiLower(key);
    const auto& words = isRequest ? SecretRequestKeys : SecretReplyKeys;
    return std::any_of(
        words.begin(), words.end(), [&](const std::string_view word) { return lower.find(word) != std::string::npos; });
}

nlohmann::json maskedValue(const nlohmann::json& value, const bool isRequest)
{
    if (!isRequest && value.is_string()) {
        const auto& text = value.get_ref<const std::string&>();
        if (text.size() > MaxHiddenReplyValue)
            return text.substr(0, KeptReplyBytes) + "..." + text.substr(text.size() - KeptReplyBytes);
    }
    return "***";
}

std::string unparsedBody(const std::string_view body)
{
    return fmt::format("[unparsed-body] {}", truncateBodyForLog(body));
}

} // namespace

std::string redactHeaderValue(const std::string_view name, const std::string_view value)
{
    const std::string lower = asciiLower(name);
    if (std::find(SecretHeaders.begin(), SecretHeaders.end(), lower) != SecretHeaders.end())
        return "***";
    return std::string(value);
}

std::string truncateBodyForLog(const std::string_view body)
{
    if (body.size() > MaxLoggedBody)
        return std::string(body.substr(0, MaxLoggedBody)) + "...";
    return std::string(body);
}

void redactJsonValue(nlohmann::json& value, const bool isRequest)
{
    if (value.is_array()) {
        for (auto& element : value)
            redactJsonValue(element, isRequest);
    } else if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (isSecretKey(it.key(), isRequest))
                it.value() = maskedValue(it.value(), isRequest);
            else
                redactJsonValue(it.value(), isRequest);
        }
    }
}

std::string redactBodyForLog(const std::string_view body, const bool isRequest)
{
    if (body.empty())
        return {};

    bool tooDeep = false;
    const nlohmann::json::parser_callback_t depthGuard
        = [&tooDeep](const int depth, nlohmann::json::parse_event_t, nlohmann::json&) {
              tooDeep = tooDeep || depth > MaxJsonDepth;
              return !tooDeep;
          };
    auto document = nlohmann::json::parse(body, depthGuard, false);
    if (document.is_discarded() || tooDeep)
        return unparsedBody(body);

    redactJsonValue(document, isRequest);
    try {
        return document.dump();
    } catch (const nlohmann::json::exception&) {
        // Text that is not valid UTF-8 cannot be written back as JSON.
        return unparsedBody(body);
    }
}
