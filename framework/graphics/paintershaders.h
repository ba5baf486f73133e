// The GLSL pieces of the painter's built-in programs. Each program joins a vertex pair and a
// fragment pair in the order given; the shader manager builds the programs scripts make on the
// same vertex pair. Written without a version line: the shader adds its precision defines.
#pragma once

#include <string>
#include <string_view>

namespace PainterShaders {

inline constexpr std::string_view MainWithTexCoordsVertex = R"glsl(
attribute highp vec2 a_TexCoord;
uniform highp mat3 u_TextureMatrix;
varying highp vec2 v_TexCoord;
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
    v_TexCoord = (u_TextureMatrix * vec3(a_TexCoord,1.0)).xy;
}
)glsl";

inline constexpr std::string_view MainVertex = R"glsl(
highp vec4 calculatePosition();
void main()
{
    gl_Position = calculatePosition();
}
)glsl";

inline constexpr std::string_view PositionVertex = R"glsl(
attribute highp vec2 a_Vertex;
uniform highp mat3 u_TransformMatrix;
uniform highp mat3 u_ProjectionMatrix;
highp vec4 calculatePosition()
{
    return vec4(u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0), 1.0);
}
)glsl";

inline constexpr std::string_view MainFragment = R"glsl(
uniform lowp float u_Opacity;
lowp vec4 calculatePixel();
void main()
{
    gl_FragColor = calculatePixel();
    gl_FragColor.a *= u_Opacity;
}
)glsl";

inline constexpr std::string_view TextureSrcFragment = R"glsl(
varying mediump vec2 v_TexCoord;
uniform lowp vec4 u_Color;
uniform sampler2D u_Tex0;
lowp vec4 calculatePixel()
{
    return texture2D(u_Tex0, v_TexCoord) * u_Color;
}
)glsl";

inline constexpr std::string_view SolidColorFragment = R"glsl(
uniform lowp vec4 u_Color;
lowp vec4 calculatePixel()
{
    return u_Color;
}
)glsl";

inline constexpr std::string_view TextureShapedFragment = R"glsl(
uniform vec4 u_Color;
varying vec2 v_TexCoord;
uniform sampler2D u_Tex0;
vec4 calculatePixel()
{
    if (texture2D(u_Tex0, v_TexCoord).a > 0.01)
        return u_Color;
    return vec4(0,0,0,0);
}
)glsl";

inline constexpr std::string_view PlainVertex = R"glsl(
attribute vec2 a_Vertex;
uniform mat3 u_TransformMatrix;
uniform mat3 u_ProjectionMatrix;
void main()
{
    gl_Position = vec4((u_ProjectionMatrix * u_TransformMatrix * vec3(a_Vertex.xy, 1.0)).xy, 1.0, 1.0);
}
)glsl";

inline constexpr std::string_view PlainFragment = R"glsl(
uniform vec4 u_Color;
void main()
{
    gl_FragColor = u_Color;
}
)glsl";

inline std::string join(const std::string_view first, const std::string_view second)
{
    std::string text(first);
    text += second;
    return text;
}

} // namespace PainterShaders
