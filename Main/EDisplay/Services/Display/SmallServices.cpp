/*
 * Holds three small containers the display fills and reads: a flag byte per entity type, an
 * ordered list of unique IDs, and the paths of one owner as ready-made vertices. Paths are turned
 * into vertices when they are added, so drawing only hands the stored arrays to immediate mode. A
 * change of owner is what empties the path store.
 */
#include "EDisplay/Services/Display/SmallServices.h"

#include <algorithm>

#include "EDisplay/Services/Display/DisplayNeighbours.h"
#include "Platform/Kit/D3D9/RenderState.h"

namespace ED {

namespace Kit = Platform::Kit;

// The index is the entity type. A type with properties gets either 2 or 4, never both, plus 1 for
// RenderInFoW: fog and normal quality give 1 + 2 = 3.
CEntitiesTypeFlags::CEntitiesTypeFlags(const std::vector<SEntityTypeDisplayFlags>& types) : m_Flags(types.size(), 0) {
    for (size_t i = 0; i < types.size(); ++i) {
        if (!types[i].HasProperties) continue;
        m_Flags[i] = static_cast<uint8_t>((types[i].RenderInFoW ? RenderInFoW : 0) +
                                          (types[i].HighQualityOnly ? HighQualityOnly : NormalQuality));
    }
}

// IDs keep the order in which they were first added; adding one again does not move it.
void CSelectionList::Add(uint32_t id) {
    if (!Contains(id)) m_IDs.push_back(id);
}

bool CSelectionList::Contains(uint32_t id) const { return std::find(m_IDs.begin(), m_IDs.end(), id) != m_IDs.end(); }

void CPathVisualizer::SetOwner(uint32_t owner) {
    if (owner == m_Owner) return;
    m_Paths.clear();
    m_Owner = owner;
}

// A failed height query may have written to ground, so it is set back to 0. Ground at 10 puts the
// vertex at 35.
Kit::Im3DVertex CPathVisualizer::MakeVertex(float x, float y, uint32_t colour) const {
    float ground = 0.0f;
    if (m_Landscape != nullptr && !m_Landscape->GetHeight(x, y, ground)) ground = 0.0f;
    Kit::Im3DVertex vertex{};
    vertex.pos = {x, y, ground + kPathHeightAboveGround};
    vertex.normal = {0.0f, 0.0f, 1.0f};
    vertex.argb = colour;
    vertex.u = 0.0f;
    vertex.v = 0.0f;
    return vertex;
}

void CPathVisualizer::AddPath(float x, float y, const std::vector<std::pair<float, float>>& points, uint32_t colour) {
    std::vector<Kit::Im3DVertex> path;
    if (x > 0.0f && y > 0.0f) path.push_back(MakeVertex(x, y, colour));
    for (const auto& [px, py] : points) path.push_back(MakeVertex(px, py, colour));
    // Entities hand in their paths every frame, and in the editor the turn
    // stands still: a path already kept is not kept twice.
    const auto same = [&](const std::vector<Kit::Im3DVertex>& kept) {
        // Passing both end iterators makes paths of different length unequal. The comparison is
        // exact and includes height and colour, so the same route in another colour is kept as a
        // second path.
        return std::equal(kept.begin(), kept.end(), path.begin(), path.end(), [](const auto& a, const auto& b) {
            return a.pos.x == b.pos.x && a.pos.y == b.pos.y && a.pos.z == b.pos.z && a.argb == b.argb;
        });
    };
    if (std::find_if(m_Paths.begin(), m_Paths.end(), same) == m_Paths.end()) m_Paths.push_back(std::move(path));
}

void CPathVisualizer::Render() {
    uintptr_t source = 0, destination = 0, zWrite = 0;
    Kit::RenderStateGet(Kit::RS::SrcBlend, &source);
    Kit::RenderStateGet(Kit::RS::DestBlend, &destination);
    Kit::RenderStateGet(Kit::RS::ZWriteEnable, &zWrite);
    // ONE and ONE add the line colour to what is already in the target. Depth writes are off so
    // that the lines do not hide things drawn later.
    Kit::RenderStateSet(Kit::RS::SrcBlend, Kit::BLEND_ONE);
    Kit::RenderStateSet(Kit::RS::DestBlend, Kit::BLEND_ONE);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, 0);
    Kit::RenderStateSet(Kit::RS::TextureRaster, 0);
    for (std::vector<Kit::Im3DVertex>& path : m_Paths) {
        // A line needs two vertices; shorter paths stay stored but are not drawn.
        if (path.size() < 2) continue;
        if (Kit::Im3D::Transform(path.data(), static_cast<uint32_t>(path.size()), nullptr, 0) != nullptr) {
            Kit::Im3D::RenderPrimitive(Kit::PRIM_POLYLINE);
            Kit::Im3D::End();
        }
    }
    Kit::RenderStateSet(Kit::RS::SrcBlend, source);
    Kit::RenderStateSet(Kit::RS::DestBlend, destination);
    Kit::RenderStateSet(Kit::RS::ZWriteEnable, zWrite);
}

}  // namespace ED
