#pragma once
// ED::CLandscapeFogOfWar: what the viewing player knows of the map as a
// luminance texture (one texel a square) over the window of landscape
// regions the camera sees: full where the player sees now, the seen
// luminance where the player has been, the never-seen luminance elsewhere,
// raised by territory-wide knowledge and black for territory 0.  Every
// effect that darkens the world by the fog of war gets it bound with its
// world-to-texture transform.

#include <cstdint>
#include <functional>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"
#include "TwRwExt/Effects/Effect.h"

namespace Platform::Kit {
class Raster;
class Texture;
}  // namespace Platform::Kit
namespace TwRw {
class CEffect;
class IEffects;
}  // namespace TwRw

namespace ED {

class CVisibleCellSet;
class IPostEffects;
struct SColor4;

// The viewing player's exploration handler as the fog of war reads it.
class IExplorationHandler {
public:
    virtual ~IExplorationHandler() = default;
    // The two bit planes, one bit a square, rows of GetPlaneRowBytes()
    // bytes, the lowest bit the leftmost square; null: nothing set.
    virtual const uint8_t* GetVisibleNow() const = 0;
    virtual const uint8_t* GetSeen() const = 0;
    virtual int32_t GetPlaneWidth() const = 0;   // squares
    virtual int32_t GetPlaneHeight() const = 0;  // squares
    // At least the width's bytes (rows may be padded).
    virtual int32_t GetPlaneRowBytes() const { return (GetPlaneWidth() + 7) / 8; }
    // What the player knows of a whole territory (0 .. 1).
    virtual float GetTerritoryKnowledge(uint32_t territory) const = 0;
    // The fog data the effects read; null: none yet.
    virtual const void* GetFogData() const = 0;
};

// The territories as runs of squares.
class ITerritorySquareRuns {
public:
    virtual ~ITerritorySquareRuns() = default;
    // Territories from the first number; 256 ends.
    virtual uint32_t GetFirstTerritoryID() const = 0;
    virtual uint32_t GetNextTerritoryID(uint32_t id) const = 0;
    // Inclusive square rectangle; false: the territory has no square.
    virtual bool GetBoundingRect(uint32_t id, int32_t& minX, int32_t& minY, int32_t& maxX, int32_t& maxY) const = 0;
    // Runs: x in bits 20 and up, y in bits 10 to 19, length in bits 0 to 9.
    virtual const std::vector<uint32_t>& GetSquareRuns(uint32_t id) const = 0;
};

inline uint32_t PackSquareRun(uint32_t x, uint32_t y, uint32_t length) {
    return (x << 20) | ((y & 0x3FF) << 10) | (length & 0x3FF);
}

// A knowledge value as a byte: clamped to 0 .. 1 (not a number: 0), times
// 255, truncated.
uint8_t KnowledgeByte(float knowledge);

struct SLandscapeFogOfWarParams {
    TwRw::IEffects* Effects = nullptr;
    IPostEffects* PostEffects = nullptr;  // null: no blur
    int32_t NeverSeenLuminance = 32;
    int32_t SeenLuminance = 128;
    Tw::CSignal0* DeviceLost = nullptr;
    Tw::CSignal0* DeviceRestored = nullptr;
    // Render flag 6 (the fog of war switched off).
    std::function<bool()> FogOfWarOff;
    // The climate zone's fog-of-war colour now.
    std::function<SColor4()> FogColor;
    // The landscape's world width.
    float WorldWidth = 0.0f;
    // The climate zone's fog-of-war cloud texture (null: none).
    std::function<Platform::Kit::Texture*()> CloudTexture;
};

class ILandscapeFogOfWar {
public:
    virtual ~ILandscapeFogOfWar() = default;
    virtual void Delete() { delete this; }
    virtual void BindFogTexture(TwRw::CEffect* effect) = 0;
    virtual void SetupEffect(TwRw::CEffect* effect) = 0;
    virtual void SetColorModifier(TwRw::CEffect* effect) = 0;
    virtual void Update(const CVisibleCellSet& set, const IExplorationHandler* exploration,
                        const ITerritorySquareRuns* territories) = 0;
    virtual const Platform::Gfx::Matrix& GetTextureTransform() const = 0;
    virtual bool Begin() = 0;
    virtual void End() = 0;
};

class CLandscapeFogOfWar final : public ILandscapeFogOfWar {
public:
    static constexpr int32_t kMaxWindowRegions = 16;

    explicit CLandscapeFogOfWar(const SLandscapeFogOfWarParams& params);
    ~CLandscapeFogOfWar() override;
    CLandscapeFogOfWar(const CLandscapeFogOfWar&) = delete;
    CLandscapeFogOfWar& operator=(const CLandscapeFogOfWar&) = delete;

    void BindFogTexture(TwRw::CEffect* effect) override;
    void SetupEffect(TwRw::CEffect* effect) override;
    void SetColorModifier(TwRw::CEffect* effect) override;
    void Update(const CVisibleCellSet& set, const IExplorationHandler* exploration,
                const ITerritorySquareRuns* territories) override;
    const Platform::Gfx::Matrix& GetTextureTransform() const override { return m_Transform; }
    bool Begin() override;
    void End() override;

    // The texture rebuilt by the window of regions (first column, first
    // row, counts); the same as Update without the visibility set.
    void UpdateWindow(int32_t firstColumn, int32_t firstRow, int32_t columns, int32_t rows,
                      const IExplorationHandler* exploration, const ITerritorySquareRuns* territories);

    int32_t GetSizeIndex() const { return m_SizeIndex; }
    Platform::Kit::Raster* GetFogTexture(int32_t index) const { return m_Fog[index & 1]; }
    Platform::Kit::Raster* GetCurrentTexture() const;
    Platform::Kit::Raster* GetWhiteTexture() const { return m_White; }
    Platform::Kit::Raster* GetBlurTarget(int32_t index, int32_t target) const { return m_Blur[index & 1][target & 1]; }
    const void* GetFogData() const { return m_FogData; }

    void OnDeviceLost();
    void OnDeviceRestored();

private:
    // A territory run clipped to the window (window coordinates).
    struct SRun {
        uint16_t Row, From, To;
        uint8_t Value;
        bool Black;  // territory 0
    };

    TwRw::CEffect* Effect() const;
    void CollectRuns(int32_t x0, int32_t y0, int32_t w, int32_t h, const IExplorationHandler* exploration,
                     const ITerritorySquareRuns* territories);

    SLandscapeFogOfWarParams m_Params;
    Platform::Kit::Raster* m_White = nullptr;
    Platform::Kit::Raster* m_Fog[2] = {nullptr, nullptr};
    Platform::Kit::Raster* m_Blur[2][2] = {{nullptr, nullptr}, {nullptr, nullptr}};
    int32_t m_SizeIndex = 0;
    int32_t m_BlurTargets = 0;
    const void* m_FogData = nullptr;
    int32_t m_FirstColumn = 0, m_FirstRow = 0, m_Columns = 0, m_Rows = 0;
    Platform::Gfx::Matrix m_Transform{};
    bool m_BlurAvailable = false;
    TwRw::CEffectParameterHandle m_ColorModifier;
    uint8_t m_NeverSeen = 32;
    uint8_t m_SeenStep = 128;
    // Eight squares' luminance by their byte of the seen plane.
    uint64_t m_SeenLanes[256] = {};
    // The window's runs grouped by row (scratch of UpdateWindow).
    std::vector<SRun> m_Clipped, m_Runs;
    std::vector<uint32_t> m_RowStart, m_Fill;
};

}  // namespace ED
