// Forward declarations and shared-pointer aliases of the networking classes.
#pragma once

#include <cstdint>
#include <memory>
#include <vector>

class Connection;
class Server;
class Protocol;
class InputMessage;
class OutputMessage;
class FrameCodec;
class ProxyManager;
class Proxy;
class Session;
class PacketRecorder;
class PacketPlayer;

using ConnectionPtr = std::shared_ptr<Connection>;
using ServerPtr = std::shared_ptr<Server>;
using ProtocolPtr = std::shared_ptr<Protocol>;
using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
using ProxyPtr = std::shared_ptr<Proxy>;
using SessionPtr = std::shared_ptr<Session>;
using PacketRecorderPtr = std::shared_ptr<PacketRecorder>;
using PacketPlayerPtr = std::shared_ptr<PacketPlayer>;

// Bytes handed between the protocol, the proxy manager and the packet player; never changed once
// handed on, so one buffer can be queued on several relays at once.
using SharedBuffer = std::shared_ptr<const std::vector<uint8_t>>;
