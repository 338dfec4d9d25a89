// The sample game data's wall, turret and gate types load as the wall props
// classes with their values.

#include <gtest/gtest.h>

#include "EGameLogic/Buildings/BuildingProps.h"
#include "EGameLogic/Walls/WallProps.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

// Checks the sample data's wall pieces by loading it through the managers and comparing the
// resulting props with expected values. A piece's name becomes a type ID through the "entity-type"
// manager, the ID gives the logic props, and a cast to the expected class shows whether the piece
// loaded as that kind. Each test gets its own fixture and so its own load, which must succeed
// before a lookup means anything.
class SampleWallTypes : public ::testing::Test {
protected:
    // A fatal failure here makes the test framework skip the test body, so no lookup runs on data
    // that failed to load.
    void SetUp() override { ASSERT_TRUE(LoadsWithLockedManagers(m_Data)); }
    uint32_t Type(const char* name) { return m_Data.Manager("entity-type")->GetIDByName(name); }
    template <class T>
    const T* Props(const char* name) {
        // The cast gives null when the props are of an unrelated class, so callers assert the
        // result before they read a field.
        return dynamic_cast<const T*>(m_Data.Entities().GetLogicProps(Type(name)));
    }

    CLockedDataLoad m_Data{SampleSharedDataFolder()};
};

TEST_F(SampleWallTypes, WallPiecesLoadAsWallProps) {
    ASSERT_NE(Type("B_WallSegment_ME"), 0u);
    const auto* segment = Props<EGL::CWallSegmentProps>("B_WallSegment_ME");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->TurretType, Type("B_WallTurret_ME"));
    // Exact comparison works because 3000 and 600 have exact float representations.
    EXPECT_EQ(segment->MaxLength, 3000.0f);
    EXPECT_EQ(segment->MinMountableLength, 600.0f);
    EXPECT_TRUE(segment->IsAcceptableTurretType(Type("B_WallTurret_ME")));
    EXPECT_FALSE(segment->Cost.IsEmpty());

    const auto* turret = Props<EGL::CWallTurretProps>("B_WallTurret_ME");
    ASSERT_NE(turret, nullptr);
    EXPECT_EQ(turret->ReplacementPriority, 2);
    EXPECT_TRUE(turret->CanLeaveImmediately);

    const auto* gate = Props<EGL::CWallGateProps>("B_WallGate_ME");
    ASSERT_NE(gate, nullptr);
    EXPECT_FALSE(gate->GateAreas.empty());
    EXPECT_EQ(gate->FirstTurretType, Type("B_WallTurret_ME"));

    const auto* palisade = Props<EGL::CWallSegmentProps>("B_PalisadeSegment_ME");
    ASSERT_NE(palisade, nullptr);
    EXPECT_FALSE(palisade->IsMountable);
    EXPECT_NE(Props<EGL::CWallTurretProps>("B_PalisadeTurret_ME"), nullptr);
}

// The map file keeps walls as plans: no wall piece is written as an entity.
TEST_F(SampleWallTypes, WallPiecesAreNotWrittenAsEntities) {
    for (const char* name : {"B_WallSegment_ME", "B_WallTurret_ME", "B_WallGate_ME", "B_PalisadeSegment_ME",
                             "B_PalisadeTurret_ME", "B_PalisadeGate_ME"}) {
        // The entity props are a common base of segments, turrets and gates, so one cast serves
        // all six names.
        const auto* props = Props<EGL::CEntityProps>(name);
        ASSERT_NE(props, nullptr) << name;
        EXPECT_TRUE(props->MapFileDontSave) << name;
    }
}

// Every piece takes time to build with the builder's task list; segments
// and gates name the site that builds their plan and the worker it asks for.
TEST_F(SampleWallTypes, WallPiecesAreBuiltByAWorker) {
    const uint32_t builderWork = m_Data.Manager("task-list")->GetIDByName("TL_BUILDER_WORK");
    // Without this check, an ID of 0 would match a piece whose task list was left at 0.
    ASSERT_NE(builderWork, 0u);
    struct SCase {
        const char* Type;
        const char* Site;  // null for a turret
        const char* Worker;
    };
    for (const SCase& c : {SCase{"B_WallTurret_ME", nullptr, nullptr}, SCase{"B_PalisadeTurret_ME", nullptr, nullptr},
                           SCase{"B_WallSegment_ME", "B_WallConstructionSite", "U_StoneCutter"},
                           SCase{"B_WallGate_ME", "B_WallGateConstructionSite", "U_StoneCutter"},
                           SCase{"B_PalisadeSegment_ME", "B_WallConstructionSite", "U_Woodcutter"},
                           SCase{"B_PalisadeGate_ME", "B_WallGateConstructionSite", "U_Woodcutter"}}) {
        SCOPED_TRACE(c.Type);
        const auto* props = Props<EGL::CBuildingProps>(c.Type);
        ASSERT_NE(props, nullptr);
        EXPECT_GT(props->ConstructionInfo.Time, 0);
        EXPECT_EQ(props->ConstructionInfo.TaskListConstruction, builderWork);
        // Site and worker are null in the same rows, so this one test keeps both null names out of
        // the lookups below.
        if (c.Site == nullptr) continue;
        // Two names that both gave 0 would compare equal in the next check, so the expected ID
        // must be nonzero first.
        EXPECT_NE(Type(c.Site), 0u);
        EXPECT_EQ(props->ConstructionInfo.ConstructionSite, Type(c.Site));
        EXPECT_NE(Type(c.Worker), 0u);
        EXPECT_EQ(props->Worker, Type(c.Worker));
    }
}

}  // namespace
