/*
 * Keeps tree instances in a square grid of cells and draws them part by part, batched by model.
 * FillRegionCell turns a region's entities into instances, loading a model's type on first use,
 * and AgeCells empties cells that have gone unused for too long. Update moves the wind on and
 * sorts the trees of the visible cells into m_Lists, indexed by model; the Render methods only
 * read those lists, so Update has to come first. Falling trees go through the same lists but are
 * drawn singly after a part's batches.
 */
#include "EDisplay/Services/Trees/SpeedTreeRenderer.h"

#include <algorithm>
#include <cmath>
#include <iterator>
#include <limits>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Trees/FallingTrees.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwRwExt/Effects/EffectIDs.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/TextureQuality.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
namespace Trees = Platform::Trees;

namespace ED {

namespace {

const TwRw::CStaticEffectID g_EffectID_SpeedTreeBranch("SpeedTreeBranch");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeFrond("SpeedTreeFrond");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeLeaf("SpeedTreeLeaf");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeBillboard("SpeedTreeBillboard");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeBranchFalling("SpeedTreeBranchFalling");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeFrondFalling("SpeedTreeFrondFalling");
const TwRw::CStaticEffectID g_EffectID_SpeedTreeLeafFalling("SpeedTreeLeafFalling");

// Batched effects 0 .. 2 by part, falling ones 4 .. 6.
const TwRw::CStaticEffectID* const kTreeEffects[7] = {
    &g_EffectID_SpeedTreeBranch,        &g_EffectID_SpeedTreeFrond,        &g_EffectID_SpeedTreeLeaf,
    &g_EffectID_SpeedTreeBillboard,     &g_EffectID_SpeedTreeBranchFalling, &g_EffectID_SpeedTreeFrondFalling,
    &g_EffectID_SpeedTreeLeafFalling};

// Subtracted from the terrain height when a cell is filled: ground at 100 puts the tree's origin
// at 70.
constexpr float kTreeHeightOffset = 30.0f;
// Goes with the batches of the Visible list, and kTreeFoggedParams with those of the Fogged list;
// the two differ in x alone.
const Gfx::Vec4 kTreeVisibleParams{0, 0, 0, 0};
const Gfx::Vec4 kTreeFoggedParams{1, 0, 0, 0};

}  // namespace

// The file system and the effects may both be null: the wind file then stays unread and the effect
// slots unset.
CSpeedTreeRenderer::CSpeedTreeRenderer(SSpeedTreeRendererParams params) : m_Params(std::move(params)) {
    m_Wind = std::make_unique<CSpeedWind>();
    if (m_Params.FileSystem != nullptr) m_Wind->Load(*m_Params.FileSystem, kSpeedWindFile);
    Trees::CSpeedTreeRT::SetFadeAngles(30.0f, 10.0f);
    m_DrawContext.LeafColor = m_Params.LeafColor;
    if (m_Params.Effects != nullptr) {
        for (size_t i = 0; i < std::size(m_Effects); ++i) {
            // Slots follow the order of kTreeEffects, which the drawing code relies on:
            // Effect(part) finds a batched effect and Effect(4 + part) its falling partner, so
            // falling leaves are 4 + 2 = 6.
            m_Effects[i] = m_Params.Effects->GetResourceProxyByID(kTreeEffects[i]->GetID());
            Tw::ResolveResourceProxy(m_Effects[i]);
        }
    }
}

// The cells hold instances that the types made, so they are cleared while the types still exist.
// The leaf texture is a raw pointer owned here and has to be destroyed by hand.
CSpeedTreeRenderer::~CSpeedTreeRenderer() {
    m_Cells.clear();
    m_Types.clear();
    if (m_LeafTexture != nullptr) Kit::Texture::Destroy(m_LeafTexture);
    m_LeafTexture = nullptr;
    m_Previews.clear();
}

// m_Cells grows only as far as the highest index used so far, so a position inside the grid may
// lie past its end; that gives null, as does a slot not yet filled.
const CTreeCell* CSpeedTreeRenderer::GetCell(int32_t column, int32_t row) const {
    const size_t index = static_cast<size_t>(column) * kTreeCellColumns + static_cast<size_t>(row);
    return index < m_Cells.size() ? m_Cells[index].get() : nullptr;
}

// Finds the type of a model or loads it. The colour set counts only at the first load: a later
// call with another set gets the type already held. A failed load is not remembered, so the next
// call for that model tries the file again.
CSpeedTreeWrapper* CSpeedTreeRenderer::GetTreeType(uint32_t model, uint32_t colorSet) {
    const auto found = m_Types.find(model);
    if (found != m_Types.end()) return found->second.get();
    // The range widens before the load is tried, so it also takes in models whose file could not
    // be loaded.
    m_LowestModel = std::min(m_LowestModel, model);
    m_HighestModel = std::max(m_HighestModel, model);
    const std::string name = m_Params.ModelName ? m_Params.ModelName(model) : std::string();
    if (name.empty() || m_Params.FileSystem == nullptr) return nullptr;
    auto type = std::make_unique<CSpeedTreeWrapper>();
    if (!type->Load(*m_Params.FileSystem, kTreeModelFolder + name + ".spt", colorSet, 1, -1.0f, -1.0f,
                    m_Params.DeviceLost, m_Params.DeviceRestored)) {
        return nullptr;
    }
    type->GetKitTree()->SetLodLimits(50000.0f, 300000.0f);
    return (m_Types[model] = std::move(type)).get();
}

// Makes an instance from the model's shared type and hands it to the cell at index. Nothing is
// added when the type cannot be loaded, the index lies outside the grid or no instance is made.
void CSpeedTreeRenderer::AddTreeInstance(EGL::IEntityDisplay* view, uint32_t entityID, uint32_t model,
                                         uint32_t colorSet, const Gfx::Vec3& position, int32_t index) {
    CSpeedTreeWrapper* type = GetTreeType(model, colorSet);
    if (type == nullptr || index < 0 || index >= kTreeCellColumns * kTreeCellColumns) return;
    CSpeedTreeWrapper* instance = type->MakeInstance(entityID);
    if (instance == nullptr) return;
    instance->SetPosition(position.x, position.y, position.z);
    instance->SetEntityView(view);
    if (static_cast<size_t>(index) >= m_Cells.size()) m_Cells.resize(static_cast<size_t>(index) + 1);
    if (m_Cells[index] == nullptr) m_Cells[index] = std::make_unique<CTreeCell>(index);
    m_Cells[index]->Add(instance, model);
}

// Rebuilds one cell from the entities of its region. The old instances are cleared first, so
// filling a cell again does not double its trees.
void CSpeedTreeRenderer::FillRegionCell(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator,
                                        uint32_t counter) {
    // The caller releases the iterator.
    if (column < 0 || row < 0 || column >= kTreeCellColumns || row >= kTreeCellColumns) return;
    const int32_t index = column * kTreeCellColumns + row;
    if (static_cast<size_t>(index) >= m_Cells.size()) m_Cells.resize(static_cast<size_t>(index) + 1);
    if (m_Cells[index] == nullptr) m_Cells[index] = std::make_unique<CTreeCell>(index);
    m_Cells[index]->Clear();
    m_Cells[index]->Age = 0;
    // Stamped before the iterator is tested, so a region without entities also counts as filled at
    // this counter.
    m_Stamps[index] = counter;
    if (iterator == nullptr) return;
    // The iterator stands before its first entity.
    while (iterator->Next()) {
        EGL::IEntityDisplay* entity = iterator->Current();
        if (entity == nullptr) continue;
        uint32_t id = 0, type = 0, modelID = 0;
        float x = 0, y = 0;
        entity->GetIDs(id, type, modelID, x, y);
        uint32_t model = 0, colorSet = 0;
        if (!m_Params.TypeTree || !m_Params.TypeTree(type, model, colorSet)) continue;
        // An entity's own model replaces the one from its type, while the colour set stays the
        // type's. If the type gives 12 and modelID is 40, an EntityModel result of 57 yields 57, a
        // result of 0 keeps 12, and without the callback 40 itself is used.
        if (modelID != 0) {
            const uint32_t own = m_Params.EntityModel ? m_Params.EntityModel(modelID) : modelID;
            if (own != 0) model = own;
        }
        if (model == 0) continue;
        const float z = (m_Params.TerrainHeight ? m_Params.TerrainHeight(x, y) : 0.0f) - kTreeHeightOffset;
        // An entity marked IsDoNotExecute still gets its tree, only without an entity view.
        AddTreeInstance(entity->IsDoNotExecute() ? nullptr : entity, id, model, colorSet, {x, y, z}, index);
    }
}

// UINT32_MAX stands for a cell that has no stamp yet; AgeCells sets 0 when it empties one.
uint32_t CSpeedTreeRenderer::GetRegionStamp(int32_t column, int32_t row) const {
    const auto found = m_Stamps.find(column * kTreeCellColumns + row);
    return found != m_Stamps.end() ? found->second : UINT32_MAX;
}

// Counts once a turn, however often it is called with the same turn number. Update and
// AddShadowCasterBounds set the age back to 0 for the cells they touch.
void CSpeedTreeRenderer::AgeCells(uint32_t turn) {
    if (turn == m_LastAgeTurn) return;
    for (const auto& cell : m_Cells) {
        if (cell == nullptr) continue;
        // The age is raised before the test, so a cell last used at age 0 survives kTreeCellMaxAge
        // counts and is emptied on the next one. Cells already empty keep their stamp.
        if (++cell->Age > kTreeCellMaxAge && !cell->IsEmpty()) {
            cell->Clear();
            // The old stamp would still claim the region is filled, though its trees are gone.
            m_Stamps[cell->GetIndex()] = 0;
        }
    }
    m_LastAgeTurn = turn;
}

// Keeps one composite leaf texture for the current climate zone and replaces it when the zone
// changes. If the read gives null, the next call tries again.
void CSpeedTreeRenderer::UpdateLeafTexture() {
    const int32_t zone = m_Params.ClimateZone ? m_Params.ClimateZone() : 0;
    if (m_LeafTexture != nullptr && zone != m_LeafZone) {
        Kit::Texture::Destroy(m_LeafTexture);
        m_LeafTexture = nullptr;
    }
    if (m_LeafTexture == nullptr && m_Params.ReadLeafTexture) {
        // The leaves are read at full size whatever the memory asked of
        // the other textures.
        const int quality = TwRw::GetTextureQualityLevel();
        TwRw::SetTextureQualityLevel(0);
        m_LeafTexture = m_Params.ReadLeafTexture();
        // The quality level is shared by all texture reads, so the former value must be put back
        // or later textures would also be read at level 0.
        TwRw::SetTextureQualityLevel(quality);
        m_LeafZone = zone;
    }
}

void CSpeedTreeRenderer::UploadWind() {
    // The effects always get four wind matrices: those the wind has, the
    // rest standing still.  Every effect that draws a part bends it by them,
    // the falling ones and the shadow variants too (a vertex without them
    // would be pulled to the tree's foot by its wind weight).
    Gfx::Vec4 rows[16];
    // Row r of matrix m lands at m * 4 + r, so row 1 of matrix 2 is rows[9]. If the wind has three
    // matrices, rows 12 to 15 hold the identity.
    for (size_t m = 0; m < 4; ++m) {
        const SWindMatrix matrix = m < m_Wind->GetMatrixCount() ? m_Wind->GetMatrix(m) : CSpeedWind::Identity();
        for (size_t r = 0; r < 4; ++r) rows[m * 4 + r] = {matrix[r * 4], matrix[r * 4 + 1], matrix[r * 4 + 2], matrix[r * 4 + 3]};
    }
    // Capped at 4 because leafRows has room for 16 rows; with 3 angles just 12 rows are sent.
    const size_t leafAngles = std::min<size_t>(static_cast<size_t>(m_Wind->GetNumLeafAngles()), 4);
    Gfx::Vec4 leafRows[16];
    for (size_t m = 0; m < leafAngles; ++m) {
        const SWindMatrix& matrix = m_Wind->GetLeafAngleMatrix(m);
        for (size_t r = 0; r < 4; ++r) leafRows[m * 4 + r] = {matrix[r * 4], matrix[r * 4 + 1], matrix[r * 4 + 2], matrix[r * 4 + 3]};
    }
    // Index 3, the billboard effect, is left out. Normal and shadow variants are separate effects,
    // so each keeps its own handle.
    for (const int index : {0, 1, 2, 4, 5, 6}) {
        for (const int shadow : {0, 1}) {
            TwRw::CEffect* effect = Effect(index, shadow != 0);
            if (effect == nullptr) continue;
            TwRw::SetEffectVectorArrayByName(m_WindHandles[index][shadow], effect, "g_WindMatrices", rows, 16);
            // The remainder maps both leaf effects, 2 and 6, to the leaf part.
            if (index % 4 == TreePartLeaves && leafAngles > 0) {
                TwRw::SetEffectVectorArrayByName(m_LeafAngleHandles[index][shadow], effect, "g_LeafAngleMatrices",
                                                 leafRows, static_cast<uint32_t>(leafAngles * 4));
            }
        }
    }
}

// Prepares everything the Render methods read: leaf texture, wind and draw lists. The turn plays
// no part here, as ageing is left to AgeCells.
void CSpeedTreeRenderer::Update(const CVisibleCellSet& cells, float clock, float logicTime, uint32_t turn) {
    (void)turn;
    // 1
    UpdateLeafTexture();
    // 2
    const float strength = std::min((m_Params.WindScaled ? m_Params.WindScaled(clock) : 0.0f) + 0.4f, 1.0f);
    for (const auto& cell : m_Cells) {
        if (cell != nullptr) cell->SetWindStrength(strength);
    }
    // 3
    m_Wind->Advance(clock, strength, 1.0f, 0.0f, 0.0f);
    // Has to follow Advance, or the effects would bend the trees by the matrices of the previous
    // update.
    UploadWind();
    // 4
    m_Lists.resize(m_Types.empty() ? 0 : static_cast<size_t>(m_Types.rbegin()->first) + 1);
    STreeDistribution world;
    world.LogicTime = logicTime;
    // Without the callback, fog of war counts as off.
    world.FogOfWarOff = m_Params.FogOfWarOff ? m_Params.FogOfWarOff() : true;
    world.Exploration = m_Params.Exploration;
    world.EntityView = m_Params.EntityView;
    for (const auto& [model, type] : m_Types) {
        STreeDrawLists& lists = m_Lists[model];
        lists.Clear();
        for (const CVisibleCellSet::SCell& visible : cells.GetList()) {
            const size_t index = static_cast<size_t>(visible.Column) * kTreeCellColumns + visible.Row;
            CTreeCell* cell = index < m_Cells.size() ? m_Cells[index].get() : nullptr;
            if (cell == nullptr) continue;
            // A visible cell is in use, which keeps AgeCells from emptying it.
            cell->Age = 0;
            cell->Distribute(model, lists, world);
        }
        // Previews belong to no cell, so they are appended by hand, and to the Visible list
        // whatever the fog of war says.
        for (const auto& [key, preview] : m_Previews) {
            if (preview.Model == model) lists.Visible.push_back(preview.Position);
        }
    }
}

// The leaf angle matrices depend on the view direction but reach the effects only through
// UploadWind, so the camera should be set before Update for the leaves to face it in the same
// frame.
void CSpeedTreeRenderer::SetCamera(const float position[3], const float direction[3]) {
    Trees::CSpeedTreeRT::SetCamera(position, direction);
    m_Wind->UpdateLeafAngleMatrices(direction);
}

// Takes position and view direction from the frame's world matrix. With no camera or no frame, the
// former camera stays in force.
void CSpeedTreeRenderer::SetCamera(Kit::Camera* camera) {
    Kit::Frame* frame = camera != nullptr ? camera->GetFrame() : nullptr;
    if (frame == nullptr) return;
    const Kit::Matrix* ltm = frame->GetLTM();
    const float position[3] = {ltm->pos.x, ltm->pos.y, ltm->pos.z};
    const float direction[3] = {ltm->at.x, ltm->at.y, ltm->at.z};
    SetCamera(position, direction);
}

// Null tells the caller to skip the draw. Only the effect finally chosen has to be drawable: for a
// shadow, that is the variant and not the effect it hangs on.
TwRw::CEffect* CSpeedTreeRenderer::Effect(int index, bool shadow) const {
    TwRw::CEffect* effect = Tw::ResolveResourceProxy(m_Effects[index]);
    if (effect != nullptr && shadow) effect = Tw::ResolveResourceProxy(effect->m_ShadowEffect);
    return effect != nullptr && effect->IsDrawable() ? effect : nullptr;
}

bool CSpeedTreeRenderer::BeginPart(ETreePart part, CSpeedTreeWrapper& type, TwRw::CEffect* effect) {
    STreeEffectHandles& handles = m_Handles[part];
    switch (part) {
    case TreePartBranches: return type.BeginBranches(effect, handles);
    case TreePartFronds: return type.BeginFronds(effect, handles);
    case TreePartLeaves: return type.BeginLeaves(effect, handles, m_DrawContext);
    }
    return false;
}

// Draws one part of all types: for each model first the visible trees, then the fogged ones, in
// batches inside a single effect pass.
void CSpeedTreeRenderer::RenderPart(ETreePart part, bool shadow) {
    // RenderFalling sets no vertex format of its own and relies on this one.
    Kit::D3D9::SetFVF(part == TreePartLeaves ? kTreeLeafFVF : kTreeBranchFVF);
    TwRw::CEffect* effect = Effect(part, shadow);
    if (effect == nullptr) return;
    STreeEffectHandles& handles = m_Handles[part];
    // Only fronds and leaves are given the composite leaf map.
    if (part != TreePartBranches) {
        Kit::Raster* raster = m_LeafTexture != nullptr ? m_LeafTexture->GetRaster() : nullptr;
        TwRw::SetEffectTextureByName(handles.Composite, effect, "g_texCompositeLeafMap",
                                     raster != nullptr ? raster->GetD3DTexture() : nullptr);
        if (m_Params.SetupFogOfWar) m_Params.SetupFogOfWar(effect);
    }
    if (!effect->BeginFirstPass()) return;
    if (m_Params.SetupFogOfWar) m_Params.SetupFogOfWar(effect);
    for (const auto& [model, type] : m_Types) {
        // A type loaded since the last Update may have no list yet.
        if (model >= m_Lists.size()) continue;
        const STreeDrawLists& lists = m_Lists[model];
        const std::pair<const std::vector<Gfx::Vec4>*, const Gfx::Vec4*> passes[2] = {
            {&lists.Visible, &kTreeVisibleParams}, {&lists.Fogged, &kTreeFoggedParams}};
        for (const auto& [list, params] : passes) {
            // A list one tree longer than kTreeBatchSize takes two rounds, starting at 0 and at
            // kTreeBatchSize; an empty list does not even set up the part.
            for (size_t start = 0; start < list->size(); start += kTreeBatchSize) {
                if (!BeginPart(part, *type, effect)) continue;
                switch (part) {
                case TreePartBranches: type->DrawBranchBatch(effect, handles, *list, *params, start); break;
                case TreePartFronds: type->DrawFrondBatch(effect, handles, *list, *params, start); break;
                case TreePartLeaves: type->DrawLeafBatch(effect, handles, *list, *params, start); break;
                }
            }
        }
    }
    effect->End();
    // The batched effect must be ended first, since the falling trees open a pass on another
    // effect.
    RenderFalling(part, shadow);
}

void CSpeedTreeRenderer::RenderBranches(bool shadow) { RenderPart(TreePartBranches, shadow); }
void CSpeedTreeRenderer::RenderFronds(bool shadow) { RenderPart(TreePartFronds, shadow); }
void CSpeedTreeRenderer::RenderLeaves(bool shadow) { RenderPart(TreePartLeaves, shadow); }

// Draws the falling trees of one part, model by model, with the effect four slots above the
// batched one.
void CSpeedTreeRenderer::RenderFalling(ETreePart part, bool shadow) {
    TwRw::CEffect* effect = Effect(4 + part, shadow);
    if (effect == nullptr || m_Types.empty()) return;
    if (m_Params.SetupFogOfWar) m_Params.SetupFogOfWar(effect);
    CFallingBranchesRenderer branches(*this);
    CFallingFrondsRenderer fronds(m_LeafTexture);
    CFallingLeavesRenderer leaves(m_LeafTexture);
    CFallingRenderer* renderer = part == TreePartBranches ? static_cast<CFallingRenderer*>(&branches)
                                 : part == TreePartFronds ? static_cast<CFallingRenderer*>(&fronds)
                                                          : static_cast<CFallingRenderer*>(&leaves);
    // The pass is opened at the first model that has falling trees and ended only if it was
    // opened, so a frame without any costs no pass. If opening fails, the next such model tries
    // again.
    bool begun = false;
    for (const auto& [model, type] : m_Types) {
        if (model >= m_Lists.size() || m_Lists[model].Falling.empty()) continue;
        if (!begun && !effect->BeginFirstPass()) continue;
        begun = true;
        if (m_Params.SetupFogOfWar) m_Params.SetupFogOfWar(effect);
        renderer->RenderFallingList(m_Lists[model].Falling, effect, m_Handles[4 + part]);
    }
    if (begun) effect->End();
}

// Appends the corners of the given cells to points without clearing it first.
void CSpeedTreeRenderer::AddShadowCasterBounds(const CVisibleCellSet& cells, std::vector<Gfx::Vec3>& points) {
    for (const CVisibleCellSet::SCell& visible : cells.GetList()) {
        const size_t index = static_cast<size_t>(visible.Column) * kTreeCellColumns + visible.Row;
        CTreeCell* cell = index < m_Cells.size() ? m_Cells[index].get() : nullptr;
        if (cell == nullptr) continue;
        // Cells that only cast shadows are in use as well; without the reset they could be emptied
        // while their shadows are still wanted.
        cell->Age = 0;
        cell->CollectCorners(points);
    }
}

// Searches all filled cells, not just visible ones. The nearest distance and its entity are
// carried from cell to cell, starting at the largest float so that a first hit at any distance
// counts; 0 means nothing was hit.
uint32_t CSpeedTreeRenderer::PickTree(const Gfx::Vec3& start, const Gfx::Vec3& end) const {
    float nearest = std::numeric_limits<float>::max();
    uint32_t entity = 0;
    for (const auto& cell : m_Cells) {
        if (cell != nullptr) cell->Pick(start, end, nearest, entity);
    }
    return entity;
}

// Turns the pixel into a ray and picks along it; a null camera or a pixel without a ray gives 0,
// the same as a miss.
uint32_t CSpeedTreeRenderer::PickTree(Kit::Camera* camera, float x, float y) const {
    Kit::Line ray{};
    if (camera == nullptr || camera->CalcPixelRay(&ray, {x, y}) == nullptr) return 0;
    return PickTree(Gfx::Vec3{ray.start.x, ray.start.y, ray.start.z}, Gfx::Vec3{ray.end.x, ray.end.y, ray.end.z});
}

// An entity type that is no tree stores model 0, for which no type is loaded here.
void CSpeedTreeRenderer::SetPreviewType(uint32_t entityType, uint32_t key) {
    uint32_t model = 0, colorSet = 0;
    if (!m_Params.TypeTree || !m_Params.TypeTree(entityType, model, colorSet)) model = 0;
    m_Previews[key].Model = model;
    // Loaded at once because Update walks only the loaded types; a preview of a model not yet in
    // m_Types would be passed over.
    if (model != 0) GetTreeType(model, colorSet);
}

// The entry is created if the key is new, so type and position may be set in either order.
void CSpeedTreeRenderer::SetPreviewPosition(float x, float y, float z, uint32_t key) {
    m_Previews[key].Position = {x, y, z, 1.0f};
}

}  // namespace ED
