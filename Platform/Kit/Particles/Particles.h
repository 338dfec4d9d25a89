#pragma once
// Particle emitters and particle tanks as data.  A particle atomic carries
// particle data: its emitters, each with the properties read from the model
// and the particle tank that would draw it.  Tank flags, blend, orientation,
// texture, colour and point size are kept for the program's particle
// renderer.
//
// Emitters simulate their particles in world space: Update ages and moves
// the live particles (gravity pulls them), drops the dead ones and, while
// the emit flag is set, emits new ones at the emitter's rate from its shape
// placed by the atomic's frame, each with its life, direction within the
// cone and speed drawn from the emitter's own 15-bit random source (seeded
// with its random seed when it has one).  Colour and size blend from start
// to end over a particle's life; the tank holds the live particles for
// drawing.  A particle atomic draws its emitters' tanks in place of its
// geometry.
//
// A tank keeps a device copy of its particles for drawing: UpdateDeviceBuffers
// fills a vertex buffer from the locked properties of the first
// GetActiveCount() particles, in the fixed-function layout the tank's data
// flags give (position, normal, point size, colour, texture coordinates):
// one vertex a particle for point sprites, else four a particle (a quad of
// the particle's size, turned by the tank's orientation when one is set,
// facing the current camera otherwise), drawn with the shared index buffer
// as two triangles a quad (indices relative to the run's first vertex).

#include <array>
#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/Rand15.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {

class Atomic;
class Texture;

// Emitter flags.
inline constexpr uint32_t EMITTER_EMIT = 0x08, EMITTER_LOOP = 0x10;
// Emitter shapes.
inline constexpr uint32_t EMITTER_SHAPE_POINT = 0, EMITTER_SHAPE_BOX = 1, EMITTER_SHAPE_SPHERE = 2;
// Particles one tank may hold (the model reader refuses more).
inline constexpr uint32_t kMaxTankParticles = 65535;

struct EmitterProps {
    uint32_t flags = EMITTER_EMIT;
    uint32_t maxParticles = 0;
    uint32_t shape = EMITTER_SHAPE_POINT;
    Vec3 extent{0, 0, 0};
    float rate = 0, rateVariance = 0;
    float life = 0, lifeVariance = 0;
    Vec3 direction{0, 0, 1};
    float coneAngle = 0, speed = 0, speedVariance = 0;
    Vec3 gravity{0, 0, 0};
    RGBA colourStart{255, 255, 255, 255}, colourEnd{255, 255, 255, 255};
    float sizeStart = 1, sizeEnd = 1;
    std::string texture;
    uint8_t srcBlend = 5, dstBlend = 2;
    bool hasRandomSeed = false;
    uint32_t randomSeed = 0;
    bool pointSprites = false;
};

// Data flags of a tank (which per-particle values it keeps).
inline constexpr uint32_t PTANK_DATA_POSITION = 0x1, PTANK_DATA_SIZE = 0x2, PTANK_DATA_UV = 0x4,
                          PTANK_DATA_COLOR = 0x8, PTANK_DATA_NORMAL = 0x10;
// Every particle's corners take their texture coordinates from the tank's
// one pair (SetConstantUVs) rather than from a per-particle property; the
// device copy carries them as with PTANK_DATA_UV.
inline constexpr uint32_t PTANK_DATA_CONSTANT_UV = 0x20;
// Tank flags.
inline constexpr uint32_t PTANK_POINTSIZE = 0x4, PTANK_MATRIXSET = 0x8000, PTANK_BLENDSET = 0x10000000;

class PTank {
public:
    static PTank* Create(int maxParticles, uint32_t dataFlags, uint32_t platformFlags);
    static bool Destroy(PTank* tank);
    PTank* Clone() const;

    uint32_t& Flags() { return m_Flags; }
    uint32_t VertexDataFlags() const { return m_DataFlags; }
    uint32_t PlatformFlags() const { return m_PlatformFlags; }
    int GetMaxParticles() const { return m_MaxParticles; }
    int GetActiveCount() const { return m_Active; }
    // Sets the blend and the BLENDSET flag.
    void SetBlend(uint8_t src, uint8_t dst);
    void GetBlend(uint8_t* src, uint8_t* dst) const;
    // Sets the orientation and the MATRIXSET flag.
    void SetOrientation(const Matrix& orientation);
    const Matrix& GetOrientation() const { return m_Orientation; }
    // Counts the texture up (and the old one down).
    void SetTexture(Texture* texture);
    Texture* GetTexture() const { return m_Texture; }
    void SetConstantColour(const RGBA& colour) { m_Colour = colour; }
    RGBA GetConstantColour() const { return m_Colour; }
    // The corners' texture coordinates under PTANK_DATA_CONSTANT_UV: (u0, v0)
    // and (u1, v1), (0, 0) and (1, 1) unless set.
    void SetConstantUVs(const Vec2& first, const Vec2& second) { m_ConstantUVs = {first.x, first.y, second.x, second.y}; }
    void SetPointSize(float size) { m_PointSize = size; }
    float GetPointSize() const { return m_PointSize; }
    // How many particles are live (the emitters' count; tests set it).
    void SetActiveCount(int count);
    // Point sprites (platform flag PTANK_POINTSIZE) or quads.
    bool DrawsPointSprites() const { return (m_PlatformFlags & PTANK_POINTSIZE) != 0; }
    float GetMaxPointSize() const { return kMaxPointSize; }
    static constexpr float kMaxPointSize = 64.0f;

    // The vertex layout of the device copy: fixed-function format and bytes
    // a vertex.
    uint32_t VertexFormat() const;
    uint32_t VertexStride() const;
    // Vertices a particle in the device copy (1 or 4).
    uint32_t VerticesPerParticle() const { return DrawsPointSprites() ? 1u : 4u; }
    // Fills the device copy; false (with the last error) without a device or
    // when a buffer cannot be made or locked.
    bool UpdateDeviceBuffers();
    Gfx::IVertexBuffer* VertexBuffer() const { return m_Vertices.Get(); }
    // Six indices a quad for kMaxQuadsPerRun quads (null for point sprites).
    Gfx::IIndexBuffer* IndexBuffer() const { return m_Indices.Get(); }
    static constexpr uint32_t kMaxQuadsPerRun = 16383;
    // Runs the render callback (nothing without one).
    bool Render();
    // The per-particle values of one PTANK_DATA_* property (allocated on the
    // first lock): `stride` bytes apart, GetMaxParticles() of them.
    bool Lock(uint32_t property, void** data, uint32_t* stride);
    void Unlock() {}

    using RenderCallBack = bool (*)(PTank* tank, void* data);
    void SetRenderCallBack(RenderCallBack callback, void* data);
    RenderCallBack GetRenderCallBack() const { return m_Callback; }
    void* GetRenderCallBackData() const { return m_CallbackData; }

private:
    PTank() = default;
    ~PTank();

    int m_MaxParticles = 0;
    uint32_t m_DataFlags = 0, m_PlatformFlags = 0, m_Flags = 0;
    uint8_t m_Src = 5, m_Dst = 2;
    Matrix m_Orientation = MatrixIdentityKit();
    Texture* m_Texture = nullptr;
    RGBA m_Colour{255, 255, 255, 255};
    float m_PointSize = 1.0f;
    std::array<float, 4> m_ConstantUVs{0.0f, 0.0f, 1.0f, 1.0f};
    int m_Active = 0;
    std::vector<std::vector<uint8_t>> m_Properties;  // by property bit
    RenderCallBack m_Callback = nullptr;
    void* m_CallbackData = nullptr;
    ComPtr<Gfx::IVertexBuffer> m_Vertices;
    uint32_t m_VertexBytes = 0;
    ComPtr<Gfx::IIndexBuffer> m_Indices;
};

// One step of a simulation is at most this long; longer updates (a pre-run)
// emit their particles spread over the whole time.
inline constexpr float kMaxEmitterStep = 10.0f;

class Emitter {
public:
    explicit Emitter(const EmitterProps& props);
    ~Emitter();
    Emitter(const Emitter&) = delete;
    Emitter& operator=(const Emitter&) = delete;
    // The same properties, tank and update callback, without live
    // particles.
    Emitter* Clone() const;

    EmitterProps& Props() { return m_Props; }
    uint32_t& Flags() { return m_Props.flags; }
    uint32_t GetLiveCount() const { return static_cast<uint32_t>(m_Live.size()); }
    PTank* GetTank() const { return m_Tank; }
    bool HasRandomSeedProperty() const { return m_Props.hasRandomSeed; }
    // Also restarts the emitter's random source.
    void SetRandomSeed(uint32_t seed);

    // Advances the particles by `seconds` (nothing for 0, less than 0 or
    // not a number; at most kMaxEmitterStep), emitting from the shape
    // placed by `placement`, and fills the tank.
    void Update(const Matrix& placement, float seconds);
    // The sphere around the live particles (false when there are none).
    bool GetBounds(Sphere* bounds) const;

    // Called at the end of every update that advanced the particles (after
    // they moved and the new ones were emitted, before the tank is filled);
    // it may move them.  Empty: none.
    using UpdateCallBack = std::function<void(Emitter& emitter)>;
    void SetUpdateCallBack(UpdateCallBack callback) { m_UpdateCallBack = std::move(callback); }
    bool HasUpdateCallBack() const { return static_cast<bool>(m_UpdateCallBack); }
    // Moves every live particle by `offset` (not finite: nothing).
    void MoveParticles(const Vec3& offset);

private:
    struct Particle {
        Vec3 position;
        Vec3 velocity;
        float age;
        float life;
    };
    float Random();  // 0 .. 1
    float Spread(float value, float variance) { return value + variance * (2.0f * Random() - 1.0f); }
    void Emit(const Matrix& placement, float age);
    void FillTank();

    EmitterProps m_Props;
    PTank* m_Tank = nullptr;
    std::vector<Particle> m_Live;
    float m_Carry = 0.0f;  // the part of a particle the rate owes
    Rand15 m_Random;
    UpdateCallBack m_UpdateCallBack;
};

struct ParticleData {
    std::vector<std::unique_ptr<Emitter>> emitters;
    ParticleData* Clone() const;
};

// Advances every emitter of a particle atomic by `seconds`, placed by the
// atomic's frame, and makes the atomic's world bounding sphere hold its
// live particles and its frame's position.  Nothing for other atomics.
void ParticleAtomicUpdate(Atomic* atomic, float seconds);
// The live particles of all the atomic's emitters (0 for other atomics).
uint32_t ParticleAtomicLiveCount(Atomic* atomic);
// Sets or clears the emit flag of every emitter of the atomic.
void ParticleAtomicSetEmitting(Atomic* atomic, bool emitting);
// Runs the render callback of every emitter's tank; true when all drew.
bool ParticleAtomicRender(Atomic* atomic);

}  // namespace Platform::Kit
