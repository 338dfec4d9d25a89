#pragma once
// The display's two globals objects.  CGlobalsBaseEx holds what lives as
// long as the display (logic-independent); CGlobalsLogicEx what lives with
// one attached game logic.  Both are built from one ordered table of item
// factories each and released in their own fixed order; an item whose
// object does not exist yet has a factory that makes nothing, so that its
// accessor answers null and the frame skips what needs it.  A hook sees
// every create and release, whether or not the factory made something.

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Display/DisplayOptions.h"
#include "EDisplay/Services/Globals/DisplayGlobals.h"
#include "TwLib/Events/Signal.h"

namespace Platform::Gfx {
class IVertexDeclaration;
}

namespace ED {

class CWorld;
class CCameraEx;
class CGUIScene;
class CEntitiesTypeFlags;
class CRenderSettingsEx;
class CRenderQualityOptions;
class CTerrainCache;
class CColorSetCache;
class IResourceManager;
class CDisplayProps;
class CEnvironmentSettingsMgr;
class CLighting;
class CClimateZoneMgr;
class CSelectionList;
class CVisibleEntityManager;
class CPathVisualizer;
class IDisplayGameLogic;
class IDisplayLandscape;
class IDisplayLandscapeRegions;
class IDisplayLandscapeParts;
class IWeather;
class IGUIManager;
class IShadowMap;
class IScattering;
class ISkyDome;
class ILandscapeFogOfWar;
class COcclusionEffect;
class CPostEffects;
class CPlayerColors;
class CAuras;
class CCommandAcknowledgments;
class CSynchronizer;
class CDiagnosticGrid;
class IRoadRegions;
class ITerritories;
class ITerrainDecals;
class CSelectionDecalList;
class IClutterRegions;
class COrnamentalItems;
class CSpeedTreeRenderer;
class CBatchManager;

enum class EGlobalsLayer { Base, Logic };
// item: the table number (1-based); create: true when made, false when
// released.
using FGlobalsItemHook = void (*)(EGlobalsLayer layer, int item, bool create, void* data);
void SetGlobalsItemHook(FGlobalsItemHook hook, void* data);

// The start-up checkpoint source of the base globals' constructor.
inline constexpr const char* kGlobalsBaseCheckpointSource = "Main/EDisplay/src/ED_GlobalsBase";

inline constexpr int kGlobalsBaseItems = 29;
inline constexpr int kGlobalsLogicItems = 22;
// The release orders, as item numbers.
extern const std::array<int, kGlobalsBaseItems> kGlobalsBaseReleaseOrder;
extern const std::array<int, kGlobalsLogicItems> kGlobalsLogicReleaseOrder;

// The facial-animation durations the entity display fills.
struct SFacialAnimationEntry {
    uint32_t Number = 0;
    std::string Group;
    std::string Animation;
    float Duration = 0.0f;
};

class CGlobalsBase {
public:
    virtual ~CGlobalsBase() = default;
    const void* PropertyTables[kDisplayPropertyTables] = {};
    CDisplayProps* DisplayProps = nullptr;
    TwRw::IEngine* Engine = nullptr;
};

class CGlobalsBaseEx final : public CGlobalsBase {
public:
    // displayProps is the display base's (borrowed).
    CGlobalsBaseEx(const SDisplayOptions& options, CDisplayProps* displayProps);
    ~CGlobalsBaseEx() override;
    CGlobalsBaseEx(const CGlobalsBaseEx&) = delete;
    CGlobalsBaseEx& operator=(const CGlobalsBaseEx&) = delete;

    // 1 .. 29 in table order; null where the factory made nothing.
    std::unique_ptr<Tw::TSignal1<bool>> Notification;                     // 1
    std::unique_ptr<CWorld> World;                                        // 2
    Platform::Gfx::IVertexDeclaration* SharedDeclaration = nullptr;       // 3 (owned)
    std::unique_ptr<CEntitiesTypeFlags> EntitiesTypeFlags;                // 4
    std::unique_ptr<std::vector<SFacialAnimationEntry>> FacialAnimations; // 5
    std::unique_ptr<CCameraEx> MainCamera;                                // 6
    std::unique_ptr<CDiagnosticGrid> DiagnosticGrid;                      // 7
    IGUIManager* GUIManager = nullptr;                                    // 9 (owned; development machines)
    std::unique_ptr<CGUIScene> GUIScene;                                  // 10
    std::unique_ptr<CRenderSettingsEx> RenderSettings;                    // 11
    std::unique_ptr<CRenderQualityOptions> QualityOptions;                // 12
    IShadowMap* ShadowMap = nullptr;                                      // 13 (owned)
    IScattering* Scattering = nullptr;                                    // 14 (owned)
    std::unique_ptr<CTerrainCache> TerrainCache;                          // 15
    std::unique_ptr<CColorSetCache> ColorSets;                            // 16
    std::unique_ptr<COcclusionEffect> OcclusionEffect;                    // 17
    IResourceManager* ResourceManager = nullptr;                          // 18 (owned)
    std::unique_ptr<CPostEffects> PostEffects;                            // 19
    ISkyDome* SkyDome = nullptr;                                          // 20 (owned)
    std::unique_ptr<CPlayerColors> PlayerColors;                          // 21
    std::unique_ptr<CAuras> Auras;                                        // 22
    std::unique_ptr<CCommandAcknowledgments> Acknowledgments;             // 23
    std::unique_ptr<CSynchronizer> Synchronizer;                          // 25
    std::unique_ptr<CVisibleCellSet> MainVisibleCells;                    // 26

    // The effect manager the display draws with (null: none).
    TwRw::IEffects* Effects = nullptr;

    const SDisplayOptions& GetOptions() const { return m_Options; }
    // The record the script functions read (kept up to date by both
    // layers).
    SDisplayGlobals& Record() { return m_Record; }

private:
    SDisplayOptions m_Options;
    SDisplayGlobals m_Record;
    int m_Made = 0;  // items made so far, for unwinding a failed start
};

// Null while none exist.
CGlobalsBaseEx* GetGlobalsBase();

class CGlobalsLogic {
public:
    virtual ~CGlobalsLogic() = default;
    IDisplayGameLogic* GameLogic = nullptr;
};

class CGlobalsLogicEx final : public CGlobalsLogic {
public:
    explicit CGlobalsLogicEx(IDisplayGameLogic* gameLogic);
    ~CGlobalsLogicEx() override;
    CGlobalsLogicEx(const CGlobalsLogicEx&) = delete;
    CGlobalsLogicEx& operator=(const CGlobalsLogicEx&) = delete;

    uint32_t ViewingPlayer = 0;                                   // 1
    const void* ExplorationHandler = nullptr;                     // 1
    std::unique_ptr<CEnvironmentSettingsMgr> EnvironmentSettings; // 2
    std::unique_ptr<CLighting> Lighting;                          // 3
    std::unique_ptr<CClimateZoneMgr> ClimateZones;                // 4
    std::unique_ptr<CSelectionList> SelectionLists[2];            // 11, 12
    std::unique_ptr<CVisibleEntityManager> VisibleEntities;       // 14
    std::unique_ptr<std::vector<void*>> VisibleClumps;            // 15
    std::unique_ptr<CPathVisualizer> PathVisualizer;              // 20
    // The roads display (18) and the trails display (19).
    std::unique_ptr<IRoadRegions> RoadRegions[2];
    std::unique_ptr<ITerritories> Territories;                    // 21
    std::unique_ptr<ITerrainDecals> TerrainDecals;                // 9
    std::unique_ptr<CSelectionDecalList> SelectionDecals;         // 10
    std::unique_ptr<IClutterRegions> ClutterRegions;              // 13
    std::unique_ptr<CSpeedTreeRenderer> Trees;                    // 17
    std::unique_ptr<COrnamentalItems> OrnamentalItems;            // 22
    std::unique_ptr<CBatchManager> Batches;                       // 5

    // Parts whose objects come from their own code; null until they are
    // there.
    IWeather* Weather = nullptr;                               // 16 (owned)
    IDisplayLandscape* Landscape = nullptr;                  // 6
    ILandscapeFogOfWar* FogOfWar = nullptr;                  // 7
    IDisplayLandscapeRegions* LandscapeRegions = nullptr;    // 8
    std::unique_ptr<IDisplayLandscapeParts> LandscapeParts;  // 8: owns 6, 7 and 8

    // The camera-mode slot: tells the weather the camera mode.
    void OnCameraModeChanged();
    // The terrain-changed slot: the visible entities in the changed region
    // cells refresh their colours.
    void OnTerrainChanged();
    void OnViewingPlayerChanged();

private:
    int m_Made = 0;
};

CGlobalsLogicEx* GetGlobalsLogic();

// Makes the weather display (item 16 of the logic globals) in place of
// ED::CWeather (tests); null restores that.  The globals release what it
// makes.
using FWeatherFactory = IWeather* (*)(CGlobalsLogicEx& globals);
void SetDisplayWeatherFactory(FWeatherFactory factory);

// Makes the landscape of the logic globals (items 6 to 8: the landscape,
// its fog of war and regions); null: none.  Whoever knows the logic's
// grids installs it.
using FLandscapeFactory = IDisplayLandscapeParts* (*)(CGlobalsLogicEx& globals);
void SetDisplayLandscapeFactory(FLandscapeFactory factory);

}  // namespace ED
