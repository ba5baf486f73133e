#include "http.h"

#include <vector>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/time.h>
#include <framework/util/crypt.h>

#include "httpresult.h"
#include "httpworker.h"

Http g_http;

namespace {

constexpr std::string_view LuaTable = "g_http";
constexpr int TransferTimeoutDefault = 1800; // seconds, when the operation time-out limits only the connect
constexpr int ProgressInterval = 100; // ms between two progress events of one operation
constexpr int WebSocketPingInterval = 10; // seconds
constexpr uint16_t NormalClosure = 1000;
constexpr const char* NormalClosureReason = "Normal closure";

std::string errorText(const HttpResult& result, const HttpResponse* response)
{
    if (!response)
        return "http_error::no_response";
    if (result.canceled.load() || response->errorCode == HttpErrorCode::Cancelled)
        return "canceled";
    if (response->errorCode != HttpErrorCode::Ok) {
        if (!response->errorMessage.empty())
            return response->errorMessage;
        return fmt::format("http_error_code::{}", static_cast<int32_t>(response->errorCode));
    }
    if (response->status >= 200 && response->status <= 299)
        return {};
    if (!response->errorMessage.empty())
        return fmt::format("http_status::{} {}", response->status, response->errorMessage);
    return fmt::format("http_status::{}", response->status);
}

} // namespace

void Http::postToLogicThread(std::function<void()> event)
{
    g_dispatcher.addEvent(std::move(event));
}

template <typename... Args> void Http::raiseLuaEvent(const std::string_view name, const Args&... args)
{
    g_lua.callGlobalField(LuaTable, name, args...);
}

std::string Http::withoutLeadingSlash(const std::string_view path)
{
    return std::string(path.starts_with('/') ? path.substr(1) : path);
}

void Http::init()
{
    if (m_running)
        return;
    if (!m_worker)
        m_worker = std::make_shared<HttpWorker>();
    m_running = true;
    g_resources.setDownloadLookup([this](const std::string_view name) -> std::optional<std::string> {
        if (const HttpResultPtr result = getFile(name))
            return result->response;
        return std::nullopt;
    });
}

void Http::terminate()
{
    if (!m_running)
        return;
    m_running = false;
    g_resources.setDownloadLookup({});

    std::vector<WebSocketPtr> sockets;
    std::vector<HttpRequestPtr> requests;
    {
        std::lock_guard lock(m_mutex);
        for (const auto& [id, socket] : m_webSockets)
            sockets.push_back(socket);
        for (const auto& [id, result] : m_operations) {
            result->canceled.store(true);
            if (HttpRequestPtr request = result->request.lock())
                requests.push_back(std::move(request));
        }
        m_operations.clear();
        m_webSockets.clear();
        m_downloads.clear();
    }
    for (const HttpRequestPtr& request : requests)
        request->cancel.store(true);
    for (const WebSocketPtr& socket : sockets)
        socket->close(NormalClosure, NormalClosureReason);
    // Joins the worker; requests still queued end at once as cancelled.
    m_worker.reset();
    // The sockets go last, which stops their threads.
    sockets.clear();
}

HttpHeaders Http::baseHeaders() const
{
    HttpHeaders headers;
    headers["User-Agent"] = m_userAgent;
    for (const auto& [name, value] : m_customHeaders)
        headers[name] = value;
    return headers;
}

int Http::get(const std::string& url, const int timeout)
{
    return startRequest(Kind::Get, url, {}, {}, timeout, false);
}

int Http::post(const std::string& url, const std::string& data, const int timeout, const bool isJson, bool)
{
    return startRequest(Kind::Post, url, data, {}, timeout, isJson);
}

int Http::download(const std::string& url, const std::string& path, const int timeout)
{
    return startRequest(Kind::Download, url, {}, path, timeout, false);
}

int Http::startRequest(const Kind kind, const std::string& url, const std::string& data, const std::string& path,
    const int timeout, const bool isJson)
{
    if (kind == Kind::Post && data.empty()) {
        g_logger.error("Invalid post request for {}, empty data, use get instead", url);
        return -1;
    }
    if (!m_running || !m_worker) {
        constexpr std::string_view names[] = { "get", "post", "download" };
        g_logger.error("Http::{} called while the client is not running ({})", names[static_cast<int>(kind)], url);
        return -1;
    }

    const HttpResultPtr result = newOperation(url);
    const int operationId = result->operationId;
    if (kind == Kind::Post)
        result->postData = data;

    const int operationTimeout = Http::operationTimeout(timeout);
    const auto request = std::make_shared<HttpRequest>();
    request->method = kind == Kind::Post ? "POST" : "GET";
    request->url = url;
    request->connectTimeout = operationTimeout;
    request->transferTimeout = m_timeOutOnReadWrite ? operationTimeout : TransferTimeoutDefault;
    request->headers = baseHeaders();
    request->crossOriginHeaders["User-Agent"] = m_userAgent;
    request->caFile = m_caFile;
    if (kind == Kind::Post) {
        request->body = data;
        for (HttpHeaders* headers : { &request->headers, &request->crossOriginHeaders }) {
            (*headers)["Accept"] = "*/*";
            (*headers)["Connection"] = "close";
            (*headers)["Content-Type"] = isJson ? "application/json" : "application/x-www-form-urlencoded";
        }
    }
    request->progress = makeProgress(kind, result);
    result->request = request;

    const bool queued = m_worker->enqueue(
        request, [this, kind, result, path](const HttpResponse& response) { complete(kind, result, &response, path); });
    if (!queued) {
        result->finished.store(true);
        result->error = "http_error::queue";
        {
            std::lock_guard lock(m_mutex);
            m_operations.erase(operationId);
        }
        postCompletion(kind, result, path, g_crypt.crc32({}, false));
    }
    return operationId;
}

HttpRequest::Progress Http::makeProgress(const Kind kind, const HttpResultPtr& result)
{
    // Runs on the worker thread; the state below belongs to this one request.
    return [kind, result, lastReport = stdext::millis_t { 0 }, reported = false, lastSample = stdext::millis(),
               sampledBytes = uint64_t { 0 }](const uint64_t received, const uint64_t total) mutable {
        int percent = 0;
        if (total >= 1)
            percent = static_cast<int>(
                std::clamp(static_cast<double>(received) / static_cast<double>(total) * 100.0, 0.0, 100.0));
        if (result->finished.load() || result->canceled.load())
            return false;

        const stdext::millis_t now = stdext::millis();
        if (kind == Kind::Download && now - lastSample >= 1) {
            const int64_t bytes = static_cast<int64_t>(received) * 1000 - static_cast<int64_t>(sampledBytes) * 1000;
            result->speed.store(static_cast<int32_t>(bytes / (now - lastSample)));
            lastSample = now;
            sampledBytes = received;
        }
        result->progress.store(percent);

        if (percent <= 99 && reported && now - lastReport < ProgressInterval)
            return true;
        lastReport = now;
        reported = true;

        const int speed = result->speed.load();
        postToLogicThread([kind, result, percent, speed] {
            if (result->finished.load() || result->canceled.load())
                return;
            if (kind == Kind::Get)
                raiseLuaEvent("onGetProgress", result->operationId, result->url, percent);
            else if (kind == Kind::Post)
                raiseLuaEvent("onPostProgress", result->operationId, result->url, percent);
            else
                raiseLuaEvent("onDownloadProgress", result->operationId, result->url, percent, speed);
        });
        return true;
    };
}

void Http::complete(const Kind kind, const HttpResultPtr& result, const HttpResponse* response, const std::string& path)
{
    // On the worker thread.
    result->finished.store(true);
    if (response) {
        result->status = response->status;
        result->response = response->body;
        result->size = static_cast<int32_t>(std::min<size_t>(response->body.size(), INT32_MAX));
        result->progress.store(100);
    }
    result->error = errorText(*result, response);
    std::string checksum;
    if (kind == Kind::Download)
        checksum = g_crypt.crc32(result->response, false);
    {
        // Under the lock that cancel reads it with; a finished download kept for the resource
        // manager keeps no trace of its request.
        std::lock_guard lock(m_mutex);
        m_operations.erase(result->operationId);
        result->request.reset();
    }
    postCompletion(kind, result, path, std::move(checksum));
}

void Http::postCompletion(const Kind kind, const HttpResultPtr& result, const std::string& path, std::string checksum)
{
    postToLogicThread([this, kind, result, path, checksum = std::move(checksum)] {
        if (kind == Kind::Get) {
            raiseLuaEvent("onGet", result->operationId, result->url, result->error, result->response);
        } else if (kind == Kind::Post) {
            raiseLuaEvent("onPost", result->operationId, result->url, result->error, result->response);
        } else {
            if (result->error.empty()) {
                std::lock_guard lock(m_mutex);
                m_downloads[withoutLeadingSlash(path)] = result;
            }
            raiseLuaEvent("onDownload", result->operationId, result->url, result->error, path, checksum);
        }
    });
}

bool Http::cancel(const int operationId)
{
    WebSocketPtr socket;
    HttpRequestPtr request;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_webSockets.find(operationId); it != m_webSockets.end())
            socket = it->second;
        if (const auto it = m_operations.find(operationId); it != m_operations.end()) {
            if (!it->second->canceled.exchange(true))
                request = it->second->request.lock();
        }
    }
    if (socket)
        socket->close(NormalClosure, NormalClosureReason);
    if (request) {
        if (m_worker)
            m_worker->cancel(request);
        else
            request->cancel.store(true);
    }
    return true;
}

HttpResultPtr Http::getFile(const std::string_view path)
{
    const std::string key = withoutLeadingSlash(path);
    std::lock_guard lock(m_mutex);
    const auto it = m_downloads.find(key);
    return it != m_downloads.end() ? it->second : nullptr;
}

HttpResultPtr Http::newOperation(const std::string& url)
{
    const auto result = std::make_shared<HttpResult>();
    result->url = url;
    result->operationId = m_nextOperationId.fetch_add(1);
    std::lock_guard lock(m_mutex);
    m_operations[result->operationId] = result;
    return result;
}

int Http::ws(const std::string& url, const int timeout)
{
    if (!m_running) {
        g_logger.error("Http::ws called while the client is not running ({})", url);
        return -1;
    }

    const HttpResultPtr result = newOperation(url);
    const int operationId = result->operationId;

    WebSocket::Settings settings;
    settings.url = url;
    settings.handshakeTimeout = operationTimeout(timeout);
    settings.pingInterval = WebSocketPingInterval;
    settings.headers = baseHeaders();
    settings.caFile = m_caFile;
    const auto socket = std::make_shared<WebSocket>(
        std::move(settings), [this, operationId, result](const WebSocket::MessageType type, const std::string& text) {
            onWebSocketMessage(operationId, result, type, text);
        });
    {
        std::lock_guard lock(m_mutex);
        m_webSockets[operationId] = socket;
    }
    socket->start();
    return operationId;
}

WebSocketPtr Http::takeWebSocket(const int operationId)
{
    std::lock_guard lock(m_mutex);
    WebSocketPtr socket;
    if (const auto it = m_webSockets.find(operationId); it != m_webSockets.end()) {
        socket = std::move(it->second);
        m_webSockets.erase(it);
    }
    m_operations.erase(operationId);
    return socket;
}

void Http::onWebSocketMessage(
    const int operationId, const HttpResultPtr& result, const WebSocket::MessageType type, const std::string& text)
{
    // On the socket's own thread. The close and error events carry the socket's last reference, so
    // it is destroyed on the logic thread once the event has run, never on the thread it stops.
    switch (type) {
        case WebSocket::MessageType::Message:
            postToLogicThread([operationId, text] { raiseLuaEvent("onWsMessage", operationId, text); });
            break;
        case WebSocket::MessageType::Open:
            result->connected.store(true);
            postToLogicThread([operationId] { raiseLuaEvent("onWsOpen", operationId, "code::websocket_open"); });
            break;
        case WebSocket::MessageType::Close:
            postToLogicThread([operationId, socket = takeWebSocket(operationId)] {
                raiseLuaEvent("onWsClose", operationId, "close_code::normal");
            });
            break;
        case WebSocket::MessageType::Error:
            result->error = text;
            postToLogicThread(
                [operationId, message = fmt::format("close_code::error {}", text),
                    socket = takeWebSocket(operationId)] { raiseLuaEvent("onWsError", operationId, message); });
            break;
    }
}

bool Http::wsSend(const int operationId, const std::string& message)
{
    WebSocketPtr socket;
    {
        std::lock_guard lock(m_mutex);
        if (const auto it = m_webSockets.find(operationId); it != m_webSockets.end())
            socket = it->second;
    }
    if (!socket)
        return false;
    socket->send(message);
    return true;
}

bool Http::wsClose(const int operationId)
{
    return cancel(operationId);
}
