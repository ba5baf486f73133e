// One client WebSocket (ws:// or wss://) with a thread of its own for the connection, the reading,
// the writing and the keep-alive pings. Any thread may send or close; the message callback runs on
// the socket's thread. Destroying the object stops that thread; no callback runs after that starts.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <thread>

#include "declarations.h"
#include "httprequest.h"

class WebSocket
{
public:
    enum class MessageType : uint8_t
    {
        Open, // the upgrade succeeded
        Message, // text: the received bytes
        Close, // the connection ended by a close handshake or at our request
        Error, // text: the reason; the connection failed to open or broke
    };
    using MessageCallback = std::function<void(MessageType type, const std::string& text)>;

    struct Settings
    {
        std::string url;
        // Seconds for everything before the socket is open: resolving, connecting, TLS and the upgrade.
        int handshakeTimeout { 2 };
        // Seconds of silence after which a ping is sent; a peer silent for twice as long is gone.
        int pingInterval { 10 };
        HttpHeaders headers;
        // Certificate file to trust for wss; empty means the system's root certificates.
        std::string caFile;
    };

    WebSocket(Settings settings, MessageCallback callback);
    ~WebSocket();
    WebSocket(const WebSocket&) = delete;
    WebSocket& operator=(const WebSocket&) = delete;

    // Starts connecting on the socket's own thread; only the first call does anything.
    void start();
    // Queues a text frame; frames given before the socket is open go out once it is.
    void send(std::string text);
    // Starts the close handshake, or breaks off an opening that is still under way.
    void close(uint16_t code, std::string reason);

    // The socket's internals, kept out of this header because they compile slowly.
    class Core;

private:
    std::shared_ptr<Core> m_core;
    std::thread m_thread;
};
