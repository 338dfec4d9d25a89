#pragma once
// ED::CDisplayLogic: the display's per-map frame driver.  It owns the
// logic-dependent globals, updates what moves with time (Update) and
// renders one frame of a camera in a fixed order of passes (RenderFrame),
// each gated by its render flags.  A pass whose object does not exist yet
// is entered (and traced) but draws nothing.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Display/DisplayStatistic.h"
#include "EDisplay/Services/Sorting/EffectRenderList.h"
#include "EDisplay/Services/Sorting/SceneSorting.h"
#include "EGameLogic/Diagnostics/TimeStampProfiling.h"
#include "Platform/Gfx/Math/MathTypes.h"

namespace Platform::Kit {
class Camera;
class Clump;
}
namespace TwRw {
class IEffects;
}

namespace ED {

class CGlobalsBaseEx;
class CGlobalsLogicEx;
class IDisplayGameLogic;

class IDisplayRenderCallbacks {
public:
    virtual ~IDisplayRenderCallbacks() = default;
    // Rain, then snow.
    virtual void RenderGlobalEffects(float time) = 0;
};

// What the display's sound neighbour reads of the view and the weather.
class ISoundInterface {
public:
    virtual float GetRainStrength() const = 0;
    virtual float GetWindValue() const = 0;
    virtual bool IsIce() const = 0;
    // Inside all four side planes of the view (the camera position itself
    // lies on them, so it is not).
    virtual bool IsInView(float x, float y, float z) const = 0;
    // The ground point at the centre of the view; false when the view does
    // not look down or the ray misses the landscape.
    virtual bool GetViewCentre(float centre[3]) const = 0;
    // The distance from the view centre to the ground point under the
    // view's upper edge; false when either ray misses.
    virtual bool GetViewRadius(float& radius) const = 0;
    virtual ~ISoundInterface() = default;
};

// A debug model: the clump of "Graphics\Models\" + name + ".dff" (none
// when the file is missing or unreadable) at a position.
class CDebugVisualizationObjectModel {
public:
    explicit CDebugVisualizationObjectModel(const char* name);
    ~CDebugVisualizationObjectModel();
    CDebugVisualizationObjectModel(const CDebugVisualizationObjectModel&) = delete;
    CDebugVisualizationObjectModel& operator=(const CDebugVisualizationObjectModel&) = delete;
    void Render();
    void SetPosition(float x, float y, float z);
    Platform::Kit::Clump* GetClump() const { return m_Clump; }

private:
    Platform::Kit::Clump* m_Clump = nullptr;
    float m_Position[3] = {0.0f, 0.0f, 0.0f};
};

// The clip planes of a frame.
struct SClipPlanes {
    float H = 0.0f;  // the camera height above the surface, clamped to 100 .. 1500
    float Near = 100.0f;
    float Far = 0.0f;
};
// cameraZ - surface gives h; farClipMax the settings' maximum; distance the
// landscape regions' farthest visible distance.
SClipPlanes ComputeClipPlanes(float cameraZ, float surface, float farClipMax, float distance);

// The 24-bit depth-bias numerators (process-wide; -768 and 0 at start).
void DbgSetDepthBias32(float a, float b);
void GetDepthBias32(float& a, float& b);
// The four depth-bias values for a depth raster of the given bits.
void ComputeDepthBiasValues(int depthBits, float values[4]);
// Scales the projection's third diagonal element for decals; false (the
// matrix unchanged) when the scale or the distances make it undefined.
bool ApplyDecalDepthBias(Platform::Gfx::Matrix& projection, float nearPlane, float farPlane, float a, float b);

class CDisplayLogic final {
public:
    CDisplayLogic(CGlobalsBaseEx& base, IDisplayGameLogic* gameLogic, TwRw::IEffects* effects);
    ~CDisplayLogic();
    CDisplayLogic(const CDisplayLogic&) = delete;
    CDisplayLogic& operator=(const CDisplayLogic&) = delete;

    void RenderFrame(Platform::Kit::Camera* camera, float time, IDisplayRenderCallbacks* callbacks);
    // With a spread start (the editor's) the first frame of a display
    // logic's main view draws the ground, the objects and the water only:
    // the grass, the roads and trails, the territories' border pins, the
    // particles, the effects, the shadows' casters and the synchronizer's
    // marker follow from its second frame on, so that the first frame has
    // far fewer of the driver's programs to build.  Other
    // cameras (screenshots), extra passes and the screenshot mode always
    // draw everything.  Off by default.
    static void SetSpreadStart(bool on);
    void RenderMainCamera(float time, IDisplayRenderCallbacks* callbacks);
    void UpdateGUI(float time);
    void Update(uint32_t turn, float time, float realTime);
    const char* GetStatisticsText() const { return m_Statistics.GetText(); }
    const char* GetStatisticsText2() const { return m_Statistics.GetText2(); }
    void UpdateStatisticsText() { m_Statistics.UpdateTexts(); }
    // Writes the profiling history to the log.
    void DumpLoopCounters();
    float GetLastFrameTime() const { return m_LastFrameTime; }
    void Invalidate();
    void SetPassMode(uint32_t mode) { m_PassMode = mode; }
    uint32_t GetPassMode() const { return m_PassMode; }
    uint32_t GetFramesRendered() const { return m_FramesRendered; }
    ISoundInterface* GetSoundInterface();

    CGlobalsLogicEx* GetGlobals() const { return m_Globals.get(); }
    CDisplayStatistic& GetStatistics() { return m_Statistics; }
    CDebugVisualizationObjectModel& GetDebugModel(int index) { return m_DebugModels[index & 1]; }
    const float* GetDepthBiasValues() const { return m_DepthBias; }
    float GetFrameElapsed() const { return m_FrameElapsed; }
    bool IsSecondMode() const { return false; }
    // The last frame's sorting of the world's atomics.
    const CSceneSorter& GetSceneSorter() const { return *m_Sorter; }
    const CEffectRenderList& GetRenderList(ERenderList list) const { return m_RenderLists[list]; }
    // What the lists bind through (shared by all ten).
    const SRenderListServices& GetRenderListServices() const { return m_ListServices; }

    // Frames record the passes they enter (and Update its laps) while a
    // trace is set; null stops it.
    void SetTrace(std::vector<std::string>* trace) { m_Trace = trace; }

private:
    class CSoundInterface;

    void Trace(const char* step);
    void Lap(int section);
    void ApplyClipPlanes(Platform::Kit::Camera* camera);
    void EnvironmentStep(Platform::Kit::Camera* camera, float time);
    bool InstallDecalProjection(Platform::Kit::Camera* camera);
    void RestoreDecalProjection(bool installed);
    void SortScene(Platform::Kit::Camera* camera);
    void Objects(uint32_t occlusion, bool& ornamentalUsable, bool& batchingUsable);
    void AlphaObjects(bool ornamentalUsable, bool batchingUsable);
    void RenderList(ERenderList list, uint32_t mode);
    // The shadow light's at vector; straight down when it does not point down.
    void UpdateShadowLightDirection();
    // Draws the shadow casters into the shadow map; false when the map is
    // not valid or cannot be begun.
    // Without casters the shadow map is only cleared (nothing shadowed).
    bool ShadowPass(bool batching, bool casters);
    bool Flag(uint32_t bit) const;
    // True while drawing a spread start's first frame (SetSpreadStart).
    bool DrawsLighterFirstFrame(const Platform::Kit::Camera* camera) const;
    uint32_t FogColour() const;

    CGlobalsBaseEx& m_Base;
    TwRw::IEffects* m_Effects;
    std::unique_ptr<CGlobalsLogicEx> m_Globals;
    std::unique_ptr<CSoundInterface> m_Sound;
    uint32_t m_GatheringStamp = 0;
    Platform::Kit::Camera* m_FrameCamera = nullptr;
    float m_ShadowLightDirection[3] = {0.0f, 0.0f, -1.0f};
    uint32_t m_UnitCount = 0;
    SRenderListServices m_ListServices;
    std::array<CEffectRenderList, RenderListCount> m_RenderLists;
    std::unique_ptr<CSceneSorter> m_Sorter;
    uint32_t m_UnitMaximum = 0;
    uint32_t m_FramesRendered = 0;
    float m_LastUpdateTime = 0.0f;
    float m_LastRealTime = 0.0f;
    float m_LastFrameTime = 0.0f;
    float m_FrameElapsed = 0.0f;
    CDisplayStatistic m_Statistics;
    ECore::CTimeStampProfiling m_Profiling;
    CDebugVisualizationObjectModel m_DebugModels[2] = {CDebugVisualizationObjectModel("ZXDebugSphere"),
                                                       CDebugVisualizationObjectModel("ZXDebugSphere")};
    float m_CameraPosition[3] = {0.0f, 0.0f, 0.0f};
    float m_DepthBias[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    uint32_t m_PassMode = 0;
    uint32_t m_TextureStages = 4;
    uint32_t m_FlagWords[2] = {0, 0};
    Platform::Gfx::Matrix m_SavedProjection{};
    std::vector<Platform::Gfx::Vec3> m_ShadowCasterPoints;
    bool m_ShadowMapRendered = false;
    std::vector<std::string>* m_Trace = nullptr;
};

// The process-wide counter the update advances (the frame ticks the
// display animation clock, GetDisplayAnimationClock).
uint32_t GetDisplayUpdateCounter();

}  // namespace ED
