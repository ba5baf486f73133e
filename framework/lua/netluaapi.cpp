// Networking as scripts see it: the proxy manager g_proxy, and the server, connection, protocol
// and message classes. Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luainterface.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/net/proxymanager.h>
#include <framework/net/server.h>

void registerProxies()
{
    g_lua.registerSingletonTable("g_proxy");
    g_lua.bindSingletonMethod("g_proxy", "addProxy", &ProxyManager::addProxy, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "removeProxy", &ProxyManager::removeProxy, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "clear", &ProxyManager::clear, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "setMaxActiveProxies", &ProxyManager::setMaxActiveProxies, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getProxies", &ProxyManager::getProxies, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getProxiesDebugInfo", &ProxyManager::getProxiesDebugInfo, &g_proxy);
    g_lua.bindSingletonMethod("g_proxy", "getPing", &ProxyManager::getPing, &g_proxy);
}

void registerNetwork()
{
    g_lua.registerClass<Server>();
    g_lua.bindClassStaticFunction<Server>("create", &Server::create);
    g_lua.bindClassMethod<Server>("close", &Server::close);
    g_lua.bindClassMethod<Server>("isOpen", &Server::isOpen);
    g_lua.bindClassMethod<Server>("acceptNext", &Server::acceptNext);

    g_lua.registerClass<Connection>();
    g_lua.bindClassMethod<Connection>("getIp", &Connection::getIp);

    g_lua.registerClass<Protocol>();
    g_lua.bindClassStaticFunction<Protocol>("create", [] { return Protocol::create(); });
    g_lua.bindClassMethod<Protocol>("connect", &Protocol::connect);
    g_lua.bindClassMethod<Protocol>("disconnect", &Protocol::disconnect);
    g_lua.bindClassMethod<Protocol>("isConnected", &Protocol::isConnected);
    g_lua.bindClassMethod<Protocol>("isConnecting", &Protocol::isConnecting);
    g_lua.bindClassMethod<Protocol>("getConnection", &Protocol::getConnection);
    g_lua.bindClassMethod<Protocol>("setConnection", &Protocol::setConnection);
    g_lua.bindClassMethod<Protocol>("send", &Protocol::send);
    g_lua.bindClassMethod<Protocol>("recv", &Protocol::recv);
    g_lua.bindClassMethod<Protocol>("setXteaKey", &Protocol::setXteaKey);
    g_lua.bindClassMethod<Protocol>("getXteaKey", &Protocol::getXteaKey);
    g_lua.bindClassMethod<Protocol>("generateXteaKey", &Protocol::generateXteaKey);
    g_lua.bindClassMethod<Protocol>("enableXteaEncryption", &Protocol::enableXteaEncryption);
    g_lua.bindClassMethod<Protocol>("enabledSequencedPackets", &Protocol::enabledSequencedPackets);
    g_lua.bindClassMethod<Protocol>("enableChecksum", &Protocol::enableChecksum);

    g_lua.registerClass<InputMessage>();
    g_lua.bindClassStaticFunction<InputMessage>("create", [] { return InputMessage::create(); });
    g_lua.bindClassMethod<InputMessage>("setBuffer", &InputMessage::setBuffer);
    g_lua.bindClassMethod<InputMessage>("getBuffer", &InputMessage::getBuffer);
    g_lua.bindClassMethod<InputMessage>("skipBytes", &InputMessage::skipBytes);
    g_lua.bindClassMethod<InputMessage>("getU8", &InputMessage::getU8);
    g_lua.bindClassMethod<InputMessage>("getU16", &InputMessage::getU16);
    g_lua.bindClassMethod<InputMessage>("getU32", &InputMessage::getU32);
    g_lua.bindClassMethod<InputMessage>("getU64", &InputMessage::getU64);
    g_lua.bindClassMethod<InputMessage>("getString", &InputMessage::getString);
    g_lua.bindClassMethod<InputMessage>("peekU8", &InputMessage::peekU8);
    g_lua.bindClassMethod<InputMessage>("peekU16", &InputMessage::peekU16);
    g_lua.bindClassMethod<InputMessage>("peekU32", &InputMessage::peekU32);
    g_lua.bindClassMethod<InputMessage>("peekU64", &InputMessage::peekU64);
    g_lua.bindClassMethod<InputMessage>("decryptRsa", &InputMessage::decryptRsa);
    g_lua.bindClassMethod<InputMessage>("getReadSize", &InputMessage::getReadSize);
    g_lua.bindClassMethod<InputMessage>("getUnreadSize", &InputMessage::getUnreadSize);
    g_lua.bindClassMethod<InputMessage>("getMessageSize", &InputMessage::getMessageSize);
    g_lua.bindClassMethod<InputMessage>("eof", &InputMessage::eof);

    g_lua.registerClass<OutputMessage>();
    g_lua.bindClassStaticFunction<OutputMessage>("create", [] { return OutputMessage::create(); });
    g_lua.bindClassMethod<OutputMessage>("setBuffer", &OutputMessage::setBuffer);
    g_lua.bindClassMethod<OutputMessage>("getBuffer", &OutputMessage::getBuffer);
    g_lua.bindClassMethod<OutputMessage>("reset", &OutputMessage::reset);
    g_lua.bindClassMethod<OutputMessage>("addU8", &OutputMessage::addU8);
    g_lua.bindClassMethod<OutputMessage>("addU16", &OutputMessage::addU16);
    g_lua.bindClassMethod<OutputMessage>("addU32", &OutputMessage::addU32);
    g_lua.bindClassMethod<OutputMessage>("addU64", &OutputMessage::addU64);
    g_lua.bindClassMethod<OutputMessage>("addString", &OutputMessage::addString);
    g_lua.bindClassMethod<OutputMessage>("addBytes", &OutputMessage::addBytes);
    g_lua.bindClassMethod<OutputMessage>("addPaddingBytes", &OutputMessage::addPaddingBytes);
    g_lua.bindClassMethod<OutputMessage>("encryptRsa", &OutputMessage::encryptRsa);
    g_lua.bindClassMethod<OutputMessage>("getMessageSize", &OutputMessage::getMessageSize);
    g_lua.bindClassMethod<OutputMessage>("setMessageSize", &OutputMessage::setMessageSize);
    g_lua.bindClassMethod<OutputMessage>("getWritePos", &OutputMessage::getWritePos);
    g_lua.bindClassMethod<OutputMessage>("setWritePos", &OutputMessage::setWritePos);
}
