#pragma once
// A tree type or a placed tree.  A type is a tree model of the tree kit,
// loaded from its file and computed, with the vertex and index buffers of
// its branches, fronds and leaves: every part's buffers hold up to 30
// copies of its geometry, each vertex carrying its copy's number, so one
// draw call covers up to 30 trees whose places come from the shader
// constant g_vTreePosition.  An instance is made from a type, shares its
// buffers and data, and carries its own place, entity, fall angle and fog
// flag.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Math/MathTypes.h"
#include "TwLib/Events/Signal.h"
#include "Platform/Trees/SpeedTreeRT.h"
#include "TwRwExt/Effects/Effect.h"

namespace EGL {
class IEntityDisplay;
}
namespace Platform::Kit {
class Texture;
}
namespace Tw {
class IFileSystem;
}

namespace ED {

// Copies of a part in one buffer.
inline constexpr uint32_t kTreeBatchSize = 30;
inline constexpr uint32_t kTreeVertexStride = 52;
// Position, normal, (uv, second uv), (wind matrix, wind weight, copy).
inline constexpr uint32_t kTreeBranchFVF = 0x002 | 0x010 | 0x200 | (2u << 16) | (1u << 18);
// Position, normal, uv, (wind matrix, wind weight), (corner, size, copy).
inline constexpr uint32_t kTreeLeafFVF = 0x002 | 0x010 | 0x300 | (1u << 20);

struct STreeBranchVertex {
    float Position[3], Normal[3], TexCoord[2], TexCoord2[2], WindMatrix, WindWeight, Copy;
};
struct STreeLeafVertex {
    float Centre[3], Normal[3], TexCoord[2], WindMatrix, WindWeight, Corner, SizeFactor, Copy;
};
static_assert(sizeof(STreeBranchVertex) == kTreeVertexStride && sizeof(STreeLeafVertex) == kTreeVertexStride,
              "tree vertices are 52 bytes");

struct STreeMaterial {
    Platform::Gfx::Vec4 Colors[4] = {{1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}, {1, 1, 1, 1}};
    float Shininess = 5.0f;
};

// The shader constants the draws set, by effect.
struct STreeEffectHandles {
    TwRw::CEffectParameterHandle Positions, BatchParams, Diffuse, Ambient, ColorModifier, LeafClusters, Composite;
};

// What the parts' begin operations read besides the type.
struct STreeDrawContext {
    // The season colour of a colour set (r, g, b, a); null: white.
    std::function<Platform::Gfx::Vec4(uint32_t colorSet)> LeafColor;
};

class CSpeedTreeWrapper {
public:
    CSpeedTreeWrapper();
    virtual ~CSpeedTreeWrapper();
    CSpeedTreeWrapper(const CSpeedTreeWrapper&) = delete;
    CSpeedTreeWrapper& operator=(const CSpeedTreeWrapper&) = delete;

    // A type: reads and computes the model (size and variance used only
    // when both are at least 0) and builds its buffers.  deviceLost and
    // deviceRestored (may be null) rebuild them around a lost device.
    bool Load(Tw::IFileSystem& fileSystem, const std::string& path, uint32_t colorSet, uint32_t seed, float size,
              float variance, Tw::CSignal0* deviceLost = nullptr, Tw::CSignal0* deviceRestored = nullptr);
    // On a type: a new instance it owns; null (with the kit's error on the
    // standard error stream) when the kit makes none.
    CSpeedTreeWrapper* MakeInstance(uint32_t entityID);
    void SetPosition(float x, float y, float z);
    void BuildBuffers();
    void ReleaseBuffers();

    // Each sets the part's shader state; false without the part's buffers.
    bool BeginBranches(TwRw::CEffect* effect, STreeEffectHandles& handles);
    bool BeginFronds(TwRw::CEffect* effect, STreeEffectHandles& handles);
    bool BeginLeaves(TwRw::CEffect* effect, STreeEffectHandles& handles, const STreeDrawContext& context);
    // Up to 30 trees of the list from `start`.
    void DrawBranchBatch(TwRw::CEffect* effect, STreeEffectHandles& handles, const std::vector<Platform::Gfx::Vec4>& list,
                         const Platform::Gfx::Vec4& params, size_t start);
    void DrawFrondBatch(TwRw::CEffect* effect, STreeEffectHandles& handles, const std::vector<Platform::Gfx::Vec4>& list,
                        const Platform::Gfx::Vec4& params, size_t start);
    void DrawLeafBatch(TwRw::CEffect* effect, STreeEffectHandles& handles, const std::vector<Platform::Gfx::Vec4>& list,
                       const Platform::Gfx::Vec4& params, size_t start);
    // One instance, its fall angle in the position's fourth component.
    void DrawBranches(TwRw::CEffect* effect, STreeEffectHandles& handles);
    void DrawFronds(TwRw::CEffect* effect, STreeEffectHandles& handles);
    void DrawLeaves(TwRw::CEffect* effect, STreeEffectHandles& handles);
    void SetInstanceConstants(TwRw::CEffect* effect, STreeEffectHandles& handles);

    // Distance along the ray from `origin` towards `end` at which it meets
    // the tree's cylinder, or the largest float.
    float HitTest(const Platform::Gfx::Vec3& origin, const Platform::Gfx::Vec3& end) const;

    bool IsInstance() const { return m_Instance; }
    CSpeedTreeWrapper* GetParent() const { return m_Parent; }
    size_t GetInstanceCount() const { return m_Instances.size(); }
    Platform::Trees::CSpeedTreeRT* GetKitTree() const { return m_Tree.get(); }
    const float* GetBoundingBox() const { return m_Bounds; }
    float GetCullingRadius() const { return m_CullingRadius; }
    const float* GetPosition() const { return m_Position; }
    uint32_t GetColorSet() const { return m_ColorSet; }
    uint32_t GetEntityID() const { return m_EntityID; }
    EGL::IEntityDisplay* GetEntityView() const { return m_EntityView; }
    void SetEntityView(EGL::IEntityDisplay* view) { m_EntityView = view; }
    float FallAngle = 0.0f;
    float FogFlag = 0.0f;
    const STreeMaterial& GetMaterial(int part) const { return m_Materials[part]; }
    Platform::Kit::Texture* GetBarkTexture() const { return m_BarkTexture; }
    bool HasBranchBuffers() const { return m_BranchVB && m_BranchIB; }
    bool HasFrondBuffers() const { return m_FrondVB && !m_FrondIBs.empty() && m_FrondIBs[0]; }
    bool HasLeafBuffers() const { return !m_LeafVBs.empty() && m_LeafVBs[0] && m_LeafIBs[0]; }
    // Copies each part's buffers hold (30 unless the part's 16-bit indices
    // allow fewer).
    uint32_t GetBranchCopies() const { return m_BranchCopies; }
    uint32_t GetFrondCopies() const { return m_FrondCopies; }
    uint32_t GetLeafCopies(size_t level) const { return level < m_LeafCopies.size() ? m_LeafCopies[level] : 0; }
    uint16_t GetBranchVertexCount() const { return m_BranchVertexCount; }
    const std::vector<uint16_t>& GetBranchStripLengths() const { return m_BranchStripLengths; }

    static int32_t GetLiveCount();

private:
    void OnDeviceLost() { ReleaseBuffers(); }
    void OnDeviceRestored() { BuildBuffers(); }
    void TakeParentBuffers();
    void SetBatchConstants(TwRw::CEffect* effect, STreeEffectHandles& handles, const Platform::Gfx::Vec4* positions,
                           uint32_t count, const Platform::Gfx::Vec4& params);
    void SetMaterial(TwRw::CEffect* effect, STreeEffectHandles& handles, const STreeMaterial& material);
    void DrawStripBatch(TwRw::CEffect* effect, STreeEffectHandles& handles, const std::vector<Platform::Gfx::Vec4>& list,
                        const Platform::Gfx::Vec4& params, size_t start, bool branches);

    std::unique_ptr<Platform::Trees::CSpeedTreeRT> m_Tree;
    bool m_Instance = false;
    std::vector<CSpeedTreeWrapper*> m_Instances;
    CSpeedTreeWrapper* m_Parent = nullptr;
    // An instance's place in its type's list, so that it leaves the list in
    // one step (cells clear thousands of a type's instances at a time).
    size_t m_InstanceSlot = 0;

    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_BranchVB;
    Platform::ComPtr<Platform::Gfx::IIndexBuffer> m_BranchIB;
    uint16_t m_BranchVertexCount = 0;
    uint32_t m_BranchCopies = 0;
    std::vector<uint16_t> m_BranchStripLengths;
    Platform::ComPtr<Platform::Gfx::IVertexBuffer> m_FrondVB;
    uint16_t m_FrondVertexCount = 0;
    uint32_t m_FrondCopies = 0;
    std::vector<Platform::ComPtr<Platform::Gfx::IIndexBuffer>> m_FrondIBs;
    std::vector<uint16_t> m_FrondStripLengths;
    std::vector<Platform::ComPtr<Platform::Gfx::IVertexBuffer>> m_LeafVBs;
    std::vector<Platform::ComPtr<Platform::Gfx::IIndexBuffer>> m_LeafIBs;
    std::vector<uint32_t> m_LeafCopies;

    float m_Position[3] = {};
    float m_Bounds[6] = {};
    float m_CullingRadius = 0.0f;
    STreeMaterial m_Materials[3];  // branches, leaves, fronds
    Platform::Kit::Texture* m_BarkTexture = nullptr;
    uint32_t m_ColorSet = 0;
    uint32_t m_EntityID = 0;
    EGL::IEntityDisplay* m_EntityView = nullptr;
    bool m_Destroying = false;
    Tw::CSignal0* m_DeviceLost = nullptr;
    Tw::CSignal0* m_DeviceRestored = nullptr;
};

}  // namespace ED
