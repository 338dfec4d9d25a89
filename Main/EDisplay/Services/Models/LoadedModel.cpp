/*
 * Turns a model name into a ready template clump with its derived data, and clones that template
 * for entities. Loading finds the model's record, reads the clump, measures it, separates a decal
 * or doodad atomic, computes the model flags, and then applies effects, atomic flags and bone
 * reduction. The order matters: bounds are taken while the decal atomic is still present, while
 * the flags and first atomic are taken after a doodad has been removed. Templates and clones both
 * point back to the loaded model through their clump display data, so the model must outlive its
 * clones.
 */
#include "EDisplay/Services/Models/LoadedModel.h"

#include <algorithm>
#include <cctype>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <vector>

#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Services/Landscape/ModelOutline.h"
#include "EDisplay/Services/Models/ModelSway.h"
#include "EDisplay/Services/Quality/RenderQualityOptions.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Models/ModelHierarchy.h"
#include "TwRwExt/Models/ModelLoader.h"
#include "TwRwExt/Models/UserProperties.h"
#include "TwRwExt/Utils/RenderUtils.h"

namespace Kit = Platform::Kit;

namespace ED {
namespace {

constexpr uint8_t kAtomDecal = 0x20;        // atom data: drawn by the decal pass
constexpr uint8_t kAtomicShadowCast = 0x02;  // object flag read by the scene sorter

// The underscore must match exactly, while the letters may be in either case: "House_LO" passes
// and "Houselo" does not. The casts matter because tolower is undefined for negative char values.
bool EndsWithLo(const std::string& name) {
    if (name.size() < 3) return false;
    const char* tail = name.c_str() + name.size() - 3;
    return tail[0] == '_' && std::tolower(static_cast<unsigned char>(tail[1])) == 'l' &&
           std::tolower(static_cast<unsigned char>(tail[2])) == 'o';
}

bool Exists(const Tw::CStr& path) {
    Tw::IFileSystem* files = Tw::GetFileSystemMgr();
    // Without a file system the answer is false. LoadModel then does not give up at the tree check
    // but goes on to the record lookup and the clump reader.
    return files != nullptr && Tw::Exists(*files, path, Tw::ExistsNoDirectories);
}

// The atomic's vertices placed by its frame.
template <class F>
void ForEachVertex(Kit::Atomic* atomic, F&& f) {
    Kit::Geometry* geometry = atomic->GetGeometry();
    // An atomic without geometry, vertices or positions produces no calls at all, which is how
    // AtomicBox ends up with an empty box. Only the first morph target is visited.
    if (geometry == nullptr || geometry->GetNumVertices() == 0) return;
    Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    if (target == nullptr || target->positions == nullptr) return;
    const Kit::Matrix* m = atomic->GetFrame() != nullptr ? atomic->GetFrame()->GetLTM() : nullptr;
    for (int i = 0; i < geometry->GetNumVertices(); ++i) {
        const Kit::Vec3& v = target->positions[i];
        if (m == nullptr) {
            f(v, i);
            continue;
        }
        // The axes are scaled by the vertex's components and the position is added, so the results
        // share one space across atomics and their boxes can be merged.
        f(Kit::Vec3{m->right.x * v.x + m->up.x * v.y + m->at.x * v.z + m->pos.x,
                    m->right.y * v.x + m->up.y * v.y + m->at.y * v.z + m->pos.y,
                    m->right.z * v.x + m->up.z * v.y + m->at.z * v.z + m->pos.z},
          i);
    }
}

// The box starts inverted, so the first Add sets both corners. Check Empty before using the
// corners: subtracting them in an untouched box overflows to minus infinity.
struct SBox {
    Kit::Vec3 Min{std::numeric_limits<float>::max(), std::numeric_limits<float>::max(),
                  std::numeric_limits<float>::max()};
    Kit::Vec3 Max{-std::numeric_limits<float>::max(), -std::numeric_limits<float>::max(),
                  -std::numeric_limits<float>::max()};
    bool Empty = true;
    void Add(const Kit::Vec3& v) {
        Min = {std::min(Min.x, v.x), std::min(Min.y, v.y), std::min(Min.z, v.z)};
        Max = {std::max(Max.x, v.x), std::max(Max.y, v.y), std::max(Max.z, v.z)};
        Empty = false;
    }
};

SBox AtomicBox(Kit::Atomic* atomic) {
    SBox box;
    ForEachVertex(atomic, [&](const Kit::Vec3& v, int) { box.Add(v); });
    return box;
}

// The "decal=" text of the atomic's frame, or null.
const char* DecalText(Kit::Atomic* atomic) { return TwRw::GetUserProperty(atomic, "decal"); }

// Surrounding white space and letter case are ignored, so " Doodad " matches, but "doodads" fails
// the length check. A decal text that does not match makes LoadModel treat the atomic as an
// ordinary decal.
bool IsDoodadText(const char* text) {
    std::string value(text);
    while (!value.empty() && std::isspace(static_cast<unsigned char>(value.back()))) value.pop_back();
    size_t start = 0;
    while (start < value.size() && std::isspace(static_cast<unsigned char>(value[start]))) ++start;
    value = value.substr(start);
    if (value.size() != 6) return false;
    for (char& c : value) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
    return value == "doodad";
}

// Whole cells in an extent, held within the integer range (an endless
// extent gives the largest count, no number none).
int32_t CellsOf(float extent, float cellSize) {
    // Partial cells are dropped: an extent of 250 with cells of 100 gives 2, and 99 gives 0.
    // Working in double lets the largest int32_t be compared exactly, which float could not do.
    const double cells = std::floor(static_cast<double>(extent) / cellSize);
    // Written as a negated comparison so that NaN also ends up here and gives 0.
    if (!(cells > 0.0)) return 0;
    constexpr int32_t kMost = std::numeric_limits<int32_t>::max();
    // This has to come before the cast, because converting an out-of-range floating value to an
    // integer is undefined.
    if (cells >= static_cast<double>(kMost)) return kMost;
    return static_cast<int32_t>(cells);
}

// The doodad's extent in decal cells and its texture rectangle.
SModelDoodad MakeDoodad(Kit::Atomic* atomic, float cellSize) {
    SModelDoodad doodad;
    const SBox box = AtomicBox(atomic);
    // An atomic without vertices, or a cell size of zero or less, leaves both counts at 0 and
    // avoids the division.
    if (!box.Empty && cellSize > 0.0f) {
        doodad.CellsX = CellsOf(box.Max.x - box.Min.x, cellSize);
        doodad.CellsY = CellsOf(box.Max.y - box.Min.y, cellSize);
    }
    Kit::Geometry* geometry = atomic->GetGeometry();
    const Kit::Vec2* uv = geometry != nullptr && geometry->GetNumTexCoordSets() > 0 ? geometry->GetTexCoords(0) : nullptr;
    if (uv != nullptr && geometry->GetNumVertices() > 0) {
        // Seeding from the first vertex keeps the default zeros out of the result: coordinates
        // from 0.25 to 0.75 would otherwise give a rectangle starting at 0.
        doodad.U0 = doodad.U1 = uv[0].x;
        doodad.V0 = doodad.V1 = uv[0].y;
        for (int i = 1; i < geometry->GetNumVertices(); ++i) {
            doodad.U0 = std::min(doodad.U0, uv[i].x);
            doodad.U1 = std::max(doodad.U1, uv[i].x);
            doodad.V0 = std::min(doodad.V0, uv[i].y);
            doodad.V1 = std::max(doodad.V1, uv[i].y);
        }
    }
    return doodad;
}

// A frame counts as its own ancestor, so an atomic attached directly to the frame is found too. A
// null starting frame gives false.
bool IsAncestorOf(const Kit::Frame* frame, const Kit::Frame* of) {
    for (const Kit::Frame* f = of; f != nullptr; f = f->GetParent()) {
        if (f == frame) return true;
    }
    return false;
}

void CollectFrames(Kit::Frame* frame, std::vector<Kit::Frame*>& frames) {
    frames.push_back(frame);
    for (Kit::Frame* child : frame->Children()) CollectFrames(child, frames);
}

// Removes and destroys the child frames of the first child of the clump's
// frame, but for one that holds an atomic of the clump.  The skin's
// hierarchy keeps no node frame that went with them.
void DropSkinHierarchyFrames(Kit::Clump* clump) {
    Kit::Frame* root = clump->GetFrame();
    if (root == nullptr || root->Children().empty()) return;
    Kit::Frame* first = root->Children().front();
    // The list is copied because RemoveChild below changes the parent's children during the loop.
    const std::vector<Kit::Frame*> children = first->Children();
    std::vector<Kit::Frame*> gone;
    for (Kit::Frame* child : children) {
        bool holdsAtomic = false;
        for (Kit::Atomic* atomic : clump->Atomics()) holdsAtomic = holdsAtomic || IsAncestorOf(child, atomic->GetFrame());
        if (holdsAtomic) continue;
        // The subtree must be listed before it is destroyed. Afterwards these pointers are only
        // compared with the node frames, never followed.
        CollectFrames(child, gone);
        child->RemoveChild();
        Kit::Frame::Destroy(child);
    }
    Kit::HAnimHierarchy* hierarchy = TwRw::GetClumpHierarchy(clump);
    if (hierarchy == nullptr || gone.empty()) return;
    for (int i = 0; i < hierarchy->NumNodes(); ++i) {
        Kit::HAnimNodeInfo& node = hierarchy->Nodes()[i];
        // Clearing the node's frame keeps the hierarchy from pointing at a destroyed frame.
        if (std::find(gone.begin(), gone.end(), node.frame) != gone.end()) node.frame = nullptr;
    }
}

// LoadModel calls this after a doodad atomic has been removed, so that atomic affects neither the
// particle and skin tests nor the atomic count.
uint32_t ComputeFlags(Kit::Clump* clump, const CModelProperties& record) {
    bool particles = false, skinned = false;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        particles = particles || TwRw::IsParticleAtomic(atomic);
        skinned = skinned || TwRw::IsSkinnedAtomic(atomic);
    }
    uint32_t flags = 0;
    if (particles) flags |= kModelFlagParticles;
    // A skinned model never gets the sharing flag, whatever its record says.
    if (record.ShareShadowRaster && !skinned) flags |= kModelFlagShareShadowRaster;
    if (skinned) flags |= kModelFlagSkinned;
    if (!record.CastShadow) flags |= kModelFlagNoShadow;
    // The two pass flags depend on alpha blending and are ignored without it. A blended two-pass
    // record with a one-pass distance of 50 gives 0x10 | 0x20 | 0x40 = 0x70.
    if (record.UseAlphaBlending) {
        flags |= kModelFlagAlphaBlending;
        if (record.TwoPassAlphaBlending) flags |= kModelFlagTwoPass;
        if (record.OnePassAlphaBlendingDistance > 0.0f) flags |= kModelFlagOnePassDistance;
    }
    if (record.TerrainLightColorPortion > 0.0f || record.TerrainVertexColorPortion > 0.0f) flags |= kModelFlagTerrainTint;
    if (record.UseSurfaceHeight) flags |= kModelFlagSurfaceHeight;
    // Requires exactly one atomic. This flag is what makes LoadModel drop the skin's frames, and
    // DoNotDestroyHierarchy in the record prevents that.
    if (skinned && clump->GetNumAtomics() == 1 && !record.DoNotDestroyHierarchy) flags |= kModelFlagSingleSkin;
    if (record.AlphaBlendHighQualityOnly) flags |= kModelFlagAlphaHighQualityOnly;
    if (record.ForceAddToVisibileList) flags |= kModelFlagForceVisibleList;
    return flags;
}

void ApplyAtomicFlags(Kit::Atomic* atomic, uint32_t flags, const CModelProperties& record) {
    uint8_t objectFlags = atomic->GetFlags();
    if ((flags & kModelFlagAlphaBlending) != 0) {
        uint8_t alpha = 0;
        if ((flags & kModelFlagTwoPass) != 0) {
            alpha = kAtomicTwoPass;
            // A two-pass model with a one-pass distance carries both pass bits. Without two-pass,
            // blending means the one-pass bit alone.
            if ((flags & kModelFlagOnePassDistance) != 0) alpha |= kAtomicOnePass;
        } else {
            alpha = kAtomicOnePass;
        }
        if (record.AlphaBlendHighQualityOnly) alpha |= kAtomicHighQualityOnly;
        // The mask keeps the low five bits and replaces the three alpha bits: 0xA5 with two-pass
        // alone becomes 0x05 | 0x80 = 0x85. For a model without blending this step is skipped, and
        // alpha bits already on the atomic stay.
        objectFlags = static_cast<uint8_t>((objectFlags & 0x1F) | alpha);
    }
    const bool translucent = (objectFlags & (kAtomicOnePass | kAtomicTwoPass)) != 0;
    const bool renderable = (objectFlags & Kit::ATOMIC_RENDER) != 0;
    // The shadow bit is set or cleared outright, so its earlier value does not matter. A decal
    // atomic had its render bit removed in LoadModel and therefore casts none.
    if (record.CastShadow && renderable && !translucent && !TwRw::IsParticleAtomic(atomic)) {
        objectFlags |= kAtomicShadowCast;
    } else {
        objectFlags = static_cast<uint8_t>(objectFlags & ~kAtomicShadowCast);
    }
    atomic->SetFlags(objectFlags);
}

}  // namespace

CLoadedModel::CLoadedModel() = default;

CLoadedModel::~CLoadedModel() {
    // The template clump and the animations are owned here and the clump goes first. This also
    // cleans up when LoadModel gives up halfway.
    if (Clump != nullptr) Kit::Clump::Destroy(Clump);
    if (UVAnimations != nullptr) Kit::UVAnimDictionary::Destroy(UVAnimations);
}

float CLoadedModel::GetLargestSide() const { return std::max(GetExtentX(), GetExtentY()); }
// A box of 300 by 400 has a diagonal of 500 and a half diagonal of 250. This spans the whole
// model, unlike Radius, which comes from the widest single atomic.
float CLoadedModel::GetDiagonalLength() const { return std::hypot(GetExtentX(), GetExtentY()); }
float CLoadedModel::GetHalfDiagonal() const { return 0.5f * GetDiagonalLength(); }

CLoadedModel* GetLoadedModel(Kit::Clump* clump) {
    SClumpDisplayData* data = GetClumpDisplayData(clump);
    // The cast relies on LoadModel and InstantiateModel, which store a CLoadedModel in this field.
    return data != nullptr ? static_cast<CLoadedModel*>(data->LoadedModel) : nullptr;
}

const CModelProperties* CModelLoader::FindRecord(const char* name) const {
    const CModelsProps* table = m_Init.Models;
    Tw::CIDManager* ids = table != nullptr ? table->GetIDManager() : nullptr;
    if (ids == nullptr) return nullptr;
    const uint32_t id = ids->GetIDByName(name);
    // The name must be registered itself, even with a "_lo" ending. "House_lo" is not found if
    // only "House" is known; with both known it uses the record of "House", and with "House_lo"
    // alone its own.
    if (id == 0) return nullptr;
    const std::string text(name);
    if (EndsWithLo(text)) {
        const uint32_t full = ids->GetIDByName(text.substr(0, text.size() - 3).c_str());
        if (full != 0) return table->GetModel(full);
    }
    return table->GetModel(id);
}

// The caller owns the result and frees it with DestroyLoadedModel.
CLoadedModel* CModelLoader::LoadModel(const char* name) {
    if (name == nullptr || name[0] == '\0') return nullptr;
    const Tw::CStr path = MakeModelPath(name);
    // The tree file is looked for only when the model file is missing, so a model file wins over a
    // tree of the same name. If neither exists, loading continues and ends in null further down.
    if (!Exists(path)) {
        Tw::CStr tree("Graphics\\Models\\Trees\\");
        tree.Append(name);
        tree.Append(".spt");
        if (Exists(tree)) return nullptr;
    }
    const CModelProperties* found = FindRecord(name);
    if (found == nullptr) return nullptr;
    // Working on a copy means the rest of the load does not depend on the pointer into the table
    // staying valid.
    const CModelProperties record(*found);

    auto model = std::make_unique<CLoadedModel>();
    model->Name = name;
    if (record.HasUVAnim) {
        Tw::CStr uva("Graphics\\Animations\\");
        uva.Append(name);
        uva.Append(".uva");
        model->UVAnimations = TwRw::ReadUVAnimDictionary(uva.c_str());
        // The current dictionary is shared state that the clump reader uses to resolve UV
        // animations, so it must be set before the clump is read.
        Kit::UVAnimDictionary::SetCurrent(model->UVAnimations);
    }
    model->Clump = TwRw::LoadModel(path.c_str(), false);
    // Reset before the null check: a failed load destroys the model with its dictionary, and the
    // current one must not be left pointing at it.
    Kit::UVAnimDictionary::SetCurrent(nullptr);
    if (model->Clump == nullptr) return nullptr;
    Kit::Clump* clump = model->Clump;
    if (record.IsEmbedded) model->Footprint = std::make_unique<CModelOutline>(CreateModelOutline(clump, Tw::CStr(name)));

    if (SClumpDisplayData* data = GetClumpDisplayData(clump)) {
        // The model is on the heap and release() does not move it, so these two addresses stay
        // valid after the return.
        data->LoadedModel = model.get();
        data->ModelDisplayProps = &model->SortProps;
    }
    model->DefaultAnimation = record.DefaultAnimID;

    // Bounds: the box over every atomic, the radius from the widest atomic.
    SBox all;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        const SBox box = AtomicBox(atomic);
        if (box.Empty) continue;
        all.Add(box.Min);
        all.Add(box.Max);
        // The atomics are measured one by one: two of 300 by 400 standing side by side still give
        // 250, although the overall box is wider.
        model->Radius = std::max(model->Radius, 0.5f * std::hypot(box.Max.x - box.Min.x, box.Max.y - box.Min.y));
    }
    if (!all.Empty) {
        // The upper corner comes first in the box. Swapping the two would make the extents
        // negative.
        model->Box = Kit::BBox{all.Max, all.Min};
        // Height is the top z coordinate, not the box's vertical size: vertices from -50 to 200
        // give 200.
        model->Height = all.Max.z;
    }
    model->SelectionOffsetX = record.SelectionOffsetX;
    model->SelectionOffsetY = record.SelectionOffsetY;
    if (m_Init.SelectionTexture && record.SelectionTexture.GetLength() > 0) {
        model->SelectionTexture = m_Init.SelectionTexture(record.SelectionTexture.c_str());
    }
    if (record.SelectionRadius > 0.0f) {
        model->SelectionRadius = record.SelectionRadius;
    } else if (record.SelectionRadius < 0.0f) {
        // A negative value is a factor on the measured radius: -1.5 with a radius of 200 gives
        // 300. A positive value is used as it is, and zero takes the measured radius.
        model->SelectionRadius = model->Radius * -record.SelectionRadius;
    } else {
        model->SelectionRadius = model->Radius;
    }

    // The last atomic with a "decal=" entry is the model's decal or doodad.
    Kit::Atomic* decal = nullptr;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        if (DecalText(atomic) != nullptr) decal = atomic;
    }
    if (decal != nullptr) {
        if (IsDoodadText(DecalText(decal))) {
            model->HasDoodad = true;
            // The doodad has to be measured before its atomic is destroyed. From then on the model
            // keeps just the numbers.
            model->Doodad = MakeDoodad(decal, m_Init.DecalCellSize);
            clump->RemoveAtomic(decal);
            Kit::Atomic::Destroy(decal);
        } else {
            if (TwRw::CAtomData* atom = TwRw::GetAtomData(decal)) atom->Flags |= kAtomDecal;
            // The decal atomic stays in the clump, but without its render bit ordinary drawing
            // skips it and leaves it to the decal pass.
            decal->SetFlags(static_cast<uint8_t>(decal->GetFlags() & ~Kit::ATOMIC_RENDER));
            // Only a record radius of exactly zero is scaled, so an explicit radius or factor is
            // left alone.
            if (record.SelectionRadius == 0.0f) model->SelectionRadius *= m_Init.DecalSelectionFactor;
        }
    }
    // Taken after the doodad's removal, since that atomic could have been the first one and the
    // pointer would dangle.
    model->FirstAtomic = clump->GetNumAtomics() > 0 ? clump->Atomics().front() : nullptr;

    model->Flags = ComputeFlags(clump, record);
    if ((model->Flags & kModelFlagOnePassDistance) != 0) {
        // Stored squared so that it can be compared with squared distances without a root: 50
        // becomes 2500.
        model->OnePassDistanceSquared = record.OnePassAlphaBlendingDistance * record.OnePassAlphaBlendingDistance;
    }
    model->VisibilityDistanceSquared = record.VisibilityDistance * record.VisibilityDistance;
    model->SeasonVisibility = record.SeasonVisibility;
    if ((model->Flags & kModelFlagSingleSkin) != 0) DropSkinHierarchyFrames(clump);

    if (m_Init.Effects != nullptr) {
        TwRw::SAssignEffectArgs assign{m_Init.Effects, {}};
        if (record.Effect.GetLength() > 0) assign.Default = m_Init.Effects->GetProxyByName(record.Effect.c_str());
        clump->ForAllAtomics(&TwRw::AssignAtomicEffectFromUserData, &assign);
    }
    // The particle tanks draw through the program's particle renderer (the
    // clones keep it).
    if ((model->Flags & kModelFlagParticles) != 0) clump->ForAllAtomics(&TwRw::UseParticleRenderer, nullptr);
    // This pass needs the finished model flags and the decal's cleared render bit, so it cannot
    // move above either step.
    for (Kit::Atomic* atomic : clump->Atomics()) {
        ApplyAtomicFlags(atomic, model->Flags, record);
        if (TwRw::CAtomData* atom = TwRw::GetAtomData(atomic)) {
            if (record.OcclusionCaster) atom->Flags |= TwRw::kAtomFlag4;    // drawn into the occlusion pass
            if (record.OcclusionReceiver) atom->Flags |= TwRw::kAtomFlag2;  // shows the occluded units
        }
        if (record.IsNormalMapped) TwRw::MarkGeometryForTangents(atomic, nullptr);
    }
    if ((model->Flags & kModelFlagSkinned) != 0) {
        std::vector<TwRw::SBoneRemap> remap;
        TwRw::ReduceSkinBones(clump, TwRw::GetBoneLimitForQuality(m_Init.AnimationQuality), GetSkinningLimit(), remap,
                              name);
    }

    // ComputeFlags tested the unclamped values, and the results agree: -0.5 sets no tint flag and
    // becomes 0, while 1.5 sets it and becomes 1.
    model->LightPortion = std::clamp(record.TerrainLightColorPortion, 0.0f, 1.0f);
    model->VertexPortion = std::clamp(record.TerrainVertexColorPortion, 0.0f, 1.0f);
    model->AlignToTerrain = record.AlignToTerrain;
    model->AlwaysUpright = record.AlwaysUpright;
    model->HighPriorityPick = record.HighPriorityPick;
    model->CloseUpModeCulling = record.CloseUpModeCulling;
    model->NonRemovableBatch = record.NonRemoveableBatch;
    model->OrnamentalItem = record.OrnamentalItem;
    model->OrnamentalItemEffect = record.OrnamentalItemEffect.c_str();
    model->ParticlesAffectedByEnvironment = record.ParticlesAffectedByEnvironment;
    // These are the template's own atomics, so the list is valid only as long as the template
    // clump.
    if (record.ParticlesAffectedByEnvironment) model->WindAtomics = GetWindParticleAtomics(clump);
    model->RegisterParticles = m_Init.RegisterParticles;
    // The clump's display data already points at SortProps, so filling it in now reaches the
    // template, and later the clones, without another assignment.
    model->SortProps.SeasonMask = model->SeasonVisibility;
    model->SortProps.CloseUp = model->CloseUpModeCulling;
    return model.release();
}

std::vector<Kit::Atomic*> GetWindParticleAtomics(Kit::Clump* clump) {
    std::vector<Kit::Atomic*> atomics;
    if (clump == nullptr) return atomics;
    for (Kit::Atomic* atomic : clump->Atomics()) {
        // The returned pointers belong to the clump and must not be used after it is destroyed.
        if (TakesParticleWind(atomic->GetFlags(), GetParticleWindValue(atomic), true)) atomics.push_back(atomic);
    }
    return atomics;
}

Kit::Clump* InstantiateModel(const CLoadedModel& model) {
    if (model.Clump == nullptr) return nullptr;
    Kit::Clump* clone = model.Clump->Clone();
    if (clone == nullptr) return nullptr;
    if (SClumpDisplayData* data = GetClumpDisplayData(clone)) {
        // The display data needs a non-const pointer, hence the cast. The clone borrows the model
        // and does not keep it alive.
        data->LoadedModel = const_cast<CLoadedModel*>(&model);
        data->ModelDisplayProps = &model.SortProps;
        // A new clone belongs to no entity yet, whatever the template's data held.
        data->DisplayEntity = nullptr;
    }
    for (Kit::Atomic* atomic : clone->Atomics()) SetupAtomicRenderCallback(atomic);
    if ((model.Flags & kModelFlagParticles) != 0 && model.RegisterParticles) {
        // The list is gathered again from the clone, because model.WindAtomics points at the
        // template's atomics. If the environment does not affect the particles, the clone is still
        // registered, with an empty list.
        const std::vector<Kit::Atomic*> wind =
            model.ParticlesAffectedByEnvironment ? GetWindParticleAtomics(clone) : std::vector<Kit::Atomic*>{};
        model.RegisterParticles(clone, wind);
    }
    return clone;
}

// Null is accepted. Destroy the clones first, since their display data points at this model and
// its SortProps.
void DestroyLoadedModel(CLoadedModel* model) { delete model; }

}  // namespace ED
