/*
 * Intercepted GL calls go through record(), which adds one to the call's slot in a shared State
 * and notes the calling thread; the call then goes on to the real function with its arguments
 * unchanged. The count wrappers sit in GLEW's pointers only between the constructor and destructor
 * of a GlCallCounter, while the extern "C" definitions stay in place for the whole run. What
 * switches counting on is the active pointer: while it is null, record() returns at once and calls
 * merely pass through. The counter object holds no data itself, so its methods read the State
 * through that same pointer.
 */
#include "glcallcounter.h"

#include <mutex>

#include <dlfcn.h>

#include <GL/glew.h>

#include <framework/stdext/threadid.h>

namespace glcalls {
namespace {

struct State
{
    // Call values index this array directly, from BindTexture at 0 to DisableVertexAttribArray at
    // 21, which makes CallCount 22 the size. A new enumerator has to go before CallCount to get a
    // slot.
    std::array<std::atomic<uint64_t>, CallCount> counts {};
    // Guards threads only; the counts are atomic and are changed without it.
    std::mutex mutex;
    std::set<int16_t> threads;
};

// Owned by the living GlCallCounter: its constructor allocates the State and its destructor
// deletes it.
std::atomic<State*> active { nullptr };

void record(const Call call)
{
    // Acquire pairs with the release store in the constructor, so a thread that sees the pointer
    // also sees the zeroed State behind it.
    State* state = active.load(std::memory_order_acquire);
    if (!state)
        return;
    // Relaxed is enough because nothing is ordered by the counts; the atomic add alone keeps
    // increments from being lost.
    state->counts[call].fetch_add(1, std::memory_order_relaxed);
    const std::lock_guard lock(state->mutex);
    state->threads.insert(stdext::getThreadId());
}

// RTLD_NEXT starts the search after the object that holds this code, so the result is the system
// library's function. Finding the definition in this program instead would make it forward to
// itself without end. F is not checked against the symbol, so it must match the real signature.
template <typename F> F next(const char* name)
{
    return reinterpret_cast<F>(dlsym(RTLD_NEXT, name));
}

// The count wrappers call these pointers without a null test, so each must be filled before its
// wrapper can be reached.
PFNGLUSEPROGRAMPROC realUseProgram = nullptr;
PFNGLBLENDFUNCSEPARATEPROC realBlendFuncSeparate = nullptr;
PFNGLBLENDEQUATIONPROC realBlendEquation = nullptr;
PFNGLUNIFORMMATRIX3FVPROC realUniformMatrix3fv = nullptr;
PFNGLUNIFORM4FPROC realUniform4f = nullptr;
PFNGLUNIFORM1FPROC realUniform1f = nullptr;
PFNGLUNIFORM2FPROC realUniform2f = nullptr;
PFNGLVERTEXATTRIBPOINTERPROC realVertexAttribPointer = nullptr;
PFNGLENABLEVERTEXATTRIBARRAYPROC realEnableVertexAttribArray = nullptr;
PFNGLDISABLEVERTEXATTRIBARRAYPROC realDisableVertexAttribArray = nullptr;

void GLAPIENTRY countUseProgram(GLuint program)
{
    record(UseProgram);
    realUseProgram(program);
}
void GLAPIENTRY countBlendFuncSeparate(GLenum a, GLenum b, GLenum c, GLenum d)
{
    record(BlendFuncSeparate);
    realBlendFuncSeparate(a, b, c, d);
}
void GLAPIENTRY countBlendEquation(GLenum mode)
{
    record(BlendEquation);
    realBlendEquation(mode);
}
void GLAPIENTRY countUniformMatrix3fv(GLint location, GLsizei count, GLboolean transpose, const GLfloat* value)
{
    record(UniformMatrix3fv);
    realUniformMatrix3fv(location, count, transpose, value);
}
void GLAPIENTRY countUniform4f(GLint location, GLfloat a, GLfloat b, GLfloat c, GLfloat d)
{
    record(Uniform4f);
    realUniform4f(location, a, b, c, d);
}
void GLAPIENTRY countUniform1f(GLint location, GLfloat a)
{
    record(Uniform1f);
    realUniform1f(location, a);
}
void GLAPIENTRY countUniform2f(GLint location, GLfloat a, GLfloat b)
{
    record(Uniform2f);
    realUniform2f(location, a, b);
}
void GLAPIENTRY countEnableVertexAttribArray(GLuint index)
{
    record(EnableVertexAttribArray);
    realEnableVertexAttribArray(index);
}
void GLAPIENTRY countDisableVertexAttribArray(GLuint index)
{
    record(DisableVertexAttribArray);
    realDisableVertexAttribArray(index);
}
void GLAPIENTRY countVertexAttribPointer(
    GLuint index, GLint size, GLenum type, GLboolean normalized, GLsizei stride, const void* pointer)
{
    record(VertexAttribPointer);
    realVertexAttribPointer(index, size, type, normalized, stride, pointer);
}

// The order matters: saving after the overwrite would store the wrapper as its own target, and its
// first call would recurse forever. All three arguments share F, so a wrapper whose signature
// differs from the GLEW pointer does not compile.
template <typename F> void swap(F& entry, F& saved, F counting)
{
    saved = entry;
    entry = counting;
}

} // namespace

GlCallCounter::GlCallCounter()
{
    // Published before the swaps, so that the first call through a wrapper already finds a State
    // to count in.
    active.store(new State(), std::memory_order_release);
    swap(__glewUseProgram, realUseProgram, &countUseProgram);
    swap(__glewBlendFuncSeparate, realBlendFuncSeparate, &countBlendFuncSeparate);
    swap(__glewBlendEquation, realBlendEquation, &countBlendEquation);
    swap(__glewUniformMatrix3fv, realUniformMatrix3fv, &countUniformMatrix3fv);
    swap(__glewUniform4f, realUniform4f, &countUniform4f);
    swap(__glewUniform1f, realUniform1f, &countUniform1f);
    swap(__glewUniform2f, realUniform2f, &countUniform2f);
    swap(__glewVertexAttribPointer, realVertexAttribPointer, &countVertexAttribPointer);
    swap(__glewEnableVertexAttribArray, realEnableVertexAttribArray, &countEnableVertexAttribArray);
    swap(__glewDisableVertexAttribArray, realDisableVertexAttribArray, &countDisableVertexAttribArray);
}

// Puts back the pointers the constructor found, then ends the counting.
GlCallCounter::~GlCallCounter()
{
    __glewUseProgram = realUseProgram;
    __glewBlendFuncSeparate = realBlendFuncSeparate;
    __glewBlendEquation = realBlendEquation;
    __glewUniformMatrix3fv = realUniformMatrix3fv;
    __glewUniform4f = realUniform4f;
    __glewUniform1f = realUniform1f;
    __glewUniform2f = realUniform2f;
    __glewVertexAttribPointer = realVertexAttribPointer;
    __glewEnableVertexAttribArray = realEnableVertexAttribArray;
    __glewDisableVertexAttribArray = realDisableVertexAttribArray;
    // The pointer becomes null before the State is freed, since the extern "C" functions go on
    // calling record() after the counter is gone and must find null there.
    delete active.exchange(nullptr, std::memory_order_acq_rel);
}

uint64_t GlCallCounter::count(const Call call) const
{
    return active.load(std::memory_order_acquire)->counts[call].load(std::memory_order_relaxed);
}

// Slots are read one after another, so calls made meanwhile by other threads may be partly
// included. Two glBindTexture and three glDrawArrays calls give 5.
uint64_t GlCallCounter::total() const
{
    uint64_t sum = 0;
    for (const auto& count : active.load(std::memory_order_acquire)->counts)
        sum += count.load(std::memory_order_relaxed);
    return sum;
}

// Wrappers and State stay in place, so counting goes on from zero with the next call.
void GlCallCounter::reset()
{
    State* state = active.load(std::memory_order_acquire);
    for (auto& count : state->counts)
        count.store(0, std::memory_order_relaxed);
    const std::lock_guard lock(state->mutex);
    state->threads.clear();
}

std::set<int16_t> GlCallCounter::threads() const
{
    State* state = active.load(std::memory_order_acquire);
    const std::lock_guard lock(state->mutex);
    // The copy is made while the lock is still held, so the caller can walk it while other threads
    // add to the original.
    return state->threads;
}

} // namespace glcalls

// The GL 1.1 functions of the system library, counted on their way. The graphics libraries are
// linked statically into the test program, so their calls bind to these definitions.
extern "C" {

void GLAPIENTRY glBindTexture(GLenum target, GLuint texture)
{
    // The lookup runs once, on the first call, whether or not a counter lives; later calls reuse
    // the pointer.
    static const auto real = glcalls::next<void (*)(GLenum, GLuint)>("glBindTexture");
    glcalls::record(glcalls::BindTexture);
    real(target, texture);
}

void GLAPIENTRY glTexImage2D(GLenum target, GLint level, GLint internalFormat, GLsizei width, GLsizei height,
    GLint border, GLenum format, GLenum type, const void* pixels)
{
    static const auto real
        = glcalls::next<void (*)(GLenum, GLint, GLint, GLsizei, GLsizei, GLint, GLenum, GLenum, const void*)>(
            "glTexImage2D");
    glcalls::record(glcalls::TexImage2D);
    real(target, level, internalFormat, width, height, border, format, type, pixels);
}

void GLAPIENTRY glTexParameteri(GLenum target, GLenum name, GLint value)
{
    static const auto real = glcalls::next<void (*)(GLenum, GLenum, GLint)>("glTexParameteri");
    glcalls::record(glcalls::TexParameteri);
    real(target, name, value);
}

// Counts calls, not names: asking for four textures at once adds 1.
void GLAPIENTRY glGenTextures(GLsizei count, GLuint* names)
{
    static const auto real = glcalls::next<void (*)(GLsizei, GLuint*)>("glGenTextures");
    glcalls::record(glcalls::GenTextures);
    real(count, names);
}

void GLAPIENTRY glDeleteTextures(GLsizei count, const GLuint* names)
{
    static const auto real = glcalls::next<void (*)(GLsizei, const GLuint*)>("glDeleteTextures");
    glcalls::record(glcalls::DeleteTextures);
    real(count, names);
}

void GLAPIENTRY glBlendFunc(GLenum source, GLenum destination)
{
    static const auto real = glcalls::next<void (*)(GLenum, GLenum)>("glBlendFunc");
    glcalls::record(glcalls::BlendFunc);
    real(source, destination);
}

// A draw adds 1 whatever its vertex count, so this slot gives the number of batches.
void GLAPIENTRY glDrawArrays(GLenum mode, GLint first, GLsizei count)
{
    static const auto real = glcalls::next<void (*)(GLenum, GLint, GLsizei)>("glDrawArrays");
    glcalls::record(glcalls::DrawArrays);
    real(mode, first, count);
}

void GLAPIENTRY glViewport(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto real = glcalls::next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glViewport");
    glcalls::record(glcalls::Viewport);
    real(x, y, width, height);
}

void GLAPIENTRY glScissor(GLint x, GLint y, GLsizei width, GLsizei height)
{
    static const auto real = glcalls::next<void (*)(GLint, GLint, GLsizei, GLsizei)>("glScissor");
    glcalls::record(glcalls::Scissor);
    real(x, y, width, height);
}

void GLAPIENTRY glColorMask(GLboolean red, GLboolean green, GLboolean blue, GLboolean alpha)
{
    static const auto real = glcalls::next<void (*)(GLboolean, GLboolean, GLboolean, GLboolean)>("glColorMask");
    glcalls::record(glcalls::ColorMask);
    real(red, green, blue, alpha);
}

// All capabilities share one slot, and enabling one that is already on counts again.
void GLAPIENTRY glEnable(GLenum capability)
{
    static const auto real = glcalls::next<void (*)(GLenum)>("glEnable");
    glcalls::record(glcalls::Enable);
    real(capability);
}

void GLAPIENTRY glDisable(GLenum capability)
{
    static const auto real = glcalls::next<void (*)(GLenum)>("glDisable");
    glcalls::record(glcalls::Disable);
    real(capability);
}

} // extern "C"
