// Forward declarations and shared-pointer aliases of the framework core.
#pragma once

#include <memory>
#include <vector>

class BinaryTree;
class BinaryTreeWriter;
class Clock;
class Event;
class EventDispatcher;
class FileStream;
class Logger;
class Module;
class ModuleManager;
class ResourceManager;
class ScheduledEvent;
class Stats;
class ThreadPool;
class Timer;

using BinaryTreePtr = std::shared_ptr<BinaryTree>;
using BinaryTreeVec = std::vector<BinaryTreePtr>;
using BinaryTreeWriterPtr = std::shared_ptr<BinaryTreeWriter>;
using EventPtr = std::shared_ptr<Event>;
using FileStreamPtr = std::shared_ptr<FileStream>;
using ModulePtr = std::shared_ptr<Module>;
using ScheduledEventPtr = std::shared_ptr<ScheduledEvent>;
