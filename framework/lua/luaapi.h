// The framework's Lua registration, one function per owner of names (a global table or a class),
// each bound in the file of its subsystem and called in the fixed order of
// Application::registerLuaFunctions. Main thread, during start-up.
#pragma once

class Application;
class GraphicalApplication;

// util: the global functions and g_crypt.
void registerGlobalFunctions();
void registerCrypt();

// platform: g_platform, g_window and g_mouse.
void registerPlatform();
void registerWindow();
void registerMouse();

// core: g_clock, g_logger, g_dispatcher with Event and ScheduledEvent, g_resources and g_stats.
void registerClock();
void registerLogger();
void registerDispatcher();
void registerEvents();
void registerResources();
void registerStats();

// app: g_app, g_configs and Config.
void registerApplication(Application* app);
void registerGraphicalApplication(GraphicalApplication* app);
void registerConfigManager();
void registerConfig();

// http: LoginHttp and g_http.
void registerLoginHttp();
void registerHttp();

// graphics: g_graphics, g_textures, g_fonts, g_shaders, ShaderProgram, PainterShaderProgram, g_particles and
// ParticleEffectType.
void registerGraphics();
void registerTextures();
void registerFonts();
void registerShaders();
void registerShaderPrograms();
// g_particles, and later the class ParticleEffectType.
void registerParticleManager();
void registerParticleEffectType();

// html: g_html.
void registerHtml();

// ui: g_ui; UIWidget, the layout classes, UITextEdit and UIQrCode; later UIParticles.
void registerUiManager();
void registerWidgetClasses();
void registerParticlesWidget();
// All three at once, for programs that need the interface's names and no other service.
void registerUserInterface();
void registerWidgetClass();
// ui: UITextEdit, called by registerWidgetClasses after the layouts.
void registerTextEdit();

// net: g_proxy, Server, Connection, Protocol, InputMessage and OutputMessage.
void registerProxies();
void registerNetwork();

// sound: g_sounds with SoundSource, SoundEffect and SoundChannel.
void registerSound();
