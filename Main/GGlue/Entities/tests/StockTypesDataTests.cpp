// The stocks of the sample game data's buildings: each reads its stock
// props and names a stock class the factory makes.

#include <gtest/gtest.h>

#include <memory>

#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Civil/StockBehaviors.h"
#include "GGlue/Entities/tests/EntitiesTestEnvironment.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

class SampleStockTypesTest : public ::testing::Test {
protected:
    // The folder has to be mounted before the climates load, and both have to be in place before a
    // test builds its own props manager.
    void SetUp() override {
        ASSERT_TRUE(m_Files.MountDirectory(GGlue::Testing::SampleSharedDataFolder().c_str(), false, {}));
        m_Others.LoadClimates();
    }

    Tw::CFileSystemMgr m_Files;
    GGlue::Testing::COtherManagers m_Others;
};

TEST_F(SampleStockTypesTest, BuildingsNameTheStockKindTheyUse) {
    GGlue::CEntitiesPropsMgr manager;
    manager.LoadIDLists(false);
    ASSERT_TRUE(manager.LoadEntityTypes());
    const Tw::CIDManager* types = manager.GetEntityTypeIDManager();
    // The return type is spelled out because the returns mix nullptr with a typed pointer. Null
    // stands both for a type without props and for one whose behaviors include no stock.
    const auto stockOf = [&](const char* name) -> const EGL::CStockBehaviorProps* {
        const EGL::CEntityProps* props = manager.GetLogicProps(types->GetIDByName(name));
        if (props == nullptr) return nullptr;
        for (const EGL::CBehaviorProps* behavior : props->Behaviors) {
            // The first behavior that casts wins, and the cast also accepts classes derived from
            // the stock props.
            if (const auto* stock = dynamic_cast<const EGL::CStockBehaviorProps*>(behavior)) return stock;
        }
        return nullptr;
    };
    // Each row pairs a building with the class and limit expected from the data, so B_Castle must
    // name CStockOutBehavior and hold at most 200.
    const struct {
        const char* Type;
        uint32_t Class;
        uint32_t Maximum;
    } cases[] = {
        {"B_Blacksmith", EGL::CStockOutBehavior::kClassId, 9},
        {"B_Castle", EGL::CStockOutBehavior::kClassId, 200},
        {"B_StoreHouse", EGL::CStockInOutBehavior::kClassId, 300},
        {"B_Marketslot", EGL::CMarketslotBehavior::kClassId, 20},
    };
    for (const auto& c : cases) {
        const EGL::CStockBehaviorProps* stock = stockOf(c.Type);
        // Fatal, so a building without a stock ends the whole test and the later rows are not
        // tried.
        ASSERT_NE(stock, nullptr) << c.Type;
        EXPECT_EQ(stock->Class, c.Class) << c.Type;
        EXPECT_EQ(stock->MaxAmountOnStock, c.Maximum) << c.Type;
        std::unique_ptr<Tw::IObject> behavior(Tw::GetClassFactory()->CreateObject(stock->Class));
        // The cast is to the common base, so one check serves all three stock classes in the
        // table.
        EXPECT_NE(dynamic_cast<EGL::CStockBehavior*>(behavior.get()), nullptr) << c.Type;
    }
}

}  // namespace
