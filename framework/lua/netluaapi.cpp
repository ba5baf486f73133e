// Networking as scripts see it: the proxy manager g_proxy, and the server, connection, protocol
// and message classes. Main thread, during start-up.
#include "luaapi.h"

#include <framework/luaengine/luabinder.h>
#include <framework/net/connection.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/net/protocol.h>
#include <framework/net/proxymanager.h>
#include <framework/net/server.h>

// Exposes the network layer to scripts in two steps that run far apart during start-up: first the
// proxy table, bound to the one global manager, then, near the end, the classes for servers,
// connections, protocols and messages. A script builds an OutputMessage or reads an InputMessage
// through their methods, and a Protocol offers the send and recv calls along with the settings for
// encryption and checksums. The class methods carry no object pointer, unlike those of the proxy
// table, because the object is the one the script calls them on.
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

// The four classes from Connection to OutputMessage don't depend on each other's place here, but
// within a class registerClass comes first, since the bindings after it add to that class.
void registerNetwork()
{
    g_lua.registerClass<Server>();
    // Bound directly, so a script passes whatever parameters Server::create declares. The other
    // create functions in this function are wrapped in lambdas that fix the call to the form
    // without arguments.
    g_lua.bindClassStaticFunction<Server>("create", &Server::create);
    g_lua.bindClassMethod<Server, &Server::close>("close");
    g_lua.bindClassMethod<Server, &Server::isOpen>("isOpen");
    g_lua.bindClassMethod<Server, &Server::acceptNext>("acceptNext");

    // Connection has no create for scripts: they can't make one by this class's own names, and
    // meet connections through other calls such as Protocol's getConnection.
    g_lua.registerClass<Connection>();
    g_lua.bindClassMethod<Connection, &Connection::getIp>("getIp");

    g_lua.registerClass<Protocol>();
    // The lambda takes no arguments, so any optional parameter of the C++ function stays out of
    // scripts' reach.
    g_lua.bindClassStaticFunction<Protocol>("create", [] { return Protocol::create(); });
    g_lua.bindClassMethod<Protocol, &Protocol::connect>("connect");
    g_lua.bindClassMethod<Protocol, &Protocol::disconnect>("disconnect");
    g_lua.bindClassMethod<Protocol, &Protocol::isConnected>("isConnected");
    g_lua.bindClassMethod<Protocol, &Protocol::isConnecting>("isConnecting");
    g_lua.bindClassMethod<Protocol, &Protocol::getConnection>("getConnection");
    g_lua.bindClassMethod<Protocol, &Protocol::setConnection>("setConnection");
    g_lua.bindClassMethod<Protocol, &Protocol::send>("send");
    g_lua.bindClassMethod<Protocol, &Protocol::recv>("recv");
    g_lua.bindClassMethod<Protocol, &Protocol::setXteaKey>("setXteaKey");
    g_lua.bindClassMethod<Protocol, &Protocol::getXteaKey>("getXteaKey");
    g_lua.bindClassMethod<Protocol, &Protocol::generateXteaKey>("generateXteaKey");
    g_lua.bindClassMethod<Protocol, &Protocol::enableXteaEncryption>("enableXteaEncryption");
    // Spelled with "enabled", unlike enableXteaEncryption and enableChecksum beside it. Scripts
    // must use exactly this name, so changing the string breaks those that call it.
    g_lua.bindClassMethod<Protocol, &Protocol::enabledSequencedPackets>("enabledSequencedPackets");
    g_lua.bindClassMethod<Protocol, &Protocol::enableChecksum>("enableChecksum");

    // The reading half of the message pair. getU8 to getU64 and getString have partners addU8 to
    // addU64 and addString in OutputMessage, and decryptRsa has encryptRsa; a new field type that
    // scripts should both read and write needs a binding in both classes.
    g_lua.registerClass<InputMessage>();
    g_lua.bindClassStaticFunction<InputMessage>("create", [] { return InputMessage::create(); });
    g_lua.bindClassMethod<InputMessage, &InputMessage::setBuffer>("setBuffer");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getBuffer>("getBuffer");
    g_lua.bindClassMethod<InputMessage, &InputMessage::skipBytes>("skipBytes");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getU8>("getU8");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getU16>("getU16");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getU32>("getU32");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getU64>("getU64");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getString>("getString");
    // The peek names cover the four integer widths only; there is none for strings.
    g_lua.bindClassMethod<InputMessage, &InputMessage::peekU8>("peekU8");
    g_lua.bindClassMethod<InputMessage, &InputMessage::peekU16>("peekU16");
    g_lua.bindClassMethod<InputMessage, &InputMessage::peekU32>("peekU32");
    g_lua.bindClassMethod<InputMessage, &InputMessage::peekU64>("peekU64");
    g_lua.bindClassMethod<InputMessage, &InputMessage::decryptRsa>("decryptRsa");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getReadSize>("getReadSize");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getUnreadSize>("getUnreadSize");
    g_lua.bindClassMethod<InputMessage, &InputMessage::getMessageSize>("getMessageSize");
    g_lua.bindClassMethod<InputMessage, &InputMessage::eof>("eof");

    // The writing half. Beyond the partners of the reading names it has addBytes and
    // addPaddingBytes, which have no get counterpart by name in InputMessage.
    g_lua.registerClass<OutputMessage>();
    g_lua.bindClassStaticFunction<OutputMessage>("create", [] { return OutputMessage::create(); });
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::setBuffer>("setBuffer");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::getBuffer>("getBuffer");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::reset>("reset");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addU8>("addU8");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addU16>("addU16");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addU32>("addU32");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addU64>("addU64");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addString>("addString");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addBytes>("addBytes");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::addPaddingBytes>("addPaddingBytes");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::encryptRsa>("encryptRsa");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::getMessageSize>("getMessageSize");
    // Size and write position can be set as well as read, and by separate calls. A script that
    // changes one through these names has to consider the other itself, as nothing here links the
    // two.
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::setMessageSize>("setMessageSize");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::getWritePos>("getWritePos");
    g_lua.bindClassMethod<OutputMessage, &OutputMessage::setWritePos>("setWritePos");
}
