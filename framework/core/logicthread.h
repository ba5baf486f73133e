// The logic thread: while the frame loop runs, the one thread that owns Lua, the game state and
// the main dispatcher. It is told apart by the thread's own identity, which no other running
// thread shares. Other threads hand it work through the poster that the main dispatcher installs
// when it starts; the bottom services (the logger, the Lua engine) hand work over this way without
// knowing the dispatcher. Any thread may ask and post.
#pragma once

#include <functional>

class LogicThread
{
public:
    using Task = std::function<void()>;
    // Queues the task for the logic thread; false when it was refused.
    using Poster = std::function<bool(Task&&)>;

    // The calling thread becomes the logic thread; release leaves none.
    static void claim();
    static void release();
    static bool isClaimed();
    // Whether the calling thread is the logic thread.
    static bool isCurrent();

    static void setPoster(Poster poster);
    // Hands the task to the logic thread; false, and the task dropped, when nothing takes work for
    // it (no poster, or the dispatcher behind it has shut down).
    static bool post(Task&& task);
};
