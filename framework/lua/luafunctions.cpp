// The framework's Lua API: every global function, service table and class of the framework that
// scripts see, bound in one fixed order before any script runs. Each subsystem's names are bound in
// a file of its own; this one keeps the order. Main thread, during start-up.
#include "luaapi.h"

#include <framework/app/graphicalapplication.h>
#include <framework/app/moduleluaapi.h>

void Application::registerLuaFunctions()
{
    // The order is what scripts may rely on.
    registerGlobalFunctions();
    registerPlatform();
    registerApplication(this);
    registerCrypt();
    registerClock();
    registerConfigManager();
    registerLogger();
    registerLoginHttp();
    registerHttp();
    registerModuleManagerLuaApi();
    registerDispatcher();
    registerResources();
    registerStats();
    registerProxies();
    registerConfig();
    registerModuleLuaApi();
    registerEvents();
    if (auto* graphical = dynamic_cast<GraphicalApplication*>(this))
        registerGraphicalApplication(graphical);
    registerWindow();
    registerMouse();
    registerGraphics();
    registerTextures();
    registerUiManager();
    registerHtml();
    registerFonts();
    registerParticleManager();
    registerShaders();
    registerWidgetClasses();
    registerShaderPrograms();
    registerParticleEffectType();
    registerParticlesWidget();
    registerNetwork();
    registerSound();
}
