#pragma once
// The water reflection pass: the sky, shadow and main reflection targets
// with their mirrored cameras, the clip plane at the water level, and the
// objects the reflection culler keeps.

#include <functional>
#include <memory>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Utils/RenderTarget.h"

namespace Platform::Kit {
class Atomic;
class Camera;
}  // namespace Platform::Kit

namespace ED {

class CRenderSettings;
class ISphereCuller;
class IWaterCircleSource;

inline constexpr int32_t kSkyReflectionSize = 128;
inline constexpr int32_t kShadowReflectionSize = 128;
inline constexpr int32_t kReflectionSizePerLevel = 256;

// What the reflection pass draws with; every part may be missing.
struct SReflectionPassParts {
    const CRenderSettings* Settings = nullptr;
    // The sky dome into the given camera.
    std::function<void(Platform::Kit::Camera*)> DrawSky;
    // The shadow map's landscape shadow; false: none this frame.
    std::function<bool()> BeginLandscapeShadow;
    std::function<void()> EndLandscapeShadow;
    // The landscape regions' shadow pass over the reflection's cells.
    std::function<void(const CVisibleCellSet&)> DrawLandscapeShadow;
    std::function<void()> ResetEffectStates;
    // Both object sources: each adds what the culler keeps.
    std::function<void(ISphereCuller&, std::vector<Platform::Kit::Atomic*>&)> GatherObjects;
    // Draws the gathered objects (null: each atomic renders itself).
    std::function<void(const std::vector<Platform::Kit::Atomic*>&)> DrawObjects;
    // The trees into the main reflection camera.
    std::function<void(Platform::Kit::Camera*)> DrawTrees;
    // The render batches in a pass.
    std::function<void(int)> DrawBatches;
};

class CReflectionTargets {
public:
    CReflectionTargets() = default;
    CReflectionTargets(const CReflectionTargets&) = delete;
    CReflectionTargets& operator=(const CReflectionTargets&) = delete;

    // level: the effective `Reflections` option; ps13: the effects run the
    // pixel-shader 1.3 set (no main or shadow target then).
    void Create(int32_t level, bool ps13);
    void Destroy();
    // The camera's frame, view window and clip planes on all three.
    void SetViewFrom(Platform::Kit::Camera* camera);
    void MirrorCameras(float waterLevel);
    void RenderSkyReflection(float waterLevel, bool resetStates, const SReflectionPassParts& parts);
    void RenderReflection(float waterLevel, const IWaterCircleSource* regions, const CVisibleCellSet& regionList,
                          const SReflectionPassParts& parts, bool batches);

    CRenderTarget* GetMain() const { return m_Main.get(); }
    CRenderTarget* GetSky() const { return m_Sky.get(); }
    CRenderTarget* GetShadow() const { return m_Shadow.get(); }
    Platform::Kit::Camera* GetMainCamera() const { return m_Main != nullptr ? m_Main->GetCamera() : nullptr; }
    Platform::Kit::Camera* GetSkyCamera() const { return m_Sky != nullptr ? m_Sky->GetCamera() : nullptr; }
    Platform::Kit::Camera* GetShadowCamera() const { return m_Shadow != nullptr ? m_Shadow->GetCamera() : nullptr; }
    CVisibleCellSet& GetVisibleCells() { return m_Cells; }
    int32_t GetLevel() const { return m_Level; }

private:
    std::unique_ptr<CRenderTarget> m_Main, m_Sky, m_Shadow;
    CVisibleCellSet m_Cells;
    int32_t m_Level = 2;
};

}  // namespace ED
