/*
 * Tests resource doodads in a small logic world: how they are filled, change models as they
 * shrink, run empty, are saved and loaded, are offered as providers and are refilled by
 * geologists. The fixture swaps the world's tree type for resource props that a test can replace,
 * and doodads created afterwards take their values from the props set last. The refill tests build
 * on it with add-on constants that declare this type a mine. The old props and the constants are
 * put away again in TearDown.
 */
#include <gtest/gtest.h>

#include <cmath>

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/ResourceDoodadCreator.h"
#include "EGameLogic/Resources/ResourceDoodad.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Resources/ResourceDoodadProps.h"
#include "EGameLogic/Resources/ResourceProviderPredicate.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "TwLib/IDManager/IDManager.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "EGameLogic/Testing/TypePropsFromXml.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace EGL;
using LogicTest::CLogicWorld;

constexpr uint32_t kModel1 = 11;
constexpr uint32_t kModel2 = 12;
constexpr uint32_t kDepleted = 13;
// Differs from the three models of the type, so a test can tell an unchanged model from one that
// was set by an amount.
constexpr uint32_t kStartModel = 10;

// Counts the empty-resource events the doodad sends itself.
class CEmptyCounter : public IEventHandler {
public:
    // The count belongs to the test, so handlers on several doodads can add to the same number.
    explicit CEmptyCounter(int* count) : m_Count(count) {}
    void Handle(Tw::CEvent&) override { ++*m_Count; }

private:
    int* m_Count;
};

// The stored form of a doodad in a form of the writer factory at a block
// version, and the doodad read back.
std::string Store(CResourceDoodad& doodad, uint32_t mode, uint32_t version) {
    // The writer lives in an inner block, so it is finished and destroyed before the stream's
    // bytes are copied into the string.
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        // The version goes both to the block and to Serialize, so the two agree. Load does the
        // same on its side.
        writer->BeginOfBlock("root", 1, version, 0);
        doodad.Serialize(writer.get(), version);
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void Load(CResourceDoodad& doodad, const std::string& text, uint32_t version) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the position at the end; the reader has to start at the beginning.
    stream->SetPosition(0);
    // The release gives up this function's ownership of the stream as it is passed to the reader.
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, version, 0);
    doodad.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

// The tree type of the world as a resource doodad type with models by
// amount and a capacity.
class ResourceDoodadTest : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        Testing::RegisterTypeFileIDManagers(m_MoreIDManagers, "ResourceDoodadTest");
        // Kept so that TearDown can put the world's own props back.
        m_Previous = m_Props[LogicTest::TypeTree].get();
        // The good and the models as a save names them.
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        // The good has to be number 2 because SetResourceType uses that number for GoodType. It is
        // registered only if the name is still free.
        if (goods->GetIDByName("G_Ore") == 0) goods->RegisterID("G_Ore", 2);
        Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
        for (uint32_t model : {kStartModel, kModel1, kModel2, kDepleted}) {
            const std::string name = "R_Model" + std::to_string(model);
            if (models->GetIDByName(name.c_str()) == 0) models->RegisterID(name.c_str(), model);
        }
        // The usual type holds 10 units and has a depleted model, so its doodads stay in the world
        // when empty.
        SetResourceType(10, kDepleted);
    }
    void TearDown() override {
        // The props in m_Types go away with this fixture, so the world must stop pointing at them
        // before its own teardown.
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Previous);
        CLogicWorld::TearDown();
    }

    void SetResourceType(uint32_t capacity, uint32_t depleted) {
        // Earlier props are kept in the vector until the test ends, since doodads made from them
        // may still refer to them.
        m_Types.push_back(Testing::ReadTypePropsFromXml<CResourceDoodadProperties>(
            LogicTest::TypeTree, "R_Tree",
            "<AccessCategory>AccessCategoryBatchedTree</AccessCategory><Capacity>" + std::to_string(capacity) +
                "</Capacity>"));
        m_Type = m_Types.back().get();
        // The models and the good are set directly on the props; only the access category and the
        // capacity come from XML.
        m_Type->Model1 = kModel1;
        m_Type->Model2 = kModel2;
        m_Type->DepletedModel = depleted;
        m_Type->GoodType = 2;
        m_EntitiesProps.SetProps(LogicTest::TypeTree, m_Type);
    }

    CResourceDoodad* Doodad() {
        auto* doodad = dynamic_cast<CResourceDoodad*>(
            Create(LogicTest::TypeTree, C2DVector(3400, 3000), 0, 0, CResourceDoodad::kClassId));
        // Set after creation, so each doodad starts from the same known model.
        if (doodad != nullptr) doodad->SetModel(kStartModel);
        return doodad;
    }

    std::vector<std::unique_ptr<Tw::CIDManager>> m_MoreIDManagers;
    std::vector<std::unique_ptr<CResourceDoodadProperties>> m_Types;
    CResourceDoodadProperties* m_Type = nullptr;
    CEntityProps* m_Previous = nullptr;
};

TEST_F(ResourceDoodadTest, TheTypeFillsANewDoodadAndTheQueriesReadIt) {
    CResourceDoodad* doodad = Doodad();
    ASSERT_NE(doodad, nullptr);
    EXPECT_EQ(doodad->GoodType, 2u);
    EXPECT_EQ(doodad->Capacity, 10u);
    // A new doodad is full: its amount equals the capacity of its type.
    EXPECT_EQ(doodad->Amount, 10u);
    const IResourceEntity* resource = doodad;
    EXPECT_EQ(resource->GetResourceGoodType(), 2u);
    EXPECT_EQ(resource->GetResourceAmount(), 10);
    EXPECT_EQ(GetEntityResourceGoodType(doodad), 2u);
    // The display reads what is left of the capacity through its part.
    doodad->SetAmount(4);
    auto* shown = static_cast<IResourceDoodadDisplay*>(doodad->QueryDisplayPart(IResourceDoodadDisplay::kPartId));
    ASSERT_NE(shown, nullptr);
    EXPECT_EQ(shown->GetPartID(), IResourceDoodadDisplay::kPartId);
    EXPECT_EQ(shown->GetAmount(), 4u);
    EXPECT_EQ(shown->GetCapacity(), 10u);
    // A part ID the doodad does not know gives null.
    EXPECT_EQ(doodad->QueryDisplayPart(0x419FE991u), nullptr);
    // The good asked of a resource is its type's, not the stored one.
    doodad->GoodType = 7;
    EXPECT_EQ(doodad->GetResourceGoodType(), 2u);
    EXPECT_EQ(Tw::GetClassFactory()->GetClassIDByName("EGL::CResourceDoodad"), CResourceDoodad::kClassId);
}

TEST_F(ResourceDoodadTest, ACreatorGivesTheGoodAndTheAmount) {
    // With a capacity of 0 the type sets no limit of its own, and the creator's 40 becomes both
    // capacity and amount.
    SetResourceType(0, kDepleted);
    auto* doodad = dynamic_cast<CResourceDoodad*>(NewEntityOfClass(CResourceDoodad::kClassId));
    ASSERT_NE(doodad, nullptr);
    CResourceDoodadCreator creator;
    creator.EntityType = LogicTest::TypeTree;
    creator.Position = C2DVector(3400, 3000);
    creator.GoodType = 5;
    creator.Amount = 40;
    doodad->InitFromCreator(creator);
    EXPECT_EQ(doodad->GoodType, 5u);
    EXPECT_EQ(doodad->Capacity, 40u);
    EXPECT_EQ(doodad->Amount, 40u);
    // A type with a capacity overrides the creator once the type props come.
    SetResourceType(10, kDepleted);
    // The initialization runs again by hand and picks up the props that were just set.
    doodad->InitEntityFromProperties();
    EXPECT_EQ(doodad->GoodType, 2u);
    EXPECT_EQ(doodad->Capacity, 10u);
    EXPECT_EQ(doodad->Amount, 10u);
    EXPECT_FALSE(doodad->IsRemoved());
}

TEST_F(ResourceDoodadTest, ADoodadOfATypeWithoutResourcePropsDeletesItself) {
    CEntity* doodad = Create(LogicTest::TypeSettler, C2DVector(3400, 3000), 1, 0, CResourceDoodad::kClassId);
    ASSERT_NE(doodad, nullptr);
    EXPECT_TRUE(doodad->IsRemoved());
    // Deletion shows twice: the entity is marked as removed, and it is queued exactly once.
    ASSERT_EQ(m_Turn.Queued.size(), 1u);
    EXPECT_EQ(m_Turn.Queued[0], doodad);
}

TEST_F(ResourceDoodadTest, OnlyDownwardCrossingsOfAThirdChangeTheModel) {
    struct SCase {
        uint32_t capacity;
        std::vector<uint32_t> amounts;  // set in turn from a full doodad
        uint32_t model;
    };
    // For a capacity of 10 the limits are whole numbers, 6 for two thirds and 3 for one third. So
    // 5 gives the first model and 2 the second.
    const SCase cases[] = {
        {10, {6}, kStartModel},         // 6 is not below 6
        {10, {5}, kModel1},
        {10, {5, 2}, kModel2},
        {10, {2}, kModel2},             // straight past both: the lower wins
        {10, {2, 9}, kModel2},          // raising never changes it
        {2, {1}, kStartModel},          // a third of 0 is never crossed
    };
    for (const SCase& c : cases) {
        // The type is set before the doodad is made, because a new doodad takes its capacity from
        // it.
        SetResourceType(c.capacity, kDepleted);
        CResourceDoodad* doodad = Doodad();
        ASSERT_NE(doodad, nullptr);
        for (uint32_t amount : c.amounts) doodad->SetAmount(amount);
        EXPECT_EQ(doodad->ModelID, c.model) << c.capacity << " to " << c.amounts.back();
        EXPECT_EQ(doodad->Amount, c.amounts.back());
        EXPECT_FALSE(doodad->IsRemoved());
    }
    // A model of 0 leaves the current one.
    SetResourceType(9, kDepleted);
    m_Type->Model1 = 0;
    CResourceDoodad* doodad = Doodad();
    // With a capacity of 9, 5 lies below the two-thirds limit of 6, so the first model would be
    // due if it were not 0.
    doodad->SetAmount(5);
    EXPECT_EQ(doodad->ModelID, kStartModel);
}

TEST_F(ResourceDoodadTest, AnEmptyDoodadShowsItsDepletedModelOrLeaves) {
    int empties = 0;
    CResourceDoodad* mine = Doodad();
    ASSERT_NE(mine, nullptr);
    mine->AddEventHandler(CResourceDoodad::kEventResourceEmpty, new CEmptyCounter(&empties));
    // Setting 0 on a full doodad passes both limits at once, yet the depleted model is the one
    // that shows.
    mine->SetAmount(0);
    EXPECT_EQ(empties, 1);
    EXPECT_EQ(mine->ModelID, kDepleted);
    EXPECT_FALSE(mine->IsRemoved());
    // A doodad with a depleted model is not queued for deletion.
    EXPECT_TRUE(m_Turn.Queued.empty());

    // Without a depleted model there is nothing left to show, so the doodad is removed.
    SetResourceType(10, 0);
    CResourceDoodad* tree = Doodad();
    ASSERT_NE(tree, nullptr);
    tree->AddEventHandler(CResourceDoodad::kEventResourceEmpty, new CEmptyCounter(&empties));
    tree->SetAmount(0);
    // The event is also sent by a doodad that leaves, which brings the shared count to 2.
    EXPECT_EQ(empties, 2);
    EXPECT_TRUE(tree->IsRemoved());
    ASSERT_EQ(m_Turn.Queued.size(), 1u);
    EXPECT_EQ(m_Turn.Queued[0], tree);
}

TEST_F(ResourceDoodadTest, ADoodadIsSavedAndLoaded) {
    CResourceDoodad* doodad = Doodad();
    ASSERT_NE(doodad, nullptr);
    // The amount is set below the capacity, so a copy that was merely filled up by its type would
    // be noticed.
    doodad->SetAmount(4);
    doodad->Geologist_Refills = 3;
    // Both writer modes are tried with both versions, four round trips in all, each into a new
    // doodad.
    for (uint32_t mode : {0u, 1u}) {
        for (uint32_t version : {1u, 2u}) {
            auto* copy = dynamic_cast<CResourceDoodad*>(NewEntityOfClass(CResourceDoodad::kClassId));
            ASSERT_NE(copy, nullptr);
            Load(*copy, Store(*doodad, mode, version), version);
            EXPECT_EQ(copy->GoodType, 2u);
            EXPECT_EQ(copy->Capacity, 10u);
            EXPECT_EQ(copy->Amount, 4u);
            EXPECT_EQ(copy->Position, doodad->Position);
            // The refills are stored from version 2 on.
            EXPECT_EQ(copy->Geologist_Refills, version > 1 ? 3u : 0u) << mode << " " << version;
        }
    }
    // XML reads them whatever the version.
    auto* copy = dynamic_cast<CResourceDoodad*>(NewEntityOfClass(CResourceDoodad::kClassId));
    ASSERT_NE(copy, nullptr);
    // The text is written at version 2, so the refills are in it, and read at version 1. In the
    // loop above, XML written at version 1 lacks them, so there the copy has 0.
    Load(*copy, Store(*doodad, 0, 2), 1);
    EXPECT_EQ(copy->Geologist_Refills, 3u);
}

TEST_F(ResourceDoodadTest, TheProviderPredicateAcceptsDoodadsThatCanDeliverTheGood) {
    CResourceDoodad* full = Doodad();
    CResourceDoodad* empty = Doodad();
    ASSERT_NE(full, nullptr);
    ASSERT_NE(empty, nullptr);
    empty->SetAmount(0);  // shows its depleted model and stays
    // Good 2 is the one SetResourceType gives the tree type.
    CResourceProviderPredicate ore(2);
    EXPECT_TRUE(ore.Test(full));
    EXPECT_EQ(ore.GetLastAvailability(), ResourceAvailable);
    EXPECT_FALSE(ore.Test(empty));
    EXPECT_EQ(ore.GetLastAvailability(), ResourceNothing);
    // A doodad with another good counts as having nothing, just like an empty one.
    CResourceProviderPredicate other(3);
    EXPECT_FALSE(other.Test(full));
    EXPECT_EQ(other.GetLastAvailability(), ResourceNothing);
    // Good 0 does not act as a wildcard.
    EXPECT_FALSE(CResourceProviderPredicate(0).Test(full));
    EXPECT_FALSE(ore.Test(nullptr));
    // Without seasons the water is never frozen.
    m_Type->CanFreezeOver = true;
    EXPECT_TRUE(ore.Test(full));
    EXPECT_EQ(GetResourceAvailability(full), ResourceAvailable);
    EXPECT_EQ(GetResourceAvailability(empty), ResourceNothing);
}

// The world's tree type stands for the stone mine of the add-on constants.
class GeologistRefillTest : public ResourceDoodadTest {
protected:
    void SetUp() override {
        ResourceDoodadTest::SetUp();
        Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
        if (goods->GetIDByName("G_Gold") == 0) goods->RegisterID("G_Gold");
        // The gold good gets no fixed number, so its ID is looked up for the cost comparisons.
        m_Gold = goods->GetIDByName("G_Gold");
        m_Constants = CreateLogicConstantsEx1();
        m_Constants->StoneMineEntityType = LogicTest::TypeTree;
        // Equal factors leave no room for chance: a refill gives half of the capacity of 10, which
        // is 5.
        m_Constants->GeologistRefillMineMin = 0.5f;
        m_Constants->GeologistRefillMineMax = 0.5f;
    }
    void TearDown() override {
        // Some tests destroy the constants themselves, so this call must also work when they are
        // already gone.
        DestroyLogicConstantsEx1();
        ResourceDoodadTest::TearDown();
    }

    CResourceDoodad* EmptyMine() {
        CResourceDoodad* mine = Doodad();
        if (mine == nullptr) return nullptr;
        mine->DefaultModelID = kStartModel;
        // Emptied through SetAmount, so the mine shows its depleted model and is open to a refill.
        mine->SetAmount(0);
        return mine;
    }

    CLogicConstantsEx1* m_Constants = nullptr;
    uint32_t m_Gold = 0;
};

TEST_F(GeologistRefillTest, AnEmptyMineIsRefilledAndEachRefillCostsMore) {
    CResourceDoodad* mine = EmptyMine();
    ASSERT_NE(mine, nullptr);
    EXPECT_EQ(mine->ModelID, kDepleted);
    EXPECT_TRUE(mine->IsGeologistRefillable());
    CGoodAmounts cost;
    mine->GetGeologistRefillCost(cost);
    EXPECT_EQ(cost.Amounts, std::vector<CGoodAmount>{CGoodAmount(m_Gold, 500)});

    mine->Geologist_Refill();
    EXPECT_EQ(mine->Amount, 5u);
    EXPECT_EQ(mine->Geologist_Refills, 1u);
    // Judged from a full mine down to 5: below two thirds.
    EXPECT_EQ(mine->ModelID, kModel1);
    // A mine that holds something again cannot be refilled until it is empty.
    EXPECT_FALSE(mine->IsGeologistRefillable());

    mine->SetAmount(0);
    // The same cost object is passed again. Expecting a single entry of 1000 shows that the old
    // 500 is replaced, not added to; after one refill the price has doubled.
    mine->GetGeologistRefillCost(cost);
    EXPECT_EQ(cost.Amounts, std::vector<CGoodAmount>{CGoodAmount(m_Gold, 1000)});
}

TEST_F(GeologistRefillTest, ARefillDrawsBetweenTheFactorsAndAZeroRefillChangesNothing) {
    m_Constants->GeologistRefillMineMin = 0.2f;
    m_Constants->GeologistRefillMineMax = 0.6f;
    CResourceDoodad* mine = EmptyMine();
    ASSERT_NE(mine, nullptr);
    mine->Geologist_Refill();
    // Of a capacity of 10, the factors 0.2 and 0.6 allow 2 to 6 units. The amount is drawn, so
    // only the bounds are checked.
    EXPECT_GE(mine->Amount, 2u);
    EXPECT_LE(mine->Amount, 6u);

    // 0.05 of 10 is half a unit, which comes to 0 whole units. Such a refill is not counted, so it
    // does not raise the next price.
    m_Constants->GeologistRefillMineMin = 0.05f;
    m_Constants->GeologistRefillMineMax = 0.05f;
    CResourceDoodad* poor = EmptyMine();
    ASSERT_NE(poor, nullptr);
    poor->Geologist_Refill();
    EXPECT_EQ(poor->Amount, 0u);
    EXPECT_EQ(poor->Geologist_Refills, 0u);
    EXPECT_EQ(poor->ModelID, kDepleted);
}

// Factors from a broken constants file: above 1 refills to the capacity at
// most, below 0 or not a number refills nothing.
TEST_F(GeologistRefillTest, BadRefillFactorsStayWithinTheCapacity) {
    // A factor of 5 would give 50 units and is cut to 10. The very large factor checks that the
    // limit holds for values far beyond the integer range.
    const struct {
        float min, max;
        uint32_t amount;
    } cases[] = {{5.0f, 5.0f, 10u}, {-3.0f, -3.0f, 0u}, {NAN, NAN, 0u}, {1e30f, 1e30f, 10u}};
    for (const auto& c : cases) {
        m_Constants->GeologistRefillMineMin = c.min;
        m_Constants->GeologistRefillMineMax = c.max;
        // A new empty mine for each case, because a refill that succeeded would block the next
        // one.
        CResourceDoodad* mine = EmptyMine();
        ASSERT_NE(mine, nullptr);
        mine->Geologist_Refill();
        EXPECT_EQ(mine->Amount, c.amount) << c.min;
    }
}

TEST_F(GeologistRefillTest, OnlyMinesWithTheAddOnConstantsAreRefillable) {
    CResourceDoodad* mine = EmptyMine();
    ASSERT_NE(mine, nullptr);
    // With the stone mine type cleared, the tree type is no longer a mine, though the doodad
    // itself has not changed.
    m_Constants->StoneMineEntityType = 0;
    EXPECT_FALSE(mine->IsGeologistRefillable());
    CGoodAmounts cost;
    mine->GetGeologistRefillCost(cost);
    EXPECT_TRUE(cost.IsEmpty());
    // The refill checks the condition itself, so calling it without asking first does no harm.
    mine->Geologist_Refill();
    EXPECT_EQ(mine->Amount, 0u);

    // Being the iron mine type is enough on its own, and it takes effect for the existing doodad.
    m_Constants->IronMineEntityType = LogicTest::TypeTree;
    EXPECT_TRUE(mine->IsGeologistRefillable());
    // From here on m_Constants points to a destroyed object and must not be used. Missing
    // constants mean that no type is a mine.
    DestroyLogicConstantsEx1();
    EXPECT_FALSE(mine->IsGeologistRefillable());
    mine->Geologist_Refill();
    EXPECT_EQ(mine->Amount, 0u);
}

}  // namespace
