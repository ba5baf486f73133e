#include "httpworker.h"

#include <algorithm>
#include <array>
#include <chrono>
#include <cstdlib>

#include <httplib.h>

#include <framework/stdext/net.h>
#include <framework/stdext/string.h>

namespace {

using Clock = std::chrono::steady_clock;

// The library's failure kinds as this facility reports them.
struct ErrorText
{
    httplib::Error error;
    HttpErrorCode code;
    const char* message;
};

constexpr std::array ErrorTexts {
    ErrorText { httplib::Error::Unknown, HttpErrorCode::Unknown, "Unknown error" },
    ErrorText { httplib::Error::Connection, HttpErrorCode::CannotConnect, "Could not establish connection" },
    ErrorText { httplib::Error::BindIPAddress, HttpErrorCode::CannotConnect, "Could not bind the local address" },
    ErrorText { httplib::Error::Read, HttpErrorCode::ReadError, "Failed to read the response" },
    ErrorText { httplib::Error::Write, HttpErrorCode::SendError, "Failed to send the request" },
    ErrorText { httplib::Error::ExceedRedirectCount, HttpErrorCode::TooManyRedirects, "Too many redirects" },
    ErrorText { httplib::Error::Canceled, HttpErrorCode::Cancelled, "Request cancelled" },
    ErrorText { httplib::Error::SSLConnection, HttpErrorCode::TlsError, "TLS connection failed" },
    ErrorText { httplib::Error::SSLLoadingCerts, HttpErrorCode::TlsError, "Could not load the trusted certificates" },
    ErrorText {
        httplib::Error::SSLServerVerification, HttpErrorCode::TlsVerification, "TLS certificate verification failed" },
    ErrorText { httplib::Error::UnsupportedMultipartBoundaryChars, HttpErrorCode::Unknown, "Unknown error" },
    ErrorText { httplib::Error::Compression, HttpErrorCode::Decompression, "Failed to decode the response body" },
    ErrorText { httplib::Error::ConnectionTimeout, HttpErrorCode::Timeout, "Connection timed out" },
};

void setFailure(HttpResponse& response, const HttpErrorCode code, std::string message)
{
    response.status = 0;
    response.body.clear();
    response.errorCode = code;
    response.errorMessage = std::move(message);
}

void setFailure(HttpResponse& response, const httplib::Error error)
{
    const auto it = std::find_if(
        ErrorTexts.begin(), ErrorTexts.end(), [error](const ErrorText& text) { return text.error == error; });
    if (it == ErrorTexts.end())
        setFailure(response, HttpErrorCode::Unknown, "Unknown error");
    else
        setFailure(response, it->code, it->message);
}

// Where one attempt goes: the library's "scheme://host:port" and the path with its query.
struct Target
{
    std::string scheme;
    std::string origin;
    std::string path;
};

std::string lowerCase(std::string text)
{
    stdext::tolower(text);
    return text;
}

bool parseTarget(const std::string& url, Target& target)
{
    const stdext::url parts = stdext::parse_url(url);
    if (parts.domain.empty())
        return false;
    const std::string scheme = lowerCase(parts.protocol);
    if (scheme != "http" && scheme != "https")
        return false;
    if (parts.domain.find_first_of("?#") != std::string::npos)
        return false;
    const long port = std::strtol(parts.port.c_str(), nullptr, 10);
    if (port < 1 || port > 65535)
        return false;
    target.scheme = scheme;
    target.origin = fmt::format("{}://{}:{}", scheme, parts.domain, port);
    // The fragment belongs to the client alone.
    target.path = parts.path.substr(0, parts.path.find('#'));
    return true;
}

// The next URL of a redirect: absolute, scheme-relative, origin-relative or relative to the folder
// of the current path.
std::string resolveLocation(const Target& current, const std::string& location)
{
    const std::string lower = lowerCase(location.substr(0, 8));
    if (lower.starts_with("http://") || lower.starts_with("https://"))
        return location;
    if (location.starts_with("//"))
        return current.scheme + ":" + location;
    if (location.starts_with("/"))
        return current.origin + location;
    std::string folder = current.path.substr(0, current.path.find('?'));
    folder.erase(folder.rfind('/') + 1);
    return current.origin + folder + location;
}

bool isRedirectStatus(const int status)
{
    return status == 301 || status == 302 || status == 303 || status == 307 || status == 308;
}

// Content encodings the worker decodes, offered unless a header of the script says otherwise.
constexpr const char* AcceptedEncodings = "gzip, deflate, br";

} // namespace

bool HeaderNameLess::operator()(const std::string_view a, const std::string_view b) const
{
    return std::lexicographical_compare(a.begin(), a.end(), b.begin(), b.end(),
        [](const char x, const char y) { return stdext::to_lower(x) < stdext::to_lower(y); });
}

HttpWorker::HttpWorker()
    : m_thread([this] { run(); })
    , m_breaker([this] { runBreaker(); })
{ }

HttpWorker::~HttpWorker()
{
    {
        std::lock_guard lock(m_queueMutex);
        m_stopping = true;
    }
    // What is still queued ends at once as cancelled; the request on the wire is broken off.
    m_abandon.store(true);
    m_wake.notify_all();
    {
        std::lock_guard lock(m_currentMutex);
        if (m_currentRequest)
            m_currentRequest->cancel.store(true);
        if (m_currentClient)
            m_currentClient->stop();
    }
    m_thread.join();
    {
        std::lock_guard lock(m_breakMutex);
        m_breakerStopping = true;
    }
    m_breakWake.notify_all();
    m_breaker.join();
}

bool HttpWorker::enqueue(HttpRequestPtr request, Completion completion)
{
    {
        std::lock_guard lock(m_queueMutex);
        if (m_stopping)
            return false;
        m_queue.push_back(Job { std::move(request), std::move(completion) });
    }
    m_wake.notify_one();
    return true;
}

void HttpWorker::cancel(const HttpRequestPtr& request)
{
    request->cancel.store(true);
    {
        std::lock_guard lock(m_breakMutex);
        m_breakQueue.push_back(request);
    }
    m_breakWake.notify_one();
}

void HttpWorker::runBreaker()
{
    for (;;) {
        HttpRequestPtr request;
        {
            std::unique_lock lock(m_breakMutex);
            m_breakWake.wait(lock, [this] { return m_breakerStopping || !m_breakQueue.empty(); });
            if (m_breakQueue.empty())
                return;
            request = std::move(m_breakQueue.front());
            m_breakQueue.pop_front();
        }
        breakOff(request.get());
    }
}

void HttpWorker::breakOff(const HttpRequest* request)
{
    // Under the lock the client cannot go away; the library's stop waits out a connect under way.
    std::lock_guard lock(m_currentMutex);
    if (m_currentRequest == request && m_currentClient)
        m_currentClient->stop();
}

void HttpWorker::run()
{
    for (;;) {
        Job job;
        {
            std::unique_lock lock(m_queueMutex);
            m_wake.wait(lock, [this] { return m_stopping || !m_queue.empty(); });
            if (m_queue.empty())
                return;
            job = std::move(m_queue.front());
            m_queue.pop_front();
        }
        if (m_abandon.load())
            job.request->cancel.store(true);
        const HttpResponse response = perform(*job.request);
        if (job.completion)
            job.completion(response);
    }
}

bool HttpWorker::beginAttempt(HttpRequest& request, httplib::Client& client)
{
    std::lock_guard lock(m_currentMutex);
    m_currentRequest = &request;
    m_currentClient = &client;
    // Checked under the lock, so a cancel either sees this client or is seen here.
    return !request.cancel.load() && !m_abandon.load();
}

void HttpWorker::endAttempt()
{
    std::lock_guard lock(m_currentMutex);
    m_currentRequest = nullptr;
    m_currentClient = nullptr;
}

HttpResponse HttpWorker::perform(HttpRequest& request)
{
    HttpResponse response;
    const auto deadline = Clock::now() + std::chrono::seconds(std::max(request.transferTimeout, 1));

    std::string method = request.method;
    std::string body = request.body;
    HttpHeaders headers = request.headers;
    std::string url = request.url;

    for (int redirects = 0;; ++redirects) {
        if (request.cancel.load()) {
            setFailure(response, HttpErrorCode::Cancelled, "Request cancelled");
            return response;
        }
        Target target;
        if (!parseTarget(url, target)) {
            setFailure(response, HttpErrorCode::UrlMalformed, fmt::format("Cannot parse url: {}", url));
            return response;
        }
        const auto attemptStart = Clock::now();
        const auto remaining = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - attemptStart);
        if (remaining.count() <= 0) {
            setFailure(response, HttpErrorCode::Timeout, "Request timed out");
            return response;
        }

        httplib::Client client(target.origin);
        if (!client.is_valid()) {
            setFailure(response, HttpErrorCode::TlsError, "TLS connection failed");
            return response;
        }
        client.set_connection_timeout(std::chrono::seconds(std::max(request.connectTimeout, 1)));
        client.set_read_timeout(remaining);
        client.set_write_timeout(remaining);
        client.set_follow_location(false);
        client.set_keep_alive(false);
        client.set_decompress(true);
        if (target.scheme == "https") {
            // Verification stays on: an HTTPS answer is only taken from a server the trusted roots vouch for.
            client.enable_server_certificate_verification(true);
            if (!request.caFile.empty())
                client.set_ca_cert_path(request.caFile);
        }

        httplib::Request req;
        req.method = method;
        req.path = target.path;
        for (const auto& [name, value] : headers)
            req.headers.emplace(name, value);
        if (!req.has_header("Accept-Encoding"))
            req.headers.emplace("Accept-Encoding", AcceptedEncodings);
        req.body = body;

        bool redirect = false;
        bool announcedLength = false;
        bool timedOut = false;
        std::string received;
        const auto report = [&](const uint64_t count, const uint64_t total) {
            if (Clock::now() > deadline) {
                timedOut = true;
                return false;
            }
            if (request.cancel.load())
                return false;
            return !request.progress || request.progress(count, total);
        };
        req.response_handler = [&](const httplib::Response& answer) {
            redirect = isRedirectStatus(answer.status) && answer.has_header("Location");
            announcedLength = answer.has_header("Content-Length");
            return !request.cancel.load();
        };
        req.content_receiver = [&](const char* data, const size_t length, uint64_t, uint64_t) {
            if (redirect)
                return !request.cancel.load();
            received.append(data, length);
            // Without a length the library reports no progress itself; keep cancel and the limit working.
            return announcedLength || report(received.size(), 0);
        };
        req.progress = [&](const uint64_t count, const uint64_t total) {
            return redirect ? !request.cancel.load() : report(count, total);
        };

        httplib::Response answer;
        httplib::Error error = httplib::Error::Success;
        bool sent = false;
        if (beginAttempt(request, client))
            sent = client.send(req, answer, error);
        else
            error = httplib::Error::Canceled;
        endAttempt();

        if (!sent) {
            if (request.cancel.load())
                setFailure(response, HttpErrorCode::Cancelled, "Request cancelled");
            else if (timedOut || (error == httplib::Error::Read && Clock::now() - attemptStart >= remaining))
                setFailure(response, HttpErrorCode::Timeout, "Request timed out");
            else
                setFailure(response, error);
            return response;
        }

        if (isRedirectStatus(answer.status) && answer.has_header("Location")) {
            if (redirects >= request.maxRedirects) {
                setFailure(response, HttpErrorCode::TooManyRedirects, "Too many redirects");
                return response;
            }
            url = resolveLocation(target, answer.get_header_value("Location"));
            Target next;
            if (parseTarget(url, next)) {
                // An answer asked for over verified TLS is never fetched in the clear.
                if (target.scheme == "https" && next.scheme == "http") {
                    setFailure(response, HttpErrorCode::InsecureRedirect, "Redirect from HTTPS to plain HTTP refused");
                    return response;
                }
                if (lowerCase(next.origin) != lowerCase(target.origin))
                    headers = request.crossOriginHeaders;
            }
            if (answer.status == 303 && method != "GET" && method != "HEAD") {
                // "See other" asks for the new place to be fetched, not posted to again.
                method = "GET";
                body.clear();
                headers.erase("Content-Type");
            }
            continue;
        }

        response.status = answer.status;
        response.body = std::move(received);
        return response;
    }
}
