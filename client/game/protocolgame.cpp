#include "protocolgame.h"

#include <charconv>

#include <boost/system/error_code.hpp>

#include <client/core/gamefeatures.h>
#include <client/objects/localplayer.h>
#include <client/things/thingtypemanager.h>

#include <framework/core/logger.h>
#include <framework/net/inputmessage.h>
#include <framework/net/outputmessage.h>
#include <framework/util/crypt.h>

#include "game.h"

namespace {

constexpr uint8_t LoginOpcode = 0x0A;
// From this client version the first message of a connection starts with a byte of its own.
constexpr uint16_t FirstMessageByteVersion = 1405;

bool feature(const Qrv::GameFeature f)
{
    return g_gameFeatures.getFeature(f);
}

// The account number of a server without account names: the whole text as an unsigned decimal
// number, else 0 (a number too large for 32 bits counts as not a number).
uint32_t accountNumber(const std::string& account)
{
    uint32_t number = 0;
    const char* const end = account.data() + account.size();
    const auto [last, error] = std::from_chars(account.data(), end, number);
    if (error != std::errc() || last != end || account.empty())
        return 0;
    return number;
}

// Overwrites a secret's bytes before letting go of its storage.
void wipe(std::string& secret)
{
    volatile char* bytes = secret.data();
    for (size_t i = 0; i < secret.size(); ++i)
        bytes[i] = 0;
    secret.clear();
    secret.shrink_to_fit();
}

} // namespace

ProtocolGame::~ProtocolGame()
{
    wipeLoginSecrets();
}

ProtocolGamePtr ProtocolGame::create()
{
    return std::make_shared<ProtocolGame>();
}

ProtocolGamePtr ProtocolGame::selfGame()
{
    return std::static_pointer_cast<ProtocolGame>(shared_from_this());
}

void ProtocolGame::login(const std::string_view account, const std::string_view password, const std::string_view host,
    const uint16_t port, const std::string_view characterName, const std::string_view authenticatorToken,
    const std::string_view sessionKey)
{
    m_accountName = account;
    m_accountPassword = password;
    m_authenticatorToken = authenticatorToken;
    m_sessionKey = sessionKey;
    m_characterName = characterName;
    connect(host, port);
}

bool ProtocolGame::holdsLoginSecrets() const
{
    return !m_accountPassword.empty() || !m_authenticatorToken.empty() || !m_sessionKey.empty();
}

void ProtocolGame::wipeLoginSecrets()
{
    wipe(m_accountPassword);
    wipe(m_authenticatorToken);
    wipe(m_sessionKey);
}

void ProtocolGame::onConnect()
{
    m_firstMessagePending = true;
    m_receivedMessages = 0;
    m_receivedBytes = 0;
    const uint32_t transport = getTransportNumber();
    Protocol::onConnect();
    // A handler of the base's event may have ended this connection already.
    if (transport != getTransportNumber())
        return;
    m_localPlayer = g_game.getLocalPlayer();
    if (feature(Qrv::GameProtocolChecksum))
        enableChecksum();
    if (!feature(Qrv::GameChallengeOnLogin))
        sendLoginPacket(0, 0);
    if (transport == getTransportNumber())
        recv();
}

bool ProtocolGame::padLoginBlock(OutputMessage& message, const uint32_t blockStart, const bool encrypted) const
{
    const int blockSize = static_cast<int>(message.getMessageSize()) - static_cast<int>(blockStart);
    const int keySize = g_crypt.rsaGetSize();
    if (blockSize <= keySize) {
        message.addPaddingBytes(keySize - blockSize);
        return true;
    }
    // A block the key cannot take in one piece cannot be encrypted at all; an unencrypted one goes
    // as it is, without padding.
    if (!encrypted)
        return true;
    g_logger.error("The login block takes {} bytes, more than the {} bytes of the RSA key: the login is not sent",
        blockSize, keySize);
    return false;
}

void ProtocolGame::sendLoginPacket(const uint32_t challengeTimestamp, const uint8_t challengeRandom)
{
    const uint16_t clientVersion = g_gameFeatures.getClientVersion();
    const auto message = OutputMessage::create();
    message->addU8(LoginOpcode);
    message->addU16(g_game.getOs());
    message->addU16(g_gameFeatures.getProtocolVersion());
    if (feature(Qrv::GameClientVersion))
        message->addU32(clientVersion);
    if (clientVersion >= 1281) {
        message->addString(std::to_string(clientVersion));
        if (clientVersion >= 1334)
            message->addString(g_things.getAssetHash());
        else if (feature(Qrv::GameContentRevision))
            message->addU16(g_things.getContentRevision());
    } else if (feature(Qrv::GameContentRevision)) {
        message->addU16(g_things.getContentRevision());
    }
    if (feature(Qrv::GameLoginLeadingZero))
        message->addU8(0);

    const uint32_t blockStart = message->getMessageSize();
    const bool encrypted = feature(Qrv::GameLoginEncryption);
    if (encrypted) {
        message->addU8(0);
        generateXteaKey();
        for (const uint32_t word : getXteaKey())
            message->addU32(word);
    } else {
        g_logger.warning("The server takes the login without RSA encryption: the password goes over the "
                         "connection unprotected");
    }
    message->addU8(0); // game master flag
    if (feature(Qrv::GameSessionKey)) {
        message->addString(m_sessionKey);
        message->addString(m_characterName);
    } else {
        if (feature(Qrv::GameAccountNames))
            message->addString(m_accountName);
        else
            message->addU32(accountNumber(m_accountName));
        message->addString(m_characterName);
        message->addString(m_accountPassword);
        if (feature(Qrv::GameAuthenticator))
            message->addString(m_authenticatorToken);
    }
    if (feature(Qrv::GameChallengeOnLogin)) {
        message->addU32(challengeTimestamp);
        message->addU8(challengeRandom);
    }
    // The secrets are in the packet now: whatever happens next, they are no longer needed here.
    wipeLoginSecrets();

    if (hasLuaField("getLoginExtendedData")) {
        const std::string extended = luaCallLuaField<std::string>("getLoginExtendedData");
        if (!extended.empty())
            message->addString(extended);
    }

    const bool fits = padLoginBlock(*message, blockStart, encrypted);
    if (fits && encrypted)
        message->encryptRsa();
    if (!fits) {
        failConnection(boost::system::errc::message_size);
        return;
    }
    if (feature(Qrv::GameProtocolChecksum))
        enableChecksum();
    send(message);
    if (encrypted)
        enableXteaEncryption();
    if (feature(Qrv::GameSequencedPackets))
        enabledSequencedPackets();
}

void ProtocolGame::failConnection(const int error)
{
    const auto hold = selfGame();
    onError(boost::system::error_code(error, boost::system::generic_category()));
}

void ProtocolGame::onRecv(const InputMessagePtr& message)
{
    // The session may drop its reference while the message is handled; this object stays until the
    // handling is over.
    const auto hold = selfGame();
    const uint32_t transport = getTransportNumber();
    ++m_receivedMessages;
    m_receivedBytes += message->getUnreadSize();
    if (m_firstMessagePending) {
        m_firstMessagePending = false;
        if (g_gameFeatures.getClientVersion() >= FirstMessageByteVersion) {
            message->getU8();
        } else if (feature(Qrv::GameMessageSizeCheck)) {
            const uint16_t size = message->getU16();
            if (size != message->getUnreadSize()) {
                g_logger.traceError("invalid message size");
                // A stream whose first message does not add up cannot be followed: the connection ends
                // as a failed one instead of staying open without reading.
                failConnection(boost::system::errc::bad_message);
                return;
            }
        }
    }
    dispatchServerMessage(message);
    if (transport == getTransportNumber())
        recv();
}

void ProtocolGame::onError(const boost::system::error_code& error)
{
    const auto hold = selfGame();
    // A connection the session has already let go of ends without ending the session after it.
    if (g_game.getProtocolGame().get() == this)
        g_game.processConnectionError(error);
    disconnect();
}
