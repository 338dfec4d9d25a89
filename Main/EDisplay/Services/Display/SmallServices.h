#pragma once
// The display's small per-map services: the per-type entity flags, the
// selection lists and the path visualizer.

#include <cstdint>
#include <vector>

#include "Platform/Kit/Im3D/Im3D.h"

namespace ED {

class IDisplayLandscape;

// The display properties of one entity type the flags are built from.
struct SEntityTypeDisplayFlags {
    bool HasProperties = false;
    bool RenderInFoW = false;
    bool HighQualityOnly = false;
};

class CEntitiesTypeFlags {
public:
    enum : uint8_t { RenderInFoW = 1, NormalQuality = 2, HighQualityOnly = 4 };
    // One byte per type: RenderInFoW (1) plus HighQualityOnly (4) or else
    // 2; types without properties keep 0.
    explicit CEntitiesTypeFlags(const std::vector<SEntityTypeDisplayFlags>& types);
    uint8_t Get(uint32_t type) const { return type < m_Flags.size() ? m_Flags[type] : 0; }
    size_t GetCount() const { return m_Flags.size(); }

private:
    std::vector<uint8_t> m_Flags;
};

class CSelectionList {
public:
    CSelectionList() { m_IDs.reserve(64); }
    // Appends an ID that is not in the list yet.
    void Add(uint32_t id);
    void Clear() { m_IDs.clear(); }
    bool Contains(uint32_t id) const;
    // Takes the ID out (nothing when absent).
    void Remove(uint32_t id) { std::erase(m_IDs, id); }
    const std::vector<uint32_t>& GetIDs() const { return m_IDs; }

private:
    std::vector<uint32_t> m_IDs;
};

class IPathVisualizer {
public:
    virtual void SetOwner(uint32_t owner) = 0;
    virtual void Render() = 0;
    virtual void AddPath(float x, float y, const std::vector<std::pair<float, float>>& points, uint32_t colour) = 0;
    virtual ~IPathVisualizer() = default;
};

inline constexpr float kPathHeightAboveGround = 25.0f;

class CPathVisualizer final : public IPathVisualizer {
public:
    // The landscape may be null: vertices then lie 25 above 0.
    explicit CPathVisualizer(const IDisplayLandscape* landscape) : m_Landscape(landscape) {}
    // A different owner drops every path.
    void SetOwner(uint32_t owner) override;
    // Additive poly-lines through the kit's immediate mode; the blend and
    // depth-write states are restored after.
    void Render() override;
    // The path starts at (x, y) when both are above 0, then one vertex per
    // point, 25 units above the ground.  A path the owner already has is
    // not added again.
    void AddPath(float x, float y, const std::vector<std::pair<float, float>>& points, uint32_t colour) override;

    const std::vector<std::vector<Platform::Kit::Im3DVertex>>& GetPaths() const { return m_Paths; }
    uint32_t GetOwner() const { return m_Owner; }

private:
    Platform::Kit::Im3DVertex MakeVertex(float x, float y, uint32_t colour) const;

    const IDisplayLandscape* m_Landscape;
    std::vector<std::vector<Platform::Kit::Im3DVertex>> m_Paths;
    uint32_t m_Owner = 0;
};

}  // namespace ED
