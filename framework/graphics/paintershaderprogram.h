// A shader program the painter draws with: the built-in ones and those scripts create through the
// shader manager. It binds the painter's attributes, knows the painter's uniforms by slot and keeps
// the value it last uploaded of each, so that a draw with unchanged state uploads nothing. Render
// thread, except what scripts call, which is posted there.
#pragma once

#include <vector>

#include <framework/util/color.h>
#include <framework/util/size.h>

#include "matrix3.h"
#include "shaderprogram.h"

class PainterShaderProgram : public ShaderProgram
{
public:
    enum Uniform
    {
        ProjectionMatrixUniform = 0,
        TextureMatrixUniform = 1,
        ColorUniform = 2,
        OpacityUniform = 3,
        TimeUniform = 4,
        Tex0Uniform = 5,
        Tex1Uniform = 6,
        Tex2Uniform = 7,
        Tex3Uniform = 8,
        ResolutionUniform = 9,
        TransformMatrixUniform = 10,
        // The game's uniforms, set up by the shader manager for the shaders scripts make.
        OutfitIdUniform = 11,
        MountIdUniform = 12,
        ItemIdUniform = 13,
        MapZoomUniform = 14,
        MapWalkOffsetUniform = 15,
        MapCenterCoordUniform = 16,
        MapGlobalCoordUniform = 17,
        TextOffsetUniform = 18,
        TextCenterUniform = 19,
    };

    enum Attribute
    {
        VertexAttribute = 0,
        TextureCoordAttribute = 1,
    };

    static constexpr size_t MaxMultiTextures = 3;

    PainterShaderProgram();

    // Binds the attributes, links, and on success fills the uniform slots and uploads the values
    // kept so far.
    bool link() override;
    virtual void setupUniforms();

    // Each uploads only a value that differs from the one uploaded last; the program must be bound.
    void setTransformMatrix(const Matrix3& matrix);
    void setProjectionMatrix(const Matrix3& matrix);
    // Null stands for the identity.
    void setTextureMatrix(const Matrix3* matrix);
    void setColor(const Color& color);
    void setOpacity(float opacity);
    void setResolution(const Size& resolution);
    // A float or vec2 uniform of a slot (the map uniforms); the program must be bound.
    using ShaderProgram::setUniformValue;
    void setUniformValue(Uniform slot, float x, float y);
    // Seconds since the program was made or last linked.
    void updateTime();

    // An extra texture on the next free unit (1 to 3), drawn smooth and repeated. Any thread: the
    // work runs on the render thread.
    void addMultiTexture(const std::string& file);
    // Binds the extra textures to units 1, 2, 3 and makes unit 0 active again.
    void bindMultiTextures() const;
    size_t getMultiTextureCount() const { return m_multiTextures.size(); }

    // The shader manager's number for the program, 0 for none.
    uint8_t getId() const { return m_id; }
    void setId(uint8_t id) { m_id = id; }
    // Whether the draw pools draw with this shader through a frame buffer of their own.
    bool isUsingFramebuffer() const { return m_useFramebuffer; }
    void setUseFramebuffer(bool useFramebuffer) { m_useFramebuffer = useFramebuffer; }

private:
    void addMultiTextureNow(const std::string& file);

    float m_startTime;
    float m_opacity { 1.0f };
    float m_time { 0.0f };
    Color m_color { Color::white };
    Matrix3 m_transformMatrix;
    Matrix3 m_projectionMatrix;
    // Of the texture matrix uploaded last, by hash: a matrix is known by its values, so a matrix
    // list made again at another address is never taken for the old one.
    uint64_t m_textureMatrixHash { Matrix3::IdentityHash };
    Size m_resolution { -1, -1 };
    std::vector<TexturePtr> m_multiTextures;
    uint8_t m_id { 0 };
    bool m_useFramebuffer { false };
};
