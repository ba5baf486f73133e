/*
 * Keeps a shader program's uniforms in step with the painter's state at the least number of
 * uploads. Linking fixes the attribute locations, looks the uniforms up and uploads every kept
 * value, so that the stored copies match what GL holds. From then on each setter compares with its
 * copy and uploads only a difference. Extra textures are collected on the render thread and bound
 * beside the painter's own texture at each textured draw.
 */
#include "paintershaderprogram.h"

#include <GL/glew.h>

#include <framework/core/clock.h>
#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>

#include "graphics.h"
#include "texture.h"
#include "texturemanager.h"

PainterShaderProgram::PainterShaderProgram()
    : m_startTime(g_clock.seconds())
{ }

bool PainterShaderProgram::link()
{
    // Linking again restarts the shader's time from zero.
    m_startTime = g_clock.seconds();
    // GL applies attribute locations at the next link, so they must be given before it. The
    // painter feeds its arrays to these fixed numbers whatever the program.
    bindAttributeLocation(VertexAttribute, "a_Vertex");
    bindAttributeLocation(TextureCoordAttribute, "a_TexCoord");
    if (!ShaderProgram::link())
        return false;
    // setupUniforms uploads into the bound program; a program that was current already stays so.
    const bool wasCurrent = getCurrentProgram() == getProgramId();
    if (wasCurrent || bind()) {
        setupUniforms();
        if (!wasCurrent)
            release();
    }
    return true;
}

void PainterShaderProgram::setupUniforms()
{
    // A link may move uniforms to other locations, so the slots are filled anew each time.
    bindUniformLocation(ProjectionMatrixUniform, "u_ProjectionMatrix");
    bindUniformLocation(TextureMatrixUniform, "u_TextureMatrix");
    bindUniformLocation(ColorUniform, "u_Color");
    bindUniformLocation(OpacityUniform, "u_Opacity");
    bindUniformLocation(TimeUniform, "u_Time");
    bindUniformLocation(Tex0Uniform, "u_Tex0");
    bindUniformLocation(Tex1Uniform, "u_Tex1");
    bindUniformLocation(Tex2Uniform, "u_Tex2");
    bindUniformLocation(Tex3Uniform, "u_Tex3");
    bindUniformLocation(ResolutionUniform, "u_Resolution");
    bindUniformLocation(TransformMatrixUniform, "u_TransformMatrix");

    // Linking resets GL's uniforms to zero while the members keep their values. Without these
    // unconditional uploads the setters would find nothing changed and the shader would go on with
    // zeros.
    glUniformMatrix3fv(getUniformLocation(TransformMatrixUniform), 1, GL_FALSE, m_transformMatrix.data());
    glUniformMatrix3fv(getUniformLocation(ProjectionMatrixUniform), 1, GL_FALSE, m_projectionMatrix.data());
    // Texture matrices are uploaded as they are met; the program starts from the identity.
    glUniformMatrix3fv(getUniformLocation(TextureMatrixUniform), 1, GL_FALSE, Matrix3().data());
    // Has to match the identity just uploaded, or setTextureMatrix could skip a matrix the program
    // does not have.
    m_textureMatrixHash = Matrix3::IdentityHash;
    glUniform4f(getUniformLocation(ColorUniform), m_color.r(), m_color.g(), m_color.b(), m_color.a());
    glUniform1f(getUniformLocation(OpacityUniform), m_opacity);
    glUniform1f(getUniformLocation(TimeUniform), m_time);
    // Samplers hold unit numbers: unit 0 is the painter's texture, and 1 to 3 follow the order in
    // which bindMultiTextures binds the extra ones.
    glUniform1i(getUniformLocation(Tex0Uniform), 0);
    glUniform1i(getUniformLocation(Tex1Uniform), 1);
    glUniform1i(getUniformLocation(Tex2Uniform), 2);
    glUniform1i(getUniformLocation(Tex3Uniform), 3);
    glUniform2f(getUniformLocation(ResolutionUniform), static_cast<float>(m_resolution.width()),
        static_cast<float>(m_resolution.height()));
}

void PainterShaderProgram::setTransformMatrix(const Matrix3& matrix)
{
    if (matrix == m_transformMatrix)
        return;
    // Recorded as uploaded without asking GL. With another program current, the value would land
    // there and later calls with the same matrix would be skipped here.
    m_transformMatrix = matrix;
    glUniformMatrix3fv(getUniformLocation(TransformMatrixUniform), 1, GL_FALSE, matrix.data());
}

void PainterShaderProgram::setUniformValue(const Uniform slot, const float x, const float y)
{
    // No copy is kept for these slots, so each call on a linked program uploads.
    if (isLinked())
        glUniform2f(getUniformLocation(slot), x, y);
}

void PainterShaderProgram::setProjectionMatrix(const Matrix3& matrix)
{
    if (matrix == m_projectionMatrix)
        return;
    m_projectionMatrix = matrix;
    glUniformMatrix3fv(getUniformLocation(ProjectionMatrixUniform), 1, GL_FALSE, matrix.data());
}

void PainterShaderProgram::setTextureMatrix(const Matrix3* matrix)
{
    // Static, so that the reference taken for a null matrix stays valid and the identity's values
    // are built once.
    static const Matrix3 identity;
    const Matrix3& value = matrix ? *matrix : identity;
    if (value.hash() == m_textureMatrixHash)
        return;
    m_textureMatrixHash = value.hash();
    glUniformMatrix3fv(getUniformLocation(TextureMatrixUniform), 1, GL_FALSE, value.data());
}

void PainterShaderProgram::setColor(const Color& color)
{
    if (color == m_color)
        return;
    m_color = color;
    glUniform4f(getUniformLocation(ColorUniform), color.r(), color.g(), color.b(), color.a());
}

void PainterShaderProgram::setOpacity(const float opacity)
{
    if (opacity == m_opacity)
        return;
    m_opacity = opacity;
    glUniform1f(getUniformLocation(OpacityUniform), opacity);
}

void PainterShaderProgram::setResolution(const Size& resolution)
{
    if (resolution == m_resolution)
        return;
    m_resolution = resolution;
    glUniform2f(getUniformLocation(ResolutionUniform), static_cast<float>(resolution.width()),
        static_cast<float>(resolution.height()));
}

void PainterShaderProgram::updateTime()
{
    // With a start at 12.5 and the clock at 14.0 the shader sees 1.5. Draws at the same clock
    // reading share one upload.
    const float time = g_clock.seconds() - m_startTime;
    if (time == m_time)
        return;
    m_time = time;
    glUniform1f(getUniformLocation(TimeUniform), time);
}

void PainterShaderProgram::addMultiTexture(const std::string& file)
{
    if (g_graphics.isRenderThread()) {
        addMultiTextureNow(file);
        return;
    }
    // The program is held until the render thread has added the texture.
    auto self = std::static_pointer_cast<PainterShaderProgram>(shared_from_this());
    // The file name is captured by value, since the caller's string may be gone when the event
    // runs. A failure shows only in the log, and the texture count rises only once the event has
    // run.
    g_renderDispatcher.addEvent([self = std::move(self), file] { self->addMultiTextureNow(file); });
}

void PainterShaderProgram::addMultiTextureNow(const std::string& file)
{
    // Checked here rather than when posting, because additions posted earlier may still be waiting
    // then.
    if (m_multiTextures.size() >= MaxMultiTextures) {
        g_logger.error("Cannot add more multi textures to shader, the max is 3");
        return;
    }
    TexturePtr texture;
    try {
        // A failed load is logged and dropped, so the exception does not escape into the render
        // dispatcher and the textures added before stay usable.
        texture = g_textures.getTexture(file);
    } catch (const std::exception& e) {
        g_logger.error("unable to add multi texture '{}' to shader: {}", file, e.what());
        return;
    }
    if (!texture)
        return;
    texture->setSmooth(true);
    texture->setRepeat(true);
    // Created now because bindMultiTextures only reads the id and creates nothing.
    texture->create();
    m_multiTextures.push_back(texture);
}

void PainterShaderProgram::bindMultiTextures() const
{
    if (m_multiTextures.empty())
        return;
    GLenum unit = GL_TEXTURE1;
    for (const auto& texture : m_multiTextures)
        glActiveTexture(unit++), glBindTexture(GL_TEXTURE_2D, texture->getId());
    // The painter binds its texture without choosing a unit. With another unit left active, its
    // next bind would replace an extra texture instead.
    glActiveTexture(GL_TEXTURE0);
}
