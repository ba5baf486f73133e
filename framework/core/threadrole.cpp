#include "threadrole.h"

#include <cstdio>
#include <cstdlib>

#include "logicthread.h"

namespace {

thread_local bool frameWorker = false;

} // namespace

ThreadRole::FrameWorker::FrameWorker()
    : m_previous(frameWorker)
{
    frameWorker = true;
}

ThreadRole::FrameWorker::~FrameWorker()
{
    frameWorker = m_previous;
}

bool ThreadRole::isFrameWorker()
{
    return frameWorker;
}

bool ThreadRole::mayChangeLogicState()
{
    return !frameWorker && (!LogicThread::isClaimed() || LogicThread::isCurrent());
}

void ThreadRole::checkLogicThread(const char* what)
{
    if (mayChangeLogicState())
        return;
    // The logger itself may be what the thread must not touch; this goes straight to the error
    // stream before the stop.
    std::fprintf(stderr, "%s changed outside the logic thread%s\n", what, frameWorker ? " (by a frame worker)" : "");
    std::abort();
}
