/*
 * Turns ornamental entities into batched draws. The constructor sorts entity types into groups by
 * effect and builds a record and shared geometry for each; a region's Refresh then turns a cell's
 * entities into instances that point at those records. For a frame, HandRegions or Collect gathers
 * pointers to the instances into lists per group and type, and Render cuts those lists into
 * batches and sends them as shader constants. The lists point into the regions' own storage, so
 * regions must be refreshed before collecting, and not refreshed or released between collecting
 * and rendering.
 */
#include "EDisplay/Services/Ornamental/OrnamentalItems.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "EDisplay/Services/Overlays/OverlayBuffers.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Search/EntityDisplayIterator.h"
#include "Platform/Gfx/Types.h"
#include "Platform/Gfx/VertexFormat.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "TwRwExt/Effects/Effects.h"

namespace ED {

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;

namespace {

// Position, one blend weight whose last beta is the colour-format copy
// number, a normal, one texture coordinate pair (36 bytes).
constexpr uint32_t kOrnamentalVertexFormat =
    Gfx::FVF_XYZB1 | Gfx::FVF_LASTBETA_D3DCOLOR | Gfx::FVF_NORMAL | Gfx::FVF_TEX1;
// Side of a square in world units; positions are divided by it to get the column and row that the
// fog and colour callbacks take.
constexpr float kOrnamentalSquare = 100.0f;
constexpr uint32_t kOrnamentalGroupReserve = 16;

// Shared by all COrnamentalItems objects; PlanDraw reads it once per list.
bool g_OrnamentalFading = true;

// 250 gives square 2. The negated test sends NaN to 0 along with negative values, and the upper
// limit is applied before the cast because converting a float beyond the integer's range is
// undefined.
uint16_t OrnamentalSquare(float value) {
    if (!(value > 0.0f)) return 0;
    return static_cast<uint16_t>(std::min(std::trunc(value / kOrnamentalSquare), 65535.0f));
}

// Column 3, row 5 gives 0x00030005. Without the mask a negative row would set the column's bits as
// well.
uint32_t OrnamentalCellKey(int32_t column, int32_t row) {
    return (static_cast<uint32_t>(column) << 16) | static_cast<uint32_t>(row & 0xFFFF);
}

}  // namespace

bool IsOrnamentalFadingOn() { return g_OrnamentalFading; }
void SetOrnamentalFading(bool on) { g_OrnamentalFading = on; }

// Render compares its mask with these flags: a two-pass model carries both 0x20 and 0x40, so it is
// taken by the alpha-test pass and by the alpha-blend pass.
void SetOrnamentalRecordFlags(const SOrnamentalModel& model, SOrnamentalRecord& record) {
    // Assigned, not added, so a record that is filled again keeps none of its old flags.
    record.Flags = model.OnSurface ? kOrnamentalOnSurface : 0u;
    record.OnePassDistance = 0.0f;
    if (!model.AlphaBlended) {
        record.Flags |= kOrnamentalOpaque;
    } else if (!model.TwoPass) {
        record.Flags |= kOrnamentalAlphaBlended;
    } else {
        record.Flags |= kOrnamentalAlphaBlended | kOrnamentalTwoPass;
        // Without a positive distance the flag stays off, and PlanDraw then limits the alpha-test
        // pass by the ordinary visibility distance.
        if (model.OnePassDistanceSquared > 0.0f) {
            record.Flags |= kOrnamentalOnePassDistance;
            record.OnePassDistance = model.OnePassDistanceSquared;
        }
    }
    // Kept squared, because PlanDraw compares it with a squared camera distance and so needs no
    // square root.
    record.VisibilityDistance = model.VisibilityDistanceSquared;
    record.SeasonMask = model.SeasonMask;
    record.LightPortion = std::clamp(model.LightPortion, 0.0f, 1.0f);
    record.VertexPortion = std::clamp(model.VertexPortion, 0.0f, 1.0f);
    // Either portion is enough to make Refresh ask for a vertex colour. With a vertex portion of 0
    // the tint still comes out white.
    if (record.LightPortion > 0.0f || record.VertexPortion > 0.0f) {
        record.Flags |= kOrnamentalTerrainColour;
    } else {
        record.LightPortion = record.VertexPortion = 0.0f;
    }
}

// A channel of 128 is neutral. With a portion of 0.5, a channel of 64 gives (0.5 + 0.5 * 0.5) *
// 255 = 191.25, stored as 191; brighter channels are cut off at 255.
uint32_t OrnamentalTint(float vertexPortion, const uint8_t colour[3]) {
    const auto channel = [vertexPortion](uint8_t c) {
        const float value = ((1.0f - vertexPortion) + vertexPortion * static_cast<float>(c) / 128.0f) * 255.0f;
        return static_cast<uint32_t>(std::clamp(std::trunc(value), 0.0f, 255.0f));
    };
    // Bytes blue, green, red, alpha from the lowest.
    return channel(colour[2]) | channel(colour[1]) << 8 | channel(colour[0]) << 16 | 0xFF000000u;
}

// Without a camera or frame the result sits at the origin with no view test, so PlanDraw culls by
// distance alone. The view test keeps the raw camera pointer, so the camera must outlive the
// result.
SOrnamentalCamera OrnamentalCamera(Kit::Camera* camera) {
    SOrnamentalCamera out;
    if (camera == nullptr || camera->GetFrame() == nullptr) return out;
    const Kit::Matrix* ltm = camera->GetFrame()->GetLTM();
    out.X = ltm->pos.x, out.Y = ltm->pos.y, out.Z = ltm->pos.z;
    out.InView = [camera](float x, float y, float z, float radius) {
        return camera->FrustumTestSphere({{x, y, z}, radius}) != Kit::FrustumTest::Outside;
    };
    return out;
}

// ---- regions

void COrnamentalItemsRegion::Refresh(EGL::IEntityDisplayIterator* iterator) {
    // Pointers that AddTo placed in the lists refer to these elements and dangle from here on,
    // until the lists are collected again.
    m_Instances.clear();
    // Forgetting the stamp makes the next AddTo with a nonzero stamp test the new instances
    // against the fog.
    m_FogStamp = 0;
    m_FogFlag = false;
    // A null iterator is accepted and leaves the region empty.
    if (iterator == nullptr) return;
    const SOrnamentalItemsParams& params = m_Items.Params();
    std::vector<SOrnamentalInstance> found;
    // The iterator stands before its first entity.
    while (iterator->Next()) {
        EGL::IEntityDisplay* entity = iterator->Current();
        if (entity == nullptr) continue;
        uint32_t id = 0, type = 0, model = 0;
        float x = 0, y = 0;
        entity->GetIDs(id, type, model, x, y);
        const void* key = params.EntityModelKey ? params.EntityModelKey(type, model) : nullptr;
        const SOrnamentalRecord* record = m_Items.FindRecord(key);
        // Entities whose model has no record are not ornamental and are passed over.
        if (record == nullptr) continue;
        float relativeHeight = 0, orientation = 0, scale = 1;
        uint8_t placementFlags = 0;
        entity->GetPlacement(x, y, relativeHeight, orientation, scale, placementFlags);
        // A NaN or infinity here would spread into the height lookup and the transform, so the
        // entity is dropped.
        if (!std::isfinite(x) || !std::isfinite(y) || !std::isfinite(orientation) || !std::isfinite(scale)) continue;
        const auto& heightOf = (record->Flags & kOrnamentalOnSurface) != 0 ? params.SurfaceHeight : params.TerrainHeight;
        const float z = heightOf ? heightOf(x, y) : 0.0f;
        SOrnamentalInstance instance;
        instance.Record = record;
        instance.Column = OrnamentalSquare(x);
        instance.Row = OrnamentalSquare(y);
        instance.ColorSet = params.TypeColorSet ? params.TypeColorSet(type) : 0;
        // The orientation (radians) turns about the vertical axis.
        const float c = std::cos(orientation) * scale, s = std::sin(orientation) * scale;
        // Rotation and scale with the position in the fourth column, which PlanDraw reads back
        // from Data[3], Data[7] and Data[11]. Orientation 0 and scale 2 give the rows (2, 0, 0,
        // x), (0, 2, 0, y) and (0, 0, 2, z).
        const float rows[12] = {c, -s, 0, x, s, c, 0, y, 0, 0, scale, z};
        std::copy(std::begin(rows), std::end(rows), instance.Data);
        found.push_back(instance);
    }
    // (group, type) order, entity order within a type.
    std::stable_sort(found.begin(), found.end(), [](const SOrnamentalInstance& a, const SOrnamentalInstance& b) {
        return a.Record->Group != b.Record->Group ? a.Record->Group < b.Record->Group
                                                  : a.Record->Index < b.Record->Index;
    });
    for (SOrnamentalInstance& instance : found) {
        // Instances that get no colour keep their default white tint.
        if ((instance.Record->Flags & kOrnamentalTerrainColour) != 0 && params.VertexColour) {
            uint8_t colour[3] = {128, 128, 128};
            if (params.VertexColour(instance.Column, instance.Row, colour))
                instance.Tint = OrnamentalTint(instance.Record->VertexPortion, colour);
        }
    }
    m_Instances = std::move(found);
}

void COrnamentalItemsRegion::AddTo(COrnamentalItems::TLists& lists) {
    const SOrnamentalItemsParams& params = m_Items.Params();
    // A missing callback counts as fog switched off.
    if (!params.FogOfWarOff || params.FogOfWarOff()) {
        // The flag says the fog has set visibility since the last reset, so the instances are
        // walked only when there may be something to undo.
        if (m_FogFlag) {
            for (SOrnamentalInstance& instance : m_Instances) instance.Alpha = 255, instance.Visible = true;
        }
        m_FogFlag = false;
        m_FogStamp = 0;  // the fog's return looks again
    } else {
        const uint32_t stamp = params.ExplorationStamp ? params.ExplorationStamp() : 0;
        if (stamp != m_FogStamp) {
            // Looked at once per change of the exploration.
            m_FogStamp = stamp;
            m_FogFlag = true;
            for (SOrnamentalInstance& instance : m_Instances) {
                instance.Alpha = 255;
                // Without an Explored callback each square counts as explored.
                instance.Visible = !params.Explored || params.Explored(instance.Column, instance.Row);
            }
        }
    }
    // Hidden instances are appended too; PlanDraw leaves them out, so a list that is not empty may
    // still draw nothing.
    for (SOrnamentalInstance& instance : m_Instances) {
        const auto group = static_cast<size_t>(instance.Record->Group);
        const auto index = static_cast<size_t>(instance.Record->Index);
        // A negative group or index turns into a huge size_t and fails the bounds test.
        if (group < lists.size() && index < lists[group].size()) lists[group][index].push_back(&instance);
    }
}

// ---- the items

COrnamentalItems::COrnamentalItems(SOrnamentalItemsParams params) : m_Params(std::move(params)) {
    m_Groups.reserve(kOrnamentalGroupReserve);
    // Entry 0 is a null pointer, which is why the searches, sorts and loops over the groups start
    // at 1.
    m_Groups.emplace_back();
    for (uint32_t type = 1; type < m_Params.TypeCount; ++type) {
        const std::string name = m_Params.TypeEffect ? m_Params.TypeEffect(type) : std::string();
        if (name.empty() || m_Params.Effects == nullptr) continue;
        TwRw::CEffectProxyRef& proxy = m_Params.Effects->GetProxyByName(name.c_str());
        TwRw::CEffect* effect = Tw::ResolveResourceProxy(proxy);
        const uint32_t id = m_Params.Effects->GetIDManager().GetIDByName(name.c_str());
        // A name that gives no effect leaves the type out.
        if (id == 0 || effect == nullptr) continue;
        // Types with the same effect ID share one group, and so one pair of buffers and one effect
        // pass.
        auto found = std::find_if(m_Groups.begin() + 1, m_Groups.end(),
                                  [id](const std::unique_ptr<SGroup>& g) { return g->EffectID == id; });
        if (found == m_Groups.end()) {
            auto group = std::make_unique<SGroup>();
            group->EffectID = id;
            group->Effect = proxy;
            group->IgnoreNormals = effect->GetBoolByName("EffectProperty_IgnoreNormals", false);
            group->Priority = effect->m_Priority;
            m_Groups.push_back(std::move(group));
            found = m_Groups.end() - 1;
        }
        (*found)->Types.push_back(type);
    }
    // Must come before SetUpGroup, which writes each group's position into its records. Higher
    // priority is drawn first: priorities 1, 5, 5 become 5, 5, 1, with the equal ones in the order
    // they were found.
    std::stable_sort(m_Groups.begin() + 1, m_Groups.end(),
                     [](const std::unique_ptr<SGroup>& a, const std::unique_ptr<SGroup>& b) {
                         return a->Priority > b->Priority;
                     });
    for (size_t g = 1; g < m_Groups.size(); ++g) SetUpGroup(*m_Groups[g], static_cast<int32_t>(g));
    // The lists mirror the groups and their types, so a record's Group and Index address its list
    // directly. List 0 stays empty.
    m_Lists.resize(m_Groups.size());
    for (size_t g = 1; g < m_Groups.size(); ++g) {
        m_Lists[g].resize(m_Groups[g]->Types.size());
        for (auto& list : m_Lists[g]) list.reserve(kOrnamentalListReserve);
    }
}

COrnamentalItems::~COrnamentalItems() = default;

// Each type gets a record even when it has no model, so Types, Records and the group's lists keep
// the same index.
void COrnamentalItems::SetUpGroup(SGroup& group, int32_t index) {
    group.Ready = true;
    group.Index = index;
    // Shared by all types of the group; each record's geometry says which part of the common
    // buffers belongs to it.
    std::vector<SInstanceVertex> vertices;
    std::vector<uint16_t> indices;
    for (size_t i = 0; i < group.Types.size(); ++i) {
        auto record = std::make_unique<SOrnamentalRecord>();
        record->Group = index;
        record->Index = static_cast<int32_t>(i);
        SOrnamentalModel model;
        const bool hasModel = m_Params.TypeModel && m_Params.TypeModel(group.Types[i], model);
        // A model the builder refuses leaves the record without geometry.
        if (hasModel)
            BuildInstancedGeometry(model.Clump, vertices, indices, kOrnamentalVertexLimit, kOrnamentalCopies,
                                   group.IgnoreNormals, record->Geometry);
        SetOrnamentalRecordFlags(model, *record);
        const void* key = m_Params.TypeModelKey ? m_Params.TypeModelKey(group.Types[i]) : nullptr;
        // The map holds a plain pointer, which stays valid because the group owns the record
        // through a unique_ptr. If two types give the same key, the later one replaces the
        // earlier.
        if (hasModel && key != nullptr) m_Records[key] = record.get();
        group.Records.push_back(std::move(record));
    }
    // The buffers then stay null, and Render skips the group.
    if (vertices.empty() || indices.empty()) return;
    CreateOverlayMesh(vertices.data(), static_cast<uint32_t>(vertices.size() * sizeof(SInstanceVertex)),
                      kOrnamentalVertexFormat, indices.data(), static_cast<uint32_t>(indices.size()), group.Vertices,
                      group.Indices);
}

const SOrnamentalRecord* COrnamentalItems::FindRecord(const void* modelKey) const {
    if (modelKey == nullptr) return nullptr;
    const auto found = m_Records.find(modelKey);
    return found != m_Records.end() ? found->second : nullptr;
}

// Clearing first means the lists hold only the regions given here. A region passed twice would
// have its instances listed twice.
void COrnamentalItems::Collect(const std::vector<COrnamentalItemsRegion*>& regions) {
    Clear();
    m_Collected = true;
    for (COrnamentalItemsRegion* region : regions) {
        if (region != nullptr) region->AddTo(m_Lists);
    }
}

// Clearing the inner lists keeps their capacity, so the next frame can fill them without
// allocating again.
void COrnamentalItems::Clear() {
    m_Collected = false;
    for (auto& group : m_Lists)
        for (auto& list : group) list.clear();
}

// UINT32_MAX is also the starting value of a region's Counter, so a cell without a region looks
// the same as one not yet refreshed.
uint32_t COrnamentalItems::GetRegionCounter(int32_t column, int32_t row) const {
    const COrnamentalItemsRegion* region = GetRegion(column, row);
    return region != nullptr ? region->Counter : UINT32_MAX;
}

COrnamentalItemsRegion* COrnamentalItems::GetRegion(int32_t column, int32_t row) const {
    const auto found = m_Regions.find(OrnamentalCellKey(column, row));
    return found != m_Regions.end() ? found->second.get() : nullptr;
}

void COrnamentalItems::RefreshRegion(int32_t column, int32_t row, EGL::IEntityDisplayIterator* iterator,
                                     uint32_t counter) {
    // The lookup inserts a null entry for a new cell, which the next line fills. The region keeps
    // a reference to this object.
    std::unique_ptr<COrnamentalItemsRegion>& region = m_Regions[OrnamentalCellKey(column, row)];
    if (region == nullptr) region = std::make_unique<COrnamentalItemsRegion>(*this);
    region->Counter = counter;
    region->Refresh(iterator);
}

void COrnamentalItems::HandRegions(const CVisibleCellSet& cells) {
    std::vector<COrnamentalItemsRegion*> regions;
    regions.reserve(64);
    for (const CVisibleCellSet::SCell& cell : cells.GetList()) {
        // Visible cells that were never refreshed have no region and are left out.
        if (COrnamentalItemsRegion* region = GetRegion(static_cast<int32_t>(cell.Column), static_cast<int32_t>(cell.Row)))
            regions.push_back(region);
    }
    Collect(regions);
}

// Expects a list of one type, since the first instance's record supplies the distances, radius and
// batch size for all of them.
std::vector<std::vector<const SOrnamentalInstance*>> COrnamentalItems::PlanDraw(
    const std::vector<SOrnamentalInstance*>& list, const SOrnamentalCamera& camera, bool alphaTest,
    const SOrnamentalItemsParams& params) {
    std::vector<std::vector<const SOrnamentalInstance*>> batches;
    if (list.empty()) return batches;
    const SOrnamentalRecord& record = *list.front()->Record;
    const float f = params.SeasonFactor ? params.SeasonFactor(record.SeasonMask) : 1.0f;
    // A season factor under 0.01 hides the whole list. With zero copies there is no geometry, and
    // the batch size below would never be reached.
    if (f < 0.01f || record.Geometry.Copies == 0) return batches;
    const float onePass = f * record.OnePassDistance;
    const float V = f * record.VisibilityDistance;
    // With a season factor of 1 and V = 10000, fading starts at S = 7000 and runs over L = 3000.
    // An instance at squared distance 8500 gets (10000 - 8500) / 3000 = 0.5, and one at 10000 gets
    // 0.
    const float S = f * (V * 0.7f);
    const float L = f * (V - S);
    const bool fading = IsOrnamentalFadingOn();
    const bool onePassOnly = alphaTest && (record.Flags & kOrnamentalOnePassDistance) != 0;
    std::vector<const SOrnamentalInstance*> batch;
    for (SOrnamentalInstance* instance : list) {
        if (!instance->Visible) continue;
        const float dx = instance->Data[3] - camera.X, dy = instance->Data[7] - camera.Y,
                    dz = instance->Data[11] - camera.Z;
        const float d2 = dx * dx + dy * dy + dz * dz;
        if (fading) {
            // A visibility distance of 0 means no limit.
            const bool near = onePassOnly ? d2 <= onePass : (V == 0.0f || d2 <= V);
            if (!near) continue;
        }
        if (camera.InView && !camera.InView(instance->Data[3], instance->Data[7], instance->Data[11], record.Geometry.Radius))
            continue;
        // The short-range alpha-test draw does not write row 3, so the instance sends whatever an
        // earlier draw left there.
        if (!onePassOnly) {
            const SColor4 k = params.SetColour ? params.SetColour(instance->ColorSet) : SColor4{};
            // 65025 is 255 * 255, so full alpha and a tint byte of 255 contribute 0.5. The set
            // colour is added as an offset from 0.5 grey, so a white tint with a grey set gives
            // 0.5.
            const float scale = static_cast<float>(instance->Alpha) * 0.5f / 65025.0f;
            const auto byte = [instance](int shift) { return static_cast<float>((instance->Tint >> shift) & 0xFFu); };
            instance->Data[12] = byte(16) * scale + (k.R - 0.5f);
            instance->Data[13] = byte(8) * scale + (k.G - 0.5f);
            instance->Data[14] = byte(0) * scale + (k.B - 0.5f);
            instance->Data[15] = fading && V > 0.0f && S <= d2 && L > 0.0f ? (V - d2) / L : 1.0f;
        }
        batch.push_back(instance);
        // 45 instances with 20 copies give batches of 20, 20 and 5. The clear is needed because a
        // moved-from vector has no guaranteed content.
        if (batch.size() == record.Geometry.Copies) batches.push_back(std::move(batch)), batch.clear();
    }
    if (!batch.empty()) batches.push_back(std::move(batch));
    return batches;
}

// Must run inside the pass that Render has begun, with the group's buffers bound.
void COrnamentalItems::DrawList(const std::vector<SOrnamentalInstance*>& list, const SOrnamentalCamera& camera,
                                bool alphaTest, TwRw::CEffect* effect) {
    const auto batches = PlanDraw(list, camera, alphaTest, m_Params);
    if (batches.empty()) return;
    const SInstancedGeometry& geometry = list.front()->Record->Geometry;
    BindOverlayTexture(effect, TwRw::EffectHandle_Diffuse0, geometry.Texture);
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    std::vector<Gfx::Vec4> constants;
    for (const auto& batch : batches) {
        constants.clear();
        for (const SOrnamentalInstance* instance : batch) {
            // Four vectors per instance, so a full batch of 20 sends 80.
            for (int r = 0; r < 4; ++r)
                constants.push_back({instance->Data[4 * r], instance->Data[4 * r + 1], instance->Data[4 * r + 2],
                                     instance->Data[4 * r + 3]});
        }
        TwRw::SetEffectVectorArrayByName(m_InstanceHandle, effect, "g_Instances", constants.data(),
                                         static_cast<uint32_t>(constants.size()));
        // The pass is already open, so without this the draw could still use the constants of the
        // previous batch.
        effect->CommitChanges();
        const auto n = static_cast<uint32_t>(batch.size());
        // Only the first n copies are drawn: 5 copies of a 12-index model are 60 indices, or 20
        // triangles.
        if (device != nullptr)
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, geometry.FirstVertex, n * geometry.VerticesPerCopy,
                                         geometry.StartIndex, n * geometry.IndicesPerCopy / 3);
    }
}

// Draws what the last Collect left in the lists and does not empty them, so several passes can use
// the same lists with different masks.
void COrnamentalItems::Render(uint32_t mask, const SOrnamentalCamera& camera) {
    for (size_t g = 1; g < m_Groups.size() && g < m_Lists.size(); ++g) {
        SGroup& group = *m_Groups[g];
        const auto& lists = m_Lists[g];
        // The first type of this pass that has instances.
        size_t first = 0;
        while (first < lists.size() && (lists[first].empty() || (group.Records[first]->Flags & mask) == 0)) ++first;
        // Leaves before the effect is resolved or begun when this pass has nothing to draw in the
        // group.
        if (first == lists.size()) continue;
        TwRw::CEffect* effect = Tw::ResolveResourceProxy(group.Effect);
        if (effect == nullptr || !effect->IsDrawable() || !group.Vertices || !group.Indices) continue;
        // Runs before the pass begins, so that what it sets on the effect is in place when the
        // pass starts.
        if (m_Params.PrepareEffect) m_Params.PrepareEffect(effect);
        if (!effect->BeginFirstPass()) continue;
        // Set once per group, as its types share these buffers and differ only in the ranges they
        // draw.
        Kit::D3D9::SetFVF(kOrnamentalVertexFormat);
        Kit::D3D9::SetStreamSource(0, group.Vertices.Get(), 0, sizeof(SInstanceVertex));
        Kit::D3D9::SetIndices(group.Indices.Get());
        for (size_t t = first; t < lists.size(); ++t) {
            if ((group.Records[t]->Flags & mask) != 0 && !lists[t].empty())
                DrawList(lists[t], camera, (mask & kOrnamentalAlphaTestPass) != 0, effect);
        }
        // Reached only after BeginFirstPass succeeded, so the two calls stay paired.
        effect->End();
    }
}

}  // namespace ED
