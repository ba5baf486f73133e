// A listening TCP port for scripts. Each acceptNext accepts one connection and reports it, or the
// reason none came, in the server's Lua field onAccept. Logic thread only: completions run in the
// network poll.
#pragma once

#include <string>

#include <boost/asio/ip/tcp.hpp>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class Server : public LuaObject
{
public:
    // Binds to the address of setBindAddress and the port; a failing step throws with its name.
    explicit Server(int port);

    static ServerPtr create(int port);

    // Where scripts' servers listen; the loopback address unless the settings allow more.
    static void setBindAddress(std::string address);
    static const std::string& getBindAddress();

    bool isOpen() const { return m_isOpen; }
    void close();
    void acceptNext();

private:
    void startAccept(const ConnectionPtr& connection);

    bool m_isOpen { true };
    boost::asio::ip::tcp::acceptor m_acceptor;
};
