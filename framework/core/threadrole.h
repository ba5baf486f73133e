// What a thread is for, as far as the checks of who may change what go: the logic thread owns the
// widget tree and the game state; frame workers (the pool tasks that build draw pools beside it)
// only read them. In debug and sanitizer builds the owners' mutators check the calling thread and
// stop the program on a violation, so that a test that runs into one fails; elsewhere the checks
// cost nothing.
#pragma once

class ThreadRole
{
public:
    // Marks the calling thread as a frame worker for as long as the mark lives.
    class FrameWorker
    {
    public:
        FrameWorker();
        ~FrameWorker();
        FrameWorker(const FrameWorker&) = delete;
        FrameWorker& operator=(const FrameWorker&) = delete;

    private:
        bool m_previous;
    };

    static bool isFrameWorker();
    // Whether the calling thread may change what the logic thread owns: not a frame worker, and the
    // logic thread itself while one is claimed (before the frame loop runs, the one thread there is).
    static bool mayChangeLogicState();
    // Stops the program, naming what was changed, when the calling thread may not change it.
    static void checkLogicThread(const char* what);

#if defined(QUARVEL_THREAD_CHECKS)
    static constexpr bool checksEnabled = true;
#else
    static constexpr bool checksEnabled = false;
#endif
};

// A mutator of state that the logic thread owns.
#if defined(QUARVEL_THREAD_CHECKS)
#define QUARVEL_ASSERT_LOGIC_THREAD(what) ThreadRole::checkLogicThread(what)
#else
#define QUARVEL_ASSERT_LOGIC_THREAD(what) static_cast<void>(0)
#endif
