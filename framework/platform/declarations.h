// Forward declarations of the platform layer, for headers that only pass these types around.
#pragma once

struct InputEvent;
class PlatformWindow;
class X11Window;
class GlxContext;
