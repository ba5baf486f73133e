#include "loginhttp.h"

#include <filesystem>
#include <limits>
#include <optional>

#include <httplib.h>
#include <nlohmann/json.hpp>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/core/threadpool.h>
#include <framework/events/eventdispatcher.h>

#include "httplog.h"

namespace {

using json = nlohmann::json;

constexpr time_t ConnectTimeoutSeconds = 300;
constexpr time_t ReadTimeoutSeconds = 300;
constexpr time_t WriteTimeoutSeconds = 5;
// The documents are walked recursively when written back; a hostile reply must not exhaust the stack.
constexpr int MaxJsonDepth = 200;

constexpr std::string_view InvalidJsonMessage = "Invalid response received from server (expected JSON).";

std::string& caBundleFile()
{
    static std::string fileName = "./cacert.pem";
    return fileName;
}

// The parsed document, or nothing when the text is not JSON or nested too deeply.
std::optional<json> parseReply(const std::string& body)
{
    bool tooDeep = false;
    const json::parser_callback_t depthGuard = [&tooDeep](const int depth, json::parse_event_t, json&) {
        tooDeep = tooDeep || depth > MaxJsonDepth;
        return !tooDeep;
    };
    json document = json::parse(body, depthGuard, false);
    if (document.is_discarded() || tooDeep)
        return std::nullopt;
    return document;
}

// A JSON number or boolean as an integer; numbers out of range are clamped.
std::optional<int> jsonInteger(const json& value)
{
    constexpr auto low = std::numeric_limits<int>::min();
    constexpr auto high = std::numeric_limits<int>::max();
    if (value.is_boolean())
        return value.get<bool>() ? 1 : 0;
    if (value.is_number_unsigned())
        return static_cast<int>(std::min<uint64_t>(value.get<uint64_t>(), high));
    if (value.is_number_integer())
        return static_cast<int>(std::clamp<int64_t>(value.get<int64_t>(), low, high));
    if (value.is_number_float())
        return static_cast<int>(std::clamp<double>(value.get<double>(), low, high));
    return std::nullopt;
}

// The body is written from the arguments as they are; text that is not valid UTF-8 cannot be JSON
// and ends the attempt instead of being altered.
std::optional<std::string> requestBody(
    const bool secure, const std::string& email, const std::string& password, const std::string& token)
{
    // nlohmann's object is a sorted map: the keys go out in ascending byte order.
    json body = { { "email", email }, { "password", password }, { "stayloggedin", true }, { "type", "login" } };
    if (!token.empty()) {
        body["token"] = token;
        if (secure)
            body["authenticatorToken"] = token;
    }
    try {
        return body.dump();
    } catch (const json::exception&) {
        return std::nullopt;
    }
}

// Set at start-up on the main thread before any login runs; read by the result events.
LoginHttp::ResultReporter& resultReporter()
{
    static LoginHttp::ResultReporter reporter;
    return reporter;
}

} // namespace

LoginHttpPtr LoginHttp::create()
{
    return std::make_shared<LoginHttp>();
}

void LoginHttp::setCaBundleFile(std::string fileName)
{
    caBundleFile() = std::move(fileName);
}

const std::string& LoginHttp::getCaBundleFile()
{
    return caBundleFile();
}

std::string LoginHttp::resolveCaBundleFile(const std::string& fileName, const std::string& workDir)
{
    const std::filesystem::path path(fileName);
    if (path.is_absolute() || workDir.empty())
        return path.lexically_normal().generic_string();
    return (std::filesystem::path(workDir) / path).lexically_normal().generic_string();
}

void LoginHttp::httpLogin(std::string host, std::string path, const uint16_t port, std::string email,
    std::string password, const int requestId, const bool plainHttp, std::string token)
{
    m_errorMessage.clear();
    m_caBundleFile = resolveCaBundleFile(getCaBundleFile(), g_resources.getWorkDir());
    Request request { std::move(host), std::move(path), port, std::move(email), std::move(password), requestId,
        plainHttp, std::move(token) };
    g_threadPool.detach_task("LoginHttp",
        [self = std::static_pointer_cast<LoginHttp>(shared_from_this()), request = std::move(request)]() mutable {
            runLoginTask(std::move(self), request);
        });
}

void LoginHttp::runLoginTask(LoginHttpPtr self, const Request& request)
{
    // No fall-back to plain HTTP after a failed HTTPS attempt: a refused certificate or an error reply
    // must not make the client repeat the password unencrypted.
    const LoginAttemptResult result = request.plainHttp
        ? self->loginHttpJson(request.host, request.path, request.port, request.email, request.password, request.token)
        : self->loginHttpsJson(
            request.host, request.path, request.port, request.email, request.password, request.token);

    const int requestId = request.requestId;
    if (result.hasResponse && result.status == 200 && self->parseJsonResponse(result.body)) {
        // The texts are read on the logic thread, after the dispatcher's hand-off.
        g_dispatcher.addEvent([self = std::move(self), requestId] {
            report({ requestId, true, self->m_session, self->m_worlds, self->m_characters, {} });
        });
        return;
    }

    Failure failure = self->composeFailure(result);
    g_dispatcher.addEvent([self = std::move(self), requestId, failure = std::move(failure)] {
        report({ requestId, false, {}, {}, {}, failure });
    });
}

void LoginHttp::setResultReporter(ResultReporter reporter)
{
    resultReporter() = std::move(reporter);
}

void LoginHttp::report(const Result& result)
{
    if (const auto& reporter = resultReporter())
        reporter(result);
}

LoginHttp::LoginAttemptResult LoginHttp::loginHttpsJson(const std::string& host, const std::string& path,
    const uint16_t port, const std::string& email, const std::string& password, const std::string& token)
{
    return attempt(true, host, path, port, email, password, token);
}

LoginHttp::LoginAttemptResult LoginHttp::loginHttpJson(const std::string& host, const std::string& path,
    const uint16_t port, const std::string& email, const std::string& password, const std::string& token)
{
    return attempt(false, host, path, port, email, password, token);
}

LoginHttp::LoginAttemptResult LoginHttp::attempt(const bool secure, const std::string& host, const std::string& path,
    const uint16_t port, const std::string& email, const std::string& password, const std::string& token)
{
    const std::string_view scheme = secure ? "HTTPS" : "HTTP";
    const auto body = requestBody(secure, email, password, token);
    if (!body) {
        g_logger.warning("{} error: the login data is not valid UTF-8", scheme);
        m_errorMessage = "The e-mail address, password or token contains invalid characters.";
        return {};
    }

    // A new client for each attempt: nothing of an earlier connection is reused.
    std::unique_ptr<httplib::ClientImpl> client;
    if (secure) {
        auto sslClient = std::make_unique<httplib::SSLClient>(host, port);
        sslClient->enable_server_certificate_verification(true);
        std::error_code error;
        if (std::filesystem::is_regular_file(m_caBundleFile, error)) {
            sslClient->set_ca_cert_path(m_caBundleFile);
        } else {
            // Without a bundle of our own the library verifies against the system store.
            g_logger.debug("CA bundle '{}' not found; verifying against the system certificates", m_caBundleFile);
        }
        client = std::move(sslClient);
    } else {
        client = std::make_unique<httplib::ClientImpl>(host, port);
    }
    client->set_connection_timeout(ConnectTimeoutSeconds, 0);
    client->set_read_timeout(ReadTimeoutSeconds, 0);
    client->set_write_timeout(WriteTimeoutSeconds, 0);
    client->set_follow_location(false);
    client->set_logger(
        [](const httplib::Request& request, const httplib::Response& response) { logHttpExchange(request, response); });

    const httplib::Headers headers = { { "User-Agent", "Mozilla/5.0" } };
    const httplib::Result reply = client->Post(path, headers, *body, "application/json");
    if (!reply) {
        m_errorMessage = fmt::format("Failed to connect to server ({}). Check the address and port.", scheme);
        g_logger.warning("{} error: {}", scheme, httplib::to_string(reply.error()));
        return {};
    }

    if (reply->status == 200) {
        g_logger.debug("{} status: HTTP {}", scheme, reply->status);
    } else {
        m_errorMessage = fmt::format("HTTP {}", reply->status);
        if (!reply->reason.empty())
            m_errorMessage += " - " + reply->reason;
        g_logger.warning("{} request returned HTTP {} {}", scheme, reply->status, reply->reason);
    }
    return { true, reply->status, reply->reason, reply->body };
}

bool LoginHttp::parseJsonResponse(const std::string& body)
{
    const auto document = parseReply(body);
    if (!document) {
        g_logger.warning("Failed to parse json response");
        m_errorMessage = InvalidJsonMessage;
        return false;
    }

    if (document->is_object() && document->contains("errorCode")) {
        const auto code = jsonInteger(document->at("errorCode"));
        if (!code) {
            m_errorMessage = "Invalid response received from server (errorCode is not a number).";
            g_logger.debug("Error code: {}, message: {}", document->at("errorCode").dump(), m_errorMessage);
            return false;
        }
        if (*code != 0) {
            const auto message = document->find("errorMessage");
            if (message == document->end())
                m_errorMessage = "Authenticator token required.";
            else if (message->is_string())
                m_errorMessage = message->get<std::string>();
            else
                m_errorMessage = fmt::format("Login refused by the server (error code {}).", *code);
            g_logger.debug("Error code: {}, message: {}", *code, m_errorMessage);
            return false;
        }
    }

    if (!document->is_object() || !document->contains("session") || !document->contains("playdata")) {
        m_errorMessage = "Missing session or playdata.";
        return false;
    }
    const json& playdata = document->at("playdata");
    if (!playdata.is_object() || !playdata.contains("characters") || !playdata.contains("worlds")) {
        m_errorMessage = "Missing characters or worlds.";
        return false;
    }

    m_session = document->at("session").dump();
    m_characters = playdata.at("characters").dump();
    m_worlds = playdata.at("worlds").dump();
    return true;
}

LoginHttp::Failure LoginHttp::composeFailure(const LoginAttemptResult& result) const
{
    if (!result.hasResponse)
        return { m_errorMessage, -1 };

    Failure failure { m_errorMessage, result.status };
    if (const auto document = parseReply(result.body); document && document->is_object()) {
        // Taken together or not at all: a value of the wrong type leaves both as they were.
        Failure fromBody = failure;
        bool usable = true;
        if (fromBody.message.empty()) {
            if (const auto message = document->find("errorMessage"); message != document->end()) {
                usable = message->is_string();
                if (usable)
                    fromBody.message = message->get<std::string>();
            }
        }
        if (const auto code = document->find("errorCode"); code != document->end()) {
            const auto value = jsonInteger(*code);
            usable = usable && value.has_value();
            fromBody.code = value.value_or(fromBody.code);
        }
        if (usable)
            failure = std::move(fromBody);
    }

    if (failure.message.empty()) {
        if (failure.code == 200)
            failure.message = m_errorMessage.empty() ? std::string(InvalidJsonMessage) : m_errorMessage;
        else
            failure.message = fmt::format(
                "HTTP {} - {}", failure.code, result.reason.empty() ? std::string("Unknown status") : result.reason);
    }
    return failure;
}
