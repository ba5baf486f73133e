// The state of one operation of the script HTTP facility (a request, a download or a WebSocket),
// shared by the facility's tables, the worker that performs it and the events that report it.
// Written by the worker thread before the completion event is posted; read on the logic thread.
#pragma once

#include <atomic>
#include <cstdint>
#include <string>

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
    HttpRequestPtr request;
};
