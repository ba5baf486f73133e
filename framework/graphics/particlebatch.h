// The quads of particle effects for one frame: built on the logic thread, where the particles live,
// then handed whole to the render thread, which draws them with the painter. Consecutive quads of
// one texture, colour and composition mode share one coordinate buffer and one draw.
#pragma once

#include <vector>

#include <framework/util/color.h>
#include <framework/util/rect.h>

#include "coordsbuffer.h"
#include "declarations.h"

class ParticleBatch
{
public:
    void add(const Rect& dest, const Color& color, const TexturePtr& texture, int compositionMode);
    // Keeps the storage for the next frame.
    void clear();

    // Render thread; the painter's composition mode is normal again afterwards.
    void draw() const;

    size_t getQuadCount() const { return m_quads; }
    size_t getDrawCount() const { return m_used; }

private:
    struct Draw
    {
        TexturePtr texture;
        Color color;
        int compositionMode { 0 };
        CoordsBuffer coords;
    };

    // Draws past m_used are spare storage from earlier frames.
    std::vector<Draw> m_draws;
    size_t m_used { 0 };
    size_t m_quads { 0 };
};
