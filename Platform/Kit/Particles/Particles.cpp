#include "Platform/Kit/Particles/Particles.h"

#include <algorithm>

#include <cstring>

#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Raster/Texture.h"

namespace Platform::Kit {

namespace {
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
int PTankPropertySlot(uint32_t property) {
    for (int i = 0; i < 5; ++i) {
        if (property == (1u << i)) return i;
    }
    return -1;
}
}  // namespace

PTank* PTank::Create(int maxParticles, uint32_t dataFlags, uint32_t platformFlags) {
    if (maxParticles < 0 || static_cast<uint32_t>(maxParticles) > kMaxTankParticles) {
        SetError(0, ERR_INVALID_ARGUMENT, "a particle tank holds at most 65535 particles");
        return nullptr;
    }
    auto* tank = new PTank;
    tank->m_MaxParticles = maxParticles;
    tank->m_DataFlags = dataFlags;
    tank->m_PlatformFlags = platformFlags;
    tank->m_Properties.resize(5);
    return tank;
}

PTank::~PTank() { Texture::Destroy(m_Texture); }

bool PTank::Destroy(PTank* tank) {
    delete tank;
    return tank != nullptr;
}

PTank* PTank::Clone() const {
    auto* tank = new PTank(*this);
    if (tank->m_Texture != nullptr) tank->m_Texture->AddRef();
    tank->m_Vertices = ComPtr<Gfx::IVertexBuffer>();  // each tank fills its own copy
    tank->m_VertexBytes = 0;
    return tank;
}

void PTank::SetBlend(uint8_t src, uint8_t dst) {
    m_Src = src;
    m_Dst = dst;
    m_Flags |= PTANK_BLENDSET;
}

void PTank::GetBlend(uint8_t* src, uint8_t* dst) const {
    if (src != nullptr) *src = m_Src;
    if (dst != nullptr) *dst = m_Dst;
}

void PTank::SetOrientation(const Matrix& orientation) {
    m_Orientation = orientation;
    m_Flags |= PTANK_MATRIXSET;
}

void PTank::SetTexture(Texture* texture) {
    if (texture != nullptr) texture->AddRef();
    Texture::Destroy(m_Texture);
    m_Texture = texture;
}

bool PTank::Lock(uint32_t property, void** data, uint32_t* stride) {
    const int slot = PTankPropertySlot(property);
    if (slot < 0 || (m_DataFlags & property) == 0 || data == nullptr) {
        return SetError(0, ERR_INVALID_ARGUMENT, "the tank keeps no such property");
    }
    std::vector<uint8_t>& bytes = m_Properties[static_cast<size_t>(slot)];
    const uint32_t s = PTankPropertyStride(property);
    if (bytes.empty()) bytes.assign(size_t{s} * static_cast<size_t>(std::max(m_MaxParticles, 1)), 0);
    *data = bytes.data();
    if (stride != nullptr) *stride = s;
    return true;
}

void PTank::SetActiveCount(int count) { m_Active = std::clamp(count, 0, m_MaxParticles); }

uint32_t PTank::VertexFormat() const {
    uint32_t fvf = Gfx::FVF_XYZ;
    if ((m_DataFlags & PTANK_DATA_NORMAL) != 0) fvf |= Gfx::FVF_NORMAL;
    if ((m_DataFlags & PTANK_DATA_COLOR) != 0) fvf |= Gfx::FVF_DIFFUSE;
    if ((m_DataFlags & PTANK_DATA_UV) != 0) fvf |= Gfx::FVF_TEX1;
    if (DrawsPointSprites()) fvf |= Gfx::FVF_PSIZE;
    return fvf;
}

uint32_t PTank::VertexStride() const { return Gfx::FvfVertexSize(VertexFormat()); }

bool PTank::UpdateDeviceBuffers() {
    Gfx::IDevice* device = Engine::GetDevice();
    if (device == nullptr) return SetError(0, ERR_NO_DEVICE, "drawing needs a started engine");
    const uint32_t stride = VertexStride();
    const uint32_t perParticle = VerticesPerParticle();
    const uint32_t bytes = stride * perParticle * static_cast<uint32_t>(std::max(m_MaxParticles, 1));
    if (!m_Vertices || m_VertexBytes != bytes) {
        m_Vertices = ComPtr<Gfx::IVertexBuffer>();
        if (Failed(device->CreateVertexBuffer(bytes, Gfx::USAGE_WRITEONLY, VertexFormat(), Gfx::POOL_MANAGED,
                                              m_Vertices.ReleaseAndGetAddressOf()))) {
            m_Vertices = ComPtr<Gfx::IVertexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's vertex buffer could not be created");
        }
        m_VertexBytes = bytes;
    }
    if (!DrawsPointSprites() && !m_Indices) {
        const uint32_t count = kMaxQuadsPerRun * 6;
        if (Failed(device->CreateIndexBuffer(count * 2, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16, Gfx::POOL_MANAGED,
                                             m_Indices.ReleaseAndGetAddressOf()))) {
            m_Indices = ComPtr<Gfx::IIndexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's index buffer could not be created");
        }
        void* data = nullptr;
        if (Failed(m_Indices->Lock(0, 0, &data, 0)) || data == nullptr) {
            m_Indices = ComPtr<Gfx::IIndexBuffer>();
            return SetError(0, ERR_DEVICE, "the tank's index buffer could not be locked");
        }
        auto* index = static_cast<uint16_t*>(data);
        for (uint32_t q = 0; q < kMaxQuadsPerRun; ++q) {
            const uint16_t b = static_cast<uint16_t>(q * 4);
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
        if ((m_DataFlags & bit) == 0 || !Lock(bit, &data, nullptr)) return nullptr;
        return static_cast<const uint8_t*>(data);
    };
    const uint8_t* positions = property(PTANK_DATA_POSITION);
    const uint8_t* sizes = property(PTANK_DATA_SIZE);
    const uint8_t* uvs = property(PTANK_DATA_UV);
    const uint8_t* colours = property(PTANK_DATA_COLOR);
    const uint8_t* normals = property(PTANK_DATA_NORMAL);
    Vec3 right{1, 0, 0}, up{0, 1, 0};
    if ((m_Flags & PTANK_MATRIXSET) != 0) {
        right = m_Orientation.right;
        up = m_Orientation.up;
    } else if (Camera* camera = Camera::GetCurrentCamera()) {
        if (Frame* frame = camera->GetFrame()) {
            right = frame->GetLTM()->right;
            up = frame->GetLTM()->up;
        }
    }
    const uint32_t colourWord = (uint32_t{m_Colour.alpha} << 24) | (uint32_t{m_Colour.red} << 16) |
                                (uint32_t{m_Colour.green} << 8) | m_Colour.blue;
    auto* base = static_cast<uint8_t*>(out);
    for (int i = 0; i < m_Active; ++i) {
        Vec3 centre{0, 0, 0};
        if (positions != nullptr) std::memcpy(&centre, positions + size_t(i) * 12, 12);
        float size[2] = {m_PointSize, m_PointSize};
        if (sizes != nullptr) std::memcpy(size, sizes + size_t(i) * 8, 8);
        float uv[4] = {0, 0, 1, 1};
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
                const float sx = (corner & 1) != 0 ? 1.0f : -1.0f, sy = (corner & 2) != 0 ? 1.0f : -1.0f;
                p = centre + right * (sx * hw) + up * (sy * hh);
                u = (corner & 1) != 0 ? uv[2] : uv[0];
                v = (corner & 2) != 0 ? uv[1] : uv[3];
            }
            uint8_t* at = base + (size_t(i) * perParticle + corner) * stride;
            std::memcpy(at, &p, 12);
            at += 12;
            if ((m_DataFlags & PTANK_DATA_NORMAL) != 0) {
                std::memcpy(at, &normal, 12);
                at += 12;
            }
            if (DrawsPointSprites()) {
                std::memcpy(at, &size[0], 4);
                at += 4;
            }
            if ((m_DataFlags & PTANK_DATA_COLOR) != 0) {
                std::memcpy(at, &colour, 4);
                at += 4;
            }
            if ((m_DataFlags & PTANK_DATA_UV) != 0) {
                const float t[2] = {u, v};
                std::memcpy(at, t, 8);
            }
        }
    }
    m_Vertices->Unlock();
    return true;
}

bool PTank::Render() { return m_Callback != nullptr ? m_Callback(this, m_CallbackData) : true; }

void PTank::SetRenderCallBack(RenderCallBack callback, void* data) {
    m_Callback = callback;
    m_CallbackData = data;
}

Emitter::Emitter(const EmitterProps& props) : m_Props(props) {
    const uint32_t data = PTANK_DATA_POSITION | PTANK_DATA_COLOR | PTANK_DATA_SIZE | PTANK_DATA_UV;
    m_Tank = PTank::Create(static_cast<int>(std::min(props.maxParticles, kMaxTankParticles)), data,
                           props.pointSprites ? PTANK_POINTSIZE : 0);
    if (m_Tank != nullptr) {
        m_Tank->SetBlend(props.srcBlend, props.dstBlend);
        m_Tank->Flags() &= ~PTANK_BLENDSET;  // the model's blend, not one the program set
    }
}

Emitter::~Emitter() { PTank::Destroy(m_Tank); }

Emitter* Emitter::Clone() const {
    auto* copy = new Emitter(m_Props);
    PTank::Destroy(copy->m_Tank);
    copy->m_Tank = m_Tank != nullptr ? m_Tank->Clone() : nullptr;
    return copy;
}

ParticleData* ParticleData::Clone() const {
    auto* copy = new ParticleData;
    for (const auto& e : emitters) copy->emitters.emplace_back(e->Clone());
    return copy;
}

}  // namespace Platform::Kit
