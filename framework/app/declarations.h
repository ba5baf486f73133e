// Forward declarations and shared-pointer aliases of the application layer: the application
// objects and frame loop, modules and configuration files.
#pragma once

#include <memory>

class Application;
class ApplicationContext;
class ClientHooks;
class Config;
class ConfigManager;
class GraphicalApplication;
class Module;
class ModuleManager;

using ConfigPtr = std::shared_ptr<Config>;
using ModulePtr = std::shared_ptr<Module>;
