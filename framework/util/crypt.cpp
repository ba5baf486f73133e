#include "crypt.h"

#include <algorithm>
#include <cerrno>
#include <cstring>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/crypto.h>
#include <openssl/evp.h>
#include <openssl/param_build.h>
#include <openssl/rand.h>
#include <openssl/rsa.h>
#include <uuid/uuid.h>
#include <zlib.h>

#include <fmt/format.h>

#include <framework/stdext/base64.h>
#include <framework/stdext/exception.h>
#include <framework/stdext/string.h>

Crypt g_crypt;

namespace {

constexpr size_t NonceSize = 12;
constexpr size_t TagSize = 16;

struct CipherContextDeleter
{
    void operator()(EVP_CIPHER_CTX* context) const { EVP_CIPHER_CTX_free(context); }
};
using CipherContext = std::unique_ptr<EVP_CIPHER_CTX, CipherContextDeleter>;

struct PkeyContextDeleter
{
    void operator()(EVP_PKEY_CTX* context) const { EVP_PKEY_CTX_free(context); }
};
using PkeyContext = std::unique_ptr<EVP_PKEY_CTX, PkeyContextDeleter>;

bool readWhole(const int fd, uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t got = ::read(fd, data, size);
        if (got < 0 && errno == EINTR)
            continue;
        if (got <= 0)
            return false;
        data += got;
        size -= static_cast<size_t>(got);
    }
    return true;
}

bool writeWhole(const int fd, const uint8_t* data, size_t size)
{
    while (size > 0) {
        const ssize_t put = ::write(fd, data, size);
        if (put < 0 && errno == EINTR)
            continue;
        if (put <= 0)
            return false;
        data += put;
        size -= static_cast<size_t>(put);
    }
    return true;
}

bool parseDecimal(const std::string_view text, BIGNUM*& out)
{
    out = nullptr;
    if (text.empty() || !std::all_of(text.begin(), text.end(), [](const char c) { return c >= '0' && c <= '9'; }))
        return false;
    const std::string copy(text);
    if (BN_dec2bn(&out, copy.c_str()) != static_cast<int>(copy.size())) {
        BN_clear_free(out);
        out = nullptr;
        return false;
    }
    return true;
}

// Raw RSA without padding on a copy, so that a failure leaves the caller's bytes as they were.
template <typename Init, typename Run> bool rsaRaw(EVP_PKEY* key, uint8_t* data, const size_t size, Init init, Run run)
{
    if (!key || size == 0 || size > 65536 || static_cast<int>(size) != EVP_PKEY_get_size(key))
        return false;
    const PkeyContext context(EVP_PKEY_CTX_new_from_pkey(nullptr, key, nullptr));
    if (!context || init(context.get()) <= 0 || EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) <= 0)
        return false;
    std::vector<uint8_t> out(size);
    size_t outSize = out.size();
    if (run(context.get(), out.data(), &outSize, data, size) <= 0)
        return false;
    // Without padding the result may come back shorter when it has leading zero bytes.
    std::memset(data, 0, size - outSize);
    std::memcpy(data + (size - outSize), out.data(), outSize);
    OPENSSL_cleanse(out.data(), out.size());
    return true;
}

} // namespace

Crypt::Crypt() = default;

Crypt::~Crypt()
{
    clearRsa();
    if (m_secretKey)
        OPENSSL_cleanse(m_secretKey->data(), m_secretKey->size());
}

std::string Crypt::genUUID() const
{
    uuid_t uuid;
    uuid_generate_random(uuid);
    Uuid bytes;
    std::memcpy(bytes.data(), uuid, bytes.size());
    return uuidToString(bytes);
}

std::string Crypt::getMachineUUID()
{
    if (m_machineUuid == Uuid {}) {
        uuid_t uuid;
        uuid_generate_random(uuid);
        std::memcpy(m_machineUuid.data(), uuid, m_machineUuid.size());
    }
    return encryptWithKey(uuidToString(m_machineUuid), false);
}

bool Crypt::setMachineUUID(const std::string_view sealed)
{
    if (sealed.empty())
        return false;
    const std::string text = decryptWithKey(sealed, false);
    if (text.size() != 36)
        return false;
    const auto uuid = parseUuid(text);
    if (!uuid)
        throw stdext::exception("invalid machine UUID '{}'", text);
    m_machineUuid = *uuid;
    return true;
}

std::string Crypt::encrypt(const std::string_view text)
{
    return encryptWithKey(text, true);
}

std::string Crypt::decrypt(const std::string_view text)
{
    return decryptWithKey(text, true);
}

void Crypt::setKeyFile(std::string path)
{
    const std::lock_guard lock(m_keyMutex);
    if (path == m_keyFile)
        return;
    m_keyFile = std::move(path);
    if (m_secretKey)
        OPENSSL_cleanse(m_secretKey->data(), m_secretKey->size());
    m_secretKey.reset();
}

const Crypt::SecretKey& Crypt::secretKey()
{
    const std::lock_guard lock(m_keyMutex);
    if (m_secretKey)
        return *m_secretKey;
    if (m_keyFile.empty())
        throw stdext::exception("no key file set for sealed texts");

    SecretKey key;
    int fd = ::open(m_keyFile.c_str(), O_RDONLY | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0) {
        struct stat info
        {
        };
        const bool ok = ::fstat(fd, &info) == 0 && S_ISREG(info.st_mode)
            && info.st_size == static_cast<off_t>(key.size()) && readWhole(fd, key.data(), key.size());
        // Others must not read the secret; tighten a file that was loosened by hand.
        if (ok && (info.st_mode & 077) != 0)
            (void)::fchmod(fd, S_IRUSR | S_IWUSR);
        ::close(fd);
        if (!ok) {
            // Not replaced: a new secret would make every text sealed under the old one unreadable.
            OPENSSL_cleanse(key.data(), key.size());
            throw stdext::exception("key file '{}' is not a {}-byte regular file", m_keyFile, key.size());
        }
    } else if (errno == ENOENT) {
        if (RAND_bytes(key.data(), static_cast<int>(key.size())) != 1)
            throw stdext::exception("unable to make a secret key");
        // O_EXCL: a file that appears meanwhile (another instance) is read by the next call, not overwritten.
        fd = ::open(m_keyFile.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, S_IRUSR | S_IWUSR);
        if (fd < 0)
            throw stdext::exception("unable to create key file '{}': {}", m_keyFile, std::strerror(errno));
        const bool ok = writeWhole(fd, key.data(), key.size()) && ::fsync(fd) == 0;
        ::close(fd);
        if (!ok) {
            ::unlink(m_keyFile.c_str());
            OPENSSL_cleanse(key.data(), key.size());
            throw stdext::exception("unable to write key file '{}'", m_keyFile);
        }
    } else {
        throw stdext::exception("unable to open key file '{}': {}", m_keyFile, std::strerror(errno));
    }
    m_secretKey = key;
    OPENSSL_cleanse(key.data(), key.size());
    return *m_secretKey;
}

// Layout of a sealed text before Base64: 12-byte nonce, the cipher text (as long as the text), 16-byte tag.
// With the flag set the machine UUID is authenticated with it, so the text only opens under the same UUID.
std::string Crypt::encryptWithKey(const std::string_view text, const bool useMachineUuid)
{
    const SecretKey& key = secretKey();
    std::string sealed(NonceSize + text.size() + TagSize, '\0');
    auto* out = reinterpret_cast<unsigned char*>(sealed.data());
    if (RAND_bytes(out, NonceSize) != 1)
        throw stdext::exception("unable to make a nonce");

    const CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    bool ok = context && EVP_EncryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), out) == 1;
    if (ok && useMachineUuid)
        ok = EVP_EncryptUpdate(context.get(), nullptr, &length, m_machineUuid.data(), m_machineUuid.size()) == 1;
    if (ok && !text.empty())
        ok = EVP_EncryptUpdate(context.get(), out + NonceSize, &length,
                 reinterpret_cast<const unsigned char*>(text.data()), static_cast<int>(text.size()))
            == 1;
    ok = ok && EVP_EncryptFinal_ex(context.get(), out + NonceSize + text.size(), &length) == 1
        && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_GET_TAG, TagSize, out + NonceSize + text.size()) == 1;
    if (!ok)
        throw stdext::exception("unable to seal text");
    return stdext::base64_encode(sealed);
}

std::string Crypt::decryptWithKey(const std::string_view text, const bool useMachineUuid)
{
    const std::string sealed = stdext::base64_decode(text);
    if (sealed.size() < NonceSize + TagSize)
        return {};
    const SecretKey& key = secretKey();
    const auto* in = reinterpret_cast<const unsigned char*>(sealed.data());
    const size_t textSize = sealed.size() - NonceSize - TagSize;
    std::string plain(textSize, '\0');

    const CipherContext context(EVP_CIPHER_CTX_new());
    int length = 0;
    bool ok = context && EVP_DecryptInit_ex(context.get(), EVP_aes_256_gcm(), nullptr, key.data(), in) == 1;
    if (ok && useMachineUuid)
        ok = EVP_DecryptUpdate(context.get(), nullptr, &length, m_machineUuid.data(), m_machineUuid.size()) == 1;
    if (ok && textSize > 0)
        ok = EVP_DecryptUpdate(context.get(), reinterpret_cast<unsigned char*>(plain.data()), &length, in + NonceSize,
                 static_cast<int>(textSize))
            == 1;
    std::array<unsigned char, TagSize> tag;
    std::memcpy(tag.data(), in + NonceSize + textSize, TagSize);
    ok = ok && EVP_CIPHER_CTX_ctrl(context.get(), EVP_CTRL_GCM_SET_TAG, TagSize, tag.data()) == 1
        && EVP_DecryptFinal_ex(context.get(), nullptr, &length) == 1;
    if (!ok) {
        OPENSSL_cleanse(plain.data(), plain.size());
        return {};
    }
    return plain;
}

bool Crypt::rsaSetPublicKey(const std::string_view n, const std::string_view e)
{
    BIGNUM* modulus = nullptr;
    BIGNUM* exponent = nullptr;
    if (!parseDecimal(n, modulus) || !parseDecimal(e, exponent) || BN_is_zero(modulus) || BN_is_zero(exponent)) {
        BN_free(modulus);
        BN_free(exponent);
        return false;
    }
    clearRsa();
    m_n = modulus;
    m_e = exponent;
    rebuildRsaKeys();
    return m_publicKey != nullptr;
}

bool Crypt::rsaSetPrivateKey(const std::string_view p, const std::string_view q, const std::string_view d)
{
    // The private exponent only belongs to a key whose modulus and public exponent are known.
    BIGNUM* exponent = nullptr;
    if (m_n && m_e && parseDecimal(d, exponent)) {
        BN_clear_free(m_d);
        m_d = exponent;
    }

    BIGNUM* first = nullptr;
    BIGNUM* second = nullptr;
    bool factorsOk = parseDecimal(p, first) && parseDecimal(q, second) && m_n;
    if (factorsOk) {
        // Factors that do not make the modulus would give wrong results through the CRT path.
        BN_CTX* bnContext = BN_CTX_new();
        BIGNUM* product = BN_new();
        factorsOk = bnContext && product && BN_mul(product, first, second, bnContext) == 1 && BN_cmp(product, m_n) == 0;
        BN_free(product);
        BN_CTX_free(bnContext);
    }
    if (factorsOk) {
        BN_clear_free(m_p);
        BN_clear_free(m_q);
        m_p = first;
        m_q = second;
    } else {
        BN_clear_free(first);
        BN_clear_free(second);
    }
    rebuildRsaKeys();
    return factorsOk && m_privateKey != nullptr;
}

void Crypt::rebuildRsaKeys()
{
    EVP_PKEY_free(m_publicKey);
    EVP_PKEY_free(m_privateKey);
    m_publicKey = nullptr;
    m_privateKey = nullptr;
    if (!m_n || !m_e)
        return;

    const auto build = [this](const bool withPrivate) -> EVP_PKEY* {
        OSSL_PARAM_BLD* builder = OSSL_PARAM_BLD_new();
        BN_CTX* bnContext = BN_CTX_new();
        BIGNUM* dp = nullptr;
        BIGNUM* dq = nullptr;
        BIGNUM* qinv = nullptr;
        bool ok = builder && bnContext && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_N, m_n) == 1
            && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_E, m_e) == 1;
        if (ok && withPrivate) {
            ok = OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_D, m_d) == 1;
            if (ok && m_p && m_q) {
                // The provider needs the CRT exponents and coefficient along with the factors.
                BIGNUM* p1 = BN_new();
                BIGNUM* q1 = BN_new();
                dp = BN_secure_new();
                dq = BN_secure_new();
                qinv = BN_secure_new();
                ok = p1 && q1 && dp && dq && qinv && BN_sub(p1, m_p, BN_value_one()) == 1
                    && BN_sub(q1, m_q, BN_value_one()) == 1 && BN_mod(dp, m_d, p1, bnContext) == 1
                    && BN_mod(dq, m_d, q1, bnContext) == 1 && BN_mod_inverse(qinv, m_q, m_p, bnContext) != nullptr
                    && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR1, m_p) == 1
                    && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_FACTOR2, m_q) == 1
                    && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT1, dp) == 1
                    && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_EXPONENT2, dq) == 1
                    && OSSL_PARAM_BLD_push_BN(builder, OSSL_PKEY_PARAM_RSA_COEFFICIENT1, qinv) == 1;
                BN_free(p1);
                BN_free(q1);
            }
        }
        OSSL_PARAM* params = ok ? OSSL_PARAM_BLD_to_param(builder) : nullptr;
        EVP_PKEY* key = nullptr;
        EVP_PKEY_CTX* context = params ? EVP_PKEY_CTX_new_from_name(nullptr, "RSA", nullptr) : nullptr;
        if (context && EVP_PKEY_fromdata_init(context) == 1)
            EVP_PKEY_fromdata(context, &key, withPrivate ? EVP_PKEY_KEYPAIR : EVP_PKEY_PUBLIC_KEY, params);
        EVP_PKEY_CTX_free(context);
        OSSL_PARAM_free(params);
        OSSL_PARAM_BLD_free(builder);
        BN_clear_free(dp);
        BN_clear_free(dq);
        BN_clear_free(qinv);
        BN_CTX_free(bnContext);
        return key;
    };
    m_publicKey = build(false);
    if (m_d)
        m_privateKey = build(true);
}

void Crypt::clearRsa()
{
    EVP_PKEY_free(m_publicKey);
    EVP_PKEY_free(m_privateKey);
    BN_free(m_n);
    BN_free(m_e);
    BN_clear_free(m_d);
    BN_clear_free(m_p);
    BN_clear_free(m_q);
    m_publicKey = m_privateKey = nullptr;
    m_n = m_e = m_d = m_p = m_q = nullptr;
}

bool Crypt::rsaEncrypt(uint8_t* data, const size_t size)
{
    return rsaRaw(m_publicKey, data, size, EVP_PKEY_encrypt_init, EVP_PKEY_encrypt);
}

bool Crypt::rsaDecrypt(uint8_t* data, const size_t size)
{
    return rsaRaw(m_privateKey, data, size, EVP_PKEY_decrypt_init, EVP_PKEY_decrypt);
}

int Crypt::rsaGetSize() const
{
    return m_n ? BN_num_bytes(m_n) : 0;
}

std::string Crypt::crc32(const std::string_view text, const bool upperCase) const
{
    uLong crc = ::crc32(0L, Z_NULL, 0);
    // zlib takes a 32-bit length; feed longer texts in pieces.
    for (size_t done = 0; done < text.size();) {
        const auto piece = static_cast<uInt>(std::min<size_t>(text.size() - done, 1u << 30));
        crc = ::crc32(crc, reinterpret_cast<const Bytef*>(text.data() + done), piece);
        done += piece;
    }
    std::string hex = stdext::dec_to_hex(crc);
    if (upperCase)
        stdext::toupper(hex);
    return hex;
}

std::string Crypt::sha256(const std::string_view text) const
{
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest;
    unsigned int size = 0;
    if (EVP_Digest(text.data(), text.size(), digest.data(), &size, EVP_sha256(), nullptr) != 1 || size != 32)
        return {};
    std::string out;
    out.reserve(64);
    for (unsigned int i = 0; i < size; ++i)
        fmt::format_to(std::back_inserter(out), "{:02x}", digest[i]);
    return out;
}

std::optional<Crypt::Uuid> Crypt::parseUuid(std::string_view text)
{
    if (text.size() >= 2 && text.front() == '{' && text.back() == '}')
        text = text.substr(1, text.size() - 2);
    Uuid uuid {};
    size_t digits = 0;
    for (const char c : text) {
        if (c == '-')
            continue;
        int value;
        if (c >= '0' && c <= '9')
            value = c - '0';
        else if (c >= 'a' && c <= 'f')
            value = c - 'a' + 10;
        else if (c >= 'A' && c <= 'F')
            value = c - 'A' + 10;
        else
            return std::nullopt;
        if (digits == 32)
            return std::nullopt;
        uuid[digits / 2] = static_cast<uint8_t>(uuid[digits / 2] | (digits % 2 == 0 ? value << 4 : value));
        ++digits;
    }
    if (digits != 32)
        return std::nullopt;
    return uuid;
}

Crypt::Uuid Crypt::nameBasedUuid(const Uuid& nameSpace, const std::string_view name)
{
    // RFC 4122: SHA-1 over the namespace bytes and the name; the first 16 bytes of the digest with the
    // version (5) and variant bits set.
    std::array<unsigned char, EVP_MAX_MD_SIZE> digest {};
    unsigned int size = 0;
    EVP_MD_CTX* context = EVP_MD_CTX_new();
    const bool ok = context && EVP_DigestInit_ex(context, EVP_sha1(), nullptr) == 1
        && EVP_DigestUpdate(context, nameSpace.data(), nameSpace.size()) == 1
        && EVP_DigestUpdate(context, name.data(), name.size()) == 1
        && EVP_DigestFinal_ex(context, digest.data(), &size) == 1;
    EVP_MD_CTX_free(context);
    if (!ok || size < 16)
        throw stdext::exception("unable to compute a name-based UUID");
    Uuid uuid;
    std::memcpy(uuid.data(), digest.data(), uuid.size());
    uuid[6] = static_cast<uint8_t>((uuid[6] & 0x0F) | 0x50);
    uuid[8] = static_cast<uint8_t>((uuid[8] & 0x3F) | 0x80);
    return uuid;
}

std::string Crypt::uuidToString(const Uuid& uuid)
{
    std::string out;
    out.reserve(36);
    for (size_t i = 0; i < uuid.size(); ++i) {
        if (i == 4 || i == 6 || i == 8 || i == 10)
            out += '-';
        fmt::format_to(std::back_inserter(out), "{:02x}", uuid[i]);
    }
    return out;
}
