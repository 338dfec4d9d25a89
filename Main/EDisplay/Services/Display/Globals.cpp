/*
 * Builds and takes down the display's shared objects in two layers: base items that need no map,
 * and logic items made over one game logic. Two tables pair a creation with a release for each
 * item number; the constructors walk them upwards from 1, and the destructors follow separate
 * release orders. Logic items borrow pointers from the base layer and from each other, so the base
 * globals must exist first and outlive the logic ones. Links to objects made later are lambdas
 * that look them up when called. Signals then carry changes of viewing player, terrain and camera
 * mode to the finished items.
 */
#include "EDisplay/Services/Display/Globals.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Config/ClutterTypes.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Services/Batches/BatchManager.h"
#include "EDisplay/Services/Clutter/ClutterRegions.h"
#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "EDisplay/Services/Display/GUIManager.h"
#include "EDisplay/Services/Display/PostEffects.h"
#include "EDisplay/Services/Display/Synchronizer.h"
#include "EDisplay/Services/Entities/VisibleEntityManager.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Environment/ClimateZoneMgr.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/Lighting.h"
#include "EDisplay/Services/Environment/SeasonColorSets.h"
#include "EDisplay/Services/Environment/Weather.h"
#include "EDisplay/Services/Effects/Effect.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/Feedback/Auras.h"
#include "EDisplay/Services/Feedback/CommandAcknowledgments.h"
#include "EDisplay/Services/Feedback/PlayerColors.h"
#include "EDisplay/Services/Landscape/Landscape.h"
#include "EDisplay/Services/Landscape/LandscapeFogOfWar.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Raster/Texture.h"
#include "EDisplay/Services/Landscape/TerrainCache.h"
#include "EDisplay/Services/Overlays/DiagnosticGrid.h"
#include "EDisplay/Services/Overlays/EntityPreview.h"
#include "EDisplay/Services/Overlays/RoadRegions.h"
#include "EDisplay/Services/Overlays/SelectionDecals.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"
#include "EDisplay/Services/Overlays/TerritoryBorders.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Shadows/ShadowMap.h"
#include "EDisplay/Services/Sky/Scattering.h"
#include "EDisplay/Services/Sky/SkyDome.h"
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"
#include "EDisplay/Services/Ornamental/OrnamentalItems.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "EGameLogic/Regions/RegionInfo.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/InitCheckpoint.h"
#include "TwLib/System/Registry.h"
#include "TwRwExt/Engine/Engine.h"

namespace ED {

namespace {

// Called by Notify after an item is made or released, with the same data pointer each time. While
// it is null, items come and go without a report.
FGlobalsItemHook g_ItemHook = nullptr;
void* g_ItemHookData = nullptr;
// Set at the start of the constructor and cleared at the end of the destructor, so it can point to
// globals that are only partly made or partly released. Code that reads it must test the single
// items as well as the pointer.
CGlobalsBaseEx* g_GlobalsBase = nullptr;
CGlobalsLogicEx* g_GlobalsLogic = nullptr;
// When set, it takes the place of the built-in CWeather. Both factories are read just while the
// logic items are created, so installing one later has no effect on logic globals that already
// exist.
FWeatherFactory g_WeatherFactory = nullptr;
FLandscapeFactory g_LandscapeFactory = nullptr;

// The item number is the 1-based one of the tables, not the array index, and create is false for a
// release. The callers report an item after its function has returned, so the hook sees the result
// of the step.
void Notify(EGlobalsLayer layer, int item, bool create) {
    if (g_ItemHook != nullptr) g_ItemHook(layer, item, create, g_ItemHookData);
}

// The cameras' size: the view's when the options give it, else the
// engine's (its window's client area, or its back buffer off screen).
void ViewSize(const SDisplayOptions& options, int32_t& width, int32_t& height, int32_t& depth) {
    // Fallback values for a run without an engine. The view replaces the size only when both its
    // sides are positive: a view of 800 × 0 leaves the engine's size in place. The depth is not
    // touched by the view.
    width = 640, height = 480, depth = 32;
    if (options.Engine != nullptr) options.Engine->GetScreenSize(&width, &height, &depth);
    if (options.ViewWidth > 0 && options.ViewHeight > 0) width = options.ViewWidth, height = options.ViewHeight;
}

// --- the base items -----------------------------------------------------------------

using FBaseCreate = void (*)(CGlobalsBaseEx&, const SDisplayOptions&);
using FBaseRelease = void (*)(CGlobalsBaseEx&);

// One row of the base table. Both functions are called without a null test, so a row with nothing
// to do needs an empty function, not a null pointer.
struct SBaseItem {
    FBaseCreate Create;
    FBaseRelease Release;
};

// Stand for the rows without an object. They keep the later items at their numbers, which the
// release order, the hook and the checkpoints all use.
void Nothing(CGlobalsBaseEx&, const SDisplayOptions&) {}
void NoRelease(CGlobalsBaseEx&) {}

// The engine's device signals (null without an engine).
Tw::CSignal0* DeviceLostSignal(const SDisplayOptions& options) {
    // The cast gives null for a null engine and also for an engine of another class, and the
    // signal is then null too. The pointer leads into the engine object, so the engine must
    // outlive whatever was given the signal.
    auto* engine = dynamic_cast<TwRw::CEngine*>(options.Engine);
    return engine != nullptr ? &engine->m_DeviceLost : nullptr;
}
Tw::CSignal0* DeviceRestoredSignal(const SDisplayOptions& options) {
    auto* engine = dynamic_cast<TwRw::CEngine*>(options.Engine);
    return engine != nullptr ? &engine->m_DeviceRestored : nullptr;
}

// The surface height under a point of the attached logic's landscape (0
// without one).
float GlobalsSurfaceHeight(float x, float y) {
    // Looked up at each call, because the base items that hold this function are made before a
    // logic exists and can outlast one. Between two logics the answer is just 0.
    const CGlobalsLogicEx* logic = g_GlobalsLogic;
    return logic != nullptr && logic->Landscape != nullptr ? logic->Landscape->GetSurfaceHeight(x, y) : 0.0f;
}

// The player colours from the creation options: the logo and pattern names
// as IDs of the textures ID manager, the display props' minimap colours.
SPlayerColorLists PlayerColorLists(const CGlobalsBaseEx& g, const SDisplayOptions& o) {
    SPlayerColorLists lists;
    lists.Colors = o.PlayerColors;
    // Without resources or a texture ID manager each name becomes ID 0. The lists still get one
    // entry per name, so the index of a logo or pattern stays the same as in the options.
    const Tw::CIDManager* textures = o.Resources != nullptr ? o.Resources->TextureIDs : nullptr;
    const auto id = [textures](const std::string& name) {
        return textures != nullptr ? textures->GetIDByName(name.c_str()) : 0u;
    };
    for (const std::string& name : o.PlayerLogos) lists.Logos.push_back(id(name));
    for (const std::string& name : o.PlayerPatterns) lists.Patterns.push_back(id(name));
    if (g.DisplayProps != nullptr) {
        for (const TwRw::CRwRGBA& c : g.DisplayProps->MiniMapColors) {
            // Packs alpha, red, green and blue from the top byte down: A 255, R 16, G 32, B 48
            // give 0xFF102030. Widening to 32 unsigned bits before the shift matters, as an alpha
            // of 128 or more shifted by 24 would not fit a signed int.
            lists.MiniMapColors.push_back(uint32_t{c.A} << 24 | uint32_t{c.R} << 16 | uint32_t{c.G} << 8 | c.B);
        }
    }
    return lists;
}

// The table, in creation order (item n at index n - 1).  Items without a
// factory yet: 24 the water ice
// reflections, 26 the main view's texture list (its visible-cell set is made), 27 the
// landscape resources, 28 the water resources, 29 the shore waves.
constexpr std::array<SBaseItem, kGlobalsBaseItems> kBaseItems = {{
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.Notification = std::make_unique<Tw::TSignal1<bool>>(); },
     [](CGlobalsBaseEx& g) { g.Notification.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.World = std::make_unique<CWorld>(); },
     [](CGlobalsBaseEx& g) { g.World.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.SharedDeclaration = CreateSharedVertexDeclaration(); },
     [](CGlobalsBaseEx& g) {
         // The synchronizer is handed this same declaration, so the release order puts item 25
         // before this one. Setting the pointer to null keeps a second release from touching it
         // again.
         if (g.SharedDeclaration != nullptr) g.SharedDeclaration->Release();
         g.SharedDeclaration = nullptr;
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         g.EntitiesTypeFlags = std::make_unique<CEntitiesTypeFlags>(o.EntityTypes);
     },
     [](CGlobalsBaseEx& g) { g.EntitiesTypeFlags.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) {
         g.FacialAnimations = std::make_unique<std::vector<SFacialAnimationEntry>>();
     },
     [](CGlobalsBaseEx& g) {
         // Drops the list first and then empties the actor cache, which is not owned by these
         // globals and would otherwise keep its actors after them.
         g.FacialAnimations.reset();
         // The actors go with the display's global objects.
         CFacialActorCache::Get().Clear();
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // The camera gets the computed size and, next to it, the raw view size of the options,
         // which may be 0. It also borrows the world of item 2, so it has to be released before
         // that one.
         int32_t width, height, depth;
         ViewSize(o, width, height, depth);
         g.MainCamera = std::make_unique<CCameraEx>(width, height, o.ViewWidth, o.ViewHeight, depth, g.World.get());
     },
     [](CGlobalsBaseEx& g) { g.MainCamera.reset(); }},
    // The diagnostic grid, shown over an attached logic's landscape.
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.DiagnosticGrid = std::make_unique<CDiagnosticGrid>(); },
     [](CGlobalsBaseEx& g) { g.DiagnosticGrid.reset(); }},
    // The entity preview (the process's, made on first use): its effects.
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { GetEntityPreviewManager().LoadEffects(g.Effects); },
     [](CGlobalsBaseEx&) {
         // The preview manager belongs to the process and not to these globals, so nothing is
         // reset here; it is destroyed by name, together with the textures its build-aid decals
         // share.
         DestroyEntityPreviewManager();
         CBuildAidDecal::ReleaseSharedTextures();
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // On other machines no GUI manager is made, so code that uses the pointer has to allow
         // for null, as the release does.
         if (Tw::IsDevelopmentMachine()) g.GUIManager = CreateGUIManager(o);
     },
     [](CGlobalsBaseEx& g) {
         if (g.GUIManager != nullptr) g.GUIManager->Release();
         g.GUIManager = nullptr;
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         int32_t width, height, depth;
         ViewSize(o, width, height, depth);
         g.GUIScene = std::make_unique<CGUIScene>(width, height, depth, o.ViewWidth, o.ViewHeight);
     },
     [](CGlobalsBaseEx& g) { g.GUIScene.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) {
         g.RenderSettings = std::make_unique<CRenderSettingsEx>();
         // The slot's owner is the settings, so their release disconnects it.
         if (g.Notification != nullptr) {
             // Needs item 1, which is why the signal is the first item of the table. Without it
             // the settings still work but hear no notifications.
             Tw::Connect(*g.Notification, g.RenderSettings.get(), &CRenderSettingsEx::OnNotificationValue);
         }
         // The record is the view of the globals published through SetDisplayGlobals. Its pointers
         // are plain copies, so each creation that fills one has a release that clears it.
         g.Record().RenderSettings = g.RenderSettings.get();
     },
     [](CGlobalsBaseEx& g) {
         // Done while the settings still exist, as they are the key by which their slots are
         // found. The record is cleared next, before the object goes, so that a reader of the
         // record cannot meet a dead pointer.
         if (g.Notification != nullptr) Tw::DisconnectSlotsOf(*g.Notification, g.RenderSettings.get());
         g.Record().RenderSettings = nullptr;
         g.RenderSettings.reset();
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // The hardware is read once, at creation. Screenshot mode does not come from the hardware
         // but from the options, so it has to be put in before the quality options are built from
         // it.
         SQualityHardware hardware = ReadQualityHardware();
         hardware.ScreenshotMode = o.ScreenshotMode;
         g.QualityOptions = std::make_unique<CRenderQualityOptions>(hardware, nullptr);
         // Applied after construction, on top of what the hardware gave. Without user settings the
         // options keep the values the constructor chose.
         if (o.UserSettings != nullptr) g.QualityOptions->SetUserOptions(*o.UserSettings);
         g.Record().QualityOptions = g.QualityOptions.get();
     },
     [](CGlobalsBaseEx& g) {
         // Released last in the normal order, because the shadow map and the terrain cache hold a
         // plain pointer to these options.
         g.Record().QualityOptions = nullptr;
         g.QualityOptions.reset();
     }},
    // The shadow map: the proxy, which follows the shadow-map size option.
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // All borrowed: the effects, the quality options of item 12, the world of item 2 and the
         // engine's signals. The release order therefore lets the shadow map go before both items.
         SShadowMapContext context;
         context.Effects = g.Effects;
         context.Quality = g.QualityOptions.get();
         context.DeviceLost = DeviceLostSignal(o);
         context.DeviceRestored = DeviceRestoredSignal(o);
         // The kit world inside the display's world, not the wrapper. Null when item 2 made none.
         context.World = g.World != nullptr ? g.World->GetKitWorld() : nullptr;
         g.ShadowMap = CreateShadowMap(true, context);
     },
     [](CGlobalsBaseEx& g) {
         if (g.ShadowMap != nullptr) g.ShadowMap->Release();
         g.ShadowMap = nullptr;
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         g.Scattering = new CScattering(g.Effects, DeviceLostSignal(o), DeviceRestoredSignal(o));
     },
     [](CGlobalsBaseEx& g) {
         if (g.Scattering != nullptr) g.Scattering->Release();
         g.Scattering = nullptr;
     }},
    // The terrain cache, reached through its process-wide pointer; it
    // follows the terrain-quality option and the device.
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         STerrainCacheParams cache;
         // The starting quality is read here, while the options pointer below is kept for later
         // changes. Without quality options the cache starts at quality 0.
         cache.Quality = g.QualityOptions != nullptr ? g.QualityOptions->Get(QualityTerrainQuality) : 0;
         cache.ScreenshotMode = o.ScreenshotMode;
         cache.Options = g.QualityOptions.get();
         // Both signals stay at the parameters' defaults when the engine is missing or of another
         // class.
         if (auto* engine = dynamic_cast<TwRw::CEngine*>(o.Engine)) {
             cache.DeviceLost = &engine->m_DeviceLost;
             cache.DeviceRestored = &engine->m_DeviceRestored;
         }
         g.TerrainCache = std::make_unique<CTerrainCache>(cache);
     },
     [](CGlobalsBaseEx& g) { g.TerrainCache.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         Tw::CIDManager* names = Tw::GetIDManagerByKey(kColorSetIDManagerKey);
         // Colour sets need a file system and the ID manager of their names. Leaving early makes
         // no cache, and the logic items that ask for colours test for that and fall back to a
         // fixed colour.
         if (o.FileSystem == nullptr || names == nullptr) return;
         g.ColorSets = std::make_unique<CColorSetCache>(*o.FileSystem, *names, o.DataRoot != nullptr ? o.DataRoot : "");
         g.Record().ColorSets = g.ColorSets.get();
     },
     [](CGlobalsBaseEx& g) {
         // The record's pointer goes first, so it never refers to a cache already destroyed.
         g.Record().ColorSets = nullptr;
         g.ColorSets.reset();
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         g.OcclusionEffect = std::make_unique<COcclusionEffect>(
             g.Effects, reinterpret_cast<TPlayerColorTable>(o.PlayerColorTables[0]));
     },
     [](CGlobalsBaseEx& g) { g.OcclusionEffect.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // A display without resources is allowed. The territory borders, for instance, then take
         // their pin model from the effect context instead.
         if (o.Resources == nullptr) return;
         // The display's own display properties, unless the caller names others.
         SResourceManagerInit init = *o.Resources;
         // Works on a copy, since the options are constant. The caller's properties win, and the
         // display's fill in only when the caller gave none.
         if (init.DisplayProps == nullptr) init.DisplayProps = g.DisplayProps;
         g.ResourceManager = new CResourceManager(init);
         g.Record().ResourceManager = g.ResourceManager;
     },
     [](CGlobalsBaseEx& g) {
         g.Record().ResourceManager = nullptr;
         // The pointer is owned through Release and not by a smart pointer, so this call and the
         // null after it must stay together.
         if (g.ResourceManager != nullptr) g.ResourceManager->Release();
         g.ResourceManager = nullptr;
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.PostEffects = std::make_unique<CPostEffects>(g.Effects); },
     [](CGlobalsBaseEx& g) { g.PostEffects.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.SkyDome = new CSkyDome(g.Effects); },
     [](CGlobalsBaseEx& g) {
         if (g.SkyDome != nullptr) g.SkyDome->Release();
         g.SkyDome = nullptr;
     }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // The colours are given the notification signal of item 1. Both the normal order and the
         // unwinding release this item before that signal.
         g.PlayerColors = std::make_unique<CPlayerColors>(PlayerColorLists(g, o), g.Notification.get());
     },
     [](CGlobalsBaseEx& g) { g.PlayerColors.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         SAuraSettings settings;
         // Without display properties the radius, height and texture keep the defaults of the
         // settings; an empty texture name also leaves the texture unread.
         if (g.DisplayProps != nullptr) {
             settings.AuraRadius = g.DisplayProps->AuraRadius;
             settings.AuraHeight = g.DisplayProps->AuraHeight;
             if (!g.DisplayProps->AuraTexture.IsEmpty())
                 settings.Texture = Platform::Kit::Texture::Read(g.DisplayProps->AuraTexture.c_str(), nullptr);
         }
         settings.Effects = g.Effects;
         // A plain function instead of a bound landscape, because the auras belong to the base
         // layer and no landscape exists yet when they are made.
         settings.SurfaceHeight = &GlobalsSurfaceHeight;
         settings.DeviceLost = DeviceLostSignal(o);
         g.Auras = std::make_unique<CAuras>(std::move(settings));
     },
     [](CGlobalsBaseEx& g) { g.Auras.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) {
         SAcknowledgmentSettings settings;
         if (g.DisplayProps != nullptr) {
             settings.Model = g.DisplayProps->CommandAcknowledgementModel;
             settings.Duration = g.DisplayProps->CommandAcknowledgementDuration;
         }
         settings.Instantiate = &InstantiateEffectModel;
         settings.SurfaceHeight = &GlobalsSurfaceHeight;
         // Asks for the world on each call, so a world that is gone gives null instead of an old
         // pointer. The lambda holds these globals by reference and must not be called after them.
         settings.World = [&g]() -> Platform::Kit::World* { return g.World != nullptr ? g.World->GetKitWorld() : nullptr; };
         g.Acknowledgments = std::make_unique<CCommandAcknowledgments>(std::move(settings));
     },
     [](CGlobalsBaseEx& g) { g.Acknowledgments.reset(); }},
    {Nothing, NoRelease},
    {[](CGlobalsBaseEx& g, const SDisplayOptions& o) {
         // The synchronizer also borrows the shared declaration of item 3. It is the first item of
         // the release order, so the declaration is still there when it goes.
         auto* engine = dynamic_cast<TwRw::CEngine*>(o.Engine);
         g.Synchronizer = std::make_unique<CSynchronizer>(g.Effects, g.SharedDeclaration,
                                                          engine != nullptr ? &engine->m_DeviceLost : nullptr,
                                                          engine != nullptr ? &engine->m_DeviceRestored : nullptr);
     },
     [](CGlobalsBaseEx& g) { g.Synchronizer.reset(); }},
    {[](CGlobalsBaseEx& g, const SDisplayOptions&) { g.MainVisibleCells = std::make_unique<CVisibleCellSet>(); },
     [](CGlobalsBaseEx& g) { g.MainVisibleCells.reset(); }},
    {Nothing, NoRelease},
    {Nothing, NoRelease},
    {Nothing, NoRelease},
}};

// --- the logic items ----------------------------------------------------------------

using FLogicCreate = void (*)(CGlobalsLogicEx&);
using FLogicRelease = void (*)(CGlobalsLogicEx&);

// One row of the logic table. Its functions get no options; a creation that needs them asks
// BaseOptions, which is null while no base globals exist.
struct SLogicItem {
    FLogicCreate Create;
    FLogicRelease Release;
};

void LogicNothing(CGlobalsLogicEx&) {}

// Points into the base globals and is valid only as long as they live.
const SDisplayOptions* BaseOptions() { return g_GlobalsBase != nullptr ? &g_GlobalsBase->GetOptions() : nullptr; }

// The visible-entity manager over the logic's entities, the main view's
// settings, the first selection list and the viewing player's fog of war.
std::unique_ptr<CVisibleEntityManager> MakeVisibleEntityManager(CGlobalsLogicEx& g) {
    CGlobalsBaseEx* base = g_GlobalsBase;
    IDisplayGameLogic* logic = g.GameLogic;
    // Without a base, a logic or an entities display no manager is made. The items that would
    // attach to it later, such as the trees and the ornamental items, test for null.
    if (base == nullptr || logic == nullptr || logic->GetEntitiesDisplay() == nullptr) return nullptr;
    SVisibleEntitySources sources;
    sources.Entities = logic->GetEntitiesDisplay();
    sources.Factory = GetDisplayEntityFactory();
    sources.Settings = base->RenderSettings.get();
    sources.RegionInfo = logic->GetRegionInfo();
    // The first selection list is item 11 and this manager item 14, so the list is already there.
    // The manager gets a plain pointer, and the release order drops the manager before the list.
    sources.Selection = g.SelectionLists[0].get();
    int32_t width = 0, height = 0;
    logic->GetTerrainNodeSize(width, height);
    // Nodes stand at the corners of squares, so there is one square fewer than nodes on a side,
    // and a region is 32 squares wide. 257 nodes give 256 / 32 = 8 regions; an incomplete region
    // at the edge is dropped, and a map of 0 nodes gives 0 and not a negative count.
    sources.RegionCountX = std::max(width - 1, 0) / 32;
    sources.RegionCountY = std::max(height - 1, 0) / 32;
    sources.ViewingPlayer = g.ViewingPlayer;
    // Reads the viewing player from the globals on each call, so a change of player takes effect
    // without making the manager again. Without a logic the answer is 2, which counts as explored.
    sources.Exploration = [&g](int32_t x, int32_t y) {
        return g.GameLogic != nullptr ? g.GameLogic->GetExplorationState(g.ViewingPlayer, x, y) : 2;
    };
    // The factory fills in the type's display, then the display flags are set from item 4,
    // replacing whatever the factory wrote there. A false result leaves the caller without a
    // usable display.
    sources.TypeDisplay = [base](uint32_t type, SEntityTypeDisplay& out) {
        IDisplayEntityFactory* factory = GetDisplayEntityFactory();
        if (factory == nullptr || !factory->GetTypeDisplay(type, out)) return false;
        out.DisplayFlags = base->EntitiesTypeFlags != nullptr ? base->EntitiesTypeFlags->Get(type) : 0;
        return true;
    };
    // Read when asked, so a change of the quality option is seen at once.
    sources.ObjectQuality = [base] {
        return base->QualityOptions != nullptr ? base->QualityOptions->Get(QualityObjectQuality) : 0;
    };
    sources.ScreenshotMode = [base] { return base->GetOptions().ScreenshotMode; };
    sources.LoadModel = [base](uint32_t model) {
        if (base->ResourceManager != nullptr) base->ResourceManager->LoadModel(model);
    };
    sources.Checkpoint = [](const char* source, int line) { Tw::InitCheckpoint(source, line, 0); };
    // The batch manager walks the batched cells with the update's iterator
    // flags (it reads them back from the manager).
    sources.BatchInstancing = [&g] { return g.Batches != nullptr && g.Batches->SupportsInstancing(); };
    sources.BatchUpdate = [&g](const CVisibleCellSet& cells, uint32_t turn, uint32_t) {
        if (g.Batches != nullptr) g.Batches->Update(cells, turn);
    };
    return std::make_unique<CVisibleEntityManager>(std::move(sources));
}

// The tree renderer over the logic's trees, the landscape's heights, the
// weather's wind and the climate zone's leaves; the visible entities fill
// its cells.
void MakeTreeRenderer(CGlobalsLogicEx& g) {
    const SDisplayOptions* o = BaseOptions();
    // The lambdas below keep this pointer, or the logic globals by reference, inside the renderer.
    // The renderer must not be used once either has gone.
    CGlobalsBaseEx* base = g_GlobalsBase;
    if (o == nullptr || o->FileSystem == nullptr || base == nullptr) return;
    SSpeedTreeRendererParams params;
    params.FileSystem = o->FileSystem;
    params.Effects = base->Effects;
    params.ModelName = [](uint32_t model) {
        const Tw::CIDManager* trees = Tw::GetIDManagerByKey(kTreeModelsIDManagerKey);
        // Model 0 means no model, and an ID beyond the manager's count is refused too; both give
        // an empty name. The name is copied into a string, so it does not depend on the manager
        // afterwards.
        const char* name = trees != nullptr && model != 0 && model < trees->GetNumberOfIDs() ? trees->GetName(model).c_str() : nullptr;
        return std::string(name != nullptr ? name : "");
    };
    params.TypeTree = [](uint32_t type, uint32_t& model, uint32_t& colorSet) {
        const IDisplayEntityFactory* factory = GetDisplayEntityFactory();
        return factory != nullptr && factory->GetTypeTree(type, model, colorSet);
    };
    // An entity's model names a display model; the tree model of the same
    // name stands in for it, else the type's tree is drawn.
    params.EntityModel = [](uint32_t modelID) -> uint32_t {
        const Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
        Tw::CIDManager* trees = Tw::GetIDManagerByKey(kTreeModelsIDManagerKey);
        // A result of 0 leads to the type's own tree. This also covers a model ID outside the list
        // of display models and a missing ID manager.
        if (models == nullptr || trees == nullptr || modelID >= models->GetNumberOfIDs()) return 0;
        return trees->GetIDByName(models->GetName(modelID).c_str());
    };
    // The landscape is item 8 and may not have been made, in which case the ground counts as flat
    // at 0. The weather in the next line gives no wind when it is missing.
    params.TerrainHeight = [&g](float x, float y) { return g.Landscape != nullptr ? g.Landscape->GetTerrainHeight(x, y) : 0.0f; };
    params.WindScaled = [&g](float clock) { return g.Weather != nullptr ? g.Weather->GetWindScaledAt(clock) : 0.0f; };
    params.FogOfWarOff = [base] {
        return base->RenderSettings == nullptr || base->RenderSettings->IsFlagSet(RenderFlagFogOfWar);
    };
    params.Exploration = [&g](int32_t x, int32_t y) {
        return g.GameLogic != nullptr ? g.GameLogic->GetExplorationState(g.ViewingPlayer, x, y) : 2;
    };
    params.EntityView = [&g](uint32_t id) -> EGL::IEntityDisplay* {
        EGL::IEntitiesDisplay* entities = g.GameLogic != nullptr ? g.GameLogic->GetEntitiesDisplay() : nullptr;
        // An ID is checked with the visible-entity manager before the logic is asked for it, so a
        // stale ID gives null and does not reach the entities display.
        if (entities == nullptr || g.VisibleEntities == nullptr || !g.VisibleEntities->IsValidEntity(id)) return nullptr;
        return entities->GetEntityDisplay(id);
    };
    params.LeafColor = [base](uint32_t colorSet) {
        // White leaves the leaves' own colour as it is when multiplied, so it serves both for
        // colour set 0 and for a missing cache.
        if (base->ColorSets == nullptr || colorSet == 0) return Platform::Gfx::Vec4{1, 1, 1, 1};
        const SColor4 c = base->ColorSets->GetCurrentColorSnowDriven(colorSet);
        return Platform::Gfx::Vec4{c.R, c.G, c.B, c.A};
    };
    params.ClimateZone = [&g] { return g.ClimateZones != nullptr ? g.ClimateZones->GetCurrentZoneIndex() : 0; };
    params.ReadLeafTexture = [&g]() -> Platform::Kit::Texture* {
        const Tw::CIDManager* names = Tw::GetIDManagerByKey(kDisplayTextureNamesIDManagerKey);
        // The climate zone supplies an ID and the texture names turn it into a name. ID 0, an ID
        // out of range or an empty name all end in null, without an attempt to read a texture.
        const uint32_t id = g.ClimateZones != nullptr ? g.ClimateZones->GetTreeTexture() : 0;
        const char* name = names != nullptr && id != 0 && id < names->GetNumberOfIDs() ? names->GetName(id).c_str() : nullptr;
        return name != nullptr && *name != '\0' ? Platform::Kit::Texture::Read(name, nullptr) : nullptr;
    };
    if (TwRw::CEngine* engine = TwRw::GetEngine()) {
        params.DeviceLost = &engine->m_DeviceLost;
        params.DeviceRestored = &engine->m_DeviceRestored;
    }
    g.Trees = std::make_unique<CSpeedTreeRenderer>(std::move(params));
    // The manager exists by now, as it is item 14 and the trees are item 17. It holds a plain
    // pointer from here on, which the release of the trees has to take back.
    if (g.VisibleEntities != nullptr) g.VisibleEntities->SetTrees(g.Trees.get());
}

// The ornamental items over the entity types whose model is an ornamental
// item; the visible entities refresh their regions.
void MakeOrnamentalItems(CGlobalsLogicEx& g) {
    CGlobalsBaseEx* base = g_GlobalsBase;
    const IDisplayEntityFactory* factory = GetDisplayEntityFactory();
    if (base == nullptr || factory == nullptr || base->Effects == nullptr) return;
    // Finds a type's model and lets it through only when it is marked as an ornamental item. It
    // asks the factory afresh each time and is copied into the lambdas below, so no model pointer
    // is kept between calls.
    const auto typeModel = [](uint32_t type) -> CLoadedModel* {
        const IDisplayEntityFactory* f = GetDisplayEntityFactory();
        uint32_t colorSet = 0;
        CLoadedModel* model = f != nullptr ? f->GetTypeModel(type, colorSet) : nullptr;
        return model != nullptr && model->OrnamentalItem ? model : nullptr;
    };
    SOrnamentalItemsParams params;
    params.Effects = base->Effects;
    params.TypeCount = factory->GetTypeCount();
    params.TypeEffect = [typeModel](uint32_t type) {
        const CLoadedModel* model = typeModel(type);
        return model != nullptr ? model->OrnamentalItemEffect : std::string();
    };
    params.TypeModel = [typeModel](uint32_t type, SOrnamentalModel& out) {
        // False means that the type is not drawn as an ornamental item, and out is left untouched.
        const CLoadedModel* model = typeModel(type);
        if (model == nullptr) return false;
        out.Clump = model->Clump;
        out.OnSurface = (model->Flags & kModelFlagSurfaceHeight) != 0;
        out.AlphaBlended = (model->Flags & kModelFlagAlphaBlending) != 0;
        out.TwoPass = (model->Flags & kModelFlagTwoPass) != 0;
        out.OnePassDistanceSquared = model->OnePassDistanceSquared;
        out.VisibilityDistanceSquared = model->VisibilityDistanceSquared;
        out.SeasonMask = model->SeasonVisibility;
        out.LightPortion = model->LightPortion;
        out.VertexPortion = model->VertexPortion;
        return true;
    };
    // The model's address is the key, so two types that share one loaded model also share the key.
    params.TypeModelKey = [typeModel](uint32_t type) -> const void* { return typeModel(type); };
    params.EntityModelKey = [typeModel](uint32_t type, uint32_t model) -> const void* {
        const IDisplayEntityFactory* f = GetDisplayEntityFactory();
        // An entity with a model of its own is keyed by that model. Model 0 means it has none, and
        // the key is then the one of its type.
        if (model != 0 && f != nullptr) return f->GetDisplayModel(model);
        return typeModel(type);
    };
    params.TypeColorSet = [](uint32_t type) {
        const IDisplayEntityFactory* f = GetDisplayEntityFactory();
        uint32_t colorSet = 0;
        if (f != nullptr) f->GetTypeModel(type, colorSet);
        return colorSet;
    };
    params.TerrainHeight = [&g](float x, float y) {
        float height = 0.0f;
        // Two cases end in 0: no landscape, and a point for which the landscape reports no height.
        return g.Landscape != nullptr && g.Landscape->GetHeight(x, y, height) ? height : 0.0f;
    };
    params.SurfaceHeight = [&g](float x, float y) { return g.Landscape != nullptr ? g.Landscape->GetSurfaceHeight(x, y) : 0.0f; };
    params.FogOfWarOff = [base] {
        return base->RenderSettings == nullptr || base->RenderSettings->IsFlagSet(RenderFlagFogOfWar);
    };
    params.ExplorationStamp = [&g] {
        return g.GameLogic != nullptr ? g.GameLogic->GetExplorationStamp(g.ViewingPlayer) : 0u;
    };
    params.Explored = [&g](int32_t column, int32_t row) {
        // Any state above 0 counts as explored, so places seen earlier are included. Without a
        // logic everything is explored.
        return g.GameLogic == nullptr || g.GameLogic->GetExplorationState(g.ViewingPlayer, column, row) > 0;
    };
    params.SeasonFactor = [&g](uint32_t mask) {
        // The season mask is weighed against the weather's state at the time of the call. Without
        // weather the factor is 1, so no item is faded out by season.
        return g.Weather != nullptr ? SeasonVisibilityFactor(mask, g.Weather->GetSeasonState()) : 1.0f;
    };
    params.SetColour = [base](uint32_t colorSet) {
        return base->ColorSets != nullptr && colorSet != 0 ? base->ColorSets->GetCurrentColor(colorSet) : SColor4{};
    };
    // The shadow map comes from the base layer and the fog of war from the landscape parts. Each
    // is skipped on its own when missing, so the effect then keeps the values it had.
    params.PrepareEffect = [&g, base](TwRw::CEffect* effect) {
        if (base->ShadowMap != nullptr) base->ShadowMap->ApplyToEffect(effect);
        if (g.FogOfWar != nullptr) g.FogOfWar->SetupEffect(effect);
    };
    g.OrnamentalItems = std::make_unique<COrnamentalItems>(std::move(params));
    // The same kind of link as for the trees: a plain pointer that the release of item 22 clears
    // again.
    if (g.VisibleEntities != nullptr) g.VisibleEntities->SetOrnamental(g.OrnamentalItems.get());
}

// The batch manager over the logic's batched entities (categories 12 and
// 13): their types' models drawn with the models' ornamental effects, on
// the landscape's heights; the visible entities update it and tell it the
// iterator flags of the update.
void MakeBatchManager(CGlobalsLogicEx& g) {
    // Made as item 5, before the landscape and the visible entities. What the sources need from
    // those is read through the globals at call time; copying the pointers here would fix them at
    // null.
    CGlobalsBaseEx* base = g_GlobalsBase;
    IDisplayGameLogic* logic = g.GameLogic;
    if (base == nullptr || logic == nullptr || base->Effects == nullptr) return;
    SBatchManagerSources sources;
    sources.Effects = base->Effects;
    sources.Instancing = BatchInstancingSupported(Platform::Kit::Engine::GetDevice());
    // Read once, at creation. Without quality options the clutter option is 4.
    sources.ClutterOption = base->QualityOptions != nullptr ? base->QualityOptions->Get(QualityClutter) : 4;
    int32_t width = 0, height = 0;
    logic->GetTerrainNodeSize(width, height);
    // Counted as for the visible entities but limited to 32 a side: 1025 nodes give 1024 / 32 = 32
    // regions, and 1281 nodes would give 40 and are cut to 32.
    sources.RegionColumns = std::min(std::max(width - 1, 0) / 32, 32);
    sources.RegionRows = std::min(std::max(height - 1, 0) / 32, 32);
    sources.Counter = [logic](int32_t column, int32_t row) {
        const EGL::IRegionInfo* info = logic->GetRegionInfo();
        return info != nullptr ? info->GetRegionBatchedCounter(column, row) : 0u;
    };
    sources.CellUnchanged = [&g](int32_t column, int32_t row, uint32_t turn) {
        // A cell counts as unchanged only if the visible entities' last turn for it is the turn
        // asked about and its terrain has not changed. Without visible entities the answer is
        // false, so the cell is treated as changed.
        if (g.VisibleEntities == nullptr || g.VisibleEntities->GetCellLastTurn(column, row) != static_cast<int32_t>(turn))
            return false;
        return g.LandscapeRegions == nullptr || !g.LandscapeRegions->IsTerrainChangedAt(column, row);
    };
    sources.Entities = [&g, base](int32_t column, int32_t row, const std::function<void(const SBatchEntity&)>& f) {
        EGL::IEntitiesDisplay* entities = g.GameLogic != nullptr ? g.GameLogic->GetEntitiesDisplay() : nullptr;
        const IDisplayEntityFactory* factory = GetDisplayEntityFactory();
        if (entities == nullptr || factory == nullptr) return;
        // The iterator must run with the flags the visible-entity manager used for its update, so
        // they are read back from it; without a manager they are 0.
        const uint32_t flags = g.VisibleEntities != nullptr ? g.VisibleEntities->GetIteratorFlags() : 0;
        EGL::IEntityDisplayIterator* iterator =
            entities->CreateEntityRegionIterator(column, row, kEntityMaskBatchManager, flags);
        if (iterator == nullptr) return;
        // The iterator has to be moved once before the first Current. Entities that cannot be
        // batched are passed over with continue; leaving the lambda from inside the loop would
        // miss the Release below it.
        while (iterator->Next()) {
            EGL::IEntityDisplay* entity = iterator->Current();
            if (entity == nullptr) continue;
            SBatchEntity batched;
            uint32_t type = 0, model = 0;
            float relativeHeight = 0;
            uint8_t placementFlags = 0;
            // Writes a first position along with the IDs, and GetPlacement then overwrites it. The
            // order matters: the placement's X and Y are the ones that are kept. The relative
            // height and the placement flags are read but not passed on.
            entity->GetIDs(batched.ID, type, model, batched.Placement.X, batched.Placement.Y);
            entity->GetPlacement(batched.Placement.X, batched.Placement.Y, relativeHeight, batched.Placement.Rotation,
                                 batched.Placement.Scale, placementFlags);
            SEntityTypeDisplay display;
            // A type the factory does not know, or one without models, has nothing to draw. The
            // test for an empty list also guards the front() after it.
            if (!factory->GetTypeDisplay(type, display) || display.Models.empty()) continue;
            batched.Model = display.Models.front();
            // Only the lowest bit of the type's flags counts here: flags 5 put the entity under
            // the fog of war, flags 4 do not.
            batched.FogOfWar = base->EntitiesTypeFlags != nullptr && (base->EntitiesTypeFlags->Get(type) & 1u) != 0;
            f(batched);
        }
        iterator->Release();
    };
    sources.Model = [base](uint32_t id, SBatchModel& out) {
        const IDisplayEntityFactory* factory = GetDisplayEntityFactory();
        CLoadedModel* model = factory != nullptr ? factory->GetDisplayModel(id) : nullptr;
        // A model without a clump has no geometry to batch, so it is refused like an unknown one.
        if (model == nullptr || model->Clump == nullptr) return false;
        out.Clump = model->Clump;
        out.CastShadow = (model->Flags & kModelFlagNoShadow) == 0;
        out.AlphaBlending = (model->Flags & kModelFlagAlphaBlending) != 0;
        out.NonRemovable = model->NonRemovableBatch;
        out.OnSurface = (model->Flags & kModelFlagSurfaceHeight) != 0;
        // 0 stands for no effect of its own. It stays 0 when the model names none and also when
        // the named effect cannot be resolved.
        out.Effect = 0;
        if (!model->OrnamentalItemEffect.empty()) {
            const char* name = model->OrnamentalItemEffect.c_str();
            if (TwRw::CEffect* effect = Tw::ResolveResourceProxy(base->Effects->GetProxyByName(name))) {
                out.Effect = base->Effects->GetIDManager().GetIDByName(name);
                // Taken from the effect and not from the model, as it is the effect that needs the
                // tangents in the vertices.
                out.Tangents = (effect->GetFlags() & TwRw::EffectFlag_RequiresTangents) != 0;
            }
        }
        return true;
    };
    sources.TerrainHeight = [&g](float x, float y) { return g.Landscape != nullptr ? g.Landscape->GetTerrainHeight(x, y) : 0.0f; };
    sources.SurfaceHeight = [&g](float x, float y) { return g.Landscape != nullptr ? g.Landscape->GetSurfaceHeight(x, y) : 0.0f; };
    if (base->DisplayProps != nullptr) sources.SeenLuminance = base->DisplayProps->FogOfWarSeenLuminance;
    sources.FogOfWarTexture = [&g]() -> Platform::Gfx::IBaseTexture* {
        // Goes from texture to raster to device texture and gives null at the first missing step.
        // The lookup is repeated on each call, so a texture the landscape replaces is picked up.
        const Platform::Kit::Texture* texture = g.Landscape != nullptr ? g.Landscape->GetFogOfWarTexture() : nullptr;
        return texture != nullptr && texture->GetRaster() != nullptr ? texture->GetRaster()->GetD3DTexture() : nullptr;
    };
    sources.PrepareEffect = [&g, base](TwRw::CEffect* effect, bool fogOfWar) {
        if (base->ShadowMap != nullptr) base->ShadowMap->ApplyToEffect(effect);
        // The fog is set up only for batches that stand under it, while the shadow map is applied
        // to all of them.
        if (fogOfWar && g.FogOfWar != nullptr) g.FogOfWar->SetupEffect(effect);
    };
    g.Batches = std::make_unique<CBatchManager>(std::move(sources));
}

// Items 6 to 8 (the landscape, its fog of war and regions) come together
// from the landscape factory when one is installed.
// The roads (or trails) display over the logic's roads, on the terrain's
// heights, with the climate zones' road textures.
void MakeRoadRegions(CGlobalsLogicEx& g, bool trails) {
    SRoadRegionsParams params;
    // The roads and the trails are made from the same display; the trails flag further down tells
    // the two apart.
    params.Roads = g.GameLogic != nullptr ? g.GameLogic->GetRoadsDisplay() : nullptr;
    params.Effects = g_GlobalsBase != nullptr ? g_GlobalsBase->Effects : nullptr;
    // The zones are item 4 and may be null, for example when their files could not be read.
    params.ClimateZones = g.ClimateZones.get();
    // Bound directly, since the landscape is item 8 and is made before the roads. Without one the
    // height function stays empty, so its user has to test it before calling.
    if (IDisplayLandscape* landscape = g.Landscape) {
        params.Height = [landscape](float x, float y) { return landscape->GetTerrainHeight(x, y); };
    }
    if (TwRw::CEngine* engine = TwRw::GetEngine()) params.DeviceLost = &engine->m_DeviceLost;
    params.Trails = trails;
    // Slot 0 holds the roads and slot 1 the trails, as items 18 and 19.
    g.RoadRegions[trails ? 1 : 0] = std::make_unique<CRoadRegions>(params);
}

// The territory borders: pins on the surface, the model the display
// properties name.
void MakeTerritories(CGlobalsLogicEx& g) {
    STerritoriesParams params;
    params.Effects = g_GlobalsBase != nullptr ? g_GlobalsBase->Effects : nullptr;
    if (IDisplayLandscape* landscape = g.Landscape) {
        params.SurfaceHeight = [landscape](float x, float y) { return landscape->GetSurfaceHeight(x, y); };
    }
    // From the resource manager, else from the entity display's models.
    params.PinModel = []() -> Platform::Kit::Clump* {
        CGlobalsBaseEx* base = g_GlobalsBase;
        // Read on each call, so nothing is loaded while the borders are being made. Model 0 means
        // that no pin is configured.
        const uint32_t model = base != nullptr && base->DisplayProps != nullptr ? base->DisplayProps->BorderPinModel : 0;
        if (model == 0) return nullptr;
        // When there is a resource manager its answer is final, even if it is null; the models of
        // the effect context are asked only without one.
        if (base->ResourceManager != nullptr) return base->ResourceManager->GetModelClump(model);
        const SEffectContext& models = GetEffectContext();
        // GetModel is a callable that may be unset, so it is tested before the call.
        const CLoadedModel* loaded = models.GetModel ? models.GetModel(model) : nullptr;
        return loaded != nullptr ? loaded->GetClump() : nullptr;
    };
    g.Territories = std::make_unique<CTerritories>(params);
}

// The terrain decals over the map's size and the landscape's regions.
void MakeTerrainDecals(CGlobalsLogicEx& g) {
    STerrainDecalsParams params;
    int32_t width = 0, height = 0;
    if (g.GameLogic != nullptr) g.GameLogic->GetTerrainNodeSize(width, height);
    // From nodes to squares: 513 nodes span 512 squares. Without a logic both sizes are 0, and the
    // clamp keeps them from becoming -1.
    params.MapWidth = std::max(width - 1, 0);
    params.MapHeight = std::max(height - 1, 0);
    params.Effects = g_GlobalsBase != nullptr ? g_GlobalsBase->Effects : nullptr;
    // The lambdas hold the landscape parts by plain pointer. That works because the decals, item
    // 9, are released before item 8 in the normal order and in the unwinding alike.
    if (IDisplayLandscapeParts* parts = g.LandscapeParts.get()) {
        params.IsWaterSquare = [parts](int32_t x, int32_t y) { return parts->IsWaterSquare(x, y); };
        params.TerrainRegion = [parts](int32_t column, int32_t row) { return parts->GetSurfaceRegion(column, row, false); };
        params.WaterRegion = [parts](int32_t column, int32_t row) { return parts->GetSurfaceRegion(column, row, true); };
    }
    params.DoodadTexture = Platform::Kit::Texture::Read("XD_Decals", nullptr);
    g.TerrainDecals = std::make_unique<CTerrainDecals>(params);
}

// The clutter regions over the logic's clutter, on the terrain's heights,
// with the climate zone's clutter texture, distances and colour set.
void MakeClutterRegions(CGlobalsLogicEx& g) {
    CGlobalsBaseEx* base = g_GlobalsBase;
    SClutterRegionsParams params;
    IDisplayGameLogic* logic = g.GameLogic;
    params.LogicRegions = [logic] { return logic != nullptr ? logic->GetClutterRegions() : nullptr; };
    params.Types = GetClutterTypes();
    params.Effects = base != nullptr ? base->Effects : nullptr;
    if (IDisplayLandscape* landscape = g.Landscape) {
        params.Height = [landscape](float x, float y) { return landscape->GetTerrainHeight(x, y); };
        // The ground's normal at a square corner, from the heights of the
        // neighbouring corners.
        params.TerrainNormal = [landscape](int32_t x, int32_t y) {
            // Squares are 100 units wide, and the heights are taken one square to each side. With
            // 150 to the right, 50 to the left and no slope in y, dx is 100 and the vector is
            // (-100, 0, 200); its length is about 223.6, so the normal is about (-0.45, 0, 0.89).
            const float step = 100.0f, cx = static_cast<float>(x) * step, cy = static_cast<float>(y) * step;
            const float dx = landscape->GetTerrainHeight(cx + step, cy) - landscape->GetTerrainHeight(cx - step, cy);
            const float dy = landscape->GetTerrainHeight(cx, cy + step) - landscape->GetTerrainHeight(cx, cy - step);
            // The two samples lie 2 × step apart, which is why z is 200 here. Being a constant, it
            // also keeps the length above 0, so the division below cannot be by zero.
            const float nx = -dx, ny = -dy, nz = 2.0f * step;
            const float length = std::sqrt(nx * nx + ny * ny + nz * nz);
            return Platform::Gfx::Vec3{nx / length, ny / length, nz / length};
        };
    }
    if (base != nullptr && base->QualityOptions != nullptr) {
        CRenderQualityOptions* quality = base->QualityOptions.get();
        // The density is read on demand, and the signal tells when to read it again. Both lead
        // into the quality options of the base layer, which must outlive the clutter.
        params.Density = [quality] { return quality->Get(QualityClutter); };
        params.QualityChanged = &quality->m_Changed;
    }
    if (base != nullptr && base->RenderSettings != nullptr) params.ViewingPlayerChanged = &base->RenderSettings->m_ViewingPlayerSignal;
    // Captured directly, as the zones are made before the clutter and released after it. Null when
    // there are no zones.
    CClimateZoneMgr* zones = g.ClimateZones.get();
    params.TextureName = [zones]() -> const char* {
        const Tw::CIDManager* names = Tw::GetIDManagerByKey(kDisplayTextureNamesIDManagerKey);
        // Grass texture 0 means that the zone has none. The caller gets null and must be ready for
        // it.
        if (zones == nullptr || names == nullptr || zones->GetGrassTexture() == 0) return nullptr;
        return names->GetName(zones->GetGrassTexture()).c_str();
    };
    params.Environment = [zones, &g, base] {
        // Starts from the defaults, and each source overwrites only its own part. A map without
        // climate zones or weather therefore still gets a complete environment.
        SClutterEnvironment environment;
        if (zones != nullptr) {
            environment.FarDistance = zones->GetClutterFarDistance();
            environment.TransitionLength = zones->GetClutterTransitionLength();
            if (base != nullptr && base->ColorSets != nullptr && zones->GetClutterColorSet() != 0) {
                const SColor4 colour = base->ColorSets->GetCurrentColor(zones->GetClutterColorSet());
                environment.ColorModifier[0] = colour.R, environment.ColorModifier[1] = colour.G;
                environment.ColorModifier[2] = colour.B, environment.ColorModifier[3] = colour.A;
            }
        }
        // The weather is item 16, made after the clutter, so it is looked up on each call.
        if (const IWeather* weather = g.Weather) {
            environment.SnowStrength = weather->GetSnowStrength();
            const SSeasonState state = weather->GetSeasonState();
            // The season state is copied into the function, so the factor belongs to the moment
            // this environment was built. A change of season shows only in a newly made
            // environment.
            environment.SeasonFactor = [state](uint32_t mask) { return SeasonVisibilityFactor(mask, state); };
        }
        return environment;
    };
    params.PrepareEffect = [&g, base](TwRw::CEffect* effect) {
        if (base != nullptr && base->ShadowMap != nullptr) base->ShadowMap->ApplyToEffect(effect);
        if (g.FogOfWar != nullptr) g.FogOfWar->SetupEffect(effect);
    };
    params.RenderTime = [] {
        const CDisplay* display = GetDisplay();
        // Before a display exists the time is 0.
        return display != nullptr ? display->GetLastRenderTime() : 0.0f;
    };
    // Without regions there is no signal and no test for changed terrain; both parameters stay at
    // their defaults.
    if (IDisplayLandscapeRegions* regions = g.LandscapeRegions) {
        params.TerrainChanged = regions->GetTerrainChangedSignal();
        params.TerrainChangedAt = [regions](int32_t column, int32_t row) { return regions->IsTerrainChangedAt(column, row); };
    }
    g.ClutterRegions = std::make_unique<CClutterRegions>(std::move(params));
}

constexpr std::array<SLogicItem, kGlobalsLogicItems> kLogicItems = {{
    {[](CGlobalsLogicEx& g) {
         // First, because later items take the viewing player from these globals when they are
         // made. Without render settings the player keeps its initial value.
         const CGlobalsBaseEx* base = g_GlobalsBase;
         if (base != nullptr && base->RenderSettings != nullptr) g.ViewingPlayer = base->RenderSettings->m_ViewingPlayer;
         g.ExplorationHandler =
             g.GameLogic != nullptr ? g.GameLogic->GetPlayerExplorationHandler(g.ViewingPlayer) : nullptr;
     },
     [](CGlobalsLogicEx& g) { g.ExplorationHandler = nullptr; }},
    {[](CGlobalsLogicEx& g) {
         const SDisplayOptions* o = BaseOptions();
         // Without a file system there are no environment settings, and the lighting, the climate
         // zones and the built-in weather are then not made either.
         if (o == nullptr || o->FileSystem == nullptr) return;
         g.EnvironmentSettings =
             std::make_unique<CEnvironmentSettingsMgr>(*o->FileSystem, o->DataRoot != nullptr ? o->DataRoot : "");
         if (g_GlobalsBase != nullptr) g_GlobalsBase->Record().EnvironmentSettings = g.EnvironmentSettings.get();
     },
     [](CGlobalsLogicEx& g) {
         // Takes the settings out of the record before they are destroyed. The base is tested
         // because the logic layer does not own it.
         if (g_GlobalsBase != nullptr) g_GlobalsBase->Record().EnvironmentSettings = nullptr;
         g.EnvironmentSettings.reset();
     }},
    {[](CGlobalsLogicEx& g) {
         // The lighting keeps to the settings given here by reference, so it is released before
         // them.
         if (g.EnvironmentSettings != nullptr) g.Lighting = std::make_unique<CLighting>(*g.EnvironmentSettings);
     },
     [](CGlobalsLogicEx& g) { g.Lighting.reset(); }},
    {[](CGlobalsLogicEx& g) {
         const SDisplayOptions* o = BaseOptions();
         if (o == nullptr || o->FileSystem == nullptr || g.EnvironmentSettings == nullptr) return;
         // Only the library's own exceptions are taken as missing zones. Anything else goes up to
         // the constructor, which unwinds the items made so far.
         try {
             g.ClimateZones = std::make_unique<CClimateZoneMgr>(*o->FileSystem, *g.EnvironmentSettings);
             // The zones follow the map's climate zone, which the logic's seasons know.
             g.ClimateZones->SetSeasonsDisplay(g.GameLogic != nullptr ? g.GameLogic->GetSeasonsDisplay() : nullptr);
         } catch (const Tw::CException& error) {
             // Without the zone files the map shows without climate zones.
             Tw::LogPrintf("Error: the climate zones could not be read: %s\n", error.what());
         }
     },
     [](CGlobalsLogicEx& g) { g.ClimateZones.reset(); }},
    {MakeBatchManager, [](CGlobalsLogicEx& g) { g.Batches.reset(); }},
    {LogicNothing, LogicNothing},
    {LogicNothing, LogicNothing},
    // The landscape, its fog of war and its regions, made together.
    {[](CGlobalsLogicEx& g) {
         // Without a factory the map has no landscape at all; the items made after this one test
         // for it or leave their height functions unset.
         if (g_LandscapeFactory == nullptr) return;
         g.LandscapeParts.reset(g_LandscapeFactory(g));
         if (g.LandscapeParts == nullptr) return;
         // Three borrowed views of the one owned object. Users read these members and not the
         // parts, so all three must be set before the next items are made.
         g.Landscape = g.LandscapeParts->GetLandscape();
         g.FogOfWar = g.LandscapeParts->GetFogOfWar();
         g.LandscapeRegions = g.LandscapeParts->GetRegions();
     },
     [](CGlobalsLogicEx& g) {
         // The borrowed pointers are cleared before their owner is destroyed, so whatever runs
         // during that destruction finds null.
         g.Landscape = nullptr;
         g.FogOfWar = nullptr;
         g.LandscapeRegions = nullptr;
         g.LandscapeParts.reset();
     }},
    {MakeTerrainDecals, [](CGlobalsLogicEx& g) { g.TerrainDecals.reset(); }},
    // The selection rings, on the terrain decals, with the auras of the
    // base globals.
    {[](CGlobalsLogicEx& g) {
         // Borrows the terrain decals of item 9 and the auras of the base layer, either of which
         // may be null. The normal order releases these rings just before the decals.
         g.SelectionDecals = std::make_unique<CSelectionDecalList>(
             g.TerrainDecals.get(), g_GlobalsBase != nullptr ? g_GlobalsBase->Auras.get() : nullptr,
             Platform::Kit::Texture::Read("Selection_Hero", nullptr), Platform::Kit::Texture::Read("B_BuildAidArea", nullptr));
     },
     [](CGlobalsLogicEx& g) { g.SelectionDecals.reset(); }},
    {[](CGlobalsLogicEx& g) { g.SelectionLists[0] = std::make_unique<CSelectionList>(); },
     [](CGlobalsLogicEx& g) { g.SelectionLists[0].reset(); }},
    {[](CGlobalsLogicEx& g) { g.SelectionLists[1] = std::make_unique<CSelectionList>(); },
     [](CGlobalsLogicEx& g) { g.SelectionLists[1].reset(); }},
    {MakeClutterRegions, [](CGlobalsLogicEx& g) { g.ClutterRegions.reset(); }},
    {[](CGlobalsLogicEx& g) { g.VisibleEntities = MakeVisibleEntityManager(g); },
     [](CGlobalsLogicEx& g) { g.VisibleEntities.reset(); }},
    {[](CGlobalsLogicEx& g) {
         g.VisibleClumps = std::make_unique<std::vector<void*>>();
         // Room for 256 entries is taken up front, so the list does not have to grow until it
         // passes that number.
         g.VisibleClumps->reserve(256);
     },
     [](CGlobalsLogicEx& g) { g.VisibleClumps.reset(); }},
    // The weather display, over the environment, the climate zones and the
    // logic's seasons display.
    {[](CGlobalsLogicEx& g) {
         // An installed factory decides alone: if it returns null, the built-in weather is not
         // tried. The built-in one needs the environment settings, the climate zones and the
         // display properties together, else the map has no weather.
         if (g_WeatherFactory != nullptr) {
             g.Weather = g_WeatherFactory(g);
         } else if (g.EnvironmentSettings != nullptr && g.ClimateZones != nullptr && g_GlobalsBase != nullptr &&
                    g_GlobalsBase->DisplayProps != nullptr) {
             g.Weather = new CWeather(*g.EnvironmentSettings, *g.ClimateZones, *g_GlobalsBase->DisplayProps,
                                      g.GameLogic != nullptr ? g.GameLogic->GetSeasonsDisplay() : nullptr);
         }
         if (g_GlobalsBase != nullptr) g_GlobalsBase->Record().Weather = g.Weather;
     },
     [](CGlobalsLogicEx& g) {
         // The record is cleared before the Release, since that call may destroy the object it
         // points to.
         if (g_GlobalsBase != nullptr) g_GlobalsBase->Record().Weather = nullptr;
         if (g.Weather != nullptr) g.Weather->Release();
         g.Weather = nullptr;
     }},
    {MakeTreeRenderer,
     [](CGlobalsLogicEx& g) {
         // Matters in the unwinding, where the trees go before the visible entities and would
         // leave them a dead pointer. In the normal order the visible entities, item 14, are
         // already gone and the test skips this.
         if (g.VisibleEntities != nullptr) g.VisibleEntities->SetTrees(nullptr);
         g.Trees.reset();
     }},
    {[](CGlobalsLogicEx& g) { MakeRoadRegions(g, false); }, [](CGlobalsLogicEx& g) { g.RoadRegions[0].reset(); }},
    {[](CGlobalsLogicEx& g) { MakeRoadRegions(g, true); }, [](CGlobalsLogicEx& g) { g.RoadRegions[1].reset(); }},
    {[](CGlobalsLogicEx& g) { g.PathVisualizer = std::make_unique<CPathVisualizer>(g.Landscape); },
     [](CGlobalsLogicEx& g) { g.PathVisualizer.reset(); }},
    {MakeTerritories, [](CGlobalsLogicEx& g) { g.Territories.reset(); }},
    {MakeOrnamentalItems,
     [](CGlobalsLogicEx& g) {
         // Needed for the same case as with the trees: when the creation is unwound, the visible
         // entities are still alive at this point.
         if (g.VisibleEntities != nullptr) g.VisibleEntities->SetOrnamental(nullptr);
         g.OrnamentalItems.reset();
     }},
}};

// Run by the compiler on both tables. A std::array with too few rows is filled up with null
// pointers, so a forgotten row stops the build here instead of crashing in a constructor or
// destructor.
template <class Table>
constexpr bool EveryItemHasBothFunctions(const Table& table) {
    for (const auto& item : table) {
        if (item.Create == nullptr || item.Release == nullptr) return false;
    }
    return true;
}
static_assert(EveryItemHasBothFunctions(kBaseItems), "every base item has a factory and a release");
static_assert(EveryItemHasBothFunctions(kLogicItems), "every logic item has a factory and a release");

}  // namespace

// 25, 8, 24, 23, 22, 21, 20, 13, 19, 18, 17, 29, 14, 28, 27, 26, 11, 10, 9,
// 6, 7, 16, 4, 2, 1, 5, 3, 15, 12.
const std::array<int, kGlobalsBaseItems> kGlobalsBaseReleaseOrder = {
    25, 8, 24, 23, 22, 21, 20, 13, 19, 18, 17, 29, 14, 28, 27, 26, 11, 10, 9, 6, 7, 16, 4, 2, 1, 5, 3, 15, 12};
// Weather, territories, path visualizer, visible clumps, visible entities,
// the selection lists (second first), selection decals, terrain decals,
// clutter, landscape regions, fog of war, landscape, road regions 0 and 1,
// trees, climate zones, lighting, environment, batches, ornamental items;
// the viewing player last.
const std::array<int, kGlobalsLogicItems> kGlobalsLogicReleaseOrder = {
    16, 21, 20, 15, 14, 12, 11, 10, 9, 13, 8, 7, 6, 18, 19, 17, 4, 3, 2, 5, 22, 1};

void SetGlobalsItemHook(FGlobalsItemHook hook, void* data) {
    // The data pointer is handed back to the hook unchanged and is not owned here. The two are
    // stored one after the other without a lock, so set them while no globals are being made or
    // released.
    g_ItemHook = hook;
    g_ItemHookData = data;
}

// Passing null brings back the built-in weather for the next logic globals.
void SetDisplayWeatherFactory(FWeatherFactory factory) { g_WeatherFactory = factory; }

void SetDisplayLandscapeFactory(FLandscapeFactory factory) { g_LandscapeFactory = factory; }

CGlobalsBaseEx* GetGlobalsBase() { return g_GlobalsBase; }
CGlobalsLogicEx* GetGlobalsLogic() { return g_GlobalsLogic; }

// The options are copied into the object, so the caller's structure may go afterwards, but
// whatever its pointers lead to has to stay.
CGlobalsBaseEx::CGlobalsBaseEx(const SDisplayOptions& options, CDisplayProps* displayProps) : m_Options(options) {
    for (int i = 0; i < kDisplayPropertyTables; ++i) PropertyTables[i] = options.PropertyTables[i];
    DisplayProps = displayProps;
    Engine = options.Engine;
    Effects = options.Effects;
    if (Effects == nullptr) {
        // Effects named by the options win. Otherwise they come from the engine, and stay null if
        // the engine is missing or of another class.
        if (auto* engine = dynamic_cast<TwRw::CEngine*>(options.Engine)) Effects = engine->m_Effects;
    }
    m_Record.DisplayProps = displayProps;
    m_Record.ScreenshotMode = options.ScreenshotMode;
    // Both pointers are set before the first item is made, so code called by a creation can
    // already reach these globals and their record.
    g_GlobalsBase = this;
    SetDisplayGlobals(&m_Record);
    try {
        for (int item = 1; item <= kGlobalsBaseItems; ++item) {
            kBaseItems[item - 1].Create(*this, m_Options);
            // The number is noted only after the creation has returned. If item 13 throws, m_Made
            // is still 12, so items 12 down to 1 are released and the failed one is left alone.
            m_Made = item;
            Notify(EGlobalsLayer::Base, item, true);
            Tw::InitCheckpoint(kGlobalsBaseCheckpointSource, item, 0);
        }
    } catch (...) {
        // Unwind what was made, newest first.
        for (int item = m_Made; item >= 1; --item) {
            kBaseItems[item - 1].Release(*this);
            Notify(EGlobalsLayer::Base, item, false);
        }
        // Withdraws the published pointers before the exception goes on to the caller, since the
        // object they lead to ceases to exist.
        SetDisplayGlobals(nullptr);
        g_GlobalsBase = nullptr;
        throw;
    }
}

CGlobalsBaseEx::~CGlobalsBaseEx() {
    // Follows the fixed order, which differs from the reverse of the creation: the synchronizer,
    // item 25, goes first and the quality options, item 12, last. Each item must be listed exactly
    // once, and a release has to cope with an item whose creation made nothing.
    for (int item : kGlobalsBaseReleaseOrder) {
        kBaseItems[item - 1].Release(*this);
        Notify(EGlobalsLayer::Base, item, false);
    }
    // Withdraws the record only if it is still this one, so a record that was published in the
    // meantime stays in place.
    if (GetDisplayGlobals() == &m_Record) SetDisplayGlobals(nullptr);
    g_GlobalsBase = nullptr;
}

CGlobalsLogicEx::CGlobalsLogicEx(IDisplayGameLogic* gameLogic) {
    // Stored before the items, as most of them read the logic from here. The logic is borrowed and
    // must outlive these globals.
    GameLogic = gameLogic;
    g_GlobalsLogic = this;
    try {
        for (int item = 1; item <= kGlobalsLogicItems; ++item) {
            kLogicItems[item - 1].Create(*this);
            // Counted as in the base constructor: an item that throws is not included, and its
            // release is not called.
            m_Made = item;
            Notify(EGlobalsLayer::Logic, item, true);
        }
    } catch (...) {
        for (int item = m_Made; item >= 1; --item) {
            kLogicItems[item - 1].Release(*this);
            Notify(EGlobalsLayer::Logic, item, false);
        }
        g_GlobalsLogic = nullptr;
        throw;
    }
    // The signals are connected after the loop, when all items exist, so no handler can run on
    // half-made logic globals.
    if (g_GlobalsBase != nullptr && g_GlobalsBase->RenderSettings != nullptr) {
        Tw::Connect(g_GlobalsBase->RenderSettings->m_ViewingPlayerSignal, this, &CGlobalsLogicEx::OnViewingPlayerChanged);
    }
    // The visible entities' colours follow the terrain under them.
    if (Tw::CSignal0* terrain = LandscapeRegions != nullptr ? LandscapeRegions->GetTerrainChangedSignal() : nullptr) {
        Tw::Connect(*terrain, this, &CGlobalsLogicEx::OnTerrainChanged);
    }
    if (IDisplayCameraManager* cameras = GetDisplayCameraManager()) {
        Tw::Connect(cameras->GetCameraModeSignal(), this, &CGlobalsLogicEx::OnCameraModeChanged);
    }
    // Called once by hand, as the camera may already be in close-up mode and the signal reports
    // only later changes.
    OnCameraModeChanged();
    // The diagnostic grid shows this logic's landscape.
    if (g_GlobalsBase != nullptr && g_GlobalsBase->DiagnosticGrid != nullptr && LandscapeParts != nullptr) {
        g_GlobalsBase->DiagnosticGrid->SetSource(LandscapeParts->GetDiagnosticSource(),
                                                 LandscapeRegions != nullptr ? LandscapeRegions->GetTerrainChangedSignal() : nullptr,
                                                 LandscapeRegions != nullptr ? LandscapeRegions->GetWaterChangedSignal() : nullptr);
    }
    // The new logic's player colours.
    if (g_GlobalsBase != nullptr && g_GlobalsBase->PlayerColors != nullptr) {
        // The logic is set before the update, because the colours are to be read from the new one.
        g_GlobalsBase->PlayerColors->SetGameLogic(gameLogic);
        g_GlobalsBase->PlayerColors->UpdatePlayerColors();
    }
}

CGlobalsLogicEx::~CGlobalsLogicEx() {
    // The grid and the player colours belong to the base and stay behind. They must let go of this
    // logic and its landscape before the items are released below.
    if (g_GlobalsBase != nullptr && g_GlobalsBase->DiagnosticGrid != nullptr)
        g_GlobalsBase->DiagnosticGrid->SetSource(nullptr, nullptr, nullptr);
    if (g_GlobalsBase != nullptr && g_GlobalsBase->PlayerColors != nullptr) g_GlobalsBase->PlayerColors->SetGameLogic(nullptr);
    if (IDisplayCameraManager* cameras = GetDisplayCameraManager()) {
        Tw::DisconnectSlotsOf(cameras->GetCameraModeSignal(), this);
    }
    // The signal belongs to the landscape regions, so this has to happen before the loop releases
    // item 8 and sets the pointer to null.
    if (Tw::CSignal0* terrain = LandscapeRegions != nullptr ? LandscapeRegions->GetTerrainChangedSignal() : nullptr) {
        Tw::DisconnectSlotsOf(*terrain, this);
    }
    // The weather, item 16, goes first and the viewing player, item 1, last. The users of the
    // landscape with direct links to its parts, such as the decals and the clutter, come before
    // item 8.
    for (int item : kGlobalsLogicReleaseOrder) {
        kLogicItems[item - 1].Release(*this);
        Notify(EGlobalsLayer::Logic, item, false);
    }
    // This signal lives in the base's settings, which are not released here, so it can wait until
    // after the loop. Left connected, the next change of player would call a destroyed object.
    if (g_GlobalsBase != nullptr && g_GlobalsBase->RenderSettings != nullptr) {
        Tw::DisconnectSlotsOf(g_GlobalsBase->RenderSettings->m_ViewingPlayerSignal, this);
    }
    g_GlobalsLogic = nullptr;
}

void CGlobalsLogicEx::OnTerrainChanged() {
    // Both can be missing: the visible entities when the logic has no entities display, the
    // regions when no landscape factory is installed.
    if (VisibleEntities == nullptr || LandscapeRegions == nullptr) return;
    // The regions decide cell by cell, so only cells over changed terrain are refreshed and the
    // others keep what they have.
    VisibleEntities->RefreshChangedCells(
        [this](int32_t column, int32_t row) { return LandscapeRegions->IsTerrainChangedAt(column, row); });
}

void CGlobalsLogicEx::OnCameraModeChanged() {
    if (Weather == nullptr) return;
    IDisplayCameraManager* cameras = GetDisplayCameraManager();
    // Without a camera manager the close-up settings are switched off, the same as for any camera
    // that is not a close-up one.
    if (cameras != nullptr && cameras->IsCloseUpCamera()) {
        Weather->EnableCloseUpSettings();
    } else {
        Weather->DisableCloseUpSettings();
    }
}

void CGlobalsLogicEx::OnViewingPlayerChanged() {
    if (g_GlobalsBase != nullptr && g_GlobalsBase->RenderSettings != nullptr) {
        // Updated first, because the lookups below and the lambdas inside the items all read this
        // member.
        ViewingPlayer = g_GlobalsBase->RenderSettings->m_ViewingPlayer;
    }
    // The handler belongs to one player, so the old one must not be kept. Null when the new player
    // has none or there is no logic.
    ExplorationHandler = GameLogic != nullptr ? GameLogic->GetPlayerExplorationHandler(ViewingPlayer) : nullptr;
    if (VisibleEntities != nullptr) VisibleEntities->SetViewingPlayer(ViewingPlayer);
    if (IDisplayEntityFactory* factory = GetDisplayEntityFactory()) {
        // The factory takes a signed player number, hence the cast. It is told on its own, as it
        // does not read the player from these globals.
        factory->SetViewingPlayer(static_cast<int32_t>(ViewingPlayer));
    }
}

namespace {
// Borrowed, not owned. Logic globals connect to the manager that is set when they are made and
// disconnect from the one set when they end, so it should be exchanged only while no logic globals
// exist.
IDisplayCameraManager* g_CameraManager = nullptr;
}

IDisplayCameraManager* GetDisplayCameraManager() { return g_CameraManager; }
void SetDisplayCameraManager(IDisplayCameraManager* manager) { g_CameraManager = manager; }

}  // namespace ED
