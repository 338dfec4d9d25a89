/*
 * Owns the tree instances of one cell, in one list per model number, and answers questions over
 * them. Add takes instances in and Clear destroys them; wind, picking and corner collection visit
 * all trees through ForEach. Distribute handles one model at a time and sorts its trees into the
 * caller's draw lists by fog state and by whether they are falling.
 */
#include "EDisplay/Services/Trees/TreeCell.h"

#include <algorithm>
#include <cmath>

#include "EDisplay/Services/Trees/SpeedTreeWrapper.h"
#include "EGameLogic/Entities/EntityDisplay.h"

namespace ED {

namespace {

constexpr float kTreeFallSeconds = 3.0f;
constexpr float kTreeCellPi = 3.14159265f;
constexpr float kTreeCellBoundsScale = 20.0f;

}  // namespace

CTreeCell::~CTreeCell() { Clear(); }

// Dropping the lists deletes the trees, so pointers handed out earlier, such as those in a falling
// list, end here. A lowest model of -1 marks the empty cell.
void CTreeCell::Clear() {
    m_Types.clear();
    m_Lowest = -1;
    m_Highest = 0;
}

void CTreeCell::Add(CSpeedTreeWrapper* instance, uint32_t model) {
    // Ownership is taken before the checks, so an instance without a parent type is deleted, not
    // leaked.
    std::unique_ptr<CSpeedTreeWrapper> owned(instance);
    if (instance == nullptr || instance->GetParent() == nullptr) return;
    // Lists for skipped numbers stay empty: adding model 7 and then 3 gives eight lists, lowest 3
    // and highest 7.
    if (model >= m_Types.size()) m_Types.resize(static_cast<size_t>(model) + 1);
    m_Types[model].push_back(std::move(owned));
    const auto id = static_cast<int32_t>(model);
    m_Lowest = m_Lowest < 0 ? id : std::min(m_Lowest, id);
    m_Highest = std::max(m_Highest, id);
}

void CTreeCell::SetWindStrength(float strength) {
    const float responses[6] = {};
    ForEach([&](CSpeedTreeWrapper& tree) { tree.GetKitTree()->SetWindStrength(strength, responses, responses, 6); });
}

// The caller sets best to the farthest distance it accepts, and can carry it from cell to cell.
// Without a nearer hit both outputs keep their values; on a tie the first tree stays.
void CTreeCell::Pick(const Platform::Gfx::Vec3& start, const Platform::Gfx::Vec3& end, float& best,
                     uint32_t& entity) const {
    ForEach([&](CSpeedTreeWrapper& tree) {
        const float distance = tree.HitTest(start, end);
        if (best > distance) {
            best = distance;
            entity = tree.GetEntityID();
        }
    });
}

void CTreeCell::CollectCorners(std::vector<Platform::Gfx::Vec3>& points) const {
    // Box indices (0 .. 2 minimum, 3 .. 5 maximum) of x and y per corner.
    static constexpr int kCornerX[4] = {0, 0, 3, 3};
    // With kCornerX this walks round the box: min-min, min-max, max-max, max-min. Each tree yields
    // four corners at the lower z, then four at the upper.
    static constexpr int kCornerY[4] = {1, 4, 4, 1};
    ForEach([&points](CSpeedTreeWrapper& tree) {
        if (tree.GetKitTree() == nullptr) return;
        const float* b = tree.GetBoundingBox();
        const float* p = tree.GetKitTree()->GetTreePosition();
        for (int z : {2, 5}) {
            for (int corner = 0; corner < 4; ++corner) {
                points.push_back({p[0] + kTreeCellBoundsScale * b[kCornerX[corner]],
                                  p[1] + kTreeCellBoundsScale * b[kCornerY[corner]], p[2] + kTreeCellBoundsScale * b[z]});
            }
        }
    });
}

void CTreeCell::Distribute(uint32_t model, STreeDrawLists& lists, const STreeDistribution& world) {
    if (model >= m_Types.size()) return;
    for (const auto& owned : m_Types[model]) {
        CSpeedTreeWrapper& tree = *owned;
        const float* p = tree.GetPosition();
        bool fogged = false;
        if (!world.FogOfWarOff) {
            // State 0 hides the tree, 1 draws it fogged and any other draws it clear. Positions
            // are divided by 100 to get the cell asked for, so 1250 gives 12.
            const int state = world.Exploration
                                  ? world.Exploration(static_cast<int32_t>(p[0] / 100.0f), static_cast<int32_t>(p[1] / 100.0f))
                                  : 2;
            if (state == 0) continue;
            fogged = state == 1;
        }
        tree.FogFlag = fogged ? 1.0f : 0.0f;
        float scale = 1.0f;
        // The stored pointer only tells that there is a view; the one used is looked up by entity
        // number.
        EGL::IEntityDisplay* view =
            tree.GetEntityView() != nullptr && world.EntityView ? world.EntityView(tree.GetEntityID()) : nullptr;
        if (view != nullptr) {
            float x = 0, y = 0, fallStart = 0, orientation = 0, entityScale = 1;
            uint8_t flags = 0;
            view->GetPlacement(x, y, fallStart, orientation, entityScale, flags);
            if (fallStart != 0.0f) {
                // Progress runs from 0 to 1 and then holds. Cubed, it makes the fall start slowly:
                // after 1.5 s it is 0.5, giving an angle of pi / 8.
                const float t = std::min(std::max(world.LogicTime - fallStart, 0.0f), kTreeFallSeconds) / kTreeFallSeconds;
                tree.FallAngle = kTreeCellPi * t * t * t;
                lists.Falling.push_back(&tree);
                continue;
            }
            scale = entityScale;
        }
        (fogged ? lists.Fogged : lists.Visible).push_back({p[0], p[1], p[2], scale});
    }
}

// The visitor must not add or remove trees, since that could invalidate the running iterators.
void CTreeCell::ForEach(const std::function<void(CSpeedTreeWrapper&)>& visit) const {
    for (const auto& type : m_Types) {
        for (const auto& tree : type) visit(*tree);
    }
}

size_t CTreeCell::GetCount() const {
    size_t count = 0;
    for (const auto& type : m_Types) count += type.size();
    return count;
}

}  // namespace ED
