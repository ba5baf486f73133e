// What the HTTP worker is asked to do for one operation, and the answer it gives. Built on the
// logic thread; afterwards only the cancel flag changes, and the callbacks run on the worker thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <string_view>

#include <framework/stdext/livecount.h>

#include "declarations.h"

// Numeric outcome of a request as the worker reports it; 0 is success, the rest tell the kind of
// failure. Scripts see the number only when a failure has no text.
enum class HttpErrorCode : int32_t
{
    Ok = 0,
    CannotConnect = 1,
    Timeout = 2,
    Decompression = 3,
    UrlMalformed = 4,
    SendError = 6,
    ReadError = 7,
    TlsError = 8,
    TlsVerification = 9,
    TooManyRedirects = 12,
    InsecureRedirect = 13,
    Cancelled = 15,
    Unknown = 100,
};

// Header names compare without regard to case, as HTTP defines them.
struct HeaderNameLess
{
    bool operator()(std::string_view a, std::string_view b) const;
    using is_transparent = void;
};
using HttpHeaders = std::map<std::string, std::string, HeaderNameLess>;

struct HttpRequest
{
    // Bytes received so far and the announced total (0 when unknown). Returning false abandons the
    // transfer, which then ends as cancelled.
    using Progress = std::function<bool(uint64_t received, uint64_t total)>;

    std::string method { "GET" };
    std::string url;
    // Assigning to a name replaces an earlier value of the same name in any case.
    HttpHeaders headers;
    // What a redirect to another origin gets instead: the script's own headers may carry its
    // credentials for the first server and stay with that origin.
    HttpHeaders crossOriginHeaders;
    std::string body;
    int connectTimeout { 60 }; // seconds
    int transferTimeout { 1800 }; // seconds, the whole exchange including redirects
    int maxRedirects { 5 };
    // Certificate file to trust for HTTPS; empty means the system's root certificates.
    std::string caFile;
    Progress progress;

    // Set from any thread; the worker stops the request at its next chance and reports it cancelled.
    std::atomic<bool> cancel { false };

    [[no_unique_address]] stdext::live_count<HttpRequest> counted;
};

struct HttpResponse
{
    int32_t status { 0 };
    std::string body;
    HttpErrorCode errorCode { HttpErrorCode::Ok };
    std::string errorMessage;
};
