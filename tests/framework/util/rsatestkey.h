// An RSA key pair made at run time for the tests (nothing is read from disk or committed), handed over as
// the decimal texts that Crypt takes.
#pragma once

#include <string>

#include <openssl/bn.h>
#include <openssl/core_names.h>
#include <openssl/evp.h>
#include <openssl/rsa.h>

#include <gtest/gtest.h>

#include <framework/util/crypt.h>

namespace rsatest {

struct Key
{
    std::string n, e, d, p, q;
};

inline std::string decimalParam(EVP_PKEY* key, const char* name)
{
    BIGNUM* value = nullptr;
    if (EVP_PKEY_get_bn_param(key, name, &value) != 1)
        return {};
    char* text = BN_bn2dec(value);
    std::string out(text);
    OPENSSL_free(text);
    BN_clear_free(value);
    return out;
}

inline Key makeKey(const unsigned bits = 1024)
{
    EVP_PKEY* key = EVP_RSA_gen(bits);
    EXPECT_NE(key, nullptr);
    Key out { decimalParam(key, OSSL_PKEY_PARAM_RSA_N), decimalParam(key, OSSL_PKEY_PARAM_RSA_E),
        decimalParam(key, OSSL_PKEY_PARAM_RSA_D), decimalParam(key, OSSL_PKEY_PARAM_RSA_FACTOR1),
        decimalParam(key, OSSL_PKEY_PARAM_RSA_FACTOR2) };
    EVP_PKEY_free(key);
    return out;
}

// Makes one 1024-bit pair per test process and sets both halves on the given object.
inline void installKey(Crypt& crypt)
{
    static const Key key = makeKey();
    ASSERT_TRUE(crypt.rsaSetPublicKey(key.n, key.e));
    ASSERT_TRUE(crypt.rsaSetPrivateKey(key.p, key.q, key.d));
}

} // namespace rsatest
