// Forward declarations and shared-pointer aliases of the networking classes.
#pragma once

#include <memory>

class Connection;
class Server;
class Protocol;
class InputMessage;
class OutputMessage;
class FrameCodec;

using ConnectionPtr = std::shared_ptr<Connection>;
using ServerPtr = std::shared_ptr<Server>;
using ProtocolPtr = std::shared_ptr<Protocol>;
using InputMessagePtr = std::shared_ptr<InputMessage>;
using OutputMessagePtr = std::shared_ptr<OutputMessage>;
