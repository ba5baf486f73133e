// A game protocol that keeps what it sends instead of framing it for a connection, for tests of the
// login packets and the builders.
#pragma once

#include <string>
#include <vector>

#include <client/game/protocolgame.h>
#include <framework/net/outputmessage.h>
#include <tools/gameserver/bytes.h>

class CapturingProtocol : public ProtocolGame
{
public:
    std::vector<gameserver::Bytes> sent;

    void send(const OutputMessagePtr& message, bool) override
    {
        const std::string bytes = message->getBuffer();
        sent.emplace_back(bytes.begin(), bytes.end());
        message->reset();
    }
    // The login texts as login() keeps them, without connecting.
    void prepare(const std::string& account, const std::string& password, const std::string& character,
        const std::string& token, const std::string& sessionKey)
    {
        login(account, password, "", 0, character, token, sessionKey);
    }
};
