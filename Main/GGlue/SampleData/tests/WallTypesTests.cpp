// The sample game data's wall, turret and gate types load as the wall props
// classes with their values.

#include <gtest/gtest.h>

#include "EGameLogic/Walls/WallProps.h"
#include "GGlue/Entities/EntitiesPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "GGlue/SampleData/tests/SampleDataSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue::SampleData;
using GGlue::Testing::SampleSharedDataFolder;

class SampleWallTypes : public ::testing::Test {
protected:
    void SetUp() override { ASSERT_TRUE(LoadsWithLockedManagers(m_Data)); }
    uint32_t Type(const char* name) { return m_Data.Manager("entity-type")->GetIDByName(name); }
    template <class T>
    const T* Props(const char* name) {
        return dynamic_cast<const T*>(m_Data.Entities().GetLogicProps(Type(name)));
    }

    CLockedDataLoad m_Data{SampleSharedDataFolder()};
};

TEST_F(SampleWallTypes, WallPiecesLoadAsWallProps) {
    ASSERT_NE(Type("B_WallSegment_ME"), 0u);
    const auto* segment = Props<EGL::CWallSegmentProps>("B_WallSegment_ME");
    ASSERT_NE(segment, nullptr);
    EXPECT_EQ(segment->TurretType, Type("B_WallTurret_ME"));
    EXPECT_EQ(segment->MaxLength, 2000.0f);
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

}  // namespace
