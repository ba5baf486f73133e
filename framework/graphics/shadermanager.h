// The named shader programs that scripts make for items, outfits, mounts, the map, texts and the
// screen (g_shaders), each with a one-based 8-bit id by which game objects name it. What scripts
// call only posts its GL work to the render thread, which alone writes the registry; the look-ups
// run on any thread under the registry's lock.
#pragma once

#include <cstdint>
#include <initializer_list>
#include <mutex>
#include <string>
#include <utility>
#include <vector>

#include <absl/container/flat_hash_map.h>

#include "declarations.h"

class ShaderManager
{
public:
    // Ids are 8 bits wide; programs past this many are kept by name only.
    static constexpr size_t MaxShaderIds = 255;

    void init();
    void terminate() { clear(); }
    // Render thread: no screen shader, no programs.
    void clear();

    // Each posts its work to the render thread.
    void createShader(const std::string& name, bool useFramebuffer);
    void createFragmentShader(const std::string& name, const std::string& file, bool useFramebuffer);
    void createFragmentShaderFromCode(const std::string& name, const std::string& code, bool useFramebuffer);
    void setupMapShader(const std::string& name);
    void setupTextShader(const std::string& name);
    void setupItemShader(const std::string& name);
    void setupOutfitShader(const std::string& name);
    void setupMountShader(const std::string& name);
    void addMultiTexture(const std::string& name, const std::string& file);
    // An empty or unknown name leaves the screen without a shader.
    void setScreenShader(const std::string& name);

    // At once, on the calling thread; null for an unknown name.
    PainterShaderProgramPtr getShader(const std::string& name) const;
    // Null for id 0 and ids past the last program.
    PainterShaderProgramPtr getShaderById(uint8_t id) const;
    // A new name is registered with the next id; a known name keeps its program.
    void registerShader(const std::string& name, const PainterShaderProgramPtr& program);

private:
    // The program of the name made and linked with the built-in vertex shader and the fragment
    // shader added by the call; false, with the fragment's errors logged, when either fails.
    void createFragmentProgram(const std::string& name, bool useFramebuffer, bool fromFile, const std::string& source);
    void setupUniforms(const std::string& name, std::initializer_list<std::pair<int, const char*>> uniforms);

    mutable std::mutex m_mutex;
    absl::flat_hash_map<std::string, PainterShaderProgramPtr> m_shaders;
    std::vector<PainterShaderProgramPtr> m_shadersById;
    bool m_idsExhaustedLogged { false };
};

extern ShaderManager g_shaders;
