#pragma once
// The trees of one landscape region: its tree instances by model ID, kept
// by the tree renderer; each update the cell sorts the instances of one
// tree type into that type's draw lists.

#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

#include "Platform/Gfx/Math/MathTypes.h"

namespace EGL {
class IEntityDisplay;
}

namespace ED {

class CSpeedTreeWrapper;

// One tree type's draw lists: places (x, y, z, scale) of the trees seen
// and of those in explored but unseen squares, and the falling trees.
struct STreeDrawLists {
    std::vector<Platform::Gfx::Vec4> Visible;
    std::vector<Platform::Gfx::Vec4> Fogged;
    std::vector<CSpeedTreeWrapper*> Falling;
    void Clear() {
        Visible.clear();
        Fogged.clear();
        Falling.clear();
    }
};

// What the distribution reads of the world.
struct STreeDistribution {
    float LogicTime = 0.0f;
    // The render flag that turns the fog of war off.
    bool FogOfWarOff = false;
    // The viewing player's state of a square: 0 unexplored, 1 explored,
    // 2 seen; null: all seen.
    std::function<int(int32_t x, int32_t y)> Exploration;
    // The entity of an ID while it exists (null: gone).
    std::function<EGL::IEntityDisplay*(uint32_t id)> EntityView;
};

class CTreeCell {
public:
    explicit CTreeCell(int32_t index) : m_Index(index) {}
    ~CTreeCell();
    CTreeCell(const CTreeCell&) = delete;
    CTreeCell& operator=(const CTreeCell&) = delete;

    void Clear();
    // Takes the instance; one without a parent type is deleted.
    void Add(CSpeedTreeWrapper* instance, uint32_t model);
    void SetWindStrength(float strength);
    // The tree nearest along the segment: where a tree is hit nearer than
    // `best`, best becomes its distance and `entity` its entity ID (the
    // first tree visited wins a tie).
    void Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& end, float& best, uint32_t& entity) const;
    // The eight corners of every tree's bounding box (the kit's box scaled
    // by 20 at the tree): (min x, min y), (min x, max y), (max x, max y),
    // (max x, min y) at min z, then the same at max z.
    void CollectCorners(std::vector<Platform::Gfx::Vec3>& points) const;
    void Distribute(uint32_t model, STreeDrawLists& lists, const STreeDistribution& world);
    // Every instance, in model order.
    void ForEach(const std::function<void(CSpeedTreeWrapper&)>& visit) const;
    bool IsEmpty() const { return m_Lowest < 0; }
    size_t GetCount() const;

    int32_t GetIndex() const { return m_Index; }
    int32_t Age = 0;

private:
    int32_t m_Index;
    std::vector<std::vector<std::unique_ptr<CSpeedTreeWrapper>>> m_Types;
    int32_t m_Lowest = -1, m_Highest = 0;
};

}  // namespace ED
