// The HTTP, HTTPS and WebSocket facility that scripts reach as g_http. Scripts call it on the logic
// thread and get an operation id at once; the HTTP worker thread and each socket's thread hand
// their results back through the main dispatcher, and only those events call Lua. Finished
// downloads stay in memory and are served to the resource manager from any thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <string_view>

#include <absl/container/flat_hash_map.h>

#include "declarations.h"
#include "httprequest.h"
#include "websocket.h"

class Http
{
public:
    void init();
    void terminate();

    void setUserAgent(const std::string& userAgent) { m_userAgent = userAgent; }
    void setEnableTimeOutOnReadWrite(const bool enable) { m_timeOutOnReadWrite = enable; }
    // A second call with the same name, in any case, replaces the value.
    void addCustomHeader(const std::string& name, const std::string& value) { m_customHeaders[name] = value; }

    // Each returns the operation id, or -1 when the request is refused. A time-out of 0 means 2 seconds.
    int get(const std::string& url, int timeout);
    // The JSON flag picks the content type; the last flag is accepted for scripts and changes nothing.
    int post(const std::string& url, const std::string& data, int timeout, bool isJson, bool unused = false);
    int download(const std::string& url, const std::string& path, int timeout);
    // Cancels a request or closes a WebSocket; an unknown or finished id changes nothing.
    bool cancel(int operationId);

    int ws(const std::string& url, int timeout);
    bool wsSend(int operationId, const std::string& message);
    bool wsClose(int operationId);

    // The finished download kept under path (one leading "/" is ignored), or null.
    HttpResultPtr getFile(std::string_view path);

    // Certificates trusted for HTTPS and wss in place of the system's roots (tests, private servers);
    // empty for the system's. Verification itself is never turned off.
    void setCaFile(const std::string& path) { m_caFile = path; }

    const std::string& getUserAgent() const { return m_userAgent; }
    bool isRunning() const { return m_running; }

private:
    // A new operation id with its result record, kept until the operation ends.
    HttpResultPtr newOperation(const std::string& url);
    enum class Kind : uint8_t
    {
        Get,
        Post,
        Download,
    };

    int startRequest(
        Kind kind, const std::string& url, const std::string& data, const std::string& path, int timeout, bool isJson);
    HttpRequest::Progress makeProgress(Kind kind, const HttpResultPtr& result);
    void complete(Kind kind, const HttpResultPtr& result, const HttpResponse* response, const std::string& path);
    void postCompletion(Kind kind, const HttpResultPtr& result, const std::string& path, std::string checksum);
    void onWebSocketMessage(
        int operationId, const HttpResultPtr& result, WebSocket::MessageType type, const std::string& text);
    WebSocketPtr takeWebSocket(int operationId);
    HttpHeaders baseHeaders() const;

    // The one road back to the logic thread, and the one way an event reaches Lua.
    static void postToLogicThread(std::function<void()> event);
    template <typename... Args> static void raiseLuaEvent(std::string_view name, const Args&... args);

    static int operationTimeout(int timeout) { return timeout > 0 ? timeout : 2; }
    static std::string withoutLeadingSlash(std::string_view path);

    bool m_running { false };
    bool m_timeOutOnReadWrite { false };
    std::atomic<int32_t> m_nextOperationId { 1 };
    std::string m_userAgent { "Mozilla/5.0 (Windows NT 10.0; Win64; x64) AppleWebKit/537.36 (KHTML, like Gecko) "
                              "Chrome/120.0.0.0 Safari/537.36" };
    HttpHeaders m_customHeaders;
    std::string m_caFile;

    // Guards the three tables, which the worker and socket threads change as operations end.
    std::mutex m_mutex;
    absl::flat_hash_map<int, HttpResultPtr> m_operations;
    absl::flat_hash_map<int, WebSocketPtr> m_webSockets;
    absl::flat_hash_map<std::string, HttpResultPtr> m_downloads;

    std::shared_ptr<HttpWorker> m_worker;
};

extern Http g_http;
