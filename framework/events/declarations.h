// Forward declarations and shared-pointer aliases of the events and event dispatchers.
#pragma once

#include <memory>

class Event;
class EventDispatcher;
class ScheduledEvent;

using EventPtr = std::shared_ptr<Event>;
using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
