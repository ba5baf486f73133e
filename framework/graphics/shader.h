// One compiled GLSL shader object. Made and compiled on the render thread; the GL object is
// deleted there whatever thread lets go of the last reference.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

class Shader
{
public:
    // GL_VERTEX_SHADER or GL_FRAGMENT_SHADER. No GL object is fatal.
    explicit Shader(uint32_t type);
    ~Shader();
    Shader(const Shader&) = delete;
    Shader& operator=(const Shader&) = delete;

    // Shaders are written without a version line and may use precision qualifiers, which desktop
    // GLSL of that level does not know: they are defined away in front of the code.
    bool compileSourceCode(std::string_view code);
    bool compileSourceFile(const std::string& fileName);
    // The compiler's messages; empty when it has none.
    std::string log() const;
    // The messages GL keeps for a shader or program object: the length minus its terminating
    // zero, empty when there are none.
    static std::string infoLog(uint32_t object, bool isProgram);

    uint32_t getShaderId() const { return m_shaderId; }
    uint32_t getShaderType() const { return m_shaderType; }

private:
    uint32_t m_shaderId;
    uint32_t m_shaderType;
};
