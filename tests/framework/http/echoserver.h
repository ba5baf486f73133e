// A WebSocket peer on 127.0.0.1 with its own thread. It echoes text; "close:<code>" makes it close
// with that code and "drop" makes it cut the connection without a close frame. A silent peer
// accepts connections and never answers. Its plain and TLS serving build in files of their own,
// so the tests that use it do not compile the protocol library.
#pragma once

#include <memory>
#include <string>

#include "httptestsupport.h"

class EchoServer
{
public:
    enum class Mode
    {
        Echo,
        Silent,
    };

    explicit EchoServer(const httptest::Certificate* certificate = nullptr, Mode mode = Mode::Echo);
    ~EchoServer();
    EchoServer(const EchoServer&) = delete;
    EchoServer& operator=(const EchoServer&) = delete;

    std::string url(const std::string& path = "/echo") const;
    // A header of the last upgrade request.
    std::string lastHeader(const std::string& name);

    // What the server's thread works on, shared with the serving files.
    struct State;

private:
    std::unique_ptr<State> m_state;
};
