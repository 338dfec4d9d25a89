// The selection rings over entities of the test's own (a fake source:
// display entities with rings, logic entities, buildings with footprints
// and work areas), on the real terrain decals and auras: which entities
// get rings and how opaque, when rings go, buildings' rings per footprint
// and the auras of a selected farm's work area.

#include <gtest/gtest.h>

#include <map>
#include <memory>

#include "EDisplay/Services/Display/SmallServices.h"
#include "EDisplay/Services/Feedback/Auras.h"
#include "EDisplay/Services/Overlays/SelectionDecals.h"
#include "EDisplay/Services/Overlays/TerrainDecals.h"

namespace {

class CFakeSelectionSource final : public ED::ISelectionDecalSource {
public:
    struct SEntity {
        bool Display = true;
        bool Ring = true;
        bool Visible = true;
        float X = 1000, Y = 1000;
        float Radius = 120;
        uint32_t Player = 1;
        bool Building = false;
        ED::SSelectionBuilding Parts;
    };
    bool Exists(uint32_t id) const override { return Entities.count(id) != 0; }
    bool HasDisplayEntity(uint32_t id) const override { return Entities.at(id).Display; }
    bool GetRing(uint32_t id, ED::SSelectionRing& ring) const override {
        const SEntity& e = Entities.at(id);
        ring = {e.X, e.Y, e.Radius, nullptr};
        return e.Ring;
    }
    bool IsVisible(uint32_t id) const override { return Entities.at(id).Visible; }
    bool GetLogicPosition(uint32_t id, float& x, float& y) const override {
        x = Entities.at(id).X, y = Entities.at(id).Y;
        return true;
    }
    float GetTypeRadius(uint32_t) const override { return ED::kSelectionDefaultRadius; }
    uint32_t GetPlayer(uint32_t id) const override { return Entities.at(id).Player; }
    float GetHeightOffset(uint32_t) const override { return 0.0f; }
    bool GetBuilding(uint32_t id, ED::SSelectionBuilding& building) const override {
        const SEntity& e = Entities.at(id);
        if (e.Building) building = e.Parts;
        return e.Building;
    }
    bool GetAura(uint32_t id, ED::SSelectionAura& aura) const override {
        const auto it = Entities.find(id);
        if (it == Entities.end()) return false;
        aura.X = it->second.X, aura.Y = it->second.Y, aura.SizeX = aura.SizeY = 50;
        return true;
    }
    std::map<uint32_t, SEntity> Entities;
};

class SelectionDecalsTest : public ::testing::Test {
protected:
    SelectionDecalsTest() : m_Decals(Map()), m_Auras(ED::SAuraSettings{}), m_List(&m_Decals, &m_Auras, nullptr, nullptr) {}
    static ED::STerrainDecalsParams Map() {
        ED::STerrainDecalsParams params;
        params.MapWidth = params.MapHeight = 128;
        return params;
    }
    void Update() { m_List.Update(m_Source, &m_Selected, &m_Highlighted); }
    // The alpha of the entity's first ring; -1 without a ring.
    float Alpha(uint32_t id) const {
        const auto it = m_List.GetRecords().find(id);
        if (it == m_List.GetRecords().end() || it->second->Decals.empty()) return -1.0f;
        return static_cast<const ED::CTerrainDecalBase*>(it->second->Decals.front().get())->GetAlpha();
    }
    size_t Rings(uint32_t id) const {
        const auto it = m_List.GetRecords().find(id);
        return it == m_List.GetRecords().end() ? 0 : it->second->Decals.size();
    }

    CFakeSelectionSource m_Source;
    ED::CTerrainDecals m_Decals;
    ED::CAuras m_Auras;
    ED::CSelectionList m_Selected, m_Highlighted;
    ED::CSelectionDecalList m_List;
};

// Selected wins over highlighted; moving between the lists and leaving
// them change the ring in the updates the lists say.
TEST_F(SelectionDecalsTest, RingsFollowTheTwoSelectionLists) {
    for (uint32_t id : {1u, 2u, 3u}) m_Source.Entities[id];
    m_Selected.Add(1);
    m_Highlighted.Add(1);
    m_Highlighted.Add(2);
    m_Highlighted.Add(0);  // skipped
    Update();
    EXPECT_FLOAT_EQ(Alpha(1), 1.0f);
    EXPECT_FLOAT_EQ(Alpha(2), ED::kSelectionHighlightAlpha);
    EXPECT_EQ(m_List.GetRecords().count(0), 0u);

    // From the second list to the first: opaque at once.
    m_Highlighted.Remove(2);
    m_Selected.Add(2);
    Update();
    EXPECT_FLOAT_EQ(Alpha(2), 1.0f);

    // Out of the first list but still in the second: gone in this update,
    // translucent in the next.
    m_Selected.Remove(1);
    Update();
    EXPECT_EQ(Rings(1), 0u);
    Update();
    EXPECT_FLOAT_EQ(Alpha(1), ED::kSelectionHighlightAlpha);

    // Deselected: gone in the same update; an entity that no longer exists
    // loses its ring too.
    m_Highlighted.Remove(1);
    m_Selected.Add(3);
    Update();
    EXPECT_EQ(m_List.GetRecords().count(1), 0u);
    EXPECT_EQ(Rings(3), 1u);
    m_Source.Entities.erase(3);
    Update();
    EXPECT_EQ(Rings(3), 0u);
}

// A moving entity's ring follows it; an entity without display entity
// gets the default ring at its logic position while it is visible.
TEST_F(SelectionDecalsTest, RingsFollowTheirEntities) {
    m_Source.Entities[1];
    m_Source.Entities[2].Display = false;
    m_Source.Entities[2].X = 5000;
    m_Source.Entities[3].Display = false;
    m_Source.Entities[3].Visible = false;
    for (uint32_t id : {1u, 2u, 3u}) m_Selected.Add(id);
    Update();
    ASSERT_EQ(Rings(1), 1u);
    const auto* ring = static_cast<const ED::CTerrainDecal*>(m_List.GetRecords().at(1)->Decals.front().get());
    EXPECT_FLOAT_EQ(ring->GetHalfWidth(), 120.0f);
    m_Source.Entities[1].X = 4000;
    Update();
    EXPECT_FLOAT_EQ(ring->GetCentreX(), 4000.0f);
    ASSERT_EQ(Rings(2), 1u);
    EXPECT_FLOAT_EQ(static_cast<const ED::CTerrainDecal*>(m_List.GetRecords().at(2)->Decals.front().get())->GetHalfWidth(),
                    ED::kSelectionDefaultRadius);
    EXPECT_EQ(Rings(3), 0u);
    m_Source.Entities[1].Ring = false;  // shows no ring any more
    Update();
    EXPECT_EQ(Rings(1), 0u);
}

// A building gets one rotated ring per footprint rectangle; a selected
// farm with a work range shows its work area's auras, once each however
// often the rings change; a farm without work range shows none.
TEST_F(SelectionDecalsTest, BuildingsRingTheirFootprintsAndFarmsShowTheirWorkArea) {
    CFakeSelectionSource::SEntity& farm = m_Source.Entities[10];
    farm.Building = true;
    farm.Parts.Footprints = {{-300, -200, 300, 200}, {-100, 200, 100, 400}, {0, 0, 2400, 2400}};
    farm.Parts.Orientation = 0.5f;
    farm.Parts.WorkRange = 1000;
    farm.Parts.WorkAreaEntities = {20, 21};
    m_Source.Entities[20].X = 1500;
    m_Source.Entities[21].X = 1700;
    m_Source.Entities[30];
    m_Selected.Add(10);
    Update();
    ASSERT_EQ(Rings(10), 3u);
    const auto* first = static_cast<const ED::CTerrainDecal*>(m_List.GetRecords().at(10)->Decals[0].get());
    EXPECT_FLOAT_EQ(first->GetHalfWidth(), std::sqrt(300.0f * 300.0f + 200.0f * 200.0f));
    const auto* large = static_cast<const ED::CTerrainDecal*>(m_List.GetRecords().at(10)->Decals[2].get());
    EXPECT_FLOAT_EQ(large->GetHalfWidth(), ED::kSelectionBuildingMaxRadius);
    EXPECT_EQ(m_Auras.GetPositionAuras().size(), 2u);
    EXPECT_FLOAT_EQ(m_Auras.GetPositionAuras()[1].X, 1700.0f);

    m_Selected.Add(30);  // another ring: the auras are made anew, not doubled
    m_Source.Entities[30].Ring = false;
    Update();
    m_Source.Entities[30].Ring = true;
    Update();
    EXPECT_EQ(m_Auras.GetPositionAuras().size(), 2u);
    m_Source.Entities[21].X = 1900;  // no change of rings: the auras move
    Update();
    EXPECT_FLOAT_EQ(m_Auras.GetPositionAuras()[1].X, 1900.0f);
    m_Source.Entities.erase(30);  // gone: a change again
    Update();
    EXPECT_EQ(m_Auras.GetPositionAuras().size(), 2u);

    m_Selected.Remove(10);
    Update();
    EXPECT_TRUE(m_Auras.GetPositionAuras().empty());
    farm.Parts.WorkRange = 0;
    m_Selected.Add(10);
    Update();
    EXPECT_EQ(Rings(10), 3u);
    EXPECT_TRUE(m_Auras.GetPositionAuras().empty());
}

}  // namespace
