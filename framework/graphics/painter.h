// The one place that issues draw calls (g_painter). It keeps a record of the GL state it set
// (matrices, texture, colour, opacity, composition mode, blend equation, clip rectangle, alpha
// writes, resolution), so that a setter calls GL only when a value changes, and draws coordinate
// buffers with its built-in programs or a script's. Made and used on the render thread only.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <span>

#include <framework/util/color.h>
#include <framework/util/point.h>
#include <framework/util/rect.h>
#include <framework/util/size.h>

#include "declarations.h"
#include "matrix3.h"

class Painter
{
public:
    enum CompositionMode
    {
        CompositionModeNormal = 0,
        CompositionModeMultiply = 1,
        CompositionModeAdd = 2,
        CompositionModeReplace = 3,
        CompositionModeDestBlending = 4,
        CompositionModeLight = 5,
    };

    // The GL primitive modes of drawCoords.
    enum DrawMode : uint32_t
    {
        Triangles = 0x0004,
        TriangleStrip = 0x0005,
    };

    static constexpr uint32_t BlendEquationAdd = 0x8006; // GL_FUNC_ADD

    // The state of the defaults, at the window's size, applied to GL once.
    Painter();
    ~Painter();
    Painter(const Painter&) = delete;
    Painter& operator=(const Painter&) = delete;

    // The identity stands for no projection given: the target's own, (0, 0) at its top-left corner.
    // A size equal to the current one changes nothing, not even the projection.
    void setResolution(const Size& resolution, const Matrix3& projection = Matrix3());
    // The defaults again, except the bound texture.
    void resetState();
    // Sets all of GL's state to the record again, after GL calls of others.
    void refreshState();

    void setCompositionMode(int mode);
    void setBlendEquation(uint32_t equation);
    // An invalid rectangle clips nothing.
    void setClipRect(const Rect& clipRect);
    void setAlphaWriting(bool enable);
    // Makes the texture's GL texture current (created first when it has none yet); null clears it.
    void setTexture(Texture* texture);
    void setTexture(const TexturePtr& texture) { setTexture(texture.get()); }
    // A bare GL texture with its texture-matrix index; name 0 clears it.
    void setTexture(uint32_t textureId, uint16_t matrixIndex);
    // These are kept and reach GL with the next draw.
    void setColor(const Color& color) { m_color = color; }
    void setOpacity(float opacity) { m_opacity = opacity; }
    // A factor on the opacity of every later drawing, 1 opaque: the map's ghost mode. Set from the
    // logic thread while the render thread draws, so it lives outside the painter's own state.
    static void setGlobalOpacity(float opacity) { s_globalOpacity.store(opacity, std::memory_order_relaxed); }
    static float getGlobalOpacity() { return s_globalOpacity.load(std::memory_order_relaxed); }
    void setTransformMatrix(const Matrix3& matrix) { m_transformMatrix = matrix; }
    // A program of the shader manager or none for the built-in ones. Held, so that a program let
    // go of elsewhere is still alive while the painter may draw with it.
    void setShaderProgram(const PainterShaderProgramPtr& program) { m_shaderProgram = program; }

    void clear(const Color& color);
    // Clears the rectangle only; the clip rectangle stays set to it.
    void clearRect(const Color& color, const Rect& rect);

    // Textured when the buffer has texture coordinates (and then only with a texture set); with
    // the painter's program, else the built-in textured or solid-colour one.
    void drawCoords(const CoordsBuffer& buffer, DrawMode mode = Triangles);
    // The buffer's vertices in the colour, with the built-in solid-colour program whatever program
    // is set.
    void drawSolidColor(const CoordsBuffer& buffer, DrawMode mode = Triangles);
    // A connected line through the points, width pixels thick, in the colour, with the built-in
    // solid-colour program; the painter's colour is left as it was.
    void drawLine(std::span<const PointF> points, int width, const Color& color);

    const Size& getResolution() const { return m_resolution; }
    const Matrix3& getProjectionMatrix() const { return m_projectionMatrix; }
    const Matrix3& getTransformMatrix() const { return m_transformMatrix; }
    const Color& getColor() const { return m_color; }
    float getOpacity() const { return m_opacity; }
    int getCompositionMode() const { return m_compositionMode; }
    uint32_t getBlendEquation() const { return m_blendEquation; }
    const Rect& getClipRect() const { return m_clipRect; }
    bool isAlphaWriting() const { return m_alphaWriting; }
    uint32_t getTextureId() const { return m_textureId; }
    const PainterShaderProgramPtr& getShaderProgram() const { return m_shaderProgram; }

    // The built-in programs.
    const PainterShaderProgramPtr& getTexturedProgram() const { return m_drawTexturedProgram; }
    const PainterShaderProgramPtr& getSolidColorProgram() const { return m_drawSolidColorProgram; }
    const PainterShaderProgramPtr& getTextureShapedProgram() const { return m_drawTextureShapedProgram; }
    const PainterShaderProgramPtr& getPlainColorProgram() const { return m_drawPlainColorProgram; }

private:
    static PainterShaderProgramPtr makeProgram(std::string_view vertexSource, std::string_view fragmentSource);
    void draw(PainterShaderProgram& program, const CoordsBuffer& buffer, DrawMode mode);
    void applyCompositionMode() const;
    void applyClipRect() const;

    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    // Owned by the texture manager; null stands for the identity.
    const Matrix3* m_textureMatrix { nullptr };
    uint32_t m_blendEquation { BlendEquationAdd };
    bool m_alphaWriting { false };
    uint32_t m_textureId { 0 };
    float m_opacity { 1.0f };
    static inline std::atomic<float> s_globalOpacity { 1.0f };
    PainterShaderProgramPtr m_shaderProgram;
    int m_compositionMode { CompositionModeNormal };
    Color m_color { Color::white };
    Size m_resolution { -1, -1 };
    Rect m_clipRect;
    PainterShaderProgram* m_drawProgram { nullptr };

    PainterShaderProgramPtr m_drawTexturedProgram;
    PainterShaderProgramPtr m_drawSolidColorProgram;
    PainterShaderProgramPtr m_drawTextureShapedProgram;
    PainterShaderProgramPtr m_drawPlainColorProgram;
    // The vertices of the last line, kept so that lines drawn every frame allocate nothing.
    std::unique_ptr<CoordsBuffer> m_lineCoords;
};

// Between Graphics::init and Graphics::terminate; null otherwise.
extern Painter* g_painter;
