// A GL program object: collects shaders, links them when first bound after a change, binds itself
// and keeps uniform locations by slot. Visible to scripts. GL work runs on the render thread; the
// GL object is deleted there whatever thread lets go of the last reference.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include <framework/luaengine/luaobject.h>

#include "declarations.h"

class ShaderProgram : public LuaObject
{
public:
    static constexpr int MaxUniformLocations = 30;

    // No GL object is fatal.
    ShaderProgram();
    ~ShaderProgram() override;

    bool addShader(const ShaderPtr& shader);
    // A shader that does not compile logs the compiler's messages and is not added.
    bool addShaderFromSourceCode(uint32_t shaderType, std::string_view sourceCode);
    bool addShaderFromSourceFile(uint32_t shaderType, const std::string& sourceFile);
    void removeShader(const ShaderPtr& shader);
    void removeAllShaders();

    // A link that fails logs the program's messages as a warning.
    virtual bool link();
    // Makes the program current, linking it first when needed; false when it already was current
    // or does not link (the previous program then stays current).
    bool bind();
    // No program current.
    static void release();
    // The name of the current program, 0 for none.
    static uint32_t getCurrentProgram() { return s_currentProgram; }

    int getAttributeLocation(const char* name) const;
    void bindAttributeLocation(int location, const char* name) const;
    void bindUniformLocation(int slot, const char* name);
    int getUniformLocation(int slot) const { return m_uniformLocations[slot]; }
    // Render thread, the program bound: a slot the program does not use is left alone.
    void setUniformValue(int slot, float value) const;

    bool isLinked() const { return m_linked; }
    uint32_t getProgramId() const { return m_programId; }
    uint64_t getHash() const { return m_hash; }
    const std::vector<ShaderPtr>& getShaders() const { return m_shaders; }

private:
    std::string programLog() const;

    bool m_linked { false };
    uint32_t m_programId { 0 };
    uint64_t m_hash { 0 };
    std::vector<ShaderPtr> m_shaders;
    std::array<int, MaxUniformLocations> m_uniformLocations;

    // Render thread.
    static inline uint32_t s_currentProgram = 0;
};
