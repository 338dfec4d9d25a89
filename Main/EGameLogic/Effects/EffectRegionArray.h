#pragma once
// EGL::CEffectRegionArray: the logic's live effects bucketed by map region
// of 32 x 32 squares (3200 world units a side), row by row, so that the
// display and the logic visit the effects of one region without walking
// them all.  The game logic owns one and installs it as the effects'
// region index; the effects keep it current as they are made, moved and
// destroyed.  Within a region the order is not kept: a removal moves the
// region's last effect into the gap.

#include <cstdint>
#include <vector>

#include "EGameLogic/Effects/EffectRegionIndex.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

class CEffectRegionArray final : public IEffectRegionIndex {
public:
    static constexpr uint32_t kNoRegion = 0xFFFFFFFFu;
    static constexpr float kRegionSize = 3200.0f;

    // floor(x / 3200) + floor(y / 3200) x regions along X, as an unsigned
    // number; kNoRegion when it is not below the number of regions.
    uint32_t GetRegionIndex(const C2DVector& position) const;

    void AddEffect(CEffect& effect) override;
    // An effect the region does not hold changes nothing.
    void RemoveEffect(CEffect& effect) override;
    void MoveEffect(CEffect& effect, const C2DVector& oldPosition) override;

    // Empty regions for a map of hi-res size X by Y (X / 32 by Y / 32
    // regions), then every live effect of the effect manager in slot order.
    void Rebuild(int32_t hiResX, int32_t hiResY);

    // The collection "Regions" of "Region" blocks, each the member
    // "EffectVector" with the collection "Items" of effect identifiers.
    // Reading replaces the regions (at most as many as the map has, when
    // it has regions) and keeps only identifiers of live effects.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    uint32_t GetRegionCount() const { return static_cast<uint32_t>(m_Regions.size()); }
    int32_t GetRegionsX() const { return m_RegionsX; }
    // The effects of a region (empty outside the array).
    const std::vector<CEffect*>& GetRegion(uint32_t index) const;

private:
    void RemoveFromRegion(uint32_t region, CEffect& effect);

    std::vector<std::vector<CEffect*>> m_Regions;
    int32_t m_RegionsX = 0;
    int32_t m_RegionsY = 0;
};

}  // namespace EGL
