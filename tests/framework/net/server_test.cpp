/*
 * Drives the TCP server through its Lua binding, the way scripts use it. Each test takes a free
 * loopback port, runs a script that stores what onAccept receives in Lua globals, and then reads
 * these back as strings with eval. Results of accepts arrive while Connection::poll runs, so a
 * test has to poll before it looks at them. Failures of create and close come back as Lua errors
 * that name the failing step.
 */
#include <framework/luaengine/luabinder.h>
#include <framework/net/connection.h>
#include <framework/net/server.h>

#include <chrono>
#include <thread>

#include <boost/asio/connect.hpp>
#include <boost/asio/read.hpp>

#include "../luaengine/luafixture.h"
#include "testsupport.h"

namespace {

using tcp = asio::ip::tcp;
using namespace std::chrono_literals;

class ServerTest : public LuaTest
{
protected:
    void SetUp() override
    {
        LuaTest::SetUp();
        // The scripts' view of the two classes, as the program registers them.
        g_lua.registerClass<Server>();
        g_lua.bindClassStaticFunction<Server>("create", &Server::create);
        g_lua.bindClassMemberFunction<Server, &Server::close>("close");
        g_lua.bindClassMemberFunction<Server, &Server::isOpen>("isOpen");
        g_lua.bindClassMemberFunction<Server, &Server::acceptNext>("acceptNext");
        g_lua.registerClass<Connection>();
        g_lua.bindClassMemberFunction<Connection, &Connection::getIp>("getIp");
    }

    // Polls the network until the Lua condition holds, for at most five seconds. The condition
    // must give a real boolean, since its text is compared with "true": a table would read as
    // "table: ..." and count as not yet met. Hence "accepted ~= nil" and not just "accepted".
    bool pollUntil(const std::string& condition)
    {
        // The leading colons pick the global helper; without them the name would find this member.
        return ::pollUntil(
            [&] { return eval("tostring(" + condition + ")") == "true"; }, std::chrono::seconds(5), &Connection::poll);
    }
};

TEST_F(ServerTest, ScriptAcceptsAConnectionAfterDroppingTheServer)
{
    const uint16_t port = freeLoopbackPort();
    // Setting the variable to nil only drops the script's reference; collectgarbage then makes Lua
    // release the object at once, so the pending accept has to keep the server alive by itself.
    run("server = Server.create(" + std::to_string(port) + R"()
        server.onAccept = function(self, connection, message, code)
            accepted = { same = self ~= nil and self:isOpen(), code = code, ip = connection:getIp(), message = message }
        end
        server:acceptNext()
        server = nil
        collectgarbage())");

    // Dropped by the script, the server still accepts the peer it was asked for.
    asio::io_context context;
    // The connect below is a blocking call, so this context never needs to run.
    tcp::socket client(context);
    client.connect(tcp::endpoint(asio::ip::address_v4::loopback(), port));
    ASSERT_TRUE(pollUntil("accepted ~= nil"));
    EXPECT_EQ(eval("tostring(accepted.code)"), "0");
    EXPECT_EQ(eval("tostring(accepted.ip % 256)"), "127");
    EXPECT_EQ(eval("tostring(accepted.same)"), "true");
}

TEST_F(ServerTest, CloseEndsPendingAcceptsAndRefusesNewOnes)
{
    const uint16_t port = freeLoopbackPort();
    run("server = Server.create(" + std::to_string(port) + R"()
        codes = {}
        server.onAccept = function(self, connection, message, code)
            table.insert(codes, { code = code, connected = connection:getIp() ~= 0 })
        end
        server:acceptNext()
        server:close()
        openAfterClose = server:isOpen()
        server:acceptNext())");
    EXPECT_EQ(eval("tostring(openAfterClose)"), "false");
    // Both accepts report through onAccept: the one pending at close as aborted, the one asked for
    // afterwards as a bad descriptor, in that order.
    ASSERT_TRUE(pollUntil("#codes == 2"));
    EXPECT_EQ(eval("tostring(codes[1].code)"), std::to_string(asio::error::operation_aborted));
    EXPECT_EQ(eval("tostring(codes[2].code)"), std::to_string(asio::error::bad_descriptor));

    // A second close fails at its first step.
    run("ok, err = pcall(function() server:close() end)");
    EXPECT_EQ(eval("tostring(ok)"), "false");
    EXPECT_NE(eval("err").find("cancel: "), std::string::npos);
}

TEST_F(ServerTest, ListensOnTheConfiguredAddressOnly)
{
    EXPECT_EQ(Server::getBindAddress(), "127.0.0.1");
    const uint16_t port = freeLoopbackPort();
    // Held until the end of the test so that the port stays taken while the script tries to bind
    // it.
    const ServerPtr first = Server::create(port);
    EXPECT_EQ(first->isOpen(), true);

    // The port is taken: the script sees the failing step.
    run("ok, err = pcall(Server.create, " + std::to_string(port) + ")");
    EXPECT_EQ(eval("tostring(ok)"), "false");
    EXPECT_NE(eval("err").find("bind: "), std::string::npos);
    first->close();
}

} // namespace
