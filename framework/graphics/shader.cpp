/*
 * Carries a GL shader object from creation through compiling to its posted deletion. Both compile
 * calls end in compileSourceCode, and infoLog fetches the messages for shaders here and for
 * programs in ShaderProgram.
 */
#include "shader.h"

#include <algorithm>

#include <GL/glew.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>

#include "graphics.h"

namespace {
constexpr std::string_view PrecisionDefines = "#define lowp\n#define mediump\n#define highp\n";
} // namespace

Shader::Shader(const uint32_t type)
    : m_shaderId(glCreateShader(type))
    , m_shaderType(type)
{
    if (m_shaderId == 0)
        g_logger.fatal("Unable to create GL shader");
}

Shader::~Shader()
{
    // The task takes the id by value, because this object may be gone when it runs.
    if (g_graphics.isOk())
        g_renderDispatcher.addEvent([id = m_shaderId] { glDeleteShader(id); });
}

bool Shader::compileSourceCode(const std::string_view code)
{
    std::string source(PrecisionDefines);
    source += code;
    const char* text = source.c_str();
    const auto length = static_cast<GLint>(source.size());
    glShaderSource(m_shaderId, 1, &text, &length);
    glCompileShader(m_shaderId);
    GLint status = GL_FALSE;
    glGetShaderiv(m_shaderId, GL_COMPILE_STATUS, &status);
    return status == GL_TRUE;
}

bool Shader::compileSourceFile(const std::string& fileName)
{
    return compileSourceCode(g_resources.readFileContents(fileName));
}

std::string Shader::log() const
{
    return infoLog(m_shaderId, false);
}

std::string Shader::infoLog(const uint32_t object, const bool isProgram)
{
    GLint length = 0;
    (isProgram ? glGetProgramiv : glGetShaderiv)(object, GL_INFO_LOG_LENGTH, &length);
    if (length <= 1)
        return {};
    std::string text(static_cast<size_t>(length), '\0');
    GLsizei written = 0;
    (isProgram ? glGetProgramInfoLog : glGetShaderInfoLog)(object, length, &written, text.data());
    // With a length of 25, GL writes up to 24 characters and the zero; the text is cut to 24.
    text.resize(static_cast<size_t>(std::clamp<GLsizei>(written, 0, length - 1)));
    return text;
}
