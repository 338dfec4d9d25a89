/*
 * Loads one tree model through the SpeedTree kit, turns its geometry into Direct3D 9 buffers and
 * draws it. An object is either a type, which owns the buffers, the bark texture and its
 * instances, or an instance made by a type, which shares those buffers and adds its own position,
 * fall angle and fog flag. The buffers hold the tree several times over, each copy numbered, so
 * one draw call can cover several trees. Load has to succeed before instances are made, and a
 * part's Begin method has to run before its batch or single draws, since those bind no buffers
 * themselves. A rebuild empties the instances' buffer references first and hands them the new ones
 * at the end.
 */
#include "EDisplay/Services/Trees/SpeedTreeWrapper.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "Platform/Gfx/Types.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/D3D9/Driver.h"
#include "Platform/Kit/Raster/Raster.h"
#include "Platform/Kit/Raster/Texture.h"
#include "TwLib/Events/Signal.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
namespace Trees = Platform::Trees;

namespace ED {

namespace {

// Counts types and instances alike: the constructor adds one, the destructor takes one off. It is
// a plain integer, so wrappers have to be made and deleted on one thread.
int32_t g_TreeWrappers = 0;
// Tree files above this size are refused.
constexpr uint32_t kTreeMaxFileSize = 32u << 20;
// 16-bit indices reach vertex 65,535.
constexpr uint32_t kTreeIndexRange = 65536;

// Copies of n vertices whose indices all stay within 16 bits.
uint32_t TreeCopiesFor(uint32_t vertices) {
    // The division keeps copies x vertices within 65,536, so the last index still fits. 3,000
    // vertices allow 21 copies, whose highest index is 62,999. More than 65,536 vertices give 0,
    // the same as an empty part.
    return vertices == 0 ? 0 : std::min(kTreeBatchSize, kTreeIndexRange / vertices);
}

Gfx::IDevice* TreeDevice() { return Kit::Engine::GetDevice(); }

// Returns a null pointer when there is no device, the list is empty, or creating or locking fails;
// a buffer that was created but could not be locked is let go with the local pointer. Callers have
// to check the result, as nothing is reported.
template <class T>
Platform::ComPtr<Gfx::IVertexBuffer> TreeVertexBuffer(const std::vector<T>& vertices, uint32_t fvf) {
    Platform::ComPtr<Gfx::IVertexBuffer> vb;
    Gfx::IDevice* device = TreeDevice();
    const auto bytes = static_cast<uint32_t>(vertices.size() * sizeof(T));
    void* data = nullptr;
    if (device == nullptr || bytes == 0 ||
        !Platform::Succeeded(device->CreateVertexBuffer(bytes, Gfx::USAGE_WRITEONLY, fvf, Gfx::POOL_MANAGED,
                                                        vb.ReleaseAndGetAddressOf())) ||
        !vb || !Platform::Succeeded(vb->Lock(0, 0, &data, 0)) || data == nullptr) {
        return {};
    }
    std::memcpy(data, vertices.data(), bytes);
    vb->Unlock();
    return vb;
}

// Fails the same way as TreeVertexBuffer: a null pointer and no message. The 16-bit format has to
// match the uint16_t elements copied in.
Platform::ComPtr<Gfx::IIndexBuffer> TreeIndexBuffer(const std::vector<uint16_t>& indices) {
    Platform::ComPtr<Gfx::IIndexBuffer> ib;
    Gfx::IDevice* device = TreeDevice();
    const auto bytes = static_cast<uint32_t>(indices.size() * sizeof(uint16_t));
    void* data = nullptr;
    if (device == nullptr || bytes == 0 ||
        !Platform::Succeeded(device->CreateIndexBuffer(bytes, Gfx::USAGE_WRITEONLY, Gfx::FMT_INDEX16, Gfx::POOL_MANAGED,
                                                       ib.ReleaseAndGetAddressOf())) ||
        !ib || !Platform::Succeeded(ib->Lock(0, 0, &data, 0)) || data == nullptr) {
        return {};
    }
    std::memcpy(data, indices.data(), bytes);
    ib->Unlock();
    return ib;
}

// `copies` copies of a strip with its first and last index doubled, copy
// i's indices moved by i x n: one strip whose joins draw nothing.
std::vector<uint16_t> TreeStripCopies(const std::vector<uint16_t>& strip, uint32_t n, uint32_t copies) {
    // With strip 0 1 2 3, n = 4 and two copies the result is 0 0 1 2 3 3 4 4 5 6 7 7. Triangles
    // over the seam, such as 3 3 4 and 3 4 4, repeat an index and have no area. The casts lose
    // nothing as long as n x copies stays within 65,536, which TreeCopiesFor sees to.
    std::vector<uint16_t> out;
    if (strip.empty()) return out;
    out.reserve((strip.size() + 2) * copies);
    for (uint32_t i = 0; i < copies; ++i) {
        const uint32_t offset = i * n;
        out.push_back(static_cast<uint16_t>(strip.front() + offset));
        for (uint16_t index : strip) out.push_back(static_cast<uint16_t>(index + offset));
        out.push_back(static_cast<uint16_t>(strip.back() + offset));
    }
    return out;
}

// Writes the whole vertex list once per copy, so copy i starts at vertex i x VertexCount, the
// offset TreeStripCopies adds to the indices. Copy is the one field that differs between the
// repeats. Wind matrix and copy number are stored as floats because they travel as vertex data.
std::vector<STreeBranchVertex> TreeStripVertices(const Trees::STreeIndexedGeometry& g, uint32_t copies) {
    std::vector<STreeBranchVertex> out;
    out.reserve(static_cast<size_t>(g.VertexCount) * copies);
    for (uint32_t i = 0; i < copies; ++i) {
        for (uint32_t v = 0; v < g.VertexCount; ++v) {
            const Trees::STreeVertex& s = g.Vertices[v];
            STreeBranchVertex d{};
            std::copy(s.Position, s.Position + 3, d.Position);
            std::copy(s.Normal, s.Normal + 3, d.Normal);
            std::copy(s.TexCoord, s.TexCoord + 2, d.TexCoord);
            std::copy(s.TexCoord2, s.TexCoord2 + 2, d.TexCoord2);
            d.WindMatrix = static_cast<float>(s.WindMatrix);
            d.WindWeight = s.WindWeight;
            d.Copy = static_cast<float>(i);
            out.push_back(d);
        }
    }
    return out;
}

// Expects 13 floats: four RGB colours one after another, then the shininess. Colour 2, for
// example, comes from floats 6 to 8; alpha is set to 1. A null pointer gives the default material.
STreeMaterial TreeMaterialFrom(const float* kit) {
    STreeMaterial m;
    if (kit == nullptr) return m;
    for (int c = 0; c < 4; ++c) m.Colors[c] = {kit[c * 3], kit[c * 3 + 1], kit[c * 3 + 2], 1.0f};
    m.Shininess = kit[12];
    return m;
}

// The name up to its last "." (a "/" met first, from the end, keeps it).
std::string TreeTextureStem(const std::string& name) {
    // "oak.bark.tga" becomes "oak.bark", while "v1.2/oak" stays whole because the slash is met
    // before the dot. The test comes before the decrement, so index 0 is still looked at and the
    // unsigned counter doesn't wrap inside the loop.
    for (size_t i = name.size(); i-- > 0;) {
        if (name[i] == '/') break;
        if (name[i] == '.') return name.substr(0, i);
    }
    return name;
}

}  // namespace

int32_t CSpeedTreeWrapper::GetLiveCount() { return g_TreeWrappers; }

// Every wrapper starts with a kit tree of its own; MakeInstance replaces it with one derived from
// the type's tree.
CSpeedTreeWrapper::CSpeedTreeWrapper() : m_Tree(std::make_unique<Trees::CSpeedTreeRT>()) { ++g_TreeWrappers; }

// An instance only takes itself off its parent's list: the bark texture belongs to the type, and
// the shared buffers are reference counted. A type frees what it owns and then deletes the
// instances still on its list, so pointers to them end with the type.
CSpeedTreeWrapper::~CSpeedTreeWrapper() {
    --g_TreeWrappers;
    if (m_Instance) {
        if (m_Parent != nullptr && !m_Parent->m_Destroying) {
            // The last instance takes this one's place.
            auto& list = m_Parent->m_Instances;
            // Swapping with the last entry avoids shifting the list. Deleting A from A B C leaves
            // C B, and C's slot has to become 0, or its own removal would later miss it. If this
            // is the last entry, it is assigned to itself and popped.
            if (m_InstanceSlot < list.size() && list[m_InstanceSlot] == this) {
                list[m_InstanceSlot] = list.back();
                list[m_InstanceSlot]->m_InstanceSlot = m_InstanceSlot;
                list.pop_back();
            }
        }
        return;
    }
    ReleaseBuffers();
    if (m_BarkTexture != nullptr) Kit::Texture::Destroy(m_BarkTexture);
    m_BarkTexture = nullptr;
    // A signal that kept its slot would call into a deleted object, so both links are cut here.
    // The signals passed to Load therefore have to outlive the type.
    if (m_DeviceLost != nullptr) Tw::DisconnectSlotsOf(*m_DeviceLost, this);
    if (m_DeviceRestored != nullptr) Tw::DisconnectSlotsOf(*m_DeviceRestored, this);
    // Has to be set before the loop: each instance's destructor checks it and then leaves
    // m_Instances alone, which would otherwise change while being walked.
    m_Destroying = true;
    for (CSpeedTreeWrapper* instance : m_Instances) delete instance;
    m_Instances.clear();
}

// Reads, configures and computes the tree, then takes bounds, materials, textures and buffers from
// the result. Every failure returns before the signals are connected or buffers built. A part that
// ends up without buffers does not make Load fail.
bool CSpeedTreeWrapper::Load(Tw::IFileSystem& fileSystem, const std::string& path, uint32_t colorSet, uint32_t seed,
                             float size, float variance, Tw::CSignal0* deviceLost, Tw::CSignal0* deviceRestored) {
    m_ColorSet = colorSet;
    Trees::CSpeedTreeRT::SetLoadingSwitch(true);
    const Tw::SFileInfo info = fileSystem.GetFileInfo(path.c_str(), 0, nullptr);
    // The size is checked before reading, so a file above the limit of 33,554,432 bytes never
    // reaches memory.
    if (!info.Exists || info.Size > kTreeMaxFileSize) return false;
    Tw::CMemoryStream bytes;
    if (!fileSystem.ReadWholeFile(bytes, path.c_str(), Tw::OpenRead | Tw::OpenModeOpenExisting)) return false;
    if (!m_Tree->LoadTree(bytes.GetData(), bytes.GetSize())) return false;
    m_Tree->SetBranchLightingMethod(0);
    m_Tree->SetLeafLightingMethod(0);
    m_Tree->SetFrondLightingMethod(0);
    m_Tree->SetBranchWindMethod(0);
    m_Tree->SetLeafWindMethod(0);
    m_Tree->SetFrondWindMethod(0);
    m_Tree->SetLeafRockingState(true);
    // A negative size or variance skips the call. It has to come before Compute, as the bounds,
    // and with them the culling radius and detail limits, are read from the computed tree.
    if (size >= 0.0f && variance >= 0.0f) m_Tree->SetTreeSize(size, variance);
    if (!m_Tree->Compute(nullptr, seed, true)) return false;
    m_Tree->GetBoundingBox(m_Bounds);
    // The bounds are minimum x, y, z, then maximum x, y, z. The radius is 20 times the larger
    // horizontal half-width: a box 4 wide in x and 6 in y gives 20 x 3 = 60. HitTest uses it as
    // the radius of the tree's cylinder.
    m_CullingRadius = 20.0f * std::max((m_Bounds[3] - m_Bounds[0]) / 2.0f, (m_Bounds[4] - m_Bounds[1]) / 2.0f);
    m_Tree->SetComputedSwitch(true);
    Trees::CSpeedTreeRT::SetComputingSwitch(false);
    m_Materials[0] = TreeMaterialFrom(m_Tree->GetBranchMaterial());
    m_Materials[1] = TreeMaterialFrom(m_Tree->GetLeafMaterial());
    m_Materials[2] = TreeMaterialFrom(m_Tree->GetFrondMaterial());
    const float height = m_Bounds[5] - m_Bounds[2];
    // The detail limits follow the model's own height: a tree 5 high gets 5 and 20.
    m_Tree->SetLodLimits(height, 4.0f * height);
    Trees::STreeTextures textures;
    m_Tree->GetTextures(textures);
    // The type owns this texture and destroys it; instances only borrow the pointer. Without a
    // file name it stays null, and BeginBranches then sets no texture.
    if (!textures.BranchTextureFilename.empty()) {
        m_BarkTexture = Kit::Texture::Read(TreeTextureStem(textures.BranchTextureFilename).c_str(), nullptr);
    }
    m_DeviceLost = deviceLost;
    m_DeviceRestored = deviceRestored;
    if (m_DeviceLost != nullptr) Tw::Connect(*m_DeviceLost, this, &CSpeedTreeWrapper::OnDeviceLost);
    if (m_DeviceRestored != nullptr) Tw::Connect(*m_DeviceRestored, this, &CSpeedTreeWrapper::OnDeviceRestored);
    BuildBuffers();
    return true;
}

// The type keeps the new instance on its list and deletes it with itself; a caller may delete it
// sooner, and the destructor then takes it off the list. Returns null, after printing the kit's
// error, if the kit can't make one.
CSpeedTreeWrapper* CSpeedTreeWrapper::MakeInstance(uint32_t entityID) {
    std::unique_ptr<Trees::CSpeedTreeRT> kit(m_Tree->MakeInstance());
    if (kit == nullptr) {
        std::fprintf(stderr, "SpeedTreeRT Error: %s\n", Trees::CSpeedTreeRT::GetCurrentError());
        return nullptr;
    }
    auto* instance = new CSpeedTreeWrapper();
    instance->m_Tree = std::move(kit);
    instance->m_Instance = true;
    instance->m_Parent = this;
    instance->m_EntityID = entityID;
    instance->m_ColorSet = m_ColorSet;
    // Needs m_Parent, set just above. The buffers are shared by reference, so an instance costs no
    // new vertex or index data.
    instance->TakeParentBuffers();
    std::copy(m_Materials, m_Materials + 3, instance->m_Materials);
    instance->m_BarkTexture = m_BarkTexture;
    std::copy(m_Position, m_Position + 3, instance->m_Position);
    std::copy(m_Bounds, m_Bounds + 6, instance->m_Bounds);
    instance->m_CullingRadius = m_CullingRadius;
    // Taken before the push, the list's size is the index the instance is about to get. The
    // destructor relies on this slot being right.
    instance->m_InstanceSlot = m_Instances.size();
    m_Instances.push_back(instance);
    return instance;
}

// Copies handles, counts and strip lengths together, since the draw calls combine them and a mix
// of old and new would address the wrong vertices. On a type, which has no parent, it does
// nothing.
void CSpeedTreeWrapper::TakeParentBuffers() {
    const CSpeedTreeWrapper* p = m_Parent;
    if (p == nullptr) return;
    m_BranchVB = p->m_BranchVB, m_BranchIB = p->m_BranchIB;
    m_BranchVertexCount = p->m_BranchVertexCount, m_BranchCopies = p->m_BranchCopies;
    m_BranchStripLengths = p->m_BranchStripLengths;
    m_FrondVB = p->m_FrondVB, m_FrondIBs = p->m_FrondIBs;
    m_FrondVertexCount = p->m_FrondVertexCount, m_FrondCopies = p->m_FrondCopies;
    m_FrondStripLengths = p->m_FrondStripLengths;
    m_LeafVBs = p->m_LeafVBs, m_LeafIBs = p->m_LeafIBs, m_LeafCopies = p->m_LeafCopies;
}

// Both places have to agree: HitTest reads m_Position, while SetInstanceConstants reads the
// position back from the kit's tree.
void CSpeedTreeWrapper::SetPosition(float x, float y, float z) {
    m_Position[0] = x, m_Position[1] = y, m_Position[2] = z;
    m_Tree->SetTreePosition(x, y, z);
}

// Can be run again at any time, as it releases the old buffers first. Instances return at once,
// because they only borrow the type's.
void CSpeedTreeWrapper::BuildBuffers() {
    if (m_Instance) return;
    ReleaseBuffers();
    // Full detail has to be set before the geometry is fetched, so that the vertices belong to
    // level 0, the level the batch draws use.
    m_Tree->SetLodLevel(1.0f);
    Trees::STreeGeometry geometry;
    m_Tree->GetGeometry(geometry, Trees::kTreeAllGeometry, -1, -1, -1);

    // Branches, then fronds: every level's first strip; the buffers from
    // level 0 (fronds: one index buffer per level with a strip).
    const auto strips = [this](uint32_t part, uint32_t levels, std::vector<uint16_t>& lengths,
                               std::vector<std::vector<uint16_t>>& firstStrips) {
        // Adds one entry per level even when the level has no strip, so that the position in each
        // list is the level number. A length of 0 marks a level with nothing to draw. Branches and
        // fronds differ only in which level argument is filled; -1 goes in for the others.
        for (uint32_t level = 0; level < levels; ++level) {
            Trees::STreeGeometry g;
            const bool branches = part == Trees::kTreeBranchGeometry;
            m_Tree->GetGeometry(g, part, branches ? static_cast<int32_t>(level) : -1,
                                branches ? -1 : static_cast<int32_t>(level), -1);
            const Trees::STreeIndexedGeometry& indexed = branches ? g.Branches : g.Fronds;
            const bool has = indexed.StripCount > 0 && indexed.Strips != nullptr;
            lengths.push_back(has ? static_cast<uint16_t>(std::min<size_t>(indexed.Strips[0].size(), 65535)) : 0);
            firstStrips.push_back(has ? indexed.Strips[0] : std::vector<uint16_t>{});
        }
    };
    const Trees::STreeIndexedGeometry& branches = geometry.Branches;
    // The vertex count is kept in 16 bits, hence the upper bound. Outside the range the part keeps
    // the zero counts and null buffers left by ReleaseBuffers. At 40,000 vertices there is room
    // for one copy, so each tree takes a draw call of its own.
    if (branches.VertexCount >= 2 && branches.VertexCount <= 65535) {
        const uint32_t n = branches.VertexCount;
        m_BranchVertexCount = static_cast<uint16_t>(n);
        m_BranchCopies = TreeCopiesFor(n);
        std::vector<std::vector<uint16_t>> first;
        strips(Trees::kTreeBranchGeometry, m_Tree->GetNumBranchLodLevels(), m_BranchStripLengths, first);
        m_BranchVB = TreeVertexBuffer(TreeStripVertices(branches, m_BranchCopies), kTreeBranchFVF);
        if (!first.empty()) m_BranchIB = TreeIndexBuffer(TreeStripCopies(first[0], n, m_BranchCopies));
        // One buffer is no use without the other, so if either is missing both are dropped.
        if (!m_BranchVB || !m_BranchIB) m_BranchVB = {}, m_BranchIB = {};
    }
    const Trees::STreeIndexedGeometry& fronds = geometry.Fronds;
    if (fronds.VertexCount >= 2 && fronds.VertexCount <= 65535) {
        const uint32_t n = fronds.VertexCount;
        m_FrondVertexCount = static_cast<uint16_t>(n);
        m_FrondCopies = TreeCopiesFor(n);
        std::vector<std::vector<uint16_t>> first;
        strips(Trees::kTreeFrondGeometry, m_Tree->GetNumFrondLodLevels(), m_FrondStripLengths, first);
        m_FrondVB = TreeVertexBuffer(TreeStripVertices(fronds, m_FrondCopies), kTreeBranchFVF);
        // An empty strip still adds a null entry, which keeps the index into m_FrondIBs equal to
        // the level.
        for (const std::vector<uint16_t>& strip : first) {
            m_FrondIBs.push_back(strip.empty() ? Platform::ComPtr<Gfx::IIndexBuffer>{}
                                               : TreeIndexBuffer(TreeStripCopies(strip, n, m_FrondCopies)));
        }
    }

    // Leaves: per level 4 corners a leaf, ordered copy, leaf, corner.
    const uint32_t leafLevels = m_Tree->GetNumLeafLodLevels();
    const float* sizes = m_Tree->GetLeafLodSizeAdjustments();
    for (uint32_t level = 0; level < leafLevels; ++level) {
        Trees::STreeGeometry g;
        m_Tree->GetGeometry(g, Trees::kTreeLeafGeometry, -1, -1, static_cast<int32_t>(level));
        const Trees::STreeLeafSet& set = g.Leaves[0];
        const uint32_t c = set.Active ? set.LeafCount : 0;
        // Each leaf is a quad of 4 vertices, so the limit applies to 4 x c. 1,000 leaves make
        // 4,000 vertices and allow 16 copies.
        const uint32_t copies = c != 0 ? TreeCopiesFor(4 * c) : 0;
        m_LeafCopies.push_back(copies);
        // Empty entries keep the three leaf lists in step, so one level number fits them all.
        if (copies == 0) {
            m_LeafVBs.emplace_back();
            m_LeafIBs.emplace_back();
            continue;
        }
        std::vector<STreeLeafVertex> vertices;
        std::vector<uint16_t> indices;
        vertices.reserve(static_cast<size_t>(copies) * 4 * c);
        indices.reserve(static_cast<size_t>(copies) * 6 * c);
        for (uint32_t i = 0; i < copies; ++i) {
            for (uint32_t j = 0; j < c; ++j) {
                const Trees::STreeLeaf& leaf = set.Leaves[j];
                // The four corners share centre, normal and wind values; only the texture
                // coordinates and Corner tell them apart. Corner joins cluster and corner number:
                // cluster 3, corner 2 gives 14.
                for (uint32_t corner = 0; corner < 4; ++corner) {
                    STreeLeafVertex v{};
                    std::copy(leaf.Centre, leaf.Centre + 3, v.Centre);
                    std::copy(leaf.Normal, leaf.Normal + 3, v.Normal);
                    v.TexCoord[0] = leaf.Corners[corner][0], v.TexCoord[1] = leaf.Corners[corner][1];
                    v.WindMatrix = static_cast<float>(leaf.WindMatrix);
                    v.WindWeight = leaf.WindWeight;
                    v.Corner = static_cast<float>(leaf.Cluster * 4 + corner);
                    v.SizeFactor = sizes != nullptr ? sizes[level] : 1.0f;
                    v.Copy = static_cast<float>(i);
                    vertices.push_back(v);
                }
                // First vertex of leaf j in copy i, matching the order in which the vertices were
                // pushed. With c = 100, i = 2 and j = 5 it is 20 + 800 = 820, and the two
                // triangles are 820 821 822 and 820 822 823.
                const uint32_t base = j * 4 + i * 4 * c;
                for (uint32_t k : {0u, 1u, 2u, 0u, 2u, 3u}) indices.push_back(static_cast<uint16_t>(base + k));
            }
        }
        m_LeafVBs.push_back(TreeVertexBuffer(vertices, kTreeLeafFVF));
        m_LeafIBs.push_back(TreeIndexBuffer(indices));
    }
    // The instances take the new handles before their next draw.
    for (CSpeedTreeWrapper* instance : m_Instances) instance->TakeParentBuffers();
}

// A type empties its instances too, because their references would otherwise keep the old buffers
// alive. Materials and the bark texture are left, so BuildBuffers alone can restore the drawing
// state.
void CSpeedTreeWrapper::ReleaseBuffers() {
    m_BranchVB = {}, m_BranchIB = {};
    m_BranchVertexCount = 0, m_BranchCopies = 0;
    m_BranchStripLengths.clear();
    m_FrondVB = {};
    m_FrondIBs.clear();
    m_FrondVertexCount = 0, m_FrondCopies = 0;
    m_FrondStripLengths.clear();
    m_LeafVBs.clear();
    m_LeafIBs.clear();
    m_LeafCopies.clear();
    if (!m_Instance) {
        for (CSpeedTreeWrapper* instance : m_Instances) instance->ReleaseBuffers();
    }
}

// Sends colour 0 as diffuse and colour 1 as ambient; the other colours and the shininess are not
// passed on.
void CSpeedTreeWrapper::SetMaterial(TwRw::CEffect* effect, STreeEffectHandles& handles, const STreeMaterial& material) {
    TwRw::SetEffectVectorByName(handles.Diffuse, effect, "g_vMaterialDiffuse", &material.Colors[0].x);
    TwRw::SetEffectVectorByName(handles.Ambient, effect, "g_vMaterialAmbient", &material.Colors[1].x);
}

// Sets what all trees of the type share, once, ahead of any number of batches. On false nothing
// has been set or bound, so the caller has to skip the draws. A null effect is allowed and only
// skips the effect's parameters.
bool CSpeedTreeWrapper::BeginBranches(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    if (!HasBranchBuffers()) return false;
    SetMaterial(effect, handles, m_Materials[0]);
    // If the texture, its raster or the effect's handle is missing, the effect keeps the texture
    // it already had.
    if (m_BarkTexture != nullptr && effect != nullptr && effect->GetD3DXEffect() != nullptr &&
        effect->m_Handles[TwRw::EffectHandle_Diffuse0] != nullptr && m_BarkTexture->GetRaster() != nullptr) {
        effect->GetD3DXEffect()->SetTexture(effect->m_Handles[TwRw::EffectHandle_Diffuse0],
                                            m_BarkTexture->GetRaster()->GetD3DTexture());
    }
    // Parameters changed inside an active D3DX pass reach the device only through CommitChanges,
    // so it has to follow the last one set.
    if (effect != nullptr) effect->CommitChanges();
    if (m_BranchVertexCount != 0) {
        Kit::D3D9::SetStreamSource(0, m_BranchVB.Get(), 0, kTreeVertexStride);
        Kit::D3D9::SetIndices(m_BranchIB.Get());
    }
    return true;
}

// Works like BeginBranches with the frond material, but sets no texture. It binds level 0's index
// buffer, the only level DrawStripBatch draws.
bool CSpeedTreeWrapper::BeginFronds(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    if (!HasFrondBuffers()) return false;
    SetMaterial(effect, handles, m_Materials[2]);
    if (effect != nullptr) effect->CommitChanges();
    Kit::D3D9::SetIndices(m_FrondIBs[0].Get());
    Kit::D3D9::SetStreamSource(0, m_FrondVB.Get(), 0, kTreeVertexStride);
    return true;
}

// Adds two things to the shared set-up: the colour for the type's colour set, white if no callback
// is given, and the table of leaf corner vectors.
bool CSpeedTreeWrapper::BeginLeaves(TwRw::CEffect* effect, STreeEffectHandles& handles, const STreeDrawContext& context) {
    if (!HasLeafBuffers()) return false;
    SetMaterial(effect, handles, m_Materials[1]);
    const Gfx::Vec4 color = context.LeafColor ? context.LeafColor(m_ColorSet) : Gfx::Vec4{1, 1, 1, 1};
    TwRw::SetEffectVectorByName(handles.ColorModifier, effect, "g_ColorModifier", &color.x);
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, Trees::kTreeLeafGeometry, -1, -1, 0);
    uint32_t count = 0;
    const float* table = m_Tree->GetLeafBillboardTable(count);
    // The table's count is in floats, four to a vector, and at most 48 vectors are sent: 100
    // floats give 25, while 192 or more give 48.
    const uint32_t vectors = count >= 196 ? 48 : std::min<uint32_t>(count / 4, 48);
    if (table != nullptr && vectors > 0) {
        TwRw::SetEffectVectorArrayByName(handles.LeafClusters, effect, "g_avLeafClusters",
                                         reinterpret_cast<const Gfx::Vec4*>(table), vectors);
    }
    if (effect != nullptr) effect->CommitChanges();
    Kit::D3D9::SetIndices(m_LeafIBs[0].Get());
    Kit::D3D9::SetStreamSource(0, m_LeafVBs[0].Get(), 0, kTreeVertexStride);
    return true;
}

// positions needs count entries, one for each copy about to be drawn. For single trees the fourth
// component carries the fall angle, and the first of params the fog flag.
void CSpeedTreeWrapper::SetBatchConstants(TwRw::CEffect* effect, STreeEffectHandles& handles, const Gfx::Vec4* positions,
                                          uint32_t count, const Gfx::Vec4& params) {
    TwRw::SetEffectVectorArrayByName(handles.Positions, effect, "g_vTreePosition", positions, count);
    TwRw::SetEffectVectorByName(handles.BatchParams, effect, "g_TreeBatchParams", &params.x);
}

// Draws the trees of list from start on, at most one batch; the caller moves start forward for the
// next. If the buffers hold 12 copies, 30 trees go out as 12, 12 and 6. A start at or past the end
// draws nothing.
void CSpeedTreeWrapper::DrawStripBatch(TwRw::CEffect* effect, STreeEffectHandles& handles,
                                       const std::vector<Gfx::Vec4>& list, const Gfx::Vec4& params, size_t start,
                                       bool branches) {
    Gfx::IDevice* device = TreeDevice();
    if (device == nullptr || start >= list.size()) return;
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, branches ? Trees::kTreeBranchGeometry : Trees::kTreeFrondGeometry);
    const Trees::STreeIndexedGeometry& part = branches ? g.Branches : g.Fronds;
    // Written as a negation so that a NaN is refused along with zero and negative values.
    if (!(part.AlphaTest > 0.0f)) return;
    const uint32_t n = branches ? m_BranchVertexCount : m_FrondVertexCount;
    const uint32_t copies = branches ? m_BranchCopies : m_FrondCopies;
    const std::vector<uint16_t>& lengths = branches ? m_BranchStripLengths : m_FrondStripLengths;
    const uint32_t length = lengths.empty() ? 0 : lengths[0];
    const auto b = static_cast<uint32_t>(std::min<size_t>(kTreeBatchSize, list.size() - start));
    // Without this check a copy count of 0 would leave the loop below stepping by nothing, and it
    // would never end.
    if (copies == 0) return;
    // A part whose buffers hold fewer copies is drawn in as many pieces.
    for (uint32_t done = 0; done < b; done += copies) {
        const uint32_t k = std::min(copies, b - done);
        SetBatchConstants(effect, handles, &list[start + done], k, params);
        if (branches) Kit::D3D9::SetRenderState(Gfx::RS_ALPHAREF, static_cast<uint32_t>(part.AlphaTest));
        if (effect != nullptr) effect->CommitChanges();
        // Other levels are skipped, since the bound index buffer was built from level 0. A strip
        // of N indices gives N - 2 triangles, and each copy has length + 2 indices: length 10 with
        // 3 copies makes 36 indices and 34 triangles.
        if (part.DiscreteLevel == 0 && length > 0) {
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLESTRIP, 0, 0, k * n, 0, k * (length + 2) - 2);
        }
    }
}

void CSpeedTreeWrapper::DrawBranchBatch(TwRw::CEffect* effect, STreeEffectHandles& handles,
                                        const std::vector<Gfx::Vec4>& list, const Gfx::Vec4& params, size_t start) {
    DrawStripBatch(effect, handles, list, params, start, true);
}

void CSpeedTreeWrapper::DrawFrondBatch(TwRw::CEffect* effect, STreeEffectHandles& handles,
                                       const std::vector<Gfx::Vec4>& list, const Gfx::Vec4& params, size_t start) {
    DrawStripBatch(effect, handles, list, params, start, false);
}

// Follows the piecewise scheme of DrawStripBatch, using level 0's copy count; the check for 0
// copies again protects the loop.
void CSpeedTreeWrapper::DrawLeafBatch(TwRw::CEffect* effect, STreeEffectHandles& handles,
                                      const std::vector<Gfx::Vec4>& list, const Gfx::Vec4& params, size_t start) {
    Gfx::IDevice* device = TreeDevice();
    if (device == nullptr || start >= list.size() || m_LeafCopies.empty() || m_LeafCopies[0] == 0) return;
    const auto b = static_cast<uint32_t>(std::min<size_t>(kTreeBatchSize, list.size() - start));
    const uint32_t copies = m_LeafCopies[0];
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, Trees::kTreeLeafGeometry);
    for (uint32_t done = 0; done < b; done += copies) {
        const uint32_t k = std::min(copies, b - done);
        SetBatchConstants(effect, handles, &list[start + done], k, params);
        if (effect != nullptr) effect->CommitChanges();
        for (const Trees::STreeLeafSet& set : g.Leaves) {
            // Only level 0 matches the buffers BeginLeaves bound. Each leaf has 4 vertices and 2
            // triangles, so 3 trees of 50 leaves draw 600 vertices and 300 triangles.
            if (!set.Active || set.DiscreteLevel != 0 || set.LeafCount == 0) continue;
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, k * 4 * set.LeafCount, 0, k * 2 * set.LeafCount);
        }
    }
}

// Passes a single tree through the batch constants. One position is enough because the single
// draws stay within the first copy, whose vertices have copy number 0.
void CSpeedTreeWrapper::SetInstanceConstants(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    const float* p = m_Tree->GetTreePosition();
    const Gfx::Vec4 position{p[0], p[1], p[2], FallAngle};
    SetBatchConstants(effect, handles, &position, 1, Gfx::Vec4{FogFlag, 0, 0, 0});
}

// Draws one tree with its own fall angle and fog flag. An instance left without buffers asks its
// parent again and gives up if there are still none. Unlike the other two single draws, it sets
// the vertex format itself.
void CSpeedTreeWrapper::DrawBranches(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    if (!HasBranchBuffers()) TakeParentBuffers();
    if (!HasBranchBuffers()) return;
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, Trees::kTreeBranchGeometry);
    if (!(g.Branches.AlphaTest > 0.0f)) return;
    SetInstanceConstants(effect, handles);
    if (effect != nullptr) effect->CommitChanges();
    Kit::D3D9::SetFVF(kTreeBranchFVF);
    Kit::D3D9::SetRenderState(Gfx::RS_ALPHAREF, static_cast<uint32_t>(g.Branches.AlphaTest));
    const int32_t level = g.Branches.DiscreteLevel;
    if (level >= 0 && static_cast<size_t>(level) < m_BranchStripLengths.size() && m_BranchStripLengths[level] > 0) {
        // Reads only the first copy and leaves out its doubled last index. A length of 10 means 9
        // triangles over 11 indices: the doubled first index, then the ten of the strip.
        if (Gfx::IDevice* device = TreeDevice()) {
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLESTRIP, 0, 0, m_BranchVertexCount, 0,
                                         m_BranchStripLengths[level] - 1u);
        }
    }
}

// Same course as DrawBranches, with the same triangle count, but the vertex format and alpha
// reference stay as the caller left them.
void CSpeedTreeWrapper::DrawFronds(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    if (!HasFrondBuffers()) TakeParentBuffers();
    if (!HasFrondBuffers()) return;
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, Trees::kTreeFrondGeometry);
    if (!(g.Fronds.AlphaTest > 0.0f)) return;
    SetInstanceConstants(effect, handles);
    if (effect != nullptr) effect->CommitChanges();
    const int32_t level = g.Fronds.DiscreteLevel;
    if (level >= 0 && static_cast<size_t>(level) < m_FrondStripLengths.size() && m_FrondStripLengths[level] > 0) {
        if (Gfx::IDevice* device = TreeDevice()) {
            device->DrawIndexedPrimitive(Gfx::PT_TRIANGLESTRIP, 0, 0, m_FrondVertexCount, 0,
                                         m_FrondStripLengths[level] - 1u);
        }
    }
}

// Draws the first copy's leaves as plain triangles, 2 per leaf. There is no strip, so no joining
// indices have to be allowed for.
void CSpeedTreeWrapper::DrawLeaves(TwRw::CEffect* effect, STreeEffectHandles& handles) {
    if (!HasLeafBuffers()) TakeParentBuffers();
    if (!HasLeafBuffers()) return;
    Trees::STreeGeometry g;
    m_Tree->GetGeometry(g, Trees::kTreeLeafGeometry);
    SetInstanceConstants(effect, handles);
    if (effect != nullptr) effect->CommitChanges();
    Gfx::IDevice* device = TreeDevice();
    for (const Trees::STreeLeafSet& set : g.Leaves) {
        if (device == nullptr || !set.Active || set.DiscreteLevel != 0 || set.LeafCount == 0) continue;
        device->DrawIndexedPrimitive(Gfx::PT_TRIANGLELIST, 0, 0, 4 * set.LeafCount, 0, 2 * set.LeafCount);
    }
}

// Treats the tree as an upright cylinder and returns the horizontal distance from o to where the
// ray enters it, or the largest float for a miss, so the smallest result is the nearest tree. With
// the tree at (10, 0, 0), radius 5, and a ray from (0, 0, 10) to (20, 0, 0), t is 10, then 5 at
// the near side, where z is 7.5. The point e gives only the direction; trees beyond it count too.
float CSpeedTreeWrapper::HitTest(const Gfx::Vec3& o, const Gfx::Vec3& e) const {
    constexpr float kNone = std::numeric_limits<float>::max();
    const float* tree = m_Position;
    const float r2 = m_CullingRadius * m_CullingRadius;
    const float ox = tree[0] - o.x, oy = tree[1] - o.y;
    const float d2 = ox * ox + oy * oy;
    // A ray that starts inside the cylinder's circle does not hit that tree.
    if (r2 >= d2) return kNone;
    const float hx = e.x - o.x, hy = e.y - o.y;
    const float horizontal = std::sqrt(hx * hx + hy * hy);
    // A vertical ray has no horizontal direction, and the divisions below would be by zero.
    if (!(horizontal > 0.0f)) return kNone;
    const float ux = hx / horizontal, uy = hy / horizontal;
    float t = ox * ux + oy * uy;
    // The tree's axis lies behind the start or level with it.
    if (t <= 0.0f) return kNone;
    // Squared distance from the axis to the ray's line, by Pythagoras. Being below r2 makes the
    // root below valid, and as d2 is above r2, t stays positive after the subtraction.
    const float p2 = d2 - t * t;
    if (r2 <= p2) return kNone;
    t -= std::sqrt(r2 - p2);
    const float z = o.z + t * (e.z - o.z) / horizontal;
    const float top = tree[2] + 25.0f * (m_Bounds[5] - m_Bounds[2]);
    // Only the height at the entry point counts, and it has to lie strictly between the tree's
    // foot and 25 times the model's height above it.
    return z > tree[2] && z < top ? t : kNone;
}

}  // namespace ED
