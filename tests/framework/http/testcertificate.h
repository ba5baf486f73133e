// Self-signed certificates made at run time for local TLS servers: an EC P-256 key and a
// certificate for one address (127.0.0.1 by default) that can serve as its own CA bundle.
#pragma once

#include <filesystem>
#include <memory>
#include <stdexcept>
#include <string>

#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

namespace httptest {

struct CertificateFiles
{
    std::filesystem::path certificate;
    std::filesystem::path key;
};

inline void writeCertificate(
    const std::string& commonName, const CertificateFiles& files, const std::string& altName = "IP:127.0.0.1")
{
    const auto fail = [](const char* step) { throw std::runtime_error(std::string("certificate: ") + step); };

    std::unique_ptr<EVP_PKEY, decltype(&EVP_PKEY_free)> key(EVP_EC_gen("P-256"), EVP_PKEY_free);
    std::unique_ptr<X509, decltype(&X509_free)> cert(X509_new(), X509_free);
    if (!key || !cert)
        fail("new");

    X509_set_version(cert.get(), 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert.get()), 1);
    X509_gmtime_adj(X509_getm_notBefore(cert.get()), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert.get()), 24 * 3600);
    X509_set_pubkey(cert.get(), key.get());
    X509_NAME* name = X509_get_subject_name(cert.get());
    X509_NAME_add_entry_by_txt(
        name, "CN", MBSTRING_ASC, reinterpret_cast<const unsigned char*>(commonName.c_str()), -1, -1, 0);
    X509_set_issuer_name(cert.get(), name);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert.get(), cert.get(), nullptr, nullptr, 0);
    for (const auto& [id, value] :
        { std::pair { NID_subject_alt_name, altName.c_str() }, std::pair { NID_basic_constraints, "critical,CA:TRUE" },
            std::pair { NID_key_usage, "critical,digitalSignature,keyCertSign" } }) {
        X509_EXTENSION* extension = X509V3_EXT_conf_nid(nullptr, &context, id, value);
        if (!extension || !X509_add_ext(cert.get(), extension, -1))
            fail("extension");
        X509_EXTENSION_free(extension);
    }
    if (!X509_sign(cert.get(), key.get(), EVP_sha256()))
        fail("sign");

    const auto write = [&](const std::filesystem::path& path, auto&& writer) {
        std::unique_ptr<FILE, decltype(&fclose)> file(fopen(path.c_str(), "wb"), fclose);
        if (!file || !writer(file.get()))
            fail("write");
    };
    write(files.certificate, [&](FILE* file) { return PEM_write_X509(file, cert.get()) == 1; });
    write(files.key,
        [&](FILE* file) { return PEM_write_PrivateKey(file, key.get(), nullptr, nullptr, 0, nullptr, nullptr) == 1; });
}

} // namespace httptest
