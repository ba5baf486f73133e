// Forward declarations and shared-pointer aliases of the framework core.
#pragma once

#include <memory>

class Clock;
class Event;
class EventDispatcher;
class Logger;
class ScheduledEvent;
class Stats;
class ThreadPool;
class Timer;

using EventPtr = std::shared_ptr<Event>;
using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
