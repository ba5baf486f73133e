// The state of one operation of the script HTTP facility (a request, a download or a WebSocket),
// shared by the facility's tables, the worker that performs it and the events that report it.
// Written by the worker thread before the completion event is posted; read on the logic thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <string>

#include <framework/stdext/livecount.h>

#include "declarations.h"

struct HttpResult
{
    std::string url;
    int32_t operationId { 0 };
    int32_t status { 0 };
    int32_t size { 0 };
    std::atomic<int32_t> progress { 0 };
    std::atomic<int32_t> speed { 0 };
    std::atomic<bool> connected { false };
    std::atomic<bool> finished { false };
    std::atomic<bool> canceled { false };
    std::string postData;
    std::string response;
    std::string error;
    // The worker's job owns the request, whose progress callback holds this record; a strong
    // reference back would keep both alive for ever. Empty once the worker is done with it.
    std::weak_ptr<HttpRequest> request;

    [[no_unique_address]] stdext::live_count<HttpResult> counted;
};
