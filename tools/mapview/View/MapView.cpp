/*
 * Turns a map on disk, or a blank one made on the spot, into RGBA pictures drawn by the display
 * code without a window. Open and OpenNew differ only in the callback they hand to Start, which
 * enters the data root, mounts the data, creates the logic, runs the callback and then builds
 * engine and display on top. All of it hangs on one SSession, whose parts point at each other, so
 * the order of building and releasing matters. A camera is placed next, and Frame can then be
 * called repeatedly. The display is also reached through process-wide globals, the current folder
 * and the file system manager, so sessions share state outside their own object.
 */
#include "View/MapView.h"

#include <cmath>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <fstream>
#include <memory>

#include "EDisplay/Services/Display/Cameras.h"
#include "EDisplay/Services/Display/Display.h"
#include "EDisplay/Services/Display/GameLogicDisplay.h"
#include "EDisplay/Services/Display/Globals.h"
#include "EDisplay/Services/DisplayEntities/EntityDisplaySetup.h"
#include "EDisplay/Services/Resources/ResourceManager.h"
#include "EDisplay/Services/Landscape/DisplayLandscape.h"
#include "EDisplay/Services/Settings/RenderFlags.h"
#include "EDisplay/Services/Settings/RenderSettings.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Core/GameLogicInit.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/MapInfo/MapInfo.h"
#include "EGameLogic/MapLoader/MapFolder.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Goods/GoodsPropsMgr.h"
#include "GGlue/PropsMgr/GluePropsMgr.h"
#include "MapEditor/Files/MapFileLocation.h"
#include "GGlue/Terrain/TerrainPropsMgr.h"
#include "GGlue/Water/GlueWaterPropsMgr.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/DataFolders/DataFolders.h"
#include "TwLib/DataFolders/Language.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/CurrentDir.h"
#include "TwLib/System/ProgramPath.h"
#include "TwRwExt/Engine/Engine.h"

namespace MapView {

namespace {

namespace fs = std::filesystem;
namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

// An empty TW_DATA_ROOT counts as unset and falls through to the folder beside the program.
fs::path DataRoot() {
    if (const char* root = std::getenv("TW_DATA_ROOT"); root != nullptr && *root != '\0') return fs::path(root);
    return fs::path(Tw::GetProgramFolder().c_str()) / ".." / "Data";
}

// The display's fog-of-war pass on or off.
void ShowFogOfWar(bool show) {
    // The flag works in reverse: setting it switches the pass off, hence !show. Without globals or
    // render settings the call does nothing.
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    if (base != nullptr && base->RenderSettings != nullptr) base->RenderSettings->SetFlag(ED::RenderFlagFogOfWar, !show);
}

}  // namespace

// Everything made for one map, released in reverse.
struct SSession {
    // TypeData stands first so that it is destroyed last: the members go after the destructor's
    // body has run, in reverse order, and the logic and the display are both filled from its
    // tables.
    GGlue::CGluePropsMgr TypeData;
    EGL::CGameLogic* Logic = nullptr;
    TwRw::CEngine* Engine = nullptr;
    std::unique_ptr<ED::CGameLogicDisplay> LogicView;
    std::unique_ptr<ED::CDisplay> Display;
    std::unique_ptr<ED::CEntityDisplaySetup> Entities;
    // Installed by address, so it has to live as long as the display. SetFogOfWar later edits this
    // same object instead of installing a new one.
    ED::SDisplayLandscapeSource Source;
    // The display's animations (the settlers' poses), read by ID.
    ED::SResourceManagerInit Resources;

    ~SSession() {
        // The display goes first because it was given pointers to nearly everything below: the
        // engine, the resources, the logic view and the model loader owned by Entities. The
        // landscape source is uninstalled while the logic it points into still exists, and the
        // mounts go last. After a Start that failed halfway the later parts are still null, which
        // the resets and the two checks allow for.
        Display.reset();
        Entities.reset();
        ED::InstallDisplayLandscape(nullptr);
        LogicView.reset();
        if (Engine != nullptr) Engine->Release();
        if (Logic != nullptr) Logic->Destroy();
        Tw::GetFileSystemMgr()->UnmountAll();
    }
};

bool CMapSession::Open(const std::string& mapPath, uint32_t size, SError& error) {
    std::error_code ec;
    // Made absolute before Start runs, because Start changes the current folder to the data root
    // and a relative path would then name something else.
    fs::path map = fs::absolute(fs::path(mapPath), ec);
    // "maps/sample/" names the folder "sample".
    if (!ec && !map.has_filename()) map = map.parent_path();
    const Tw::CStr diskPath(map.string().c_str());
    // A map archive (".kmmap", or ".kmxmap" of add-on 1) or a map folder.
    const bool archive = !ec && (IsMapArchivePath(diskPath, 0) || IsMapArchivePath(diskPath, 1));
    if (archive) {
        if (!fs::is_regular_file(map, ec)) {
            error = {mapPath, "no such map archive"};
            return false;
        }
    } else if (ec || !fs::is_directory(map, ec) || !fs::is_regular_file(map / "Info.xml", ec)) {
        const bool lower = !ec && fs::is_regular_file(map / "info.xml", ec);
        if (!lower) {
            error = {mapPath, "not a map folder (no Info.xml)"};
            return false;
        }
    }
    // The callback runs inside Start, once the data is mounted and the logic exists, and before
    // Start returns, so capturing locals by reference holds. It fills in the error itself when it
    // returns false; a Tw::CException thrown from it is caught by Start and reported under
    // mapPath.
    return Start(size, error, [&](EGL::CGameLogic& logic) {
        // The map's files: the folder inside the archive, or the folder
        // found by its name below its parent.
        Tw::CStr location;
        if (archive) {
            if (!Tw::GetFileSystemMgr()->MountArchive(diskPath, true, 0)) {
                error = {mapPath, "not a map archive"};
                return false;
            }
            location = GetArchiveMapFolder(diskPath);
        } else {
            // Mounts the parent, not the map folder, so that the map is addressed by its bare
            // name: for "/maps/sample" the mount is "/maps" and the location "sample".
            if (!Tw::GetFileSystemMgr()->MountDirectory(Tw::CStr(map.parent_path().string().c_str()), false, {})) {
                error = {mapPath, "the folder cannot be mounted"};
                return false;
            }
            location = Tw::CStr(map.filename().string().c_str());
        }
        EGL::CMapInfo info;
        EGL::ReadMapFolder(logic, location, info);
        // The seasons of the map's climate zone, as the editor loads them
        // after a map change (the display shows a model only in the
        // seasons it is visible in); a zone that cannot be read is logged.
        if (EGL::CSeasonsHandler* seasons = logic.GetSeasonsHandler(); seasons != nullptr && info.ClimateZone != 0) {
            // Caught here and not left to Start, whose handler would give up the whole map over a
            // missing season set.
            try {
                seasons->LoadClimateZone(static_cast<uint32_t>(info.ClimateZone));
            } catch (const Tw::CException& e) {
                Tw::LogPrintf("The climate zone could not be loaded: %s\n", e.GetMessage().c_str());
            }
        }
        return true;
    }, mapPath);
}

bool CMapSession::OpenNew(int32_t nodes, uint32_t size, SError& error) {
    return Start(size, error, [&](EGL::CGameLogic& logic) {
        logic.CreateNewMap(EGL::SNewMapSize{nodes, nodes});
        // In the climate zone "Generic", as the sample map: its weather
        // gives the sun.
        const Tw::CIDManager* climates = Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey);
        // Zone 0 stands for none: it is still set on the logic, but no seasons are loaded for it.
        // Unlike in Open, an exception while loading the zone ends in Start's handler and fails
        // the call.
        const uint32_t zone = climates != nullptr ? climates->GetIDByName("Generic") : 0;
        logic.SetClimateZone(zone);
        if (EGL::CSeasonsHandler* seasons = logic.GetSeasonsHandler(); seasons != nullptr && zone != 0)
            seasons->LoadClimateZone(zone);
        return true;
    }, "new map");
}

// Builds the session in dependency order: files, type data, logic, map, engine, landscape source,
// entity setup, display. On a false return the partly built session stays in m_Session until the
// next Start or the destructor; its Display is still null, which is how Frame knows to refuse.
bool CMapSession::Start(uint32_t size, SError& error, const std::function<bool(EGL::CGameLogic&)>& makeMap,
                        const std::string& mapName) {
    std::error_code ec;
    const fs::path root = fs::absolute(DataRoot(), ec);
    if (ec || !Tw::SetCurrentDir(Tw::CStr(root.string().c_str()))) {
        error = {root.string(), "the data root cannot be entered"};
        return false;
    }
    // The host refers to the old session's camera and landscape queries, so it goes first. The
    // assignment below then destroys the old session before anything new is mounted; later, its
    // UnmountAll would take away the new mounts as well.
    m_Host.reset();
    m_Session = std::make_unique<SSession>();
    m_Size = size;
    SSession& session = *m_Session;
    try {
        Tw::RegisterArchiveCodecs();
        Tw::SetDataLevel(0);
        // A negative result means that no data folder was found; otherwise the level selects what
        // is mounted below. The type data can only be loaded after that mount.
        const int32_t level = Tw::FindDataFolder({});
        if (level < 0) {
            error = {root.string(), "no game data"};
            return false;
        }
        const Tw::SLanguageChoice language = Tw::ChooseLanguage();
        Tw::MountDataFileSystems(language.Language, level,
                                 language.Options.NoTwaFiles ? uint32_t{Tw::MountLooseFolders} : 0u);
        session.TypeData.LoadAll(false);
        EGL::SGameLogicInit init{};
        session.TypeData.FillLogicInitRecord(init);
        session.Logic = EGL::CreateGameLogic(init);
        // The error is already filled in by makeMap, so it is passed on untouched.
        if (!makeMap(*session.Logic)) return false;
    } catch (const Tw::CException& e) {
        error = {mapName, e.GetMessage().c_str()};
        return false;
    }
    EGL::CGameLogicLandscape* landscape = session.Logic->GetMapLandscape();
    // One node along X spans no ground, so at least two are required before the engine is started.
    if (landscape == nullptr || landscape->Get().GetTerrainHiRes() == nullptr ||
        landscape->Get().GetTerrainHiRes()->GetSizeX() <= 1) {
        error = {mapName, "the map has no terrain"};
        return false;
    }

    Platform::Profile profile;
    if (!Gfx::GL::ContextProfile(nullptr, &profile)) {
        error = {"GL", Gfx::GL::LastCreateError()};
        return false;
    }
    // Backend and profile have to be chosen before CreateEngine, which starts the device with
    // them.
    Kit::Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
    TwRw::CEngineOptions options;
    options.Display.Width = static_cast<int32_t>(size);
    options.Display.Height = static_cast<int32_t>(size);
    options.Display.GammaEnabled = 0;
    // The display's kit plug-ins (the clumps' display data), as the editor
    // registers them.
    options.PluginHook = &ED::DisplayPluginHook;
    try {
        session.Engine = TwRw::CreateEngine(&options);
    } catch (const Tw::CException& e) {
        error = {"GL", std::string("the engine does not start: ") + e.GetMessage().c_str()};
        return false;
    }
    // Engine creation can fail in two ways: by an exception, handled above, or by a null result,
    // whose reason is the kit's last error.
    if (session.Engine == nullptr) {
        error = {"GL", "the engine does not start: " + Kit::GetLastErrorMessage()};
        return false;
    }

    session.Source.Logic = &landscape->Get();
    session.Source.Terrain = session.TypeData.GetTerrainPropsMgr()->GetDisplayTerrainProps();
    if (GGlue::IGlueWaterPropsMgr* water = session.TypeData.GetWaterPropsMgr())
        session.Source.Water = water->GetDisplayWaterProps();
    ED::InstallDisplayLandscape(&session.Source);
    ED::SDisplayOptions display;
    display.Engine = session.Engine;
    display.FileSystem = Tw::GetFileSystemMgr();
    display.DataRoot = "";
    GGlue::IEntitiesPropsMgr* types = session.TypeData.GetEntitiesPropsMgr();
    display.EntityTypes = ED::MakeEntityTypeDisplayFlags(*types->GetDisplayEntitiesProps());
    // The map's entities are drawn with their models, as in the editor; the
    // display's resources (the settlers' animations, the border pins) load
    // through the same models.
    session.Entities = std::make_unique<ED::CEntityDisplaySetup>(ED::SEntityDisplaySetupInit{
        Tw::GetFileSystemMgr(), types->GetModelIDManager(), types->GetDisplayEntitiesProps(), session.Engine->m_Effects,
        session.TypeData.GetEffectsPropsMgr()->GetDisplayEffectsProps(), types->GetBuildingBannerGroups(),
        session.TypeData.GetGoodsPropsMgr()->GetDisplayGoodsProps()});
    // Filled after Entities is made, since the model loader belongs to it, and before the display,
    // which receives the address of this record.
    session.Resources.AnimationIDs = types->GetAnimationIDManager();
    session.Resources.ModelIDs = types->GetModelIDManager();
    session.Resources.ModelLoader = session.Entities->GetModelLoader();
    session.Resources.EffectsProps = session.TypeData.GetEffectsPropsMgr()->GetDisplayEffectsProps();
    display.Resources = &session.Resources;
    session.Display = std::make_unique<ED::CDisplay>(display);
    // Installed between making the display and attaching the logic, so the entity setup is in
    // place by the time the logic's entities reach the display.
    session.Entities->Install();
    session.LogicView = std::make_unique<ED::CGameLogicDisplay>(session.Logic);
    session.Display->AttachLogic(session.LogicView.get());
    // The terrain shows unfogged until a fog of war is given.
    ShowFogOfWar(false);

    return true;
}

EGL::CGameLogic* CMapSession::GetLogic() const { return m_Session != nullptr ? m_Session->Logic : nullptr; }

// Needs an open session; nothing is checked here or in the two methods below. A row of n nodes has
// n - 1 gaps, so 129 nodes give 50 * 128 = 6400.
float CMapSession::CentreX() const {
    const EGL::CTerrainHiRes* hiRes = m_Session->Logic->GetMapLandscape()->Get().GetTerrainHiRes();
    return 50.0f * static_cast<float>(hiRes->GetSizeX() - 1);
}

float CMapSession::CentreY() const {
    const EGL::CTerrainHiRes* hiRes = m_Session->Logic->GetMapLandscape()->Get().GetTerrainHiRes();
    return 50.0f * static_cast<float>(hiRes->GetSizeY() - 1);
}

float CMapSession::CentreHeight() const {
    const EGL::CTerrainHiRes* hiRes = m_Session->Logic->GetMapLandscape()->Get().GetTerrainHiRes();
    // Samples a node, without interpolating. With 129 nodes, 129 / 2 = 64 is the exact middle;
    // with 128 it is also node 64, half a gap beyond the centre that CentreX gives.
    return static_cast<float>(hiRes->GetHeight(hiRes->GetSizeX() / 2, hiRes->GetSizeY() / 2));
}

void CMapSession::PlaceCamera(float x, float y, float z, float pitch) {
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    if (base == nullptr || base->MainCamera == nullptr || base->MainCamera->GetKitCamera() == nullptr) return;
    Kit::Camera* camera = base->MainCamera->GetKitCamera();
    Kit::Matrix* m = camera->GetFrame()->GetMatrix();
    // With pitch 0 the camera looks straight down, at = (0, 0, -1), with up = (0, 1, 0) pointing
    // north; a pitch of 0.5 gives at = (0, 0.48, -0.88). The vectors stay perpendicular and of
    // unit length for any pitch. Right is up cross at, which comes to (-1, 0, 0) whatever the
    // pitch, so its sign must not be flipped alone.
    m->at = {0.0f, std::sin(pitch), -std::cos(pitch)};
    m->up = {0.0f, std::cos(pitch), std::sin(pitch)};
    m->right = {-1.0f, 0.0f, 0.0f};
    m->pos = {x, y, z};
    // The matrix was written in place, so the frame has to be told before the camera uses it.
    camera->GetFrame()->UpdateObjects();
    camera->SetViewWindow({0.5f, 0.5f});
}

void CMapSession::PlaceStrategyCamera(const SStrategyView& view) {
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    ED::CGlobalsLogicEx* logic = ED::GetGlobalsLogic();
    const auto* landscape =
        logic != nullptr ? dynamic_cast<const ED::CDisplayLandscape*>(logic->LandscapeParts.get()) : nullptr;
    // Returns without a word and leaves the camera where it was, so a caller gets no sign that the
    // view was not applied.
    if (base == nullptr || base->MainCamera == nullptr || base->MainCamera->GetKitCamera() == nullptr ||
        landscape == nullptr) {
        return;
    }
    // Reset first on purpose: a plain assignment would construct the new host while the old one is
    // still installed, and the old one's destructor would run after it.
    m_Host.reset();
    m_Host = std::make_unique<CStrategyHost>(*base->MainCamera->GetKitCamera(), landscape->GetQueries(), m_Size);
    m_Host->Place(view);
}

bool CMapSession::Frame(SPicture& picture, SError& error, const TOverlay& overlay) {
    if (m_Session == nullptr || m_Session->Display == nullptr) {
        error = {"display", "no map is open"};
        return false;
    }
    // Time and turn come from the session and do not move by themselves, so frames in a row show
    // the same moment unless Advance or NextTurn is called between them.
    m_Session->Display->Update(m_Turn, m_Time, m_Time, false);
    m_Session->Display->RenderMainView(m_Time);
    ED::CGlobalsBaseEx* base = ED::GetGlobalsBase();
    Kit::Camera* camera = base != nullptr && base->MainCamera != nullptr ? base->MainCamera->GetKitCamera() : nullptr;
    // EndUpdate is paired with a BeginUpdate that succeeded; if it returns null, the overlay is
    // skipped and the frame is still read back.
    if (overlay && camera != nullptr && camera->BeginUpdate() != nullptr) {
        overlay(*camera);
        camera->EndUpdate();
    }
    Gfx::Image image;
    Platform::ComPtr<Gfx::ISurface> back;
    // The pixels come straight from the back buffer, with no Present, so the overlay has to be
    // drawn by now. The picture is only written to after the read has succeeded.
    Kit::Engine::GetDevice()->GetBackBuffer(back.ReleaseAndGetAddressOf());
    if (Kit::Engine::GetDevice()->ReadPixels(back.Get(), &image) != Platform::S_OK) {
        error = {"GL", "the frame cannot be read back"};
        return false;
    }
    picture.Width = image.width;
    picture.Height = image.height;
    picture.Rgba.assign(image.pixels.begin(), image.pixels.end());
    return true;
}

// Only valid after Open or OpenNew, as each new session starts with a fresh Source. The pointers
// are stored as they are, so the caller keeps both objects alive while they are set. Exploration
// alone decides whether the pass is shown; territories without it leave the map unfogged.
void CMapSession::SetFogOfWar(const ED::IExplorationHandler* exploration, const ED::ITerritorySquareRuns* territories) {
    if (m_Session == nullptr) return;
    m_Session->Source.Exploration = exploration;
    m_Session->Source.Territories = territories;
    ShowFogOfWar(exploration != nullptr);
}

ED::CDisplay* CMapSession::GetDisplay() const { return m_Session != nullptr ? m_Session->Display.get() : nullptr; }

// Defined here and not in the header, because destroying the unique_ptr to SSession needs the
// complete type.
CMapSession::CMapSession() = default;
CMapSession::~CMapSession() = default;

bool RenderMap(const std::string& mapPath, uint32_t size, const SStrategyView& view, SPicture& picture,
               SError& error, const TOverlay& overlay) {
    CMapSession session;
    if (!session.Open(mapPath, size, error)) return false;
    session.PlaceStrategyCamera(view);
    // The first frame finds the cells in view; the entities standing in
    // them get their models from the second.
    SPicture first;
    if (!session.Frame(first, error)) return false;
    // The overlay is given to this frame alone, as the first picture is thrown away.
    return session.Frame(picture, error, overlay);
}

// Needs no session. A relative path is resolved against the current folder, which is the data root
// once a session has been started, so callers should make it absolute beforehand.
bool WritePicture(const SPicture& picture, const std::string& path, std::string& reason) {
    Gfx::Image image;
    image.width = picture.Width;
    image.height = picture.Height;
    image.pixels.assign(picture.Rgba.begin(), picture.Rgba.end());
    std::vector<uint8_t> png;
    std::string error;
    // Encoded fully in memory before the file is opened, so a picture that cannot be encoded
    // leaves an existing file untouched.
    if (Gfx::EncodePng(image, &png, &error) != Platform::S_OK) {
        reason = error.empty() ? "cannot be encoded" : error;
        return false;
    }
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    if (!out) {
        reason = "cannot be written";
        return false;
    }
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    if (!out.good()) {
        reason = "cannot be written";
        return false;
    }
    return true;
}

}  // namespace MapView
