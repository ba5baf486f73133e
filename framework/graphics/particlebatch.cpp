/*
 * Gathers quads into runs that share one painter state, then replays the runs in the order they
 * were added.
 */
#include "particlebatch.h"

#include "painter.h"
#include "texture.h"

void ParticleBatch::add(const Rect& dest, const Color& color, const TexturePtr& texture, const int compositionMode)
{
    // Only the last run is compared, which keeps the painting order: textures A, B, A make three
    // draws.
    Draw* draw = m_used > 0 ? &m_draws[m_used - 1] : nullptr;
    if (!draw || draw->texture != texture || !(draw->color == color) || draw->compositionMode != compositionMode) {
        if (m_used == m_draws.size())
            m_draws.emplace_back();
        draw = &m_draws[m_used++];
        draw->texture = texture;
        draw->color = color;
        draw->compositionMode = compositionMode;
        // A reused entry still holds the quads of an earlier frame.
        draw->coords.clear();
    }
    if (texture)
        draw->coords.addRect(dest, Rect(Point(0, 0), texture->getSize()));
    else
        draw->coords.addRect(dest);
    ++m_quads;
}

void ParticleBatch::clear()
{
    // Spare entries must not keep textures alive; their coordinate buffers stay for reuse.
    for (size_t i = 0; i < m_used; ++i)
        m_draws[i].texture.reset();
    m_used = 0;
    m_quads = 0;
}

void ParticleBatch::draw() const
{
    for (size_t i = 0; i < m_used; ++i) {
        const Draw& draw = m_draws[i];
        g_painter->setCompositionMode(draw.compositionMode);
        g_painter->setColor(draw.color);
        g_painter->setTexture(draw.texture.get());
        g_painter->drawCoords(draw.coords);
    }
    if (m_used > 0)
        g_painter->setCompositionMode(Painter::CompositionModeNormal);
}
