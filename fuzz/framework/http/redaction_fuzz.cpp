// Masks the secrets of a logged request or reply body (first byte: odd for a request): JSON comes
// back as JSON in which every member named like a secret holds its mask, anything else as the marked,
// cut text. Bodies come from login servers and scripts, so neither deep nesting nor bad UTF-8 may
// escape as an exception.
#include <nlohmann/json.hpp>

#include <framework/http/redaction.h>

#include <fuzz/fuzzsupport.h>

namespace {

bool namedLikeSecret(std::string key, const bool isRequest)
{
    for (char& c : key)
        c = static_cast<char>(c >= 'A' && c <= 'Z' ? c - 'A' + 'a' : c);
    const auto has = [&](const char* word) { return key.find(word) != std::string::npos; };
    return isRequest ? has("password") || has("token") || has("session")
                     : has("token") || has("session") || has("cookie");
}

// A reply keeps a long secret's first and last four bytes around "...", which is at most 11 bytes.
bool isMask(const nlohmann::json& value, const bool isRequest)
{
    if (!value.is_string())
        return false;
    const auto& text = value.get_ref<const std::string&>();
    return text == "***" || (!isRequest && text.size() == 11 && text.substr(4, 3) == "...");
}

void checkMasked(const nlohmann::json& value, const bool isRequest, const int depth)
{
    if (depth > 300)
        return;
    if (value.is_object()) {
        for (auto it = value.begin(); it != value.end(); ++it) {
            if (namedLikeSecret(it.key(), isRequest))
                fuzz::check(isMask(it.value(), isRequest));
            else
                checkMasked(it.value(), isRequest, depth + 1);
        }
    } else if (value.is_array()) {
        for (const auto& element : value)
            checkMasked(element, isRequest, depth + 1);
    }
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, const size_t size)
{
    if (size < 1)
        return 0;
    const bool isRequest = data[0] & 1;
    const std::string_view body = fuzz::asText(data + 1, size - 1);
    (void)redactHeaderValue(body.substr(0, body.find(':')), body);

    const std::string logged = redactBodyForLog(body, isRequest);
    if (body.empty()) {
        fuzz::check(logged.empty());
        return 0;
    }
    if (logged.starts_with("[unparsed-body] ")) {
        fuzz::check(logged.size() <= 16 + 2048 + 3);
        return 0;
    }
    const auto document = nlohmann::json::parse(logged, nullptr, false);
    fuzz::check(!document.is_discarded());
    checkMasked(document, isRequest, 0);
    return 0;
}
