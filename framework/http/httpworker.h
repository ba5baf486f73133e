// The one thread that performs the script facility's HTTP requests, one at a time in the order
// they were queued. Requests are queued and cancelled from the logic thread; their progress and
// completion callbacks run on the worker thread. A second, idle thread breaks off the connection of
// a cancelled request, so a cancel never waits. Destruction cancels what is left and joins both.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

#include "declarations.h"
#include "httprequest.h"

namespace httplib {
class Client;
}

class HttpWorker
{
public:
    using Completion = std::function<void(const HttpResponse& response)>;

    HttpWorker();
    ~HttpWorker();
    HttpWorker(const HttpWorker&) = delete;
    HttpWorker& operator=(const HttpWorker&) = delete;

    // False when the worker is shutting down; the completion is then never called.
    bool enqueue(HttpRequestPtr request, Completion completion);
    // Sets the request's cancel flag and has its connection broken off if it is the one running;
    // returns at once (breaking off waits while the library is still connecting).
    void cancel(const HttpRequestPtr& request);

private:
    struct Job
    {
        HttpRequestPtr request;
        Completion completion;
    };

    void run();
    void runBreaker();
    void breakOff(const HttpRequest* request);
    HttpResponse perform(HttpRequest& request);
    bool beginAttempt(HttpRequest& request, httplib::Client& client);
    void endAttempt();

    std::mutex m_queueMutex;
    std::condition_variable m_wake;
    std::deque<Job> m_queue;
    bool m_stopping { false };
    std::atomic<bool> m_abandon { false };

    // The request on the wire and its client, so that a cancel from another thread can break it off.
    std::mutex m_currentMutex;
    HttpRequest* m_currentRequest { nullptr };
    httplib::Client* m_currentClient { nullptr };

    // Cancels waiting for their connection to be broken off, handled away from the caller's thread.
    std::mutex m_breakMutex;
    std::condition_variable m_breakWake;
    std::deque<HttpRequestPtr> m_breakQueue;
    bool m_breakerStopping { false };

    std::thread m_thread;
    std::thread m_breaker;
};
