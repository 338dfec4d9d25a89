#pragma once
// ED::CTerrainDynamicColors: once per terrain prepass, a 1024 x 4 texture
// holding, for up to six season colour sets, all 36 ordered pairs of their
// current colours as 36 columns, so that a terrain layer finds its two
// colours by one texture coordinate.

#include <cstdint>
#include <functional>
#include <vector>

#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Landscape/TerrainDynamicColorSource.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "TwLib/Events/Signal.h"

namespace Platform::Kit {
class Camera;
class Frame;
class Raster;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

inline constexpr int32_t kDynamicColorSets = 6;
inline constexpr int32_t kDynamicColorTextureWidth = 1024;
inline constexpr int32_t kDynamicColorTextureHeight = 4;

// A colour set's current colour (the season colour sets).
using FColorSource = std::function<SColor4(uint32_t colorSet)>;

class CTerrainDynamicColors final : public ITerrainDynamicColors {
public:
    CTerrainDynamicColors(TwRw::IEffects* effects, Tw::CSignal0* deviceLost, Tw::CSignal0* deviceRestored);
    ~CTerrainDynamicColors() override;
    CTerrainDynamicColors(const CTerrainDynamicColors&) = delete;
    CTerrainDynamicColors& operator=(const CTerrainDynamicColors&) = delete;

    // Draws the pairs into the texture; nothing without the texture or when
    // the effect does not begin.
    void Render(const FColorSource& source);
    // index(a) / 6 + index(b) / 36; a set not yet listed is appended (index
    // 0 once six are listed).
    float GetColorCoordinate(uint32_t a, uint32_t b) override;
    Platform::Kit::Raster* GetRaster() const { return m_Raster; }
    const std::vector<uint32_t>& GetColorSets() const { return m_Sets; }
    // The six colours the last Render set.
    const float (&GetLastColors() const)[kDynamicColorSets][4] { return m_LastColors; }

    void OnDeviceLost();
    void OnDeviceRestored();

private:
    int32_t IndexOf(uint32_t set);

    TwRw::IEffects* m_Effects;
    Tw::CSignal0* m_DeviceLost;
    Tw::CSignal0* m_DeviceRestored;
    Platform::ComPtr<Platform::Gfx::IVertexDeclaration> m_Declaration;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_Vertices;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> m_Indices;
    Platform::Kit::Camera* m_Camera = nullptr;
    Platform::Kit::Frame* m_Frame = nullptr;
    Platform::Kit::Raster* m_Raster = nullptr;
    std::vector<uint32_t> m_Sets;
    float m_LastColors[kDynamicColorSets][4] = {};
};

}  // namespace ED
