#pragma once
// The tree kit's tree object.  A loaded and computed object is a tree
// model; MakeInstance gives further objects sharing that model, each with
// its own position and wind strength.  The kit hands out the model's
// geometry for a level of detail as a record pointing into the model; the
// caller copies what it needs.  Camera, fade angles and the two kit-wide
// switches are shared by every object.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "Platform/Trees/TreeModel.h"

namespace Platform::Trees {

// Parts of GetGeometry.
inline constexpr uint32_t kTreeBranchGeometry = 1;
inline constexpr uint32_t kTreeFrondGeometry = 2;
inline constexpr uint32_t kTreeLeafGeometry = 4;
inline constexpr uint32_t kTreeAllGeometry = 15;

struct STreeIndexedGeometry {
    int32_t DiscreteLevel = -1;  // -1: the part has no geometry
    float AlphaTest = 0.0f;
    uint32_t VertexCount = 0;
    const STreeVertex* Vertices = nullptr;
    uint32_t StripCount = 0;
    const std::vector<uint16_t>* Strips = nullptr;
};

struct STreeLeafSet {
    bool Active = false;
    int32_t DiscreteLevel = -1;
    float AlphaTest = 0.0f;
    uint32_t LeafCount = 0;
    const STreeLeaf* Leaves = nullptr;
};

struct STreeGeometry {
    STreeIndexedGeometry Branches;
    STreeIndexedGeometry Fronds;
    STreeLeafSet Leaves[2];
};

struct STreeTextures {
    std::string BranchTextureFilename;
    std::string CompositeFilename;
};

class CSpeedTreeRT {
public:
    CSpeedTreeRT();
    ~CSpeedTreeRT();
    CSpeedTreeRT(const CSpeedTreeRT&) = delete;
    CSpeedTreeRT& operator=(const CSpeedTreeRT&) = delete;

    // Reads a model file (the kit's error text tells why on failure).
    bool LoadTree(const void* data, size_t size);
    // Readies a loaded model for drawing; false before a load.
    bool Compute(const float* transform, uint32_t seed, bool compositeStrips);
    // A new object sharing this model; null with the error text set before
    // Compute.
    CSpeedTreeRT* MakeInstance();
    // The last failure's text, kit-wide.
    static const char* GetCurrentError();

    void SetBranchLightingMethod(int32_t method) { m_Methods[0] = method; }
    void SetLeafLightingMethod(int32_t method) { m_Methods[1] = method; }
    void SetFrondLightingMethod(int32_t method) { m_Methods[2] = method; }
    void SetBranchWindMethod(int32_t method) { m_Methods[3] = method; }
    void SetLeafWindMethod(int32_t method) { m_Methods[4] = method; }
    void SetFrondWindMethod(int32_t method) { m_Methods[5] = method; }
    int32_t GetMethod(int index) const { return m_Methods[index]; }
    void SetLeafRockingState(bool on) { m_LeafRocking = on; }
    bool GetLeafRockingState() const { return m_LeafRocking; }
    // Scales the model's geometry about its base; refused (false) unless
    // size is above 0 and variance at least 0.
    bool SetTreeSize(float size, float variance);

    void GetBoundingBox(float bounds[6]) const;
    void SetLodLimits(float nearDistance, float farDistance);
    void GetLodLimits(float& nearDistance, float& farDistance) const;
    // Clamped to 0 .. 1 (1 full detail).
    void SetLodLevel(float level);
    float GetLodLevel() const { return m_LodLevel; }
    // 13 values: diffuse, ambient, specular, emissive RGB and shininess.
    const float* GetBranchMaterial() const;
    const float* GetLeafMaterial() const;
    const float* GetFrondMaterial() const;
    uint32_t GetNumBranchLodLevels() const;
    uint32_t GetNumFrondLodLevels() const;
    uint32_t GetNumLeafLodLevels() const;
    // One factor per leaf level; null without leaves.
    const float* GetLeafLodSizeAdjustments();
    const float* GetLeafBillboardTable(uint32_t& count) const;
    void GetTextures(STreeTextures& textures) const;

    // levels: -1 is the level the object's level of detail picks.
    void GetGeometry(STreeGeometry& geometry, uint32_t parts, int32_t branchLevel = -1, int32_t frondLevel = -1,
                     int32_t leafLevel = -1) const;

    const float* GetTreePosition() const { return m_Position; }
    void SetTreePosition(float x, float y, float z);
    void SetWindStrength(float strength, const float* responses = nullptr, const float* responsesB = nullptr,
                         int32_t count = 0);
    float GetWindStrength() const { return m_WindStrength; }

    // Kit-wide camera: the fade factor (0 .. 1) grows with the camera
    // direction's elevation from 0 at the second fade angle to 1 at the
    // first.
    static void SetCamera(const float position[3], const float direction[3]);
    static void SetFadeAngles(float startDegrees, float endDegrees);
    static void GetCamera(float position[3], float direction[3]);
    static float GetFadeFactor();
    // The two kit-wide switches set around loading and computing, and the
    // per-object one set once computed.
    static void SetLoadingSwitch(bool on);
    static void SetComputingSwitch(bool on);
    static bool GetLoadingSwitch();
    static bool GetComputingSwitch();
    void SetComputedSwitch(bool on) { m_ComputedSwitch = on; }
    bool GetComputedSwitch() const { return m_ComputedSwitch; }
    bool IsComputed() const { return m_Computed; }

    // Live kit objects (checks).
    static int32_t GetLiveCount();

private:
    int32_t Level(uint32_t count, int32_t asked) const;

    std::shared_ptr<STreeModel> m_Model;
    bool m_Computed = false;
    bool m_ComputedSwitch = false;
    bool m_LeafRocking = false;
    int32_t m_Methods[6] = {};
    float m_LodNear = 0.0f, m_LodFar = 0.0f;
    float m_LodLevel = 1.0f;
    float m_Position[3] = {};
    float m_WindStrength = 0.0f;
    std::vector<float> m_SizeAdjustments;
};

}  // namespace Platform::Trees
