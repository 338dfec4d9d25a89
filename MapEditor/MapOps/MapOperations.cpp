/*
 * Carries out the operations that work on the whole open map: removing duplicate entities,
 * correcting building owners, smoothing, building symmetric maps, filling with a template and
 * cutting the border. Each reads the live landscape and entity manager, collects IDs through
 * AllEntities and edits through the editing interfaces. The IMapOperationsHost passed in supplies
 * the confirmation, selection, recording switch and change notices, and CEditorMapOperationsHost
 * connects several of these to the editor's global services. Bulk edits run inside
 * WithoutRecording. A symmetric map takes two steps: PrepareSymmetricMap clears the parts to be
 * filled, then MakeSymmetricMap pastes turned copies into them.
 */
#include "MapEditor/MapOps/MapOperations.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <initializer_list>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/LogicNeighbours.h"
#include "EGameLogic/GameLogic/LogicPointers.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "EGameLogic/Walls/WallEntities.h"
#include "MapEditor/Document/MapEditorDocument.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Shell/ProgressWindow.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"
#include "MapEditor/Tools/ToolManager.h"
#include "MapEditor/Tools/Undo/UndoHistory.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Common/Utf16.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/System/Registry.h"

namespace Editor {

namespace W = Platform::Win;

namespace {

// Null as long as the game logic or its landscape is absent. The grid sizes are then 0, so loops
// over the grid do not run.
EGL::CLandscape* CurrentLandscape() {
    EGL::CGameLogic* logic = EGL::GetGameLogic();
    EGL::ILogicLandscape* landscape = logic != nullptr ? logic->GetLandscape() : nullptr;
    return landscape != nullptr ? landscape->GetTerrainLandscape() : nullptr;
}

// The static access categories: 9, 11, 12, 13, 15, 16, 17 and 19.
constexpr uint32_t kStaticCategoryMask = 768512;

// A copy of what the duplicate search compares, so that sorting and matching need not go back to
// the entities.
struct SPlacedEntity {
    uint32_t ID;
    uint32_t Type;
    EGL::C2DVector Position;
};

}  // namespace

CEditorMapOperationsHost::CEditorMapOperationsHost() = default;
// Defined here, where CGUI_ProgressBar is a complete type, which a unique_ptr needs in order to
// delete its object.
CEditorMapOperationsHost::~CEditorMapOperationsHost() = default;

void CEditorMapOperationsHost::StartProgress(const char16_t* title, int32_t steps) {
    m_Progress = std::make_unique<CGUI_ProgressBar>(title);
    m_Progress->SetRange(0, steps);
    m_Progress->Start();
}

void CEditorMapOperationsHost::SetProgress(int32_t step) {
    // Steps reported before StartProgress or after CloseProgress are ignored, so an operation may
    // report them without knowing whether a window is open.
    if (m_Progress != nullptr) m_Progress->SetPos(step);
}

void CEditorMapOperationsHost::CloseProgress() {
    if (m_Progress != nullptr) m_Progress->Close();
    // Dropping the window after closing it returns the host to its idle state, and a second
    // CloseProgress does nothing.
    m_Progress.reset();
}

// The :: is needed here and in ClearUndoHistory: without it each method would call itself.
bool CEditorMapOperationsHost::ConfirmIrreversibleOperation() { return ::ConfirmIrreversibleOperation(); }

// Returns the former setting so that the caller can put it back. Nested users then restore the
// outer state instead of switching recording on regardless.
bool CEditorMapOperationsHost::SetRecording(bool on) {
    const bool previous = IsActionRecordingEnabled();
    SetActionRecordingEnabled(on);
    return previous;
}

void CEditorMapOperationsHost::ClearUndoHistory() { ::ClearUndoHistory(); }

void CEditorMapOperationsHost::NotifyMapChanged() {
    if (CToolManager* tools = GetToolManager()) tools->NotifyMapChanged();
}

void CEditorMapOperationsHost::SetMapModified() {
    if (MapEditorDocument* document = GetDocument()) document->SetModified(true);
}

int32_t MapGridWidth() {
    const EGL::CLandscape* landscape = CurrentLandscape();
    return landscape != nullptr ? landscape->GetSizeX() : 0;
}

int32_t MapGridHeight() {
    const EGL::CLandscape* landscape = CurrentLandscape();
    return landscape != nullptr ? landscape->GetSizeY() : 0;
}

// Walks the slots from 1 up to and including the highest used one and skips the empty ones. The
// result is a copy, which lets callers delete and create entities while they go through it. An ID
// in it may therefore belong to an entity that has since been deleted.
std::vector<uint32_t> AllEntities() {
    std::vector<uint32_t> ids;
    EGL::CEntityManager* entities = EGL::GetEntityManager();
    if (entities == nullptr) return ids;
    for (int32_t slot = 1; slot <= entities->GetHighestUsedSlot(); ++slot) {
        if (const EGL::CEntity* entity = entities->GetSlot(slot).Item) ids.push_back(entity->GetID());
    }
    return ids;
}

namespace {

const EGL::CEntityProps* TypeProps(const EGL::CEntity& entity) { return entity.GetTypeProps(); }

// Compares the text and not the pointers. Null is replaced first, as a std::string cannot be built
// from it.
bool SameScriptName(EGL::IEntitiesEditing& editing, uint32_t a, uint32_t b) {
    const char* first = editing.GetScriptName(a);
    const char* second = editing.GetScriptName(b);
    return std::string(first != nullptr ? first : "") == std::string(second != nullptr ? second : "");
}

}  // namespace

// Two static entities are duplicates when type, place and script name agree. The first of each
// such group in sorted order stays and the others are deleted without being recorded. Returns the
// number deleted.
int32_t RemoveDuplicateStaticEntities(IMapOperationsHost& host) {
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    if (editing == nullptr) return 0;
    std::vector<SPlacedEntity> statics;
    for (const uint32_t id : AllEntities()) {
        const EGL::CEntity* entity = editing->GetEntity(id);
        const EGL::CEntityProps* props = entity != nullptr ? TypeProps(*entity) : nullptr;
        // The test against 32 keeps the shift within the mask's width. Category 12, for example,
        // shifts 768512 down to 187, whose lowest bit is set, so it is static; category 10 gives
        // 750, whose lowest bit is clear.
        if (props == nullptr || props->AccessCategory >= 32 || ((kStaticCategoryMask >> props->AccessCategory) & 1) == 0) {
            continue;
        }
        statics.push_back({id, entity->EntityType, entity->GetPosition()});
    }
    // Sorting by X lets the inner loop stop at the first entity too far to the right, instead of
    // comparing every pair. The sort is stable, so of entities at exactly equal positions the one
    // in the lowest slot comes first and is kept.
    std::stable_sort(statics.begin(), statics.end(), [](const SPlacedEntity& a, const SPlacedEntity& b) {
        return a.Position.X < b.Position.X || (a.Position.X == b.Position.X && a.Position.Y < b.Position.Y);
    });
    constexpr double kSamePlace = 1e-10;
    std::vector<uint32_t> duplicates;
    std::vector<bool> taken(statics.size(), false);
    for (size_t i = 0; i < statics.size(); ++i) {
        if (taken[i]) continue;
        const SPlacedEntity& first = statics[i];
        // Entities at the same place follow each other in the sorted list.
        for (size_t j = i + 1; j < statics.size() && statics[j].Position.X - first.Position.X <= kSamePlace; ++j) {
            const SPlacedEntity& other = statics[j];
            // Skips with continue, not break: entities of other types, or at another Y, may lie
            // between two duplicates. The taken flag keeps an entity from being listed, and so
            // deleted, twice.
            if (taken[j] || other.Type != first.Type) continue;
            if (std::fabs(double(other.Position.Y) - first.Position.Y) > kSamePlace) continue;
            if (!SameScriptName(*editing, first.ID, other.ID)) continue;
            taken[j] = true;
            duplicates.push_back(other.ID);
        }
    }
    if (!duplicates.empty()) {
        // A duplicate may be selected, so the selection is emptied before any entity goes.
        host.ClearSelection();
        const bool recording = host.SetRecording(false);
        for (const uint32_t id : duplicates) DeleteEntityWithUndo(id);
        host.SetRecording(recording);
    }
    return static_cast<int32_t>(duplicates.size());
}

// Finds buildings whose player differs from the owner of the territory beneath them and, if the
// user agrees, remakes them for that owner. The return value is the number found, also when the
// user declines or a building could not be remade.
int32_t FixBuildingTerritories(IMapOperationsHost& host) {
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    if (editing == nullptr) return 0;
    std::vector<uint32_t> misplaced;
    for (const uint32_t id : AllEntities()) {
        EGL::CEntity* entity = editing->GetEntity(id);
        const EGL::CEntityProps* props = entity != nullptr ? TypeProps(*entity) : nullptr;
        if (props == nullptr || props->AccessCategory != EGL::AccessCategoryBuilding) continue;
        const auto* building = dynamic_cast<const EGL::CBuildingProps*>(props);
        // Buildings that are marked as indifferent to a change of territory owner may stand on
        // foreign ground, and walls are passed over in the same way.
        if (building == nullptr || building->InertToTerritoryOwnerChange) continue;
        if (dynamic_cast<EGL::CWallBase*>(entity) != nullptr) continue;
        const EGL::C2DVector position = entity->GetPosition();
        const int32_t owner =
            GetTerritoryPlayer(GetTerritoryAt(HiResCoordinate(position.X), HiResCoordinate(position.Y)));
        // Owner 0 means that no player holds the ground, so there is nothing to conflict with.
        if (owner != 0 && owner != entity->PlayerID) misplaced.push_back(id);
    }
    if (misplaced.empty()) return 0;
    const int answer = EditorMessageBox(
        u"Several buildings are placed on territories with an other player ID\nDo you want to fix this problem?",
        u"Warning", W::MB_YESNO);
    if (answer != W::IDYES) return static_cast<int32_t>(misplaced.size());
    for (const uint32_t id : misplaced) {
        EGL::CEntityCreator creator;
        // A building that cannot be described is left as it stands, because deleting it first
        // would lose it.
        if (!editing->FillEntityCreator(id, creator)) continue;
        host.ClearSelection();
        DeleteEntityWithUndo(id);
        // The owner is looked up again from the position in the description, as the first loop
        // kept only the IDs.
        creator.PlayerID = GetTerritoryPlayer(
            GetTerritoryAt(HiResCoordinate(creator.Position.X), HiResCoordinate(creator.Position.Y)));
        const uint32_t remade = CreateEntityWithUndo(creator, false);
        if (remade != 0) ReplaceEntityInHistory(id, remade);
    }
    return static_cast<int32_t>(misplaced.size());
}

void ValidateMap(IMapOperationsHost& host) {
    const int32_t removed = RemoveDuplicateStaticEntities(host);
    FixBuildingTerritories(host);
    // The count is shown on a development machine only, and only if something was removed;
    // elsewhere the duplicates go without a message.
    if (Tw::IsDevelopmentMachine() && removed > 0) {
        char text[64];
        std::snprintf(text, sizeof text, "Fixed Static Entities: %i  \n", removed);
        EditorMessageBox(Platform::Utf8ToUtf16(text), u"validate map", W::MB_OK);
    }
}

// Gives each grid point the average height of a square window around it. The offsets run from
// -radius to radius - 1, so radius 1 averages up to 4 points and radius 2 up to 16. A radius of 0
// or less would leave the window empty and is refused.
void SmoothMap(IMapOperationsHost& host, int32_t radius) {
    EGL::ISurfaceEditing* terrain = GetTerrainEditing();
    const int32_t width = MapGridWidth();
    const int32_t height = MapGridHeight();
    if (terrain == nullptr || radius <= 0) return;
    WithoutRecording(host, [&] {
        for (int32_t y = 0; y < height; ++y) {
            for (int32_t x = 0; x < width; ++x) {
                int64_t sum = 0;
                int64_t count = 0;
                for (int32_t j = -radius; j < radius; ++j) {
                    for (int32_t k = -radius; k < radius; ++k) {
                        const int32_t px = x + k;
                        const int32_t py = y + j;
                        // Points off the map are left out of both sum and count, so the edges are
                        // averaged over fewer points and not pulled towards 0.
                        if (px < 0 || py < 0 || px >= width || py >= height) continue;
                        sum += terrain->GetHeight(px, py);
                        ++count;
                    }
                }
                if (count > 0) terrain->SetHeight(x, y, static_cast<uint16_t>(sum / count));
            }
        }
        // The landscape is rebuilt once, after the last height is set, and not for each point.
        if (EGL::CLandscape* landscape = CurrentLandscape()) landscape->RebuildAll();
        host.SetMapModified();
    });
}

namespace {

// Gives 0 when the terrain type table is absent. Callers read 0 as "no such type" and leave the
// terrain types alone.
uint32_t BorderTerrainType() {
    const EGL::CTerrainProps* props = EGL::GetLogicPointers().TerrainProps;
    const Tw::CIDManager* names = props != nullptr ? props->GetTerrainTypeIDManager() : nullptr;
    return names != nullptr ? names->GetIDByName(kBorderTerrainType) : 0;
}

// The predicate is a plain function pointer, so lambdas passed here cannot capture; what they need
// comes through data, which must stay valid during the call. It receives hi-res coordinates. An
// entity whose placement cannot be read is kept.
void DeleteEntitiesWhere(IMapOperationsHost& host, bool (*outside)(int32_t, int32_t, const void*), const void* data) {
    EGL::IEntitiesEditing* editing = GetEntitiesEditing();
    if (editing == nullptr) return;
    host.ClearSelection();
    for (const uint32_t id : AllEntities()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (!editing->GetPlacement(id, position, orientation)) continue;
        if (outside(HiResCoordinate(position.X), HiResCoordinate(position.Y), data)) DeleteEntityWithUndo(id);
    }
}

}  // namespace

// Keeps the part of the map that will be copied and empties the rest: the half up to width / 2, or
// for kind 1 the quarter up to width / 2 and height / 2. False means only that the user declined.
bool PrepareSymmetricMap(IMapOperationsHost& host, int32_t kind) {
    if (!host.ConfirmIrreversibleOperation()) return false;
    const int32_t width = MapGridWidth();
    const int32_t height = MapGridHeight();
    const bool four = kind == 1;
    WithoutRecording(host, [&] {
        struct SHalf {
            int32_t W, H;
            bool Four;
        } half{width, height, four};
        DeleteEntitiesWhere(
            host,
            [](int32_t x, int32_t y, const void* data) {
                const auto& h = *static_cast<const SHalf*>(data);
                return x > h.W / 2 || (h.Four && y > h.H / 2);
            },
            &half);
        // The editor's clutter mode 0 clears the whole rectangle.
        DeleteClutter(EGL::C2DVector(width / 2 * 100.0f, 0.0f), EGL::C2DVector(width * 100.0f, height * 100.0f), 0);
        // The right half is already cleared over its full height, so only the lower left rectangle
        // remains. One hi-res step is 100 units here: a height of 400 gives Y from 20000 to 40000.
        if (four) {
            DeleteClutter(EGL::C2DVector(0.0f, height / 2 * 100.0f),
                          EGL::C2DVector(width / 2 * 100.0f, height * 100.0f), 0);
        }
        EGL::ISurfaceEditing* terrain = GetTerrainEditing();
        const uint32_t black = BorderTerrainType();
        // Both bounds are inclusive.
        auto clear = [&](int32_t x0, int32_t x1, int32_t y0, int32_t y1) {
            for (int32_t x = x0; x <= x1; ++x) {
                for (int32_t y = y0; y <= y1; ++y) {
                    SetTerritoryAtPosition(0, x, y);
                    if (terrain != nullptr && black != 0 && x % 4 == 0 && y % 4 != 0) {
                        terrain->SetType(x / 4, y / 4, black);
                    }
                }
            }
        };
        // Starts one past the middle to match the entity test x > W / 2: with a width of 400,
        // column 200 is kept and 201 to 400 are cleared.
        clear(width / 2 + 1, width, 0, height);
        if (four) clear(0, width / 2, height / 2 + 1, height);
        // The sizes count only after the territories are recomputed.
        UpdateTerritories();
        for (uint32_t territory = GetFirstTerritory(); territory < kTerritoryEnd;) {
            // The successor is fetched before the territory may be deleted, since the walk
            // continues from it. The test below ends the loop if the IDs stop rising.
            const uint32_t next = GetNextTerritory(territory);
            if (GetTerritorySize(territory) == 0) DeleteTerritory(territory);
            if (next <= territory) break;
            territory = next;
        }
        host.SetMapModified();
    });
    host.NotifyMapChanged();
    return true;
}

namespace {

// The layers of a symmetric map's copies: terrain types and heights,
// entities, clutter and territories, for the copy's player.
constexpr uint32_t kSymmetricLayers = 0x13F;

// X and Y are the centre of the target place in low-res cells, and Player is the player the copy
// is made for.
struct SSymmetricPaste {
    int32_t X, Y, Rotation, Player;
};

// The part copied, then pasted at each place, unrecorded.
void PasteSymmetric(IMapOperationsHost& host, int32_t partX, int32_t partY,
                    std::initializer_list<SSymmetricPaste> pastes) {
    CCopyBuffer part;
    // The part is copied once, before the first paste, so each paste repeats the original part and
    // not an earlier result.
    part.Copy(0, 0, partX, partY);
    WithoutRecording(host, [&] {
        // The copy buffer follows the undo history's own switch.
        CActionRecordingPause pause;
        for (const SSymmetricPaste& paste : pastes) {
            part.Paste(paste.X, paste.Y, kSymmetricLayers, CCopyBuffer::HeightAbsolute, paste.Rotation, paste.Player);
        }
    });
    host.NotifyMapChanged();
}

}  // namespace

// On a grid of 100 by 100 cells the left half, 50 by 100, is pasted around (75, 50), the centre of
// the right half, for player 2.
void RotateTwoPlayerMap(IMapOperationsHost& host) {
    const SGridSize cells = GetLowResGridSize();
    const int32_t w = cells.X;
    const int32_t h = cells.Y;
    PasteSymmetric(host, w / 2, h, {{w / 4 + w / 2, h / 2, 2, 2}});
}

// On 100 by 100 cells the 50 by 50 corner at the origin is pasted around (75, 25), (75, 75) and
// (25, 75) for players 2, 3 and 4. Each place takes the next rotation, and the copied corner
// itself stays as it is.
void RotateFourPlayerMap(IMapOperationsHost& host) {
    const SGridSize cells = GetLowResGridSize();
    const int32_t w = cells.X;
    const int32_t h = cells.Y;
    PasteSymmetric(host, w / 2, h / 2,
                   {{w / 4 + w / 2, h / 2 - h / 4, 1, 2},
                    {w / 4 + w / 2, h / 2 + h / 4, 2, 3},
                    {w / 2 - w / 4, h / 2 + h / 4, 3, 4}});
}

// Covers the terrain with repeats of the climate zone's default template, taking over its terrain
// types only. A null file system stands for the global one. False means that nothing was pasted:
// there was no template name, no readable file or no whole cell.
bool FillWithDefaultTemplate(IMapOperationsHost& host, uint32_t climateZone, Tw::IFileSystem* files) {
    if (files == nullptr) files = Tw::GetFileSystemMgr();
    if (!IsTemplateConfigLoaded()) CreateTemplateConfig(files);
    const Tw::CWStr name = GetTemplateConfig().GetDefaultTemplateFilename(climateZone);
    if (name.empty() || files == nullptr) return false;
    const std::string path = std::string(kTemplateFolder) + name.ToUtf8().c_str();
    CCopyBuffer pattern;
    std::string error;
    if (!pattern.Load(*files, path, &error)) {
        Tw::LogPrintf("The default template %s could not be read: %s\n", path.c_str(), error.c_str());
        return false;
    }
    // The tiles follow each other at the pattern's whole cells.
    const int32_t stepX = static_cast<int32_t>(pattern.GetSizeX() - pattern.GetSizeX() % 4);
    const int32_t stepY = static_cast<int32_t>(pattern.GetSizeY() - pattern.GetSizeY() % 4);
    // Besides refusing a useless pattern, this keeps the loops below finite: a size of 3 is
    // rounded down to a step of 0, which would never advance.
    if (stepX < 4 || stepY < 4) {
        Tw::LogPrintf("The default template %s holds no whole cell.\n", path.c_str());
        return false;
    }
    const int32_t gridX = MapGridWidth();
    const int32_t gridY = MapGridHeight();
    WithoutRecording(host, [&] {
        CActionRecordingPause pause;
        for (int32_t y = 0; y < gridY; y += stepY) {
            for (int32_t x = 0; x < gridX; x += stepX) {
                // Paste takes the centre in cells. A pattern 18 points wide has a step of 16, or 4
                // cells, so the tiles are centred on cells 2, 6, 10 and so on.
                pattern.Paste(x / 4 + stepX / 8, y / 4 + stepY / 8, CCopyBuffer::kLayerTerrainTypes,
                              CCopyBuffer::HeightAbsolute, 0, 0);
            }
        }
    });
    return true;
}

// Kind 0 makes a two-player map and any other value a four-player one. The rotations neither ask
// nor mark the map modified, so both happen here.
bool MakeSymmetricMap(IMapOperationsHost& host, int32_t kind) {
    if (!host.ConfirmIrreversibleOperation()) return false;
    if (kind == 0) {
        RotateTwoPlayerMap(host);
    } else {
        RotateFourPlayerMap(host);
    }
    host.SetMapModified();
    return true;
}

// With ask false the question is skipped, for callers that need no confirmation. False is returned
// when the user declines or when a map of this size has no border; the map is then unchanged.
bool ApplyMapBorder(IMapOperationsHost& host, bool ask) {
    if (ask && !host.ConfirmIrreversibleOperation()) return false;
    const SMapBorder border = MapBorderOf(MapGridWidth(), MapGridHeight());
    if (!border.Exists()) return false;
    WithoutRecording(host, [&] {
        DeleteEntitiesWhere(
            host,
            [](int32_t x, int32_t y, const void* data) {
                return static_cast<const SMapBorder*>(data)->IsOutsideEllipse(x, y);
            },
            &border);
        EGL::ISurfaceEditing* terrain = GetTerrainEditing();
        const uint32_t black = BorderTerrainType();
        if (terrain != nullptr && black != 0) {
            // Comparing cellY * 4 with the height includes a last, partly covered cell: a height
            // of 402 gives cells 0 to 100.
            for (int32_t cellY = 0; cellY * 4 < border.Height; ++cellY) {
                for (int32_t cellX = 0; cellX * 4 < border.Width; ++cellX) {
                    if (border.BlackensCell(cellX, cellY)) terrain->SetType(cellX, cellY, black);
                }
            }
        }
        for (int32_t y = 0; y < border.Height; ++y) {
            for (int32_t x = 0; x < border.Width; ++x) {
                // Territories are tested at each hi-res point by a rule of their own, separate
                // from those for entities and blackened cells.
                if (border.IsOutsideTerritories(x, y)) SetTerritoryAtPosition(0, x, y);
            }
        }
        UpdateTerritories();
        // The clutter state has to be saved before the deletion; afterwards it would already lack
        // what was removed.
        SaveClutterStateWithUndo();
        DeleteClutter(border.ClutterCornerMin(), border.ClutterCornerMax(), 2);
    });
    host.NotifyMapChanged();
    return true;
}

}  // namespace Editor
