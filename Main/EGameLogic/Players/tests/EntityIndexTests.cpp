#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityVectorMap.h"
#include "EGameLogic/Players/PlayerEntityGrids.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using namespace LogicTest;
using namespace EGL;

class EntityIndexes : public CLogicWorld {};

TEST_F(EntityIndexes, ARemovalMovesTheLastEntityIntoTheGap) {
    CEntityVectorMap map;
    map.AddEntity(7, 1);  // A
    map.AddEntity(7, 2);  // B
    map.AddEntity(7, 3);  // C
    map.AddEntity(9, 4);
    map.RemoveEntity(7, 1);
    EXPECT_EQ(*map.GetEntities(7), (std::vector<uint32_t>{3, 2}));
    map.RemoveEntity(7, 99);  // not held: nothing changes
    EXPECT_EQ(map.GetTypeEntityCount(7), 2u);

    // The last entity of a type leaves the type held but empty.
    map.RemoveEntity(9, 4);
    EXPECT_TRUE(map.HoldsType(9));
    EXPECT_TRUE(map.HasNoEntitiesOfType(9));
    EXPECT_TRUE(map.HasNoEntitiesOfType(12));
    EXPECT_FALSE(map.HasNoEntitiesOfType(7));
    std::vector<uint32_t> types = {1};
    map.GetTypesWithEntities(types);
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 7}));
    EXPECT_EQ(map.GetTypes(), (std::vector<uint32_t>{7, 9}));
}

// Stored by type name with the identifiers in order; identifiers that name
// no live entity are not read back.
TEST_F(EntityIndexes, AStoredMapKeepsOnlyLiveEntities) {
    const uint32_t a = Create(TypeSoldier)->GetID();
    const uint32_t b = Create(TypeSoldier)->GetID();
    const uint32_t c = Create(TypeBuilding)->GetID();
    CEntityVectorMap map;
    map.AddEntity(TypeSoldier, b);
    map.AddEntity(TypeSoldier, 0x7777);
    map.AddEntity(TypeSoldier, a);
    map.AddEntity(TypeBuilding, c);
    map.AddEntity(TypeTree, 0x8888);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->WriteObject(&map, "Map", 0);
            writer->Finish();
        }
        if (mode == Tw::SerializationModeXml) {
            const std::string xml = Tw::Testing::StreamText(stream);
            EXPECT_NE(xml.find("<EntityType>U_Soldier</EntityType>"), std::string::npos) << xml;
        }
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        std::unique_ptr<Tw::IObject> object(reader->ReadNewObject("Map", 0));
        auto* back = dynamic_cast<CEntityVectorMap*>(object.get());
        ASSERT_NE(back, nullptr);
        EXPECT_EQ(*back->GetEntities(TypeSoldier), (std::vector<uint32_t>{b, a}));
        EXPECT_EQ(*back->GetEntities(TypeBuilding), std::vector<uint32_t>{c});
        EXPECT_TRUE(back->HasNoEntitiesOfType(TypeTree));
    }
}

// A military entity on square (9, 14) counts in its cell (2, 3) and the 24
// cells at a distance below 3 cells around it.
TEST_F(EntityIndexes, AMilitaryEntityCountsInTwentyFiveCellsAroundIt) {
    CMilitaryPresenceGrid grid;
    grid.Init(256);
    ASSERT_EQ(grid.GetSide(), 64);
    CEntity* soldier = Create(TypeSoldier, C2DVector(900, 1400));
    grid.AddEntity(*soldier);
    int32_t counted = 0;
    for (int32_t row = 0; row < grid.GetSide(); ++row) {
        for (int32_t column = 0; column < grid.GetSide(); ++column) {
            const int32_t value = grid.GetCell(column, row);
            EXPECT_TRUE(value == 0 || value == 1);
            counted += value;
        }
    }
    EXPECT_EQ(counted, 25);
    EXPECT_EQ(grid.GetCell(2, 3), 1);
    EXPECT_EQ(grid.GetCell(4, 3), 1);
    EXPECT_EQ(grid.GetCell(5, 3), 0);
    EXPECT_EQ(grid.GetCell(4, 5), 1);  // 2² + 2² is below 3²
    EXPECT_EQ(grid.GetCell(5, 4), 0);

    // Within the same square nothing changes; to another cell the counts move.
    grid.MoveEntity(*soldier, 9, 14);
    EXPECT_EQ(grid.GetCell(4, 3), 1);
    soldier->SetPosition(C2DVector(2500, 1400));  // square (25, 14), cell (6, 3)
    grid.MoveEntity(*soldier, 9, 14);
    EXPECT_EQ(grid.GetCell(2, 3), 0);
    EXPECT_EQ(grid.GetCell(6, 3), 1);
    EXPECT_EQ(grid.GetCell(8, 3), 1);
    grid.RemoveEntity(*soldier);
    EXPECT_EQ(grid.GetCell(6, 3), 0);

    // Entities of other categories do not count; at a corner only the cells
    // inside the grid do.
    grid.AddEntity(*Create(TypeSettler, C2DVector(900, 1400)));
    EXPECT_EQ(grid.GetCell(2, 3), 0);
    grid.AddEntity(*Create(TypeSoldier, C2DVector(0, 0)));
    int32_t corner = 0;
    for (int32_t row = 0; row < 4; ++row) {
        for (int32_t column = 0; column < 4; ++column) corner += grid.GetCell(column, row);
    }
    EXPECT_EQ(corner, 9);
}

}  // namespace
