// Forward declarations and shared-pointer aliases of the HTTP and WebSocket classes.
#pragma once

#include <memory>

class LoginHttp;
class Http;
class HttpWorker;
class WebSocket;
struct HttpResult;
struct HttpRequest;

using LoginHttpPtr = std::shared_ptr<LoginHttp>;
using HttpResultPtr = std::shared_ptr<HttpResult>;
using HttpRequestPtr = std::shared_ptr<HttpRequest>;
using WebSocketPtr = std::shared_ptr<WebSocket>;
