// One event call from native code into Lua, from its start to its end: the caller's values stay
// below the stack floor, the error handler is pushed once above them, the handler found for the
// event goes above it with its arguments, and the call is timed while statistics run. A Lua error
// in the handler is logged and the caller goes on. Lua thread only.
#pragma once

#include <memory>
#include <string_view>

#include "declarations.h"

class LuaEventTimer;

// The common event's call, without the general call's bookkeeping: no timer (statistics are
// paused), no results kept. Opened by the event's own lookup, which leaves the error handler on
// the stack above floor and the handler above it; run by LuaInterface::runQuickEvent.
struct LuaQuickEvent
{
    enum Start
    {
        Ready, // the floor is set, the error handler and the handler are pushed
        Done, // nothing to call: no handler now
        General // the event takes the general path
    };
    // The stack's top before the event, and the floor that was set before it.
    int floor;
    int savedFloor;
    // Whether the handler is a plain function.
    bool function;
};

class LuaEventCall
{
public:
    LuaEventCall();
    ~LuaEventCall();
    LuaEventCall(const LuaEventCall&) = delete;
    LuaEventCall& operator=(const LuaEventCall&) = delete;

    // Sets the floor at the current top and pushes the error handler.
    void open();
    void time(std::string_view owner, std::string_view field);
    void time(const LuaObject& owner, std::string_view field);

    // Calls the handler that lies below the numArgs values pushed last, above the error handler
    // (known to be a plain function, or found out here). Returns the number of results, none when
    // the caller wants none; a Lua error is logged and gives 0.
    int invoke(int numArgs, bool function = false, bool wantResults = true);
    // Reports an error that ended the call before or while the handler ran; gives 0.
    int failed(const LuaException& e);
    // Leaves the results on the stack for the caller, or drops them with everything else the
    // call pushed.
    int keepResults(int results);
    void dropResults();

private:
    bool m_open { false };
    int m_floor { 0 };
    int m_savedFloor { 0 };
    // The error handler's slot, 0 once an error has emptied the stack down to the floor.
    int m_handlerSlot { 0 };
    std::unique_ptr<LuaEventTimer> m_timer;
};
