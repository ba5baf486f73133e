// Shared pieces of the HTTP and WebSocket tests: certificates made at run time, and a fixture that
// runs the facility with a fresh Lua state whose g_http handlers record every event as text.
#pragma once

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <string>
#include <thread>
#include <vector>

#include "testsupport.h"

#include <gtest/gtest.h>
#include <openssl/evp.h>
#include <openssl/pem.h>
#include <openssl/x509.h>
#include <openssl/x509v3.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>
#include <framework/http/http.h>
#include <framework/luaengine/luainterface.h>
#include <framework/stdext/string.h>

namespace httptest {

struct Certificate
{
    std::string certFile;
    std::string keyFile;
};

// A self-signed certificate with a fresh P-256 key, written as PEM; by default for 127.0.0.1 and localhost.
inline Certificate makeCertificate(const std::filesystem::path& folder, const std::string& name,
    const std::string& subjectAltName = "IP:127.0.0.1,DNS:localhost")
{
    EVP_PKEY* const key = EVP_EC_gen("P-256");
    X509* const cert = X509_new();
    X509_set_version(cert, 2);
    ASN1_INTEGER_set(X509_get_serialNumber(cert), static_cast<long>(std::hash<std::string> {}(name)&0x7fffffff));
    X509_gmtime_adj(X509_getm_notBefore(cert), -3600);
    X509_gmtime_adj(X509_getm_notAfter(cert), 86400);
    X509_set_pubkey(cert, key);
    X509_NAME* const subject = X509_get_subject_name(cert);
    X509_NAME_add_entry_by_txt(subject, "CN", MBSTRING_ASC,
        reinterpret_cast<const unsigned char*>(("quarvel test " + name).c_str()), -1, -1, 0);
    X509_set_issuer_name(cert, subject);

    X509V3_CTX context;
    X509V3_set_ctx_nodb(&context);
    X509V3_set_ctx(&context, cert, cert, nullptr, nullptr, 0);
    const std::pair<int, const char*> extensions[] = {
        { NID_basic_constraints, "critical,CA:TRUE" },
        { NID_key_usage, "critical,digitalSignature,keyCertSign" },
        { NID_subject_alt_name, subjectAltName.c_str() },
    };
    for (const auto& [nid, value] : extensions) {
        X509_EXTENSION* const extension = X509V3_EXT_conf_nid(nullptr, &context, nid, value);
        X509_add_ext(cert, extension, -1);
        X509_EXTENSION_free(extension);
    }
    X509_sign(cert, key, EVP_sha256());

    Certificate result { (folder / (name + ".crt")).string(), (folder / (name + ".key")).string() };
    FILE* file = std::fopen(result.certFile.c_str(), "wb");
    PEM_write_X509(file, cert);
    std::fclose(file);
    file = std::fopen(result.keyFile.c_str(), "wb");
    PEM_write_PrivateKey(file, key, nullptr, nullptr, 0, nullptr, nullptr);
    std::fclose(file);
    X509_free(cert);
    EVP_PKEY_free(key);
    return result;
}

// Runs g_http between SetUp and TearDown. Custom headers cannot be removed and stay for the whole
// process, so tests only add headers whose later presence changes no other test's outcome. The Lua handlers append {
// name, arguments... } to `events`.
class HttpTest : public testing::Test
{
protected:
    void SetUp() override
    {
        std::string pattern = (std::filesystem::temp_directory_path() / "quarvel-http-XXXXXX").string();
        ASSERT_NE(mkdtemp(pattern.data()), nullptr);
        m_folder = pattern;
        g_resources.init(nullptr);
        g_dispatcher.init(8);
        g_lua.init();
        g_lua.runBuffer(R"(
            events = {}
            g_http = {}
            for _, name in ipairs({ 'onGet', 'onGetProgress', 'onPost', 'onPostProgress', 'onDownload',
                                    'onDownloadProgress', 'onWsOpen', 'onWsMessage', 'onWsClose', 'onWsError' }) do
              g_http[name] = function(...)
                events[#events + 1] = { name, ... }
                events[#events].n = select('#', ...) + 1
              end
            end
        )",
            "=http test");
        g_http.setCaFile("");
        g_http.setEnableTimeOutOnReadWrite(false);
        g_http.init();
        m_log.restart();
    }

    void TearDown() override
    {
        g_http.terminate();
        g_http.setCaFile("");
        g_dispatcher.shutdown();
        g_lua.terminate();
        g_resources.terminate();
        std::error_code error;
        std::filesystem::remove_all(m_folder, error);
    }

    // Polls the main dispatcher, as the logic thread does, until done holds or the limit passes.
    static bool pollUntil(const std::function<bool()>& done, const std::chrono::milliseconds limit)
    {
        return ::pollUntil(
            done, limit, [] { g_dispatcher.poll(); }, std::chrono::milliseconds(2));
    }

    static void pollFor(const std::chrono::milliseconds time)
    {
        pollUntil([] { return false; }, time);
    }

    // Every recorded event, split into its name and arguments.
    static std::vector<std::vector<std::string>> events()
    {
        std::vector<std::vector<std::string>> result;
        g_lua.evaluateExpression("#events", "=count");
        const int count = g_lua.popInteger();
        for (int i = 1; i <= count; ++i) {
            const std::string event = "events[" + std::to_string(i) + "]";
            g_lua.evaluateExpression(event + ".n", "=count");
            const int fields = g_lua.popInteger();
            std::vector<std::string> values;
            for (int j = 1; j <= fields; ++j) {
                g_lua.evaluateExpression("tostring(" + event + "[" + std::to_string(j) + "])", "=field");
                values.push_back(g_lua.popString());
            }
            result.push_back(std::move(values));
        }
        return result;
    }

    // The events of one name and operation id, in arrival order.
    static std::vector<std::vector<std::string>> eventsOf(const std::string& name, const int id)
    {
        std::vector<std::vector<std::string>> result;
        for (auto& event : events())
            if (event[0] == name && event.size() > 1 && event[1] == std::to_string(id))
                result.push_back(std::move(event));
        return result;
    }

    // Waits for the one event of name for id and returns it; empty when it did not come.
    static std::vector<std::string> waitFor(
        const std::string& name, const int id, const std::chrono::milliseconds limit = std::chrono::seconds(10))
    {
        std::vector<std::string> found;
        pollUntil(
            [&] {
                const auto list = eventsOf(name, id);
                if (!list.empty())
                    found = list.front();
                return !list.empty();
            },
            limit);
        return found;
    }

    bool logged(const std::string& text) const { return m_log.contains(text); }

    std::filesystem::path m_folder;
    LogCapture m_log;
};

} // namespace httptest
