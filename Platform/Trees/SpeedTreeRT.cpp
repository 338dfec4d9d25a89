/*
 * Holds a loaded tree model and answers queries about it: bounds, materials, textures, and the
 * vertices, strips and leaves of a level of detail. The order is LoadTree, then Compute, then
 * MakeInstance or GetGeometry; a new load undoes Compute. Instances share one model, so a change
 * of size is made on a copy that replaces it for this object alone. Camera, fade angles, switches,
 * last error and live count are common to all trees. Without a model, queries answer from an empty
 * one or with zero counts.
 */
#include "Platform/Trees/SpeedTreeRT.h"

#include <algorithm>
#include <cmath>

namespace Platform::Trees {

namespace {

// Text of the latest recorded failure. Success doesn't clear it, so it means something only right
// after a call that failed.
std::string g_TreeKitError;
// Position in the first three floats, direction in the last three.
float g_TreeKitCamera[6] = {0, 0, 0, 1, 0, 0};
float g_TreeKitFadeAngles[2] = {30.0f, 10.0f};
bool g_TreeKitSwitches[2] = {false, false};
int32_t g_TreeKitLive = 0;

// Static, so references and pointers into it stay valid after the call.
const STreeModel& EmptyTreeModel() {
    static const STreeModel empty;
    return empty;
}

}  // namespace

CSpeedTreeRT::CSpeedTreeRT() { ++g_TreeKitLive; }
CSpeedTreeRT::~CSpeedTreeRT() { --g_TreeKitLive; }

int32_t CSpeedTreeRT::GetLiveCount() { return g_TreeKitLive; }
const char* CSpeedTreeRT::GetCurrentError() { return g_TreeKitError.c_str(); }

// Reads into a fresh model and puts it in place only on success: after a failed load the old model
// and its computed state are unchanged. Instances made earlier keep the model they had.
bool CSpeedTreeRT::LoadTree(const void* data, size_t size) {
    auto model = std::make_shared<STreeModel>();
    std::string error;
    if (!ReadTreeModel(data, size, *model, error)) {
        g_TreeKitError = error;
        return false;
    }
    m_Model = std::move(model);
    m_Computed = false;
    return true;
}

bool CSpeedTreeRT::Compute(const float* transform, uint32_t seed, bool compositeStrips) {
    (void)transform, (void)seed, (void)compositeStrips;
    if (m_Model == nullptr) {
        g_TreeKitError = "no tree is loaded";
        return false;
    }
    // Opens the way for MakeInstance and GetGeometry, which both check this flag.
    m_Computed = true;
    return true;
}

// Null when the tree isn't computed. The new object is not kept anywhere here, so it is the
// caller's to dispose of. It shares the model and takes over the level of detail and leaf
// settings, but not the position or wind strength.
CSpeedTreeRT* CSpeedTreeRT::MakeInstance() {
    if (!m_Computed) {
        g_TreeKitError = "the tree is not computed";
        return nullptr;
    }
    auto* instance = new CSpeedTreeRT();
    instance->m_Model = m_Model;
    instance->m_Computed = true;
    instance->m_ComputedSwitch = m_ComputedSwitch;
    instance->m_LeafRocking = m_LeafRocking;
    std::copy(std::begin(m_Methods), std::end(m_Methods), instance->m_Methods);
    instance->m_LodNear = m_LodNear, instance->m_LodFar = m_LodFar, instance->m_LodLevel = m_LodLevel;
    return instance;
}

bool CSpeedTreeRT::SetTreeSize(float size, float variance) {
    // Written as negated comparisons so that NaN is refused as well.
    if (m_Model == nullptr || !(size > 0.0f) || !(variance >= 0.0f)) return false;
    const float height = m_Model->Bounds[5] - m_Model->Bounds[2];
    if (!(height > 0.0f)) return false;
    const float scale = size / height;
    // Other instances may share the model, so the work is done on a full copy and they keep their
    // size. Pointers handed out earlier still refer to the old model, which goes away with its
    // last owner.
    auto scaled = std::make_shared<STreeModel>(*m_Model);
    for (float& bound : scaled->Bounds) bound *= scale;
    for (STreePart* part : {&scaled->Branches, &scaled->Fronds}) {
        for (STreeVertex& v : part->Vertices) {
            for (float& p : v.Position) p *= scale;
        }
    }
    for (STreeLeafLevel& level : scaled->LeafLevels) {
        for (STreeLeaf& leaf : level.Leaves) {
            for (float& c : leaf.Centre) c *= scale;
        }
    }
    m_Model = std::move(scaled);
    return true;
}

void CSpeedTreeRT::GetBoundingBox(float bounds[6]) const {
    const STreeModel& model = m_Model != nullptr ? *m_Model : EmptyTreeModel();
    std::copy(model.Bounds, model.Bounds + 6, bounds);
}

void CSpeedTreeRT::SetLodLimits(float nearDistance, float farDistance) {
    m_LodNear = nearDistance;
    m_LodFar = farDistance;
}

void CSpeedTreeRT::GetLodLimits(float& nearDistance, float& farDistance) const {
    nearDistance = m_LodNear;
    farDistance = m_LodFar;
}

// A value that isn't finite becomes 1, full detail; std::clamp would let NaN through to the
// rounding in Level.
void CSpeedTreeRT::SetLodLevel(float level) { m_LodLevel = std::isfinite(level) ? std::clamp(level, 0.0f, 1.0f) : 1.0f; }

const float* CSpeedTreeRT::GetBranchMaterial() const {
    return (m_Model != nullptr ? *m_Model : EmptyTreeModel()).Materials[0].Values;
}
const float* CSpeedTreeRT::GetLeafMaterial() const {
    return (m_Model != nullptr ? *m_Model : EmptyTreeModel()).Materials[1].Values;
}
const float* CSpeedTreeRT::GetFrondMaterial() const {
    return (m_Model != nullptr ? *m_Model : EmptyTreeModel()).Materials[2].Values;
}

uint32_t CSpeedTreeRT::GetNumBranchLodLevels() const {
    return m_Model != nullptr ? static_cast<uint32_t>(m_Model->Branches.Levels.size()) : 0;
}
uint32_t CSpeedTreeRT::GetNumFrondLodLevels() const {
    return m_Model != nullptr ? static_cast<uint32_t>(m_Model->Fronds.Levels.size()) : 0;
}
uint32_t CSpeedTreeRT::GetNumLeafLodLevels() const {
    return m_Model != nullptr ? static_cast<uint32_t>(m_Model->LeafLevels.size()) : 0;
}

// The values lie scattered over the levels, so they are gathered in a member buffer. The pointer
// holds until the next call on this object refills it.
const float* CSpeedTreeRT::GetLeafLodSizeAdjustments() {
    m_SizeAdjustments.clear();
    if (m_Model == nullptr) return nullptr;
    for (const STreeLeafLevel& level : m_Model->LeafLevels) m_SizeAdjustments.push_back(level.SizeAdjustment);
    return m_SizeAdjustments.empty() ? nullptr : m_SizeAdjustments.data();
}

const float* CSpeedTreeRT::GetLeafBillboardTable(uint32_t& count) const {
    // Set in either case, so the caller reads 0 along with a null pointer.
    count = m_Model != nullptr ? static_cast<uint32_t>(m_Model->LeafClusterTable.size()) : 0;
    return count != 0 ? m_Model->LeafClusterTable.data() : nullptr;
}

void CSpeedTreeRT::GetTextures(STreeTextures& textures) const {
    const STreeModel& model = m_Model != nullptr ? *m_Model : EmptyTreeModel();
    textures.BranchTextureFilename = model.BranchTexture;
    textures.CompositeFilename = model.LeafTexture;
}

// The level to give: the asked one when it exists, else the level of
// detail's pick (full detail is level 0, the lowest the last level).
int32_t CSpeedTreeRT::Level(uint32_t count, int32_t asked) const {
    if (count == 0) return -1;
    // An asked level past the end gives -1 rather than the last level; a negative one means the
    // choice is left to m_LodLevel.
    if (asked >= 0) return asked < static_cast<int32_t>(count) ? asked : -1;
    // With 4 levels, m_LodLevel 1 picks 0, 0.5 picks lround(1.5) = 2, and 0 picks 3.
    const auto pick = static_cast<int32_t>(std::lround((1.0f - m_LodLevel) * static_cast<float>(count - 1)));
    return std::clamp(pick, 0, static_cast<int32_t>(count) - 1);
}

// Parts not asked for keep what the caller's struct held; the others are reset first, so no old
// pointers linger. The results point into the model and hold only as long as it lives.
void CSpeedTreeRT::GetGeometry(STreeGeometry& geometry, uint32_t parts, int32_t branchLevel, int32_t frondLevel,
                               int32_t leafLevel) const {
    // A tree that is loaded but not computed is treated like an empty one.
    const STreeModel& model = m_Model != nullptr && m_Computed ? *m_Model : EmptyTreeModel();
    const auto fill = [this](STreeIndexedGeometry& out, const STreePart& part, int32_t asked) {
        out = STreeIndexedGeometry{};
        const int32_t level = Level(static_cast<uint32_t>(part.Levels.size()), asked);
        if (level < 0) return;
        const STreeStripLevel& strips = part.Levels[static_cast<size_t>(level)];
        out.DiscreteLevel = level;
        out.AlphaTest = strips.AlphaTest;
        // The vertices belong to the whole part; only the strips differ from level to level.
        out.VertexCount = static_cast<uint32_t>(part.Vertices.size());
        out.Vertices = part.Vertices.data();
        out.StripCount = static_cast<uint32_t>(strips.Strips.size());
        out.Strips = strips.Strips.data();
    };
    if ((parts & kTreeBranchGeometry) != 0) fill(geometry.Branches, model.Branches, branchLevel);
    if ((parts & kTreeFrondGeometry) != 0) fill(geometry.Fronds, model.Fronds, frondLevel);
    if ((parts & kTreeLeafGeometry) != 0) {
        geometry.Leaves[0] = STreeLeafSet{};
        // Stays at its defaults, as the chosen level goes into set 0 alone.
        geometry.Leaves[1] = STreeLeafSet{};
        const int32_t level = Level(static_cast<uint32_t>(model.LeafLevels.size()), leafLevel);
        if (level >= 0) {
            const STreeLeafLevel& leaves = model.LeafLevels[static_cast<size_t>(level)];
            STreeLeafSet& set = geometry.Leaves[0];
            set.Active = !leaves.Leaves.empty();
            set.DiscreteLevel = level;
            set.AlphaTest = leaves.AlphaTest;
            set.LeafCount = static_cast<uint32_t>(leaves.Leaves.size());
            set.Leaves = leaves.Leaves.data();
        }
    }
}

void CSpeedTreeRT::SetTreePosition(float x, float y, float z) {
    m_Position[0] = x, m_Position[1] = y, m_Position[2] = z;
}

void CSpeedTreeRT::SetWindStrength(float strength, const float* responses, const float* responsesB, int32_t count) {
    (void)responses, (void)responsesB, (void)count;
    m_WindStrength = strength;
}

void CSpeedTreeRT::SetCamera(const float position[3], const float direction[3]) {
    std::copy(position, position + 3, g_TreeKitCamera);
    std::copy(direction, direction + 3, g_TreeKitCamera + 3);
}

void CSpeedTreeRT::SetFadeAngles(float startDegrees, float endDegrees) {
    g_TreeKitFadeAngles[0] = startDegrees;
    g_TreeKitFadeAngles[1] = endDegrees;
}

void CSpeedTreeRT::GetCamera(float position[3], float direction[3]) {
    std::copy(g_TreeKitCamera, g_TreeKitCamera + 3, position);
    std::copy(g_TreeKitCamera + 3, g_TreeKitCamera + 6, direction);
}

// Turns the steepness of the camera's direction into a factor from 0 to 1, the same for looking up
// or down. With the initial angles 30 and 10, an elevation of 20 degrees gives (20 - 10) / 20 =
// 0.5; 10 or less gives 0, 30 or more gives 1.
float CSpeedTreeRT::GetFadeFactor() {
    const float* d = g_TreeKitCamera + 3;
    const float length = std::sqrt(d[0] * d[0] + d[1] * d[1] + d[2] * d[2]);
    // Keeps a zero direction, or one with NaN in it, out of the division below.
    if (!(length > 0.0f)) return 0.0f;
    // Rounding can push the ratio just past 1, where asin has no result, hence the clamp. The
    // factor converts radians to degrees.
    const float elevation = std::abs(std::asin(std::clamp(d[2] / length, -1.0f, 1.0f))) * 57.29578f;
    const float span = g_TreeKitFadeAngles[0] - g_TreeKitFadeAngles[1];
    // Equal angles leave no ramp to divide by, so the factor jumps from 0 to 1 at that angle.
    if (span == 0.0f) return elevation >= g_TreeKitFadeAngles[0] ? 1.0f : 0.0f;
    return std::clamp((elevation - g_TreeKitFadeAngles[1]) / span, 0.0f, 1.0f);
}

void CSpeedTreeRT::SetLoadingSwitch(bool on) { g_TreeKitSwitches[0] = on; }
void CSpeedTreeRT::SetComputingSwitch(bool on) { g_TreeKitSwitches[1] = on; }
bool CSpeedTreeRT::GetLoadingSwitch() { return g_TreeKitSwitches[0]; }
bool CSpeedTreeRT::GetComputingSwitch() { return g_TreeKitSwitches[1]; }

}  // namespace Platform::Trees
