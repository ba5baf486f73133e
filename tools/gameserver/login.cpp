/*
 * Decodes a client's login message, checks it against what a test run is due to send, and renders
 * it as JSON. readLogin turns the bytes into a LoginPacket, with the profile's features and client
 * version deciding which fields exist; a field the profile lacks stays an empty optional.
 * checkLogin and describeLogin take that packet and work mostly from which optionals are set, so
 * checkLogin needs the same profile that readLogin had. A malformed message ends in a WireError,
 * while a wrong value only adds a line to checkLogin's list.
 */
#include "login.h"

#include <algorithm>
#include <cctype>

#include <fmt/format.h>

namespace gameserver {

// Fields have no tags, so each read must keep its place: one skipped or added shifts all that
// follow. The head is plain; the rest of the message is one block, encrypted under feature 63.
LoginPacket readLogin(const Bytes& message, const Profile& profile, const RsaKey& key)
{
    auto f = [&](const int n) { return profile.feature(n); };
    const uint16_t v = profile.clientVersion;
    ByteReader in(message);
    if (in.getU8() != 0x0A)
        throw WireError("a login packet starts with 0x0A");
    LoginPacket login;
    login.os = in.getU16();
    login.protocolVersion = in.getU16();
    if (f(64))
        login.clientVersion = in.getU32();
    // With feature 65, version 1300 gives a version text and a u16 revision; version 1340 gives
    // the text and an asset hash but no revision, whatever the feature says.
    if (v >= 1281) {
        login.versionText = in.getString();
        if (v >= 1334)
            login.assetsHash = in.getString();
        else if (f(65))
            login.contentRevision = in.getU16();
    } else if (f(65)) {
        login.contentRevision = in.getU16();
    }
    if (f(62))
        login.leadingByte = in.getU8();

    Bytes block = in.getBytes(in.remaining());
    // Taken before decryption, so this is the size on the wire.
    login.blockSize = block.size();
    if (f(63)) {
        // The block must fill the key's size exactly, so nothing may trail it in the message.
        if (block.size() != key.size())
            throw WireError(
                fmt::format("an encrypted block of {} bytes where the key takes {}", block.size(), key.size()));
        block = key.decrypt(block);
    }
    ByteReader plain(block);
    if (f(63)) {
        login.blockByte = plain.getU8();
        xtea::Key words {};
        for (uint32_t& word : words)
            word = plain.getU32();
        // The key is set only for an encrypted block; describeLogin's "encrypted" rests on that.
        login.key = words;
    }
    login.gameMaster = plain.getU8();
    if (f(69)) {
        login.sessionKey = plain.getString();
        login.character = plain.getString();
    } else {
        login.account = f(2) ? plain.getString() : std::to_string(plain.getU32());
        login.character = plain.getString();
        login.password = plain.getString();
        if (f(67))
            login.token = plain.getString();
    }
    if (f(3)) {
        login.challengeTime = plain.getU32();
        login.challengeRandom = plain.getU8();
    }
    // Extended data, when there is some, is a string; the padding after it is zero bytes.
    if (plain.remaining() >= 2 && plain.peekU16() != 0)
        login.extendedData = plain.getString();
    // Reads to the end even after a nonzero byte; a single leftover byte, too short for a length,
    // also lands here.
    while (plain.remaining() > 0)
        if (plain.getU8() != 0)
            login.paddingZero = false;
    return login;
}

// Returns one line per mismatch and an empty list when all agree. Optional fields are compared
// only if present.
std::vector<std::string> checkLogin(const LoginPacket& login, const Profile& profile, const LoginData& expected,
    const std::optional<Challenge>& challenge)
{
    std::vector<std::string> problems;
    auto differ = [&](const char* what, const auto& got, const auto& due) {
        if (got != due)
            problems.push_back(fmt::format("{} {} where {} was due", what, got, due));
    };
    differ("operating system", login.os, expected.os);
    differ("protocol version", login.protocolVersion, profile.protocolVersion);
    if (login.clientVersion)
        differ("client version", *login.clientVersion, uint32_t { profile.clientVersion });
    if (login.versionText)
        differ("version text", *login.versionText, std::to_string(profile.clientVersion));
    if (login.assetsHash)
        differ("asset hash", *login.assetsHash, expected.assetsHash);
    // Only the low 16 bits of the signature travel: 0x12345678 is due as 0x5678, or 22136.
    if (login.contentRevision)
        differ("content revision", *login.contentRevision, static_cast<uint16_t>(expected.datSignature & 0xFFFF));
    if (login.leadingByte)
        differ("leading byte", *login.leadingByte, uint8_t { 0 });
    if (login.blockByte)
        differ("first byte of the block", *login.blockByte, uint8_t { 0 });
    differ("game-master flag", login.gameMaster, uint8_t { 0 });
    differ("character", login.character, expected.character);
    if (login.sessionKey) {
        // Secrets are reported by name alone, without differ, which would print both values.
        if (*login.sessionKey != expected.sessionKey)
            problems.emplace_back("password");
    } else {
        // Without feature 2 the account goes as a number: the text's value, or 0 when it is none.
        std::string account = expected.account;
        if (!profile.feature(2)) {
            // The length test comes before std::stoull, so the number cannot overflow it. Ten
            // digits can still exceed 32 bits: "4294967296" becomes "0".
            const bool numeric = !account.empty() && account.size() <= 10
                && std::all_of(account.begin(), account.end(), ::isdigit) && std::stoull(account) <= UINT32_MAX;
            // Converting there and back drops leading zeros, as readLogin's number text has none:
            // "0012" is due as "12".
            account = numeric ? std::to_string(std::stoull(account)) : "0";
        }
        differ("account", login.account, account);
        if (login.password != expected.password)
            problems.emplace_back("password");
        if (login.token && *login.token != expected.token)
            problems.emplace_back("authenticator token");
    }
    if (profile.feature(3)) {
        if (!challenge)
            problems.emplace_back("a challenge answer without a challenge");
        else if (login.challengeTime != challenge->time || login.challengeRandom != challenge->random)
            problems.emplace_back("the challenge answered wrong");
    }
    if (!login.paddingZero)
        problems.emplace_back("padding that is not zero");
    return problems;
}

// Session key, password and token appear only as whether they match, so their text stays out of
// the output.
nlohmann::json describeLogin(const LoginPacket& login, const LoginData& expected)
{
    nlohmann::json out;
    out["os"] = login.os;
    out["protocolVersion"] = login.protocolVersion;
    if (login.clientVersion)
        out["clientVersion"] = *login.clientVersion;
    if (login.versionText)
        out["versionText"] = *login.versionText;
    if (login.assetsHash)
        out["assetsHash"] = *login.assetsHash;
    if (login.contentRevision)
        out["contentRevision"] = *login.contentRevision;
    out["encrypted"] = login.key.has_value();
    out["blockSize"] = login.blockSize;
    out["character"] = login.character;
    if (login.sessionKey) {
        out["sessionKeyMatches"] = *login.sessionKey == expected.sessionKey;
    } else {
        out["account"] = login.account;
        out["passwordMatches"] = login.password == expected.password;
        if (login.token)
            out["tokenMatches"] = *login.token == expected.token;
    }
    // readLogin sets both challenge fields together, so testing one covers both. The result is a
    // two-number array, time first.
    if (login.challengeTime)
        out["challenge"] = { *login.challengeTime, *login.challengeRandom };
    if (login.extendedData)
        out["extendedData"] = *login.extendedData;
    return out;
}

} // namespace gameserver
