/*
 * Wraps an OpenSSL key pair: it makes or reads the key, gives out its parts as text and runs
 * single raw blocks through it. Both ways of getting a key end in the private constructor, which
 * takes ownership. Encrypting and decrypting share one helper that differs only in the OpenSSL
 * calls it picks, and both work on blocks of exactly size() bytes.
 */
#include "rsakey.h"

#include <openssl/bio.h>
#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/rsa.h>

namespace gameserver {

namespace {

using Context = std::unique_ptr<EVP_PKEY_CTX, decltype(&EVP_PKEY_CTX_free)>;

Bytes transform(EVP_PKEY* key, const Bytes& block, const size_t size, const bool decrypting)
{
    if (block.size() != size)
        throw WireError(
            "an RSA block of " + std::to_string(block.size()) + " bytes where the key takes " + std::to_string(size));
    Context context(EVP_PKEY_CTX_new(key, nullptr), &EVP_PKEY_CTX_free);
    // On input this is the room in the buffer; the OpenSSL call replaces it with the number of
    // bytes written.
    size_t length = size;
    Bytes out(size);
    // The chain stops at the first failure, and padding can be set only after the init call.
    // Results are compared with 1 because these functions may also report failure with a negative
    // number, which a plain truth test would accept.
    const bool ok = context
        && (decrypting ? EVP_PKEY_decrypt_init(context.get()) : EVP_PKEY_encrypt_init(context.get())) == 1
        && EVP_PKEY_CTX_set_rsa_padding(context.get(), RSA_NO_PADDING) == 1
        && (decrypting ? EVP_PKEY_decrypt(context.get(), out.data(), &length, block.data(), block.size())
                       : EVP_PKEY_encrypt(context.get(), out.data(), &length, block.data(), block.size()))
            == 1;
    if (!ok)
        throw WireError(decrypting ? "an RSA block the key cannot undo" : "an RSA block the key cannot encrypt");
    // Raw RSA gives the number without leading zero bytes: put them back in front.
    out.resize(length);
    // With a 128-byte key and a length of 127 one zero goes in front, so fields keep their
    // offsets; at full length nothing is inserted.
    out.insert(out.begin(), size - length, 0);
    return out;
}

} // namespace

// Copies of an RsaKey share one EVP_PKEY, which is freed with the last of them.
RsaKey::RsaKey(EVP_PKEY* key)
    : m_key(key, &EVP_PKEY_free)
{ }

RsaKey RsaKey::generate(const int bits)
{
    EVP_PKEY* key = EVP_RSA_gen(static_cast<unsigned>(bits));
    if (!key)
        throw std::runtime_error("unable to make an RSA key pair");
    return RsaKey(key);
}

RsaKey RsaKey::fromPem(const std::string& pem)
{
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new_mem_buf(pem.data(), static_cast<int>(pem.size())), &BIO_free);
    EVP_PKEY* key = bio ? PEM_read_bio_PrivateKey(bio.get(), nullptr, nullptr, nullptr) : nullptr;
    // The key has no owner yet, so it is freed by hand before the throw; EVP_PKEY_free accepts
    // null. A private key of another kind, such as an elliptic curve one, ends here too.
    if (!key || EVP_PKEY_get_base_id(key) != EVP_PKEY_RSA) {
        EVP_PKEY_free(key);
        throw std::runtime_error("not an RSA private key in PEM form");
    }
    return RsaKey(key);
}

std::string RsaKey::decimal(const char* parameter) const
{
    // Starting from null makes OpenSSL allocate the number, so it must be freed here, as must the
    // text once it is copied.
    BIGNUM* number = nullptr;
    if (EVP_PKEY_get_bn_param(m_key.get(), parameter, &number) != 1)
        throw std::runtime_error("unable to read the RSA key");
    char* text = BN_bn2dec(number);
    std::string out(text ? text : "");
    OPENSSL_free(text);
    BN_free(number);
    return out;
}

std::string RsaKey::modulus() const
{
    return decimal(OSSL_PKEY_PARAM_RSA_N);
}
std::string RsaKey::exponent() const
{
    return decimal(OSSL_PKEY_PARAM_RSA_E);
}

std::string RsaKey::privatePem() const
{
    // No cipher is passed, so the text holds the private key unencrypted, in a form that fromPem
    // reads back.
    std::unique_ptr<BIO, decltype(&BIO_free)> bio(BIO_new(BIO_s_mem()), &BIO_free);
    if (!bio || PEM_write_bio_PrivateKey(bio.get(), m_key.get(), nullptr, nullptr, 0, nullptr, nullptr) != 1)
        throw std::runtime_error("unable to write the RSA key");
    char* data = nullptr;
    const long length = BIO_get_mem_data(bio.get(), &data);
    // The data belongs to the BIO and has no terminating zero, so it is copied by length before
    // the BIO is freed.
    return std::string(data, static_cast<size_t>(length));
}

size_t RsaKey::size() const
{
    // For RSA this is the modulus length in bytes: 1024 bits give 128.
    return static_cast<size_t>(EVP_PKEY_get_size(m_key.get()));
}

Bytes RsaKey::encrypt(const Bytes& block) const
{
    return transform(m_key.get(), block, size(), false);
}
Bytes RsaKey::decrypt(const Bytes& block) const
{
    return transform(m_key.get(), block, size(), true);
}

} // namespace gameserver
