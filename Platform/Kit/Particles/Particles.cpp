/*
 * Simulates particle emitters on the processor and turns their live particles into vertices.
 * ParticleAtomicUpdate drives each emitter of an atomic: Update ages and moves the live particles,
 * Emit adds new ones, and FillTank copies the result into the property arrays of the emitter's
 * PTank. UpdateDeviceBuffers then expands those arrays into quads or point sprites, so it has to
 * run after the update whose particles are to be seen. ParticleAtomicRender only runs the render
 * callback of each tank that has active particles. Particles are kept in world space, so once
 * emitted they don't follow the emitter's frame.
 */
#include "Platform/Kit/Particles/Particles.h"

#include <algorithm>
#include <cmath>

#include <cstring>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"

namespace Platform::Kit {

namespace {
// Bytes for one particle: three floats of position or normal, two of size, four of texture
// coordinates, or four colour bytes. FillTank and UpdateDeviceBuffers step through the arrays with
// the same numbers written out, so a change here must be made there too.
uint32_t PTankPropertyStride(uint32_t property) {
    switch (property) {
        case PTANK_DATA_POSITION: return 12;
        case PTANK_DATA_SIZE: return 8;
        case PTANK_DATA_UV: return 16;
        case PTANK_DATA_COLOR: return 4;
        case PTANK_DATA_NORMAL: return 12;
        default: return 0;
    }
}
// Takes exactly one property bit and gives its place in m_Properties: bit value 4 gives slot 2.
// Zero or several bits together give -1.
int PTankPropertySlot(uint32_t property) {
    for (int i = 0; i < 5; ++i) {
        if (property == (1u << i)) return i;
    }
    return -1;
}
}  // namespace

// Returns null with an error set when the count is negative or too large. A tank of zero particles
// is allowed.
PTank* PTank::Create(int maxParticles, uint32_t dataFlags, uint32_t platformFlags) {
    if (maxParticles < 0 || static_cast<uint32_t>(maxParticles) > kMaxTankParticles) {
        SetError(0, ERR_INVALID_ARGUMENT, "a particle tank holds at most 65535 particles");
        return nullptr;
    }
    auto* tank = new PTank;
    tank->m_MaxParticles = maxParticles;
    tank->m_DataFlags = dataFlags;
    tank->m_PlatformFlags = platformFlags;
    // Five empty arrays, one for each slot. Their memory is only taken when Lock is first called
    // for a property.
    tank->m_Properties.resize(5);
    return tank;
}

// Gives back the texture reference taken by SetTexture or Clone.
PTank::~PTank() { Texture::Destroy(m_Texture); }

// Null is accepted and answered with false.
bool PTank::Destroy(PTank* tank) {
    delete tank;
    return tank != nullptr;
}

// Copies the settings and the property arrays. The texture pointer is copied as it stands, so it
// needs a reference of its own, or two destructors would give back one reference. The index buffer
// needs no such care as the vertex buffer, since its content is the same for every tank.
PTank* PTank::Clone() const {
    auto* tank = new PTank(*this);
    if (tank->m_Texture != nullptr) tank->m_Texture->AddRef();
    tank->m_Vertices = ComPtr<Gfx::IVertexBuffer>();  // each tank fills its own copy
    // A size of zero matches no real buffer, so the copy creates its own at its first update.
    tank->m_VertexBytes = 0;
    return tank;
}

// The flag marks a blend that was set by call. The Emitter constructor clears it again for the
// blend that comes from the model.
void PTank::SetBlend(uint8_t src, uint8_t dst) {
    m_Src = src;
    m_Dst = dst;
    m_Flags |= PTANK_BLENDSET;
}

void PTank::GetBlend(uint8_t* src, uint8_t* dst) const {
    if (src != nullptr) *src = m_Src;
    if (dst != nullptr) *dst = m_Dst;
}

// From now on UpdateDeviceBuffers takes the particles' right and up axes from this matrix and no
// longer from the camera.
void PTank::SetOrientation(const Matrix& orientation) {
    m_Orientation = orientation;
    m_Flags |= PTANK_MATRIXSET;
}

// The new reference is taken before the old one is dropped. In the other order, setting the same
// texture again could destroy it when the tank held the last reference.
void PTank::SetTexture(Texture* texture) {
    if (texture != nullptr) texture->AddRef();
    Texture::Destroy(m_Texture);
    m_Texture = texture;
}

bool PTank::Lock(uint32_t property, void** data, uint32_t* stride) {
    const int slot = PTankPropertySlot(property);
    // The property must be a single bit that the tank was created with.
    if (slot < 0 || (m_DataFlags & property) == 0 || data == nullptr) {
        return SetError(0, ERR_INVALID_ARGUMENT, "the tank keeps no such property");
    }
    std::vector<uint8_t>& bytes = m_Properties[static_cast<size_t>(slot)];
    const uint32_t s = PTankPropertyStride(property);
    // The array is made once, zeroed and at full capacity, so the pointer stays good for the life
    // of the tank. For 64 particles the sizes take 8 * 64 = 512 bytes. At least one entry is made,
    // so that a tank of zero particles doesn't give a null pointer.
    if (bytes.empty()) bytes.assign(size_t{s} * static_cast<size_t>(std::max(m_MaxParticles, 1)), 0);
    *data = bytes.data();
    if (stride != nullptr) *stride = s;
    return true;
}

// Create never lets the maximum be negative, which std::clamp relies on for its bounds to be in
// order.
void PTank::SetActiveCount(int count) { m_Active = std::clamp(count, 0, m_MaxParticles); }

uint32_t PTank::VertexFormat() const {
    uint32_t fvf = Gfx::FVF_XYZ;
    if ((m_DataFlags & PTANK_DATA_NORMAL) != 0) fvf |= Gfx::FVF_NORMAL;
    if ((m_DataFlags & PTANK_DATA_COLOR) != 0) fvf |= Gfx::FVF_DIFFUSE;
    // A constant UV has no array but still needs texture coordinates in each vertex.
    if ((m_DataFlags & (PTANK_DATA_UV | PTANK_DATA_CONSTANT_UV)) != 0) fvf |= Gfx::FVF_TEX1;
    if (DrawsPointSprites()) fvf |= Gfx::FVF_PSIZE;
    return fvf;
}

// An emitter's tank drawn as quads has position, colour and one UV pair: 12 + 4 + 8 = 24 bytes.
// Point sprites add 4 for the size.
uint32_t PTank::VertexStride() const { return Gfx::FvfVertexSize(VertexFormat()); }

// Needs a started engine. Creates the buffers when they are missing or don't fit, then writes the
// vertices of the active particles. It returns false with an error set when a buffer can't be made
// or locked.
bool PTank::UpdateDeviceBuffers() {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "drawing needs a started engine");
    const uint32_t stride = VertexStride();
    const uint32_t perParticle = VerticesPerParticle();
    // Sized for the full capacity and not for the active count, so the buffer is replaced only
    // when the capacity or the vertex format changes. At 24 bytes a vertex and four vertices a
    // particle, 64 particles need 6144 bytes.
    const uint32_t bytes = stride * perParticle * static_cast<uint32_t>(std::max(m_MaxParticles, 1));
    if (!m_Vertices || m_VertexBytes != bytes) {
        m_Vertices = ComPtr<Gfx::IVertexBuffer>();
        if (Failed(device->CreateVertexBuffer(bytes, Gfx::USAGE_WRITEONLY, VertexFormat(), Gfx::POOL_MANAGED,
                                              m_Vertices.ReleaseAndGetAddressOf()))) {
            // Left empty after a failure, so the next call tries again.
            m_Vertices = ComPtr<Gfx::IVertexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's vertex buffer could not be created");
        }
        m_VertexBytes = bytes;
    }
    // The indices don't depend on the particles, so they are written once. Point sprites have one
    // vertex each and need none.
    if (!DrawsPointSprites() && !m_Indices) {
        // Six indices of two bytes for each quad. The highest index is q * 4 + 3, which must fit
        // in 16 bits, so kMaxQuadsPerRun may be at most 16384.
        const uint32_t count = kMaxQuadsPerRun * 6;
        if (Failed(device->CreateIndexBuffer(count * 2, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16, Gfx::POOL_MANAGED,
                                             m_Indices.ReleaseAndGetAddressOf()))) {
            m_Indices = ComPtr<Gfx::IIndexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's index buffer could not be created");
        }
        void* data = nullptr;
        if (Failed(m_Indices->Lock(0, 0, &data, 0)) || data == nullptr) {
            // Dropped, because a buffer that was created but never filled would pass for a
            // finished one at the next call.
            m_Indices = ComPtr<Gfx::IIndexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's index buffer could not be locked");
        }
        auto* index = static_cast<uint16_t*>(data);
        for (uint32_t q = 0; q < kMaxQuadsPerRun; ++q) {
            const uint16_t b = static_cast<uint16_t>(q * 4);
            // Two triangles with the same winding: quad 1 gives 4, 5, 6 and 5, 7, 6.
            const uint16_t quad[6] = {b, static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 2),
                                      static_cast<uint16_t>(b + 1), static_cast<uint16_t>(b + 3),
                                      static_cast<uint16_t>(b + 2)};
            std::memcpy(index + size_t{q} * 6, quad, sizeof quad);
        }
        m_Indices->Unlock();
    }
    void* out = nullptr;
    if (Failed(m_Vertices->Lock(0, 0, &out, 0)) || out == nullptr) {
        return SetError(0, ERR_DEVICE, "the tank's vertex buffer could not be locked");
    }
    // The properties (each may be missing: defaults then).
    auto property = [&](uint32_t bit) -> const uint8_t* {
        void* data = nullptr;
        // The flag is tested before Lock is called, so a property the tank doesn't keep leads to a
        // default and not to an error.
        if ((m_DataFlags & bit) == 0 || !Lock(bit, &data, nullptr)) return nullptr;
        return static_cast<const uint8_t*>(data);
    };
    const uint8_t* positions = property(PTANK_DATA_POSITION);
    const uint8_t* sizes = property(PTANK_DATA_SIZE);
    const uint8_t* uvs = property(PTANK_DATA_UV);
    const uint8_t* colours = property(PTANK_DATA_COLOR);
    const uint8_t* normals = property(PTANK_DATA_NORMAL);
    Vec3 right{1, 0, 0}, up{0, 1, 0};
    // An orientation set by call wins over the camera. With neither, the quads lie in the plane of
    // the world's x and y axes.
    if ((m_Flags & PTANK_MATRIXSET) != 0) {
        right = m_Orientation.right;
        up = m_Orientation.up;
    } else if (Camera* camera = Camera::GetCurrentCamera()) {
        if (Frame* frame = camera->GetFrame()) {
            // The camera's own axes make every quad face the view.
            right = frame->GetLTM()->right;
            up = frame->GetLTM()->up;
        }
    }
    // Packs alpha, red, green and blue from the highest byte down, as the device wants a diffuse
    // colour: red 30, green 60, blue 200, alpha 128 gives 0x801E3CC8.
    const uint32_t colourWord = (uint32_t{m_Colour.alpha} << 24) | (uint32_t{m_Colour.red} << 16) |
                                (uint32_t{m_Colour.green} << 8) | m_Colour.blue;
    auto* base = static_cast<uint8_t*>(out);
    for (int i = 0; i < m_Active; ++i) {
        Vec3 centre{0, 0, 0};
        // Copied with memcpy because the properties are kept as plain bytes.
        if (positions != nullptr) std::memcpy(&centre, positions + size_t(i) * 12, 12);
        float size[2] = {m_PointSize, m_PointSize};
        if (sizes != nullptr) std::memcpy(size, sizes + size_t(i) * 8, 8);
        float uv[4] = {m_ConstantUVs[0], m_ConstantUVs[1], m_ConstantUVs[2], m_ConstantUVs[3]};
        if (uvs != nullptr) std::memcpy(uv, uvs + size_t(i) * 16, 16);
        uint32_t colour = colourWord;
        if (colours != nullptr) {
            const uint8_t* c = colours + size_t(i) * 4;  // red, green, blue, alpha
            colour = (uint32_t{c[3]} << 24) | (uint32_t{c[0]} << 16) | (uint32_t{c[1]} << 8) | c[2];
        }
        Vec3 normal{0, 0, 1};
        if (normals != nullptr) std::memcpy(&normal, normals + size_t(i) * 12, 12);
        const float hw = size[0] * 0.5f, hh = size[1] * 0.5f;
        for (uint32_t corner = 0; corner < perParticle; ++corner) {
            Vec3 p = centre;
            float u = uv[0], v = uv[1];
            if (!DrawsPointSprites()) {
                // Bit 0 of the corner chooses left or right and bit 1 bottom or top, so the
                // corners run bottom left, bottom right, top left, top right. The index pattern
                // above counts on this order.
                const float sx = (corner & 1) != 0 ? 1.0f : -1.0f, sy = (corner & 2) != 0 ? 1.0f : -1.0f;
                p = centre + right * (sx * hw) + up * (sy * hh);
                // The four values are left, top, right, bottom, with v growing downwards. For {0,
                // 0, 1, 1} the top left corner, number 2, gets (0, 0) and the bottom right, number
                // 1, gets (1, 1).
                u = (corner & 1) != 0 ? uv[2] : uv[0];
                v = (corner & 2) != 0 ? uv[1] : uv[3];
            }
            // Corner 1 of particle 2 is vertex 9, at byte 216 for a stride of 24.
            uint8_t* at = base + (size_t(i) * perParticle + corner) * stride;
            std::memcpy(at, &p, 12);
            at += 12;
            // The fields must follow the fixed order of the vertex format: position, normal, point
            // size, colour, texture coordinates. A field is written only under the condition that
            // put it in VertexFormat, or all later ones would be shifted.
            if ((m_DataFlags & PTANK_DATA_NORMAL) != 0) {
                std::memcpy(at, &normal, 12);
                at += 12;
            }
            if (DrawsPointSprites()) {
                // A point sprite is square: the first size counts and the second is ignored.
                std::memcpy(at, &size[0], 4);
                at += 4;
            }
            if ((m_DataFlags & PTANK_DATA_COLOR) != 0) {
                std::memcpy(at, &colour, 4);
                at += 4;
            }
            if ((m_DataFlags & (PTANK_DATA_UV | PTANK_DATA_CONSTANT_UV)) != 0) {
                const float t[2] = {u, v};
                std::memcpy(at, t, 8);
            }
        }
    }
    m_Vertices->Unlock();
    return true;
}

// A tank without a callback draws nothing and counts as a success.
bool PTank::Render() { return m_Callback != nullptr ? m_Callback(this, m_CallbackData) : true; }

void PTank::SetRenderCallBack(RenderCallBack callback, void* data) {
    m_Callback = callback;
    m_CallbackData = data;
}

// Without a seed from the model the sequence starts at 1, so such emitters behave the same in each
// run.
Emitter::Emitter(const EmitterProps& props) : m_Props(props), m_Random(props.hasRandomSeed ? props.randomSeed : 1u) {
    const uint32_t data = PTANK_DATA_POSITION | PTANK_DATA_COLOR | PTANK_DATA_SIZE | PTANK_DATA_UV;
    // Limited first, so that a model asking for too many particles gets the largest tank and not a
    // failed Create.
    m_Tank = PTank::Create(static_cast<int>(std::min(props.maxParticles, kMaxTankParticles)), data,
                           props.pointSprites ? PTANK_POINTSIZE : 0);
    if (m_Tank != nullptr) {
        m_Tank->SetBlend(props.srcBlend, props.dstBlend);
        m_Tank->Flags() &= ~PTANK_BLENDSET;  // the model's blend, not one the program set
    }
}

Emitter::~Emitter() { PTank::Destroy(m_Tank); }

// The copy begins without live particles and with its random sequence at the start. The tank its
// constructor made is replaced by a clone of this one, which carries over texture, blend and
// callback.
Emitter* Emitter::Clone() const {
    auto* copy = new Emitter(m_Props);
    PTank::Destroy(copy->m_Tank);
    copy->m_Tank = m_Tank != nullptr ? m_Tank->Clone() : nullptr;
    // The cloned arrays still hold the particles of the original, so the count is set to zero to
    // keep them from being drawn.
    if (copy->m_Tank != nullptr) copy->m_Tank->SetActiveCount(0);
    copy->m_UpdateCallBack = m_UpdateCallBack;
    return copy;
}

// The seed is kept in the properties as well as given to the generator. The same seed and the same
// steps repeat the same particles.
void Emitter::SetRandomSeed(uint32_t seed) {
    m_Props.randomSeed = seed;
    m_Random.Seed(seed);
}

float Emitter::Random() { return static_cast<float>(m_Random.Next()) / static_cast<float>(Rand15::kMax); }

namespace {

Vec3 ParticleNormalised(const Vec3& v, const Vec3& fallback) {
    const float length = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // Written as a negated test so that a length that is not a number also takes the fallback,
    // along with vectors too short to divide by.
    if (!(length > 1e-6f)) return fallback;
    return {v.x / length, v.y / length, v.z / length};
}

// Two unit vectors at right angles to the unit vector d.
void ParticlePerpendiculars(const Vec3& d, Vec3& a, Vec3& b) {
    // The helper must not be nearly parallel to d, or their cross product would vanish. For d =
    // (0, 0, 1) the x axis is used, which gives a = (0, -1, 0) and b = (1, 0, 0).
    const Vec3 helper = std::fabs(d.z) < 0.9f ? Vec3{0, 0, 1} : Vec3{1, 0, 0};
    a = ParticleNormalised({helper.y * d.z - helper.z * d.y, helper.z * d.x - helper.x * d.z, helper.x * d.y - helper.y * d.x},
                   {1, 0, 0});
    // Needs no normalising: d and a have length one and stand at right angles.
    b = {d.y * a.z - d.z * a.y, d.z * a.x - d.x * a.z, d.x * a.y - d.y * a.x};
}

// Rounds to the nearest step: from 200 to 0 at t = 0.25 gives 150. t must lie in 0 to 1, or the
// result could leave the range of a byte; FillTank clamps it.
uint8_t ParticleBlend(uint8_t from, uint8_t to, float t) {
    return static_cast<uint8_t>(std::lround(static_cast<float>(from) + (static_cast<float>(to) - from) * t));
}

}  // namespace

// Makes one particle. The age says how long ago within the current step it was emitted. A shape
// that is neither box nor sphere leaves it at the emitter's origin.
void Emitter::Emit(const Matrix& placement, float age) {
    Vec3 local{0, 0, 0};
    const Vec3& e = m_Props.extent;
    if (m_Props.shape == EMITTER_SHAPE_BOX) {
        local = {Spread(0.0f, e.x), Spread(0.0f, e.y), Spread(0.0f, e.z)};
    } else if (m_Props.shape == EMITTER_SHAPE_SPHERE) {
        const Vec3 direction = ParticleNormalised({Spread(0, 1), Spread(0, 1), Spread(0, 1)}, {0, 0, 1});
        // The cube root keeps points from crowding the centre, as volume grows with the third
        // power of the radius. With an extent of 10, a random value of 0.125 gives a radius of 5.
        const float r = e.x * std::cbrt(Random());
        local = {direction.x * r, direction.y * r, direction.z * r};
    }
    // A direction within the cone around the emitter's direction.
    const Vec3 axis = ParticleNormalised(m_Props.direction, {0, 0, 1});
    Vec3 a, b;
    ParticlePerpendiculars(axis, a, b);
    // The cone angle is in degrees, measured from the axis: an angle of 30 and a random value of
    // 0.5 tilt by 15 degrees. The turn then goes anywhere around the full circle.
    const float tilt = m_Props.coneAngle * 0.017453293f * Random();
    const float turn = 6.2831853f * Random();
    const float c = std::cos(tilt), s = std::sin(tilt);
    // Stays of length one, since axis, a and b are unit vectors at right angles; the speed alone
    // sets the velocity's size.
    const Vec3 d{axis.x * c + (a.x * std::cos(turn) + b.x * std::sin(turn)) * s,
                 axis.y * c + (a.y * std::cos(turn) + b.y * std::sin(turn)) * s,
                 axis.z * c + (a.z * std::cos(turn) + b.z * std::sin(turn)) * s};
    const float speed = Spread(m_Props.speed, m_Props.speedVariance);
    Particle p{};
    V3dTransformPoint(&p.position, local, placement);
    V3dTransformVector(&p.velocity, Vec3{d.x * speed, d.y * speed, d.z * speed}, placement);
    // Kept above zero because FillTank divides the age by it.
    p.life = std::max(Spread(m_Props.life, m_Props.lifeVariance), 0.001f);
    p.age = 0.0f;
    // Particles emitted earlier in the step have moved on since.
    if (age > 0.0f && age < p.life) {
        const Vec3& g = m_Props.gravity;
        // The position is moved first because the formula needs the velocity at the start. With
        // velocity 10, gravity -10 and age 0.1 it moves 1 - 0.05 = 0.95, and the velocity becomes
        // 9. Gravity is applied in world space and not turned by the placement.
        p.position = p.position + p.velocity * age + g * (0.5f * age * age);
        p.velocity = p.velocity + g * age;
        p.age = age;
    } else if (age >= p.life) {
        // It would have died before the end of the step, so it is never added.
        return;
    }
    m_Live.push_back(p);
}

// Advances by one step, existing particles before new ones, since Emit has already brought the new
// ones to the end of the step.
void Emitter::Update(const Matrix& placement, float seconds) {
    // Zero, negative and not-a-number steps change nothing, and the tank keeps its last content.
    if (!(seconds > 0.0f)) return;
    // After a long pause only kMaxEmitterStep is simulated; the rest of the time is dropped.
    seconds = std::min(seconds, kMaxEmitterStep);
    const Vec3& g = m_Props.gravity;
    size_t kept = 0;
    for (Particle& p : m_Live) {
        p.age += seconds;
        if (p.age >= p.life) continue;
        p.position = p.position + p.velocity * seconds + g * (0.5f * seconds * seconds);
        p.velocity = p.velocity + g * seconds;
        // Closes the gaps of dead particles in place. The write position never passes the read
        // position, so no unread particle is overwritten, and the order is kept.
        m_Live[kept++] = p;
    }
    m_Live.resize(kept);
    // No tank means no room, so nothing is emitted.
    const uint32_t room = m_Tank != nullptr ? static_cast<uint32_t>(m_Tank->GetMaxParticles()) : 0u;
    if ((m_Props.flags & EMITTER_EMIT) != 0 && room > 0) {
        const float spread = Spread(m_Props.rate, m_Props.rateVariance);
        const float rate = spread > 0.0f ? spread : 0.0f;  // none for a negative rate or not a number
        // A rate the model gives out of all measure emits the tank full.
        const float owed = std::isfinite(rate) ? m_Carry + rate * seconds : static_cast<float>(room);
        const float whole = std::isfinite(owed) ? std::floor(owed) : static_cast<float>(room);
        // The fraction waits for the next step. At rate 96 and steps of 1/64 second, 1.5 are owed:
        // one is emitted and 0.5 carried, then 2 are owed and both emitted.
        m_Carry = std::isfinite(owed) ? owed - whole : 0.0f;
        // Limited before the conversion, because a float too large for the integer type must not
        // be converted.
        const uint32_t count = static_cast<uint32_t>(std::min(whole, static_cast<float>(room)));
        // Stops when the tank's room is used up, and particles that found no room are not made up
        // for later. Two particles in a step of 0.1 seconds get the ages 0.075 and 0.025.
        for (uint32_t i = 0; i < count && m_Live.size() < room; ++i) {
            // Spread over the step, the newest last.
            Emit(placement, seconds * (1.0f - (static_cast<float>(i) + 0.5f) / static_cast<float>(count)));
        }
    } else {
        // Starting again later then doesn't begin with an old fraction.
        m_Carry = 0.0f;
    }
    // Called between simulation and FillTank, so what it changes shows in this step.
    if (m_UpdateCallBack) m_UpdateCallBack(*this);
    FillTank();
}

// Shifts the live particles, which are in world space. An offset that isn't finite is ignored, as
// it would spoil every position for good. The tank shows the shift after the next Update.
void Emitter::MoveParticles(const Vec3& offset) {
    if (!std::isfinite(offset.x) || !std::isfinite(offset.y) || !std::isfinite(offset.z)) return;
    for (Particle& p : m_Live) p.position = p.position + offset;
}

// Copies the live particles into the tank's arrays, never more than those hold.
void Emitter::FillTank() {
    if (m_Tank == nullptr) return;
    const size_t count = std::min(m_Live.size(), static_cast<size_t>(m_Tank->GetMaxParticles()));
    void* positions = nullptr;
    void* colours = nullptr;
    void* sizes = nullptr;
    void* uvs = nullptr;
    // A pointer stays null if the tank lacks that property, and the loop then leaves it out.
    m_Tank->Lock(PTANK_DATA_POSITION, &positions, nullptr);
    m_Tank->Lock(PTANK_DATA_COLOR, &colours, nullptr);
    m_Tank->Lock(PTANK_DATA_SIZE, &sizes, nullptr);
    m_Tank->Lock(PTANK_DATA_UV, &uvs, nullptr);
    for (size_t i = 0; i < count; ++i) {
        const Particle& p = m_Live[i];
        const float t = std::clamp(p.age / p.life, 0.0f, 1.0f);
        if (positions != nullptr) std::memcpy(static_cast<uint8_t*>(positions) + i * 12, &p.position, 12);
        if (colours != nullptr) {
            const RGBA& a = m_Props.colourStart;
            const RGBA& b = m_Props.colourEnd;
            // Stored as red, green, blue, alpha, the order UpdateDeviceBuffers reads.
            const uint8_t c[4] = {ParticleBlend(a.red, b.red, t), ParticleBlend(a.green, b.green, t), ParticleBlend(a.blue, b.blue, t),
                                  ParticleBlend(a.alpha, b.alpha, t)};
            std::memcpy(static_cast<uint8_t*>(colours) + i * 4, c, 4);
        }
        if (sizes != nullptr) {
            const float size = m_Props.sizeStart + (m_Props.sizeEnd - m_Props.sizeStart) * t;
            const float both[2] = {size, size};
            std::memcpy(static_cast<uint8_t*>(sizes) + i * 8, both, 8);
        }
        if (uvs != nullptr) {
            // Each particle shows the whole texture.
            const float corners[4] = {0, 0, 1, 1};
            std::memcpy(static_cast<uint8_t*>(uvs) + i * 16, corners, 16);
        }
    }
    m_Tank->Unlock();
    m_Tank->SetActiveCount(static_cast<int>(count));
}

// Returns false without touching bounds when nothing is alive. The pointer may be null if only the
// answer is wanted.
bool Emitter::GetBounds(Sphere* bounds) const {
    if (m_Live.empty()) return false;
    Vec3 low = m_Live.front().position, high = low;
    float largest = 0.0f;
    for (const Particle& p : m_Live) {
        low = {std::min(low.x, p.position.x), std::min(low.y, p.position.y), std::min(low.z, p.position.z)};
        high = {std::max(high.x, p.position.x), std::max(high.y, p.position.y), std::max(high.z, p.position.z)};
        largest = std::max({largest, std::fabs(m_Props.sizeStart), std::fabs(m_Props.sizeEnd)});
    }
    if (bounds != nullptr) {
        const Vec3 half = (high - low) * 0.5f;
        bounds->center = low + half;
        // Half the diagonal of the box around the centres, plus half the larger particle size.
        // Particles at x = 0 and x = 10 with size 4 give centre 5 and radius 5 + 2 = 7.
        bounds->radius = std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + largest * 0.5f;
    }
    return true;
}

// Keeps the emitters in order; each copy begins without live particles. The caller owns the
// result.
ParticleData* ParticleData::Clone() const {
    auto* copy = new ParticleData;
    for (const auto& e : emitters) copy->emitters.emplace_back(e->Clone());
    return copy;
}

// Does nothing for null or for an atomic without particle data. An atomic without a frame emits
// around the world's origin.
void ParticleAtomicUpdate(Atomic* atomic, float seconds) {
    ParticleData* data = atomic != nullptr ? atomic->GetParticleData() : nullptr;
    if (data == nullptr) return;
    Frame* frame = atomic->GetFrame();
    const Matrix placement = frame != nullptr ? *frame->GetLTM() : MatrixIdentityKit();
    // The sphere holds the emitter's place and every live particle.
    Vec3 low = placement.pos, high = placement.pos;
    float margin = 0.0f;
    for (const auto& emitter : data->emitters) {
        if (emitter == nullptr) continue;
        // Updated before its bounds are asked for, so the sphere fits the new positions.
        emitter->Update(placement, seconds);
        Sphere s{};
        if (!emitter->GetBounds(&s)) continue;
        // Takes in the box around the emitter's sphere. With the placement at the origin and a
        // sphere at (5, 0, 0) of radius 2, the box runs from (0, -2, -2) to (7, 2, 2).
        low = {std::min(low.x, s.center.x - s.radius), std::min(low.y, s.center.y - s.radius),
               std::min(low.z, s.center.z - s.radius)};
        high = {std::max(high.x, s.center.x + s.radius), std::max(high.y, s.center.y + s.radius),
                std::max(high.z, s.center.z + s.radius)};
        margin = 1.0f;
    }
    const Vec3 half = (high - low) * 0.5f;
    // For that box the half diagonal is 4.5, and the margin makes the radius 5.5. With no live
    // particles it is a sphere of radius zero at the placement.
    atomic->SetParticleBounds({low + half, std::sqrt(half.x * half.x + half.y * half.y + half.z * half.z) + margin});
}

// Counts the emitters' own particles, not the active counts of the tanks; null or missing data
// gives 0.
uint32_t ParticleAtomicLiveCount(Atomic* atomic) {
    ParticleData* data = atomic != nullptr ? atomic->GetParticleData() : nullptr;
    uint32_t live = 0;
    if (data != nullptr) {
        for (const auto& emitter : data->emitters) live += emitter != nullptr ? emitter->GetLiveCount() : 0u;
    }
    return live;
}

// Changes only the emit bit. Live particles play out as long as updates go on.
void ParticleAtomicSetEmitting(Atomic* atomic, bool emitting) {
    ParticleData* data = atomic != nullptr ? atomic->GetParticleData() : nullptr;
    if (data == nullptr) return;
    for (const auto& emitter : data->emitters) {
        if (emitter == nullptr) continue;
        uint32_t& flags = emitter->Flags();
        flags = emitting ? (flags | EMITTER_EMIT) : (flags & ~EMITTER_EMIT);
    }
}

// Returns false for an atomic without particle data, but true when it has data and nothing is
// alive.
bool ParticleAtomicRender(Atomic* atomic) {
    ParticleData* data = atomic != nullptr ? atomic->GetParticleData() : nullptr;
    if (data == nullptr) return false;
    bool drawn = true;
    for (const auto& emitter : data->emitters) {
        PTank* tank = emitter != nullptr ? emitter->GetTank() : nullptr;
        if (tank == nullptr || tank->GetActiveCount() == 0) continue;
        // Render stands before the && so that one failed tank doesn't keep the later ones from
        // being drawn.
        drawn = tank->Render() && drawn;
    }
    return drawn;
}

}  // namespace Platform::Kit
