/*
 * Keeps shader programs in a map by name and in a vector by id, both guarded by one mutex. The
 * script calls copy their arguments into tasks for the render thread, where programs are built,
 * registered and given their uniform slots. A program therefore has to be registered by its own
 * task before a set-up or multi-texture task can find it; otherwise that task does nothing.
 * Look-ups hand out shared pointers, so a program stays alive with its user even after clear.
 */
#include "shadermanager.h"

#include <GL/glew.h>

#include <framework/core/logger.h>
#include <framework/core/resourcemanager.h>
#include <framework/events/eventdispatcher.h>

#include "drawpoolmanager.h"
#include "paintershaderprogram.h"
#include "paintershaders.h"

ShaderManager g_shaders;

void ShaderManager::init()
{
    ShaderProgram::release();
}

void ShaderManager::clear()
{
    // Comes first so that the draw pool does not keep a screen shader that the registry is about
    // to drop.
    g_drawPool.setScreenShader(nullptr);
    // The programs are let go of outside the lock: their GL objects are deleted by posted tasks.
    absl::flat_hash_map<std::string, PainterShaderProgramPtr> shaders;
    // Both containers hold references, so both have to be emptied before a program can go.
    std::vector<PainterShaderProgramPtr> shadersById;
    {
        const std::lock_guard lock(m_mutex);
        shaders.swap(m_shaders);
        shadersById.swap(m_shadersById);
        // Ids start again from 1, so running out of them is worth one new message.
        m_idsExhaustedLogged = false;
    }
}

void ShaderManager::createShader(const std::string& name, const bool useFramebuffer)
{
    // The name is captured by value, as the caller's string may not outlive the call. Until the
    // task has run, getShader does not find the program, which is registered here without any
    // shaders.
    g_renderDispatcher.addEvent([this, name, useFramebuffer] {
        const auto program = std::make_shared<PainterShaderProgram>();
        program->setUseFramebuffer(useFramebuffer);
        registerShader(name, program);
    });
}

void ShaderManager::createFragmentShader(const std::string& name, const std::string& file, const bool useFramebuffer)
{
    g_renderDispatcher.addEvent([this, name, file, useFramebuffer] {
        createFragmentProgram(name, useFramebuffer, true, ResourceManager::guessFilePath(file, "frag"));
    });
}

void ShaderManager::createFragmentShaderFromCode(
    const std::string& name, const std::string& code, const bool useFramebuffer)
{
    g_renderDispatcher.addEvent(
        [this, name, code, useFramebuffer] { createFragmentProgram(name, useFramebuffer, false, code); });
}

// Render thread. The source is a path when fromFile is set and the shader code itself otherwise.
// Registering comes last, so a fragment shader that does not compile or a program that does not
// link leaves the name as it was. For a name already taken, the new program is built but then
// dropped, because registerShader keeps the first.
void ShaderManager::createFragmentProgram(
    const std::string& name, const bool useFramebuffer, const bool fromFile, const std::string& source)
{
    const auto program = std::make_shared<PainterShaderProgram>();
    program->setUseFramebuffer(useFramebuffer);
    using namespace PainterShaders;
    program->addShaderFromSourceCode(GL_VERTEX_SHADER, join(MainWithTexCoordsVertex, PositionVertex));

    const bool compiled = fromFile ? program->addShaderFromSourceFile(GL_FRAGMENT_SHADER, source)
                                   : program->addShaderFromSourceCode(GL_FRAGMENT_SHADER, source);
    if (!compiled) {
        if (fromFile)
            g_logger.error("Unable to load fragment shader '{}' from source file '{}'", name, source);
        else
            g_logger.error("Unable to load fragment shader '{}'", name);
        return;
    }
    if (!program->link()) {
        if (fromFile)
            g_logger.error("Unable to link shader '{}' from file '{}'", name, source);
        else
            g_logger.error("Unable to link shader '{}'", name);
        return;
    }
    registerShader(name, program);
}

void ShaderManager::setupUniforms(
    const std::string& name, const std::initializer_list<std::pair<int, const char*>> uniforms)
{
    // The array behind an initializer_list ends with the caller's expression, so the pairs are
    // copied for the task. The copy holds bare pointers, so the uniform names must be string
    // literals or live as long.
    std::vector<std::pair<int, const char*>> list(uniforms);
    g_renderDispatcher.addEvent([this, name, list = std::move(list)] {
        const PainterShaderProgramPtr program = getShader(name);
        if (!program)
            return;
        // Locations exist only in a linked program, which createFragmentProgram ensures before it
        // registers one.
        for (const auto& [slot, uniform] : list)
            program->bindUniformLocation(slot, uniform);
    });
}

void ShaderManager::setupMapShader(const std::string& name)
{
    setupUniforms(name,
        { { PainterShaderProgram::MapCenterCoordUniform, "u_MapCenterCoord" },
            { PainterShaderProgram::MapGlobalCoordUniform, "u_MapGlobalCoord" },
            { PainterShaderProgram::MapWalkOffsetUniform, "u_WalkOffset" },
            { PainterShaderProgram::MapZoomUniform, "u_MapZoom" } });
}

void ShaderManager::setupTextShader(const std::string& name)
{
    setupUniforms(name,
        { { PainterShaderProgram::TextOffsetUniform, "u_Offset" },
            { PainterShaderProgram::TextCenterUniform, "u_Center" } });
}

void ShaderManager::setupItemShader(const std::string& name)
{
    setupUniforms(name, { { PainterShaderProgram::ItemIdUniform, "u_ItemId" } });
}

void ShaderManager::setupOutfitShader(const std::string& name)
{
    setupUniforms(name, { { PainterShaderProgram::OutfitIdUniform, "u_OutfitId" } });
}

void ShaderManager::setupMountShader(const std::string& name)
{
    setupUniforms(name, { { PainterShaderProgram::MountIdUniform, "u_MountId" } });
}

void ShaderManager::addMultiTexture(const std::string& name, const std::string& file)
{
    g_renderDispatcher.addEvent([this, name, file] {
        if (const PainterShaderProgramPtr program = getShader(name))
            program->addMultiTexture(file);
    });
}

void ShaderManager::setScreenShader(const std::string& name)
{
    // The name is resolved when the task runs, not when it is posted.
    g_renderDispatcher.addEvent([this, name] { g_drawPool.setScreenShader(name.empty() ? nullptr : getShader(name)); });
}

PainterShaderProgramPtr ShaderManager::getShader(const std::string& name) const
{
    const std::lock_guard lock(m_mutex);
    const auto it = m_shaders.find(name);
    // The pointer is copied before the lock is released, so a clear on the render thread cannot
    // take the program from the caller.
    return it != m_shaders.end() ? it->second : nullptr;
}

PainterShaderProgramPtr ShaderManager::getShaderById(const uint8_t id) const
{
    const std::lock_guard lock(m_mutex);
    // With three programs, ids 1 to 3 map to indices 0 to 2, and id 4 gives null.
    if (id == 0 || id > m_shadersById.size())
        return nullptr;
    return m_shadersById[id - 1];
}

void ShaderManager::registerShader(const std::string& name, const PainterShaderProgramPtr& program)
{
    const std::lock_guard lock(m_mutex);
    // Leaving here for a known name uses up no id and keeps the vector free of a second entry.
    if (!m_shaders.emplace(name, program).second)
        return;
    // An 8-bit id that went round would name another program: things drawn with the 256th would
    // be drawn with the first. Programs past the last id are reached by name only.
    if (m_shadersById.size() >= MaxShaderIds) {
        // Id 0 is the one getShaderById answers with null, so it stands for "no id".
        program->setId(0);
        if (!m_idsExhaustedLogged) {
            m_idsExhaustedLogged = true;
            g_logger.error("Shader '{}' gets no id: all {} shader ids are taken", name, MaxShaderIds);
        }
        return;
    }
    // Added before the id is taken, so that the new size is the one-based id: the first program
    // gets 1 and the 255th gets 255, which still fits 8 bits.
    m_shadersById.push_back(program);
    program->setId(static_cast<uint8_t>(m_shadersById.size()));
}
