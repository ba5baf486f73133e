// Forward declarations and shared-pointer aliases of the game session's classes.
#pragma once

#include <memory>

class Client;
class Game;
class ProtocolGame;
class PacketLog;

using ProtocolGamePtr = std::shared_ptr<ProtocolGame>;
