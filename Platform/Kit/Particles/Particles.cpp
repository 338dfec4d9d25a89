#include "Platform/Kit/Particles/Particles.h"

#include <algorithm>

#include "Platform/Kit/Core/Error.h"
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
