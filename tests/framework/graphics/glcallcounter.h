// Counts the GL calls that the graphics code makes while a counter lives, by function, and notes
// the threads they came from. The entry points GLEW loads are swapped for counting ones; the GL 1.1
// functions are defined by the test program itself, ahead of the system's library, and pass every
// call on to it. One counter at a time.
#pragma once

#include <array>
#include <atomic>
#include <cstdint>
#include <set>

namespace glcalls {

enum Call
{
    BindTexture,
    TexImage2D,
    TexParameteri,
    GenTextures,
    DeleteTextures,
    BlendFunc,
    DrawArrays,
    Viewport,
    Scissor,
    ColorMask,
    Enable,
    Disable,
    UseProgram,
    BlendFuncSeparate,
    BlendEquation,
    UniformMatrix3fv,
    Uniform4f,
    Uniform1f,
    Uniform2f,
    VertexAttribPointer,
    EnableVertexAttribArray,
    DisableVertexAttribArray,
    CallCount
};

class GlCallCounter
{
public:
    // Counting starts at zero. GLEW must be loaded already (a later glewInit undoes the swap).
    GlCallCounter();
    ~GlCallCounter();
    GlCallCounter(const GlCallCounter&) = delete;
    GlCallCounter& operator=(const GlCallCounter&) = delete;

    uint64_t count(Call call) const;
    uint64_t total() const;
    void reset();
    // The framework thread numbers of the threads that made the calls.
    std::set<int16_t> threads() const;
};

} // namespace glcalls
