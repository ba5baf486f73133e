/*
 * Turns recorded drawing state and coordinate buffers into OpenGL calls. Blending, clipping, alpha
 * writes and the texture binding go to GL as soon as they change, while matrices, colour and
 * opacity wait in the record until a draw uploads them to the chosen program. The public drawing
 * calls pick that program and meet in one private routine, which binds it, uploads the state,
 * points the vertex attributes at the buffer and draws. GL calls made elsewhere leave the record
 * out of step until it is applied again in full.
 */
#include "painter.h"

#include <algorithm>

#include <GL/glew.h>

#include <framework/core/logger.h>
#include <framework/platform/platformwindow.h>

#include "coordsbuffer.h"
#include "paintershaderprogram.h"
#include "paintershaders.h"
#include "texture.h"
#include "texturemanager.h"

Painter* g_painter = nullptr;

Painter::Painter()
{
    setResolution(g_window.getSize());

    using namespace PainterShaders;
    m_drawTexturedProgram
        = makeProgram(join(MainWithTexCoordsVertex, PositionVertex), join(MainFragment, TextureSrcFragment));
    m_drawSolidColorProgram = makeProgram(join(MainVertex, PositionVertex), join(MainFragment, SolidColorFragment));
    m_drawTextureShapedProgram
        = makeProgram(join(MainWithTexCoordsVertex, PositionVertex), join(MainFragment, TextureShapedFragment));
    m_drawPlainColorProgram = makeProgram(PlainVertex, PlainFragment);

    ShaderProgram::release();
    // The setters skip values equal to the record, and the record already holds the defaults, so
    // only an unconditional pass brings GL in line with it.
    refreshState();
    glEnableVertexAttribArray(PainterShaderProgram::VertexAttribute);
    glEnableVertexAttribArray(PainterShaderProgram::TextureCoordAttribute);
}

Painter::~Painter() = default;

PainterShaderProgramPtr Painter::makeProgram(const std::string_view vertexSource, const std::string_view fragmentSource)
{
    auto program = std::make_shared<PainterShaderProgram>();
    // The first failing step ends the build. The program is returned even so, never null, and draw
    // skips it because it is not linked.
    if (!program->addShaderFromSourceCode(GL_VERTEX_SHADER, vertexSource)
        || !program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, fragmentSource) || !program->link())
        g_logger.error("Unable to build a built-in shader program of the painter");
    return program;
}

void Painter::setResolution(const Size& resolution, const Matrix3& projection)
{
    if (resolution == m_resolution)
        return;
    // An empty or negative size keeps the projection as given, since none can be derived from it.
    const Matrix3 chosen = projection.isIdentity() && resolution.width() > 0 && resolution.height() > 0
        ? Matrix3::projection(resolution)
        : projection;
    if (chosen != m_projectionMatrix)
        m_projectionMatrix = chosen;
    // applyClipRect flips rows with this height, so the resolution has to be set before a clip
    // rectangle meant for the new target.
    m_resolution = resolution;
    if (resolution.width() > 0 && resolution.height() > 0)
        glViewport(0, 0, resolution.width(), resolution.height());
}

void Painter::resetState()
{
    // Colour, opacity and transform are only recorded here; the next draw uploads them. The
    // resolution and its projection stay as they are.
    m_color = Color::white;
    m_opacity = 1.0f;
    setCompositionMode(CompositionModeNormal);
    setBlendEquation(BlendEquationAdd);
    setClipRect(Rect());
    m_shaderProgram = nullptr;
    setAlphaWriting(false);
    m_transformMatrix = Matrix3();
}

void Painter::refreshState()
{
    if (m_resolution.width() > 0 && m_resolution.height() > 0)
        glViewport(0, 0, m_resolution.width(), m_resolution.height());
    applyCompositionMode();
    glBlendEquation(m_blendEquation);
    applyClipRect();
    // With no texture recorded GL keeps its old binding, which does no harm to drawCoords: it
    // refuses textured buffers then.
    if (m_textureId != 0)
        glBindTexture(GL_TEXTURE_2D, m_textureId);
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, m_alphaWriting ? GL_TRUE : GL_FALSE);
}

void Painter::applyCompositionMode() const
{
    // Under the default add equation the result is source times the first factor plus destination
    // times the second. A number outside the list leaves GL's blend function as it was.
    switch (m_compositionMode) {
        case CompositionModeNormal:
            // Colour is mixed by source alpha, but alpha is summed: a source alpha of 0.25 over a
            // stored 0.5 writes 0.75, provided alpha writing is on.
            glBlendFuncSeparate(GL_SRC_ALPHA, GL_ONE_MINUS_SRC_ALPHA, GL_ONE, GL_ONE);
            break;
        case CompositionModeMultiply:
            glBlendFunc(GL_DST_COLOR, GL_ONE_MINUS_SRC_ALPHA);
            break;
        case CompositionModeAdd:
            // Both sides are scaled by one minus the source, so source 0.5 over 0.4 gives 0.25 +
            // 0.2 = 0.45.
            glBlendFunc(GL_ONE_MINUS_SRC_COLOR, GL_ONE_MINUS_SRC_COLOR);
            break;
        case CompositionModeReplace:
            glBlendFunc(GL_ONE, GL_ZERO);
            break;
        case CompositionModeDestBlending:
            // Draws beneath what is there: a destination alpha of 1 keeps the old colour, 0 takes
            // the source.
            glBlendFunc(GL_ONE_MINUS_DST_ALPHA, GL_DST_ALPHA);
            break;
        case CompositionModeLight:
            glBlendFunc(GL_ZERO, GL_SRC_COLOR);
            break;
        default:
            break;
    }
}

void Painter::applyClipRect() const
{
    // The rectangle's bottom is its last row, hence the extra 1: with a target 600 high and a
    // bottom of 29, the scissor box starts at GL row 600 - 29 - 1 = 570.
    if (m_clipRect.isValid()) {
        glEnable(GL_SCISSOR_TEST);
        // GL counts rows from the bottom of the target.
        glScissor(m_clipRect.left(), m_resolution.height() - m_clipRect.bottom() - 1, m_clipRect.width(),
            m_clipRect.height());
    } else {
        // The resolution starts at -1 by -1, and GL rejects a negative scissor size.
        glScissor(0, 0, std::max(0, m_resolution.width()), std::max(0, m_resolution.height()));
        glDisable(GL_SCISSOR_TEST);
    }
}

void Painter::setCompositionMode(const int mode)
{
    if (mode == m_compositionMode)
        return;
    m_compositionMode = mode;
    applyCompositionMode();
}

void Painter::setBlendEquation(const uint32_t equation)
{
    if (equation == m_blendEquation)
        return;
    m_blendEquation = equation;
    glBlendEquation(equation);
}

void Painter::setClipRect(const Rect& clipRect)
{
    if (clipRect == m_clipRect)
        return;
    // Recorded first, because applyClipRect reads the member.
    m_clipRect = clipRect;
    applyClipRect();
}

void Painter::setAlphaWriting(const bool enable)
{
    if (enable == m_alphaWriting)
        return;
    m_alphaWriting = enable;
    glColorMask(GL_TRUE, GL_TRUE, GL_TRUE, enable ? GL_TRUE : GL_FALSE);
}

void Painter::setTexture(Texture* texture)
{
    // Only the record is cleared; GL's binding stays, and drawCoords skips textured buffers until
    // a texture is set.
    if (!texture) {
        m_textureId = 0;
        return;
    }
    // The id is read after creation. If it is still 0, the overload below clears the texture.
    if (texture->getId() == 0)
        texture->create();
    setTexture(texture->getId(), texture->getMatrixIndex());
}

void Painter::setTexture(const uint32_t textureId, const uint16_t matrixIndex)
{
    if (textureId == 0) {
        m_textureId = 0;
        return;
    }
    // The matrix is looked up again even for the bound name: a texture that was loaded again at
    // another size keeps its name.
    m_textureMatrix = g_textures.getMatrix(matrixIndex);
    if (textureId == m_textureId)
        return;
    m_textureId = textureId;
    glBindTexture(GL_TEXTURE_2D, textureId);
}

void Painter::clear(const Color& color)
{
    // GL's clear obeys the scissor box and the colour mask, so with alpha writing off the target
    // keeps its old alpha.
    glClearColor(color.r(), color.g(), color.b(), color.a());
    glClear(GL_COLOR_BUFFER_BIT);
}

void Painter::clearRect(const Color& color, const Rect& rect)
{
    // An invalid rectangle switches the scissor test off, and the whole target is then cleared.
    setClipRect(rect);
    clear(color);
}

void Painter::drawCoords(const CoordsBuffer& buffer, const DrawMode mode)
{
    if (buffer.isEmpty())
        return;
    const bool textured = buffer.isTextured();
    if (textured && m_textureId == 0)
        return;
    PainterShaderProgram* program = m_shaderProgram ? m_shaderProgram.get()
        : textured                                  ? m_drawTexturedProgram.get()
                                                    : m_drawSolidColorProgram.get();
    draw(*program, buffer, mode);
}

void Painter::drawSolidColor(const CoordsBuffer& buffer, const DrawMode mode)
{
    if (buffer.isEmpty())
        return;
    draw(*m_drawSolidColorProgram, buffer, mode);
}

void Painter::drawLine(const std::span<const PointF> points, const int width, const Color& color)
{
    if (!m_lineCoords)
        m_lineCoords = std::make_unique<CoordsBuffer>();
    m_lineCoords->clear();
    m_lineCoords->addLineStrip(points, static_cast<float>(width));
    if (m_lineCoords->isEmpty())
        return;
    // draw takes its colour from the member, so the line's colour is swapped in for this one call.
    const Color previous = m_color;
    m_color = color;
    drawSolidColor(*m_lineCoords);
    m_color = previous;
}

void Painter::draw(PainterShaderProgram& program, const CoordsBuffer& buffer, const DrawMode mode)
{
    const bool textured = buffer.isTextured();
    // Binding comes before the setters below, which upload into whichever program is current.
    program.bind();
    // A program that does not link draws nothing (its failure was logged): drawing on with the
    // previous program would paint with another program's uniforms.
    if (!program.isLinked())
        return;
    m_drawProgram = &program;

    program.setTransformMatrix(m_transformMatrix);
    program.setProjectionMatrix(m_projectionMatrix);
    // The two factors multiply: 0.5 here with a global 0.4 draws at 0.2.
    program.setOpacity(m_opacity * getGlobalOpacity());
    program.setColor(m_color);
    program.setResolution(m_resolution);
    program.updateTime();

    if (textured) {
        program.setTextureMatrix(m_textureMatrix);
        program.bindMultiTextures();
        glVertexAttribPointer(
            PainterShaderProgram::TextureCoordAttribute, 2, GL_FLOAT, GL_FALSE, 0, buffer.getTextureCoords());
    } else {
        // Left enabled, this array would still point at an earlier buffer's coordinates, and GL
        // would read them for every vertex. It is enabled again after the draw, as textured draws
        // expect.
        glDisableVertexAttribArray(PainterShaderProgram::TextureCoordAttribute);
    }

    // A buffer with fewer texture coordinates than vertices is drawn as far as both reach, so that
    // GL never reads past its arrays.
    const size_t count
        = textured ? std::min(buffer.getVertexCount(), buffer.getTextureCoordCount()) : buffer.getVertexCount();
    glVertexAttribPointer(PainterShaderProgram::VertexAttribute, 2, GL_FLOAT, GL_FALSE, 0, buffer.getVertices());
    // With 6 vertices and 4 texture coordinates the count is 4, of which triangle mode draws one
    // triangle and ignores the last vertex.
    glDrawArrays(mode, 0, static_cast<GLsizei>(count));

    if (!textured)
        glEnableVertexAttribArray(PainterShaderProgram::TextureCoordAttribute);
}
