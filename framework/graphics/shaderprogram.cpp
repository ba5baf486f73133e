/*
 * Manages a GL program from attaching shaders to setting uniforms. Adding or removing a shader
 * clears m_linked, and link does its work only while that flag is clear. bind and release keep
 * s_currentProgram in step with GL, which saves repeated glUseProgram calls. Uniforms go through
 * slots: bindUniformLocation stores a location once the program is linked, and setUniformValue
 * uses it while the program is bound.
 */
#include "shaderprogram.h"

#include <algorithm>

#include <GL/glew.h>

#include <framework/core/logger.h>
#include <framework/events/eventdispatcher.h>
#include <framework/stdext/hash.h>

#include "graphics.h"
#include "shader.h"

ShaderProgram::ShaderProgram()
{
    // 0 is a valid location, so unbound slots need -1, which setUniformValue skips.
    m_uniformLocations.fill(-1);
    m_programId = glCreateProgram();
    if (m_programId == 0)
        g_logger.fatal("Unable to create GL shader program");
}

ShaderProgram::~ShaderProgram()
{
    if (g_graphics.isOk())
        g_renderDispatcher.addEvent([id = m_programId] { glDeleteProgram(id); });
}

bool ShaderProgram::addShader(const ShaderPtr& shader)
{
    glAttachShader(m_programId, shader->getShaderId());
    m_linked = false;
    m_shaders.push_back(shader);
    // Mixed from the program id alone, so a second shader does not change it.
    m_hash = stdext::hash_mix(m_programId);
    return true;
}

bool ShaderProgram::addShaderFromSourceCode(const uint32_t shaderType, const std::string_view sourceCode)
{
    const auto shader = std::make_shared<Shader>(shaderType);
    if (!shader->compileSourceCode(sourceCode)) {
        g_logger.error("Failed to compile shader: {}", shader->log());
        return false;
    }
    return addShader(shader);
}

bool ShaderProgram::addShaderFromSourceFile(const uint32_t shaderType, const std::string& sourceFile)
{
    const auto shader = std::make_shared<Shader>(shaderType);
    // Reading the file may throw; that is logged and reported like a failed compile.
    try {
        if (!shader->compileSourceFile(sourceFile)) {
            g_logger.error("Failed to compile shader: {}", shader->log());
            return false;
        }
    } catch (const std::exception& e) {
        g_logger.error("Failed to compile shader: {}", e.what());
        return false;
    }
    return addShader(shader);
}

void ShaderProgram::removeShader(const ShaderPtr& shader)
{
    const auto it = std::find(m_shaders.begin(), m_shaders.end(), shader);
    if (it == m_shaders.end())
        return;
    // The argument may refer to the element erased next, as removeAllShaders passes front(), so it
    // is used before the erase and not after.
    glDetachShader(m_programId, shader->getShaderId());
    m_shaders.erase(it);
    m_linked = false;
    m_hash = 0;
}

void ShaderProgram::removeAllShaders()
{
    while (!m_shaders.empty())
        removeShader(m_shaders.front());
}

bool ShaderProgram::link()
{
    if (m_linked)
        return true;
    glLinkProgram(m_programId);
    GLint status = GL_FALSE;
    glGetProgramiv(m_programId, GL_LINK_STATUS, &status);
    m_linked = status != GL_FALSE;
    if (!m_linked)
        g_logger.traceWarning(programLog());
    return m_linked;
}

std::string ShaderProgram::programLog() const
{
    return Shader::infoLog(m_programId, true);
}

bool ShaderProgram::bind()
{
    if (s_currentProgram == m_programId)
        return false;
    if (!m_linked && !link())
        return false;
    glUseProgram(m_programId);
    s_currentProgram = m_programId;
    return true;
}

void ShaderProgram::release()
{
    // With nothing recorded as current, no GL call is made.
    if (s_currentProgram == 0)
        return;
    s_currentProgram = 0;
    glUseProgram(0);
}

int ShaderProgram::getAttributeLocation(const char* name) const
{
    return glGetAttribLocation(m_programId, name);
}

void ShaderProgram::bindAttributeLocation(const int location, const char* name) const
{
    // GL applies this at the next link, so it has to be called before link.
    glBindAttribLocation(m_programId, static_cast<GLuint>(location), name);
}

void ShaderProgram::setUniformValue(const int slot, const float value) const
{
    // The slot indexes the array unchecked and must lie between 0 and 29.
    if (const int location = m_uniformLocations[slot]; location != -1)
        glUniform1f(location, value);
}

void ShaderProgram::bindUniformLocation(const int slot, const char* name)
{
    if (slot < 0 || slot >= MaxUniformLocations)
        return;
    // GL gives -1 for a name that is not an active uniform, which leaves the slot unused. Linking
    // assigns locations, so slots must be bound again after a relink.
    m_uniformLocations[slot] = glGetUniformLocation(m_programId, name);
}
