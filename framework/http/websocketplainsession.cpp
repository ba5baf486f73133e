// A WebSocket over plain TCP (ws://).
#include "websocketstreamsession.h"

namespace {

using namespace websocketdetail;

class WebSocketPlainSession final : public WebSocketStreamSession<websocket::stream<beast::tcp_stream>>
{
public:
    WebSocketPlainSession(WebSocket::Core& core, WebSocketEndpoint endpoint)
        : WebSocketStreamSession(core, std::move(endpoint))
    {
        // The base constructor leaves the stream empty, and start, close and abort dereference it
        // without a check. It has to be built here, before the factory hands the session out.
        m_stream.emplace(core.io());
    }
};

} // namespace

std::shared_ptr<WebSocketSession> makePlainWebSocketSession(WebSocket::Core& core, WebSocketEndpoint endpoint)
{
    return std::make_shared<WebSocketPlainSession>(core, std::move(endpoint));
}
