// The HTTP and WebSocket facility g_http and the JSON login class, as scripts see them. Main thread,
// during start-up.
#include "luaapi.h"

#include <framework/http/http.h>
#include <framework/http/loginhttp.h>
#include <framework/luaengine/luabinder.h>

// Binds the two ways scripts reach the web: a login class whose objects they create themselves,
// and the single g_http table over the global Http object. Requests go in through the bound
// methods, while a login's outcome comes back the other way, through a reporter that calls into
// the script's EnterGame table.
void registerLoginHttp()
{
    g_lua.registerClass<LoginHttp>();
    g_lua.bindClassStaticFunction<LoginHttp>("create", [] { return LoginHttp::create(); });
    g_lua.bindClassMethod<LoginHttp, &LoginHttp::httpLogin>("httpLogin");
    // The login module's table takes the outcome of every login.
    LoginHttp::setResultReporter([](const LoginHttp::Result& result) {
        // EnterGame is looked up by name when a result arrives, so it needn't exist yet at
        // registration. Both calls pass requestId first, so the script can match a result to its
        // request; after it come session, worlds and characters on success, or the message and
        // then the code on failure.
        if (result.succeeded)
            g_lua.callGlobalField(
                "EnterGame", "loginSuccess", result.requestId, result.session, result.worlds, result.characters);
        else
            g_lua.callGlobalField(
                "EnterGame", "loginFailed", result.requestId, result.failure.message, result.failure.code);
    });
}

void registerHttp()
{
    Http* const h = &g_http;
    g_lua.registerSingletonTable("g_http");
    g_lua.bindSingletonMethod("g_http", "setUserAgent", &Http::setUserAgent, h);
    g_lua.bindSingletonMethod("g_http", "setEnableTimeOutOnReadWrite", &Http::setEnableTimeOutOnReadWrite, h);
    g_lua.bindSingletonMethod("g_http", "addCustomHeader", &Http::addCustomHeader, h);
    g_lua.bindSingletonMethod("g_http", "get", &Http::get, h);
    g_lua.bindSingletonMethod("g_http", "post", &Http::post, h);
    g_lua.bindSingletonMethod("g_http", "download", &Http::download, h);
    g_lua.bindSingletonMethod("g_http", "ws", &Http::ws, h);
    g_lua.bindSingletonMethod("g_http", "wsSend", &Http::wsSend, h);
    g_lua.bindSingletonMethod("g_http", "wsClose", &Http::wsClose, h);
    g_lua.bindSingletonMethod("g_http", "cancel", &Http::cancel, h);
}
