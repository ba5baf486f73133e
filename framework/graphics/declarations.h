// Forward declarations and shared-pointer aliases of the graphics layer.
#pragma once

#include <cstdint>
#include <memory>

class BitmapFont;
class Image;
class ApngDecoder;
class GifDecoder;
class JpegDecoder;
class DrawPool;
class DrawPoolManager;
class Graphics;
class ParticleManager;
class ParticleType;
class Particle;
class ParticleEmitter;
class ParticleAffector;
class ParticleSystem;
class ParticleEffect;
class ParticleEffectType;
class ParticleBatch;
class CoordsBuffer;
class Matrix3;
class Texture;
class AnimatedTexture;
class TextureManager;
class FrameBuffer;
class Shader;
class ShaderProgram;
class PainterShaderProgram;
class Painter;
class ShaderManager;
struct AtlasRegion;
class TextureAtlas;

// Markup nodes reach the particle loaders by pointer only; the graphics headers include no markup
// header.
class QVMLNode;
using QVMLNodePtr = std::shared_ptr<QVMLNode>;

// The draw pool a drawing goes to; LAST also stands for "no pool selected".
enum DrawPoolType : uint8_t
{
    MAP = 0,
    CREATURE_INFORMATION = 1,
    LIGHT = 2,
    FOREGROUND_MAP = 3,
    FOREGROUND = 4,
    LAST = 5,
};

using BitmapFontPtr = std::shared_ptr<BitmapFont>;
using ImagePtr = std::shared_ptr<Image>;
using CoordsBufferPtr = std::shared_ptr<CoordsBuffer>;
using TexturePtr = std::shared_ptr<Texture>;
using AnimatedTexturePtr = std::shared_ptr<AnimatedTexture>;
using FrameBufferPtr = std::shared_ptr<FrameBuffer>;
using ShaderPtr = std::shared_ptr<Shader>;
using ShaderProgramPtr = std::shared_ptr<ShaderProgram>;
using PainterShaderProgramPtr = std::shared_ptr<PainterShaderProgram>;
using ParticleTypePtr = std::shared_ptr<ParticleType>;
using ParticlePtr = std::shared_ptr<Particle>;
using ParticleEmitterPtr = std::shared_ptr<ParticleEmitter>;
using ParticleAffectorPtr = std::shared_ptr<ParticleAffector>;
using ParticleSystemPtr = std::shared_ptr<ParticleSystem>;
using ParticleEffectPtr = std::shared_ptr<ParticleEffect>;
using ParticleEffectTypePtr = std::shared_ptr<ParticleEffectType>;
