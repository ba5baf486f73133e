// Small cryptographic services: random and name-based UUIDs, the installation's machine UUID, sealing of
// short texts that scripts keep in their settings, the game protocol's raw RSA operations and text digests.
// Called on the logic thread; genUUID and the static helpers may be called from any thread.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <mutex>
#include <optional>
#include <string>
#include <string_view>

struct bignum_st;
struct evp_pkey_st;

class Crypt
{
public:
    using Uuid = std::array<uint8_t, 16>;

    Crypt();
    ~Crypt();
    Crypt(const Crypt&) = delete;
    Crypt& operator=(const Crypt&) = delete;

    // A new random (version 4) UUID as lower-case text.
    std::string genUUID() const;

    // The machine UUID travels through scripts only in sealed form: getMachineUUID makes one on first
    // use and returns it sealed; setMachineUUID takes such a text back (false when it does not open to
    // a UUID text, throws when what it opens to is not a UUID).
    std::string getMachineUUID();
    bool setMachineUUID(std::string_view sealed);

    // Seals a text with AES-256-GCM under the installation's secret key, bound to the machine UUID, as
    // Base64. decrypt returns an empty text for anything that does not open (wrong key, changed text,
    // another machine UUID); a text that is not Base64 at all throws.
    std::string encrypt(std::string_view text);
    std::string decrypt(std::string_view text);

    // The file that holds the installation's 256-bit secret (user-only, 0600); it is created on first use.
    // Until one is set, sealing and opening throw: a secret made up for one run would leave every text
    // sealed in it unreadable at the next start.
    void setKeyFile(std::string path);
    const std::string& getKeyFile() const { return m_keyFile; }

    // The game protocol's RSA key, as decimal texts. No key is built in: the public key comes from the
    // settings, and a private key only ever from the caller (tests make theirs at run time).
    bool rsaSetPublicKey(std::string_view n, std::string_view e);
    bool rsaSetPrivateKey(std::string_view p, std::string_view q, std::string_view d);
    // Raw RSA without padding, in place; size must equal rsaGetSize(), otherwise false and the data is
    // left as it was; a failed operation also leaves it unchanged and gives false.
    bool rsaEncrypt(uint8_t* data, size_t size);
    bool rsaDecrypt(uint8_t* data, size_t size);
    int rsaGetSize() const;

    // CRC-32 (zlib) as hexadecimal digits without leading zeros; SHA-256 as 64 lower-case digits, or an
    // empty text when the digest cannot be computed.
    std::string crc32(std::string_view text, bool upperCase) const;
    std::string sha256(std::string_view text) const;

    // Braces around the whole text are allowed and hyphens may stand anywhere; exactly 32 hexadecimal
    // digits of either case must remain.
    static std::optional<Uuid> parseUuid(std::string_view text);
    // The version 5 (SHA-1) UUID of a name under a namespace UUID.
    static Uuid nameBasedUuid(const Uuid& nameSpace, std::string_view name);
    static std::string uuidToString(const Uuid& uuid);

private:
    using SecretKey = std::array<uint8_t, 32>;

    std::string encryptWithKey(std::string_view text, bool useMachineUuid);
    std::string decryptWithKey(std::string_view text, bool useMachineUuid);
    const SecretKey& secretKey();
    void rebuildRsaKeys();
    void clearRsa();

    Uuid m_machineUuid {};
    std::string m_keyFile;
    std::optional<SecretKey> m_secretKey;
    std::mutex m_keyMutex;

    bignum_st* m_n { nullptr };
    bignum_st* m_e { nullptr };
    bignum_st* m_d { nullptr };
    bignum_st* m_p { nullptr };
    bignum_st* m_q { nullptr };
    evp_pkey_st* m_publicKey { nullptr };
    evp_pkey_st* m_privateKey { nullptr };
};

extern Crypt g_crypt;
