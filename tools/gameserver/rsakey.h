// The stand-in's RSA key pair: made when a server starts (or read from a PEM text a test made), never kept
// in the repository. The client gets the public half as decimal modulus and exponent, which is how its
// script sets the key; the stand-in undoes the login block with the private half. Raw RSA, no padding.
#pragma once

#include <memory>
#include <string>

#include "bytes.h"

typedef struct evp_pkey_st EVP_PKEY;

namespace gameserver {

class RsaKey
{
public:
    static RsaKey generate(int bits = 1024);
    static RsaKey fromPem(const std::string& pem);

    std::string modulus() const; // decimal
    std::string exponent() const; // decimal
    std::string privatePem() const;
    // Bytes of the modulus: the size of every block.
    size_t size() const;

    // Both take and give one block of size() bytes; throw WireError otherwise.
    Bytes encrypt(const Bytes& block) const;
    Bytes decrypt(const Bytes& block) const;

private:
    explicit RsaKey(EVP_PKEY* key);
    std::string decimal(const char* parameter) const;

    std::shared_ptr<EVP_PKEY> m_key;
};

} // namespace gameserver
