// The graphics services as scripts see them: g_graphics, g_atlas, g_textures, g_fonts, g_shaders,
// the shader program classes, g_particles and ParticleEffectType, in the order of their
// registration. Main thread, during start-up.
#include "luaapi.h"

#include <framework/events/eventdispatcher.h>
#include <framework/graphics/drawpoolmanager.h>
#include <framework/graphics/fontmanager.h>
#include <framework/graphics/graphics.h>
#include <framework/graphics/paintershaderprogram.h>
#include <framework/graphics/particleeffecttype.h>
#include <framework/graphics/particlemanager.h>
#include <framework/graphics/shadermanager.h>
#include <framework/graphics/texturemanager.h>
#include <framework/luaengine/luabinder.h>

// Ties Lua names to the graphics managers, which live as global C++ objects, so that a script's
// call ends in an ordinary method call on them. For a manager, a global table is registered first
// and then filled with bindings that carry a pointer to the one object; for a class, the type is
// registered first and its methods take their object from the script's call.
// Application::registerLuaFunctions calls these functions one by one but not back to back: the UI
// manager, the HTML service and the widget classes are registered in between.
void registerGraphics()
{
    Graphics* const graphics = &g_graphics;
    g_lua.registerSingletonTable("g_graphics");
    g_lua.bindSingletonMethod("g_graphics", "getViewportSize", &Graphics::getViewportSize, graphics);
    g_lua.bindSingletonMethod("g_graphics", "getVendor", &Graphics::getVendor, graphics);
    g_lua.bindSingletonMethod("g_graphics", "getRenderer", &Graphics::getRenderer, graphics);
    g_lua.bindSingletonMethod("g_graphics", "getVersion", &Graphics::getVersion, graphics);

    g_lua.registerSingletonTable("g_atlas");
    // No manager is bound behind g_atlas: the lambda asks the draw pool at the time of the call,
    // so nothing is gathered at start-up.
    g_lua.bindSingletonFunction("g_atlas", "getStats", [] { return g_drawPool.getAtlasStats(); });
}

// The string is the name scripts use, the member pointer is the C++ side. The compiler checks only
// the pointer, so a misspelt string still builds and shows up first in a script that looks for the
// right name.
void registerTextures()
{
    TextureManager* const textures = &g_textures;
    g_lua.registerSingletonTable("g_textures");
    g_lua.bindSingletonMethod("g_textures", "preload", &TextureManager::preload, textures);
    g_lua.bindSingletonMethod("g_textures", "clearCache", &TextureManager::clearCache, textures);
    g_lua.bindSingletonMethod("g_textures", "liveReload", &TextureManager::liveReload, textures);
}

void registerFonts()
{
    FontManager* const fonts = &g_fonts;
    g_lua.registerSingletonTable("g_fonts");
    g_lua.bindSingletonMethod("g_fonts", "clearFonts", &FontManager::clearFonts, fonts);
    g_lua.bindSingletonMethod("g_fonts", "importFont", &FontManager::importFont, fonts);
    g_lua.bindSingletonMethod("g_fonts", "importFontWithSize", &FontManager::importFontWithSize, fonts);
    g_lua.bindSingletonMethod("g_fonts", "fontExists", &FontManager::fontExists, fonts);
}

// Apart from clear, the names go straight to the manager. clear merely queues an event and
// returns, so a script can't count on the programs being gone on its next line. The queued lambda
// captures nothing and reaches g_shaders as a global, so it holds no pointer that could go stale
// while it waits.
void registerShaders()
{
    using S = ShaderManager;
    ShaderManager* const shaders = &g_shaders;
    g_lua.registerSingletonTable("g_shaders");
    g_lua.bindSingletonMethod("g_shaders", "createShader", &S::createShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "createFragmentShader", &S::createFragmentShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "createFragmentShaderFromCode", &S::createFragmentShaderFromCode, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setupMapShader", &S::setupMapShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setupTextShader", &S::setupTextShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setupItemShader", &S::setupItemShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setupOutfitShader", &S::setupOutfitShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setupMountShader", &S::setupMountShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "addMultiTexture", &S::addMultiTexture, shaders);
    g_lua.bindSingletonMethod("g_shaders", "setScreenShader", &S::setScreenShader, shaders);
    g_lua.bindSingletonMethod("g_shaders", "getShader", &S::getShader, shaders);
    // The programs go on the render thread, at its next poll.
    g_lua.bindSingletonFunction("g_shaders", "clear", [] { g_renderDispatcher.addEvent([] { g_shaders.clear(); }); });
}

void registerShaderPrograms()
{
    // ShaderProgram binds nothing of its own; its objects can be handed to scripts.
    g_lua.registerClass<ShaderProgram>();
    // Scripts see LuaObject as its base, not ShaderProgram.
    g_lua.registerClass<PainterShaderProgram>();
    g_lua.bindClassMethod<PainterShaderProgram, &PainterShaderProgram::addMultiTexture>("addMultiTexture");
}

// Runs earlier than registerParticleEffectType, with the shaders and widget classes in between.
// Scripts start after both, so they never see the table without the class.
void registerParticleManager()
{
    ParticleManager* const particles = &g_particles;
    g_lua.registerSingletonTable("g_particles");
    g_lua.bindSingletonMethod("g_particles", "importParticle", &ParticleManager::importParticle, particles);
    g_lua.bindSingletonMethod("g_particles", "getEffectsTypes", &ParticleManager::getEffectsTypes, particles);
    g_lua.bindSingletonMethod("g_particles", "terminate", &ParticleManager::terminate, particles);
}

void registerParticleEffectType()
{
    using T = ParticleEffectType;
    g_lua.registerClass<T>();
    // Hands the script a default-constructed object owned by a shared_ptr. It takes no arguments,
    // and the class offers scripts getters but no setters.
    g_lua.bindClassStaticFunction<T>("create", [] { return std::make_shared<ParticleEffectType>(); });
    g_lua.bindClassMemberFunction<T, &T::getName>("getName");
    g_lua.bindClassMemberFunction<T, &T::getDescription>("getDescription");
}
