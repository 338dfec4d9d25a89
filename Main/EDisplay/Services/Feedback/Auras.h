#pragma once
// ED::CAuras: flat textured quads lying on the ground under entities
// (selection rings and similar marks) and at marked positions, drawn in
// one batch with the "Aura" shader effect in the frame's auras step.  The
// aura texture has four columns; bits 0 to 3 of an aura's mask choose the
// columns drawn, one quad each.  The entity auras are gathered anew every
// frame, the position auras stay until they are cleared.  One dynamic
// vertex buffer serves every frame while the quad count stays; a device
// reset releases it.

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Clump;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

inline constexpr uint32_t kAurasInterfaceID = 0x17F36327u;
// Bytes a quad takes in the vertex buffer: six vertices of four position
// floats and two texture coordinates.
inline constexpr uint32_t kAuraQuadBytes = 144;

struct SAura {
    float X = 0, Y = 0, Z = 0;
    uint8_t Mask = 0;
    float RadiusX = 0, RadiusY = 0;  // 0 or less: AuraRadius
    float Angle = 0;                 // radians
};

class IAuras {
public:
    virtual uint32_t GetInterfaceID() const { return kAurasInterfaceID; }
    virtual ~IAuras() = default;
    virtual void Delete() { delete this; }
    virtual void ClearEntityAuras() = 0;
    virtual void AddEntityAura(Platform::Kit::Clump* clump, float radius) = 0;
    virtual void AddAura(float x, float y, uint8_t mask, float radiusX, float radiusY, float angle) = 0;
    virtual void MoveAura(uint32_t index, float x, float y, float angle) = 0;
    virtual void ClearAuras() = 0;
    virtual void Render() = 0;
};

struct SAuraSettings {
    float AuraRadius = 100.0f;
    float AuraHeight = 20.0f;
    Platform::Kit::Texture* Texture = nullptr;  // taken over (null: no auras drawn)
    TwRw::IEffects* Effects = nullptr;
    // The surface height under a position aura (null: 0).
    std::function<float(float x, float y)> SurfaceHeight;
    // The device-reset signal (null: none).
    Tw::CSignal0* DeviceLost = nullptr;
};

class CAuras final : public IAuras {
public:
    explicit CAuras(SAuraSettings settings);
    ~CAuras() override;
    CAuras(const CAuras&) = delete;
    CAuras& operator=(const CAuras&) = delete;

    void ClearEntityAuras() override { m_EntityAuras.clear(); }
    // At the clump frame's world position, on the clump's ground height,
    // with the mask of its display data.
    void AddEntityAura(Platform::Kit::Clump* clump, float radius) override;
    // On the surface at (x, y).
    void AddAura(float x, float y, uint8_t mask, float radiusX, float radiusY, float angle) override;
    // Nothing for an index beyond the position auras; the height stays.
    void MoveAura(uint32_t index, float x, float y, float angle) override;
    void ClearAuras() override { m_PositionAuras.clear(); }
    void Render() override;
    // The device-reset slot: the buffer goes.
    void OnDeviceLost();

    const std::vector<SAura>& GetEntityAuras() const { return m_EntityAuras; }
    const std::vector<SAura>& GetPositionAuras() const { return m_PositionAuras; }
    uint32_t GetBufferBytes() const { return m_BufferBytes; }
    // The quads of every aura, column by column, as their vertex buffer
    // holds them (six vertices of x, y, z, w, u, v each).
    std::vector<float> BuildVertices() const;

private:
    SAuraSettings m_Settings;
    std::vector<SAura> m_EntityAuras;
    std::vector<SAura> m_PositionAuras;
    TwRw::CEffectProxyRef m_Effect;
    uint32_t m_BufferBytes = 0;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Buffer;
};

}  // namespace ED
