// The login packet as the stand-in reads it: the plain head (operating system, versions, version text,
// asset hash or content revision), then the block the client pads to the RSA size and, with game feature
// 63, encrypts with the stand-in's public key (XTEA key, account or session key, character, password,
// token, challenge, extended data). Every field is checked against the profile and the world.
#pragma once

#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "bytes.h"
#include "profile.h"
#include "rsakey.h"
#include "world.h"
#include "xtea.h"

namespace gameserver {

struct LoginPacket
{
    uint16_t os { 0 };
    uint16_t protocolVersion { 0 };
    std::optional<uint32_t> clientVersion;
    std::optional<std::string> versionText;
    std::optional<std::string> assetsHash;
    std::optional<uint16_t> contentRevision;
    std::optional<uint8_t> leadingByte; // feature 62
    std::optional<uint8_t> blockByte; // feature 63: the zero byte before the key
    std::optional<xtea::Key> key;
    uint8_t gameMaster { 0 };
    std::optional<std::string> sessionKey;
    std::string account; // the text, or the number in decimal
    std::string character;
    std::string password;
    std::optional<std::string> token;
    std::optional<uint32_t> challengeTime;
    std::optional<uint8_t> challengeRandom;
    std::optional<std::string> extendedData;
    bool paddingZero { true };
    size_t blockSize { 0 };
};

struct Challenge
{
    uint32_t time { 0 };
    uint8_t random { 0 };
};

// Reads the message (its first byte 0x0A) as the profile lays it out; throws WireError when it does not fit.
LoginPacket readLogin(const Bytes& message, const Profile& profile, const RsaKey& key);

// What disagrees with the profile and the world, one text a field; empty when the login holds. A wrong
// password (or session key) is named "password".
std::vector<std::string> checkLogin(const LoginPacket& login, const Profile& profile, const LoginData& expected,
    const std::optional<Challenge>& challenge);

// The fields for the log, the password, token and session key given only as whether they matched.
nlohmann::json describeLogin(const LoginPacket& login, const LoginData& expected);

} // namespace gameserver
