// The account login: the e-mail address and password posted as JSON to a login web server, over
// HTTPS unless the script asks for plain HTTP. httpLogin and the result events run on the logic
// thread; the exchange and the checks of the reply run on a worker of the shared thread pool.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class LoginHttp : public LuaObject
{
public:
    // The outcome of one HTTP or HTTPS request.
    struct LoginAttemptResult
    {
        bool hasResponse { false };
        int status { -1 };
        std::string reason;
        std::string body;
    };

    // What a finished login tells the script when it failed.
    struct Failure
    {
        std::string message;
        int code { -1 };
    };

    // What a finished login hands to the script side, on the logic thread: the three reply texts
    // when it succeeded, else the failure.
    struct Result
    {
        int requestId { 0 };
        bool succeeded { false };
        std::string session;
        std::string worlds;
        std::string characters;
        Failure failure;
    };
    // The script side installs this at start-up; without it a finished login reaches nobody.
    using ResultReporter = std::function<void(const Result&)>;

    static LoginHttpPtr create();

    static void setResultReporter(ResultReporter reporter);

    // The CA bundle that HTTPS servers are verified against. A relative name is taken from the work
    // directory; when the file is not there, the system's certificate store is used instead.
    static void setCaBundleFile(std::string fileName);
    static const std::string& getCaBundleFile();
    static std::string resolveCaBundleFile(const std::string& fileName, const std::string& workDir);

    // Empties the error message and queues the login on the thread pool; the outcome goes to the
    // result reporter. plainHttp true is the only way the login goes
    // out unencrypted: a failed HTTPS attempt is never repeated in the clear.
    void httpLogin(std::string host, std::string path, uint16_t port, std::string email, std::string password,
        int requestId, bool plainHttp, std::string token);

    // One request each; worker thread.
    LoginAttemptResult loginHttpsJson(const std::string& host, const std::string& path, uint16_t port,
        const std::string& email, const std::string& password, const std::string& token);
    LoginAttemptResult loginHttpJson(const std::string& host, const std::string& path, uint16_t port,
        const std::string& email, const std::string& password, const std::string& token);

    // Checks a status-200 reply body: stores the three result texts, or sets the error message.
    bool parseJsonResponse(const std::string& body);

    // The message and code of loginFailed for the last attempt's result.
    Failure composeFailure(const LoginAttemptResult& result) const;

    const std::string& getCharacters() const { return m_characters; }
    const std::string& getWorlds() const { return m_worlds; }
    const std::string& getSession() const { return m_session; }
    const std::string& getErrorMessage() const { return m_errorMessage; }

private:
    struct Request
    {
        std::string host;
        std::string path;
        uint16_t port { 0 };
        std::string email;
        std::string password;
        int requestId { 0 };
        bool plainHttp { false };
        std::string token;
    };

    // The queued task. It takes the object's reference by value and hands it on to the result event,
    // so the last reference is never dropped on the worker (the object's Lua fields live in the Lua
    // state of the logic thread).
    static void runLoginTask(LoginHttpPtr self, const Request& request);
    // Logic thread, from the result event.
    static void report(const Result& result);

    LoginAttemptResult attempt(bool secure, const std::string& host, const std::string& path, uint16_t port,
        const std::string& email, const std::string& password, const std::string& token);

    // Written by the worker while a login runs, read by the result event after the dispatcher's hand-off.
    std::string m_characters;
    std::string m_worlds;
    std::string m_session;
    std::string m_errorMessage;
    // The CA bundle resolved when the login was queued.
    std::string m_caBundleFile;
};
