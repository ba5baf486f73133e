// What the frame loop asks of the game layer: its per-frame step and the drawing of its draw
// pools. The game layer's one object implements it; the framework knows the game only by it.
// preLoad and draw(MAP) run on the logic thread, draw(LIGHT) and draw(FOREGROUND_MAP) on pool
// threads of the same pass.
#pragma once

#include <string>

#include <framework/graphics/declarations.h>

class ClientHooks
{
public:
    virtual ~ClientHooks() = default;

    virtual void preLoad() = 0;
    virtual void draw(DrawPoolType type) = 0;
    virtual bool canDraw(DrawPoolType type) const = 0;
    // Whether the game layer itself needs textures prepared on the thread pool.
    virtual bool isLoadingAsyncTexture() const = 0;
    // Whether the game data in use requires asynchronous texture loading, whatever scripts ask.
    virtual bool isUsingProtobuf() const = 0;
    virtual void onLoadingAsyncTextureChanged() = 0;
    virtual void doMapScreenshot(std::string fileName) = 0;
    // The game session is connected to a world.
    virtual bool isOnline() const = 0;
};
