// The variable cart on the settler mini world: its props as a type file
// gives them, the cart a worker takes for its workplace, the models it puts
// on and takes off, and what the real settler movement hears from it.

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Events/ValueEvents.h"
#include "EGameLogic/Movement/SettlerMovementBehavior.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "EGameLogic/Settlers/tests/SettlerTestWorld.h"
#include "EGameLogic/Tasks/TaskArgs.h"
#include "EGameLogic/Tasks/TaskTypes.h"

namespace SettlerTest {
namespace {

constexpr uint32_t kCartWorkshopType = TypeLastSettlerType + 20;
constexpr uint32_t kCartPlainHouseType = TypeLastSettlerType + 21;

// Three carts: a pushed handcart, a cart without slave model, a big cart.
const char* const kCartPropsXml =
    "<CartsProps>"
    "<CartProps><PrimaryModel>U_CartPush</PrimaryModel><UsesSlaveClump>true</UsesSlaveClump>"
    "<SlaveModel>U_CartSmall</SlaveModel><SlaveModel2>U_CartLoad</SlaveModel2><Speed>180</Speed>"
    "<SpeedFactorRoad>1.2</SpeedFactorRoad></CartProps>"
    "<CartProps><PrimaryModel>U_CartPull</PrimaryModel><Speed>200</Speed></CartProps>"
    "<CartProps><PrimaryModel>U_CartPull</PrimaryModel><UsesSlaveClump>true</UsesSlaveClump>"
    "<SlaveModel>U_CartBig</SlaveModel><Speed>150</Speed><SpeedFactorRoad>1.5</SpeedFactorRoad></CartProps>"
    "</CartsProps>";

class WorkerVariableCart : public CSettlerWorld {
protected:
    void SetUp() override {
        CSettlerWorld::SetUp();
        Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
        uint32_t next = 80;
        for (const char* name : {"U_CartPush", "U_CartSmall", "U_CartLoad", "U_CartPull", "U_CartBig"}) {
            if (models->GetIDByName(name) == 0) models->RegisterID(name, next);
            ++next;
        }
        const std::string house =
            "<AccessCategory>AccessCategoryBuilding</AccessCategory><MaxHealth>1000</MaxHealth>"
            "<BlockingAreas><BlockingArea><Blocked1><X>-200</X><Y>-200</Y></Blocked1><Blocked2><X>200</X><Y>200</Y>"
            "</Blocked2></BlockingArea></BlockingAreas>";
        AddType<CUpgradableBuildingProps>(kCartWorkshopType, "B_CartWorkshop", house);
        AddType<CBuildingProps>(kCartPlainHouseType, "B_CartPlainHouse", house);
        m_Carts = ReadCarts(kCartPropsXml);
    }

    static std::unique_ptr<CWorkerVariableCartBehaviorProps> ReadCarts(const std::string& xml) {
        auto props = std::make_unique<CWorkerVariableCartBehaviorProps>();
        EGL::Testing::ReadSerialized(*props, "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + xml + "</root>\n");
        return props;
    }
    static uint32_t Model(const char* name) { return Tw::GetIDManagerByKey(kModelsIDManagerKey)->GetIDByName(name); }

    // A worker with the real settler movement and the cart of the props.
    CWorkerVariableCartBehavior& Carter(CWorkerVariableCartBehaviorProps& props, CBuilding* workplace = nullptr,
                                        int32_t attachment = ATTACHMENT_WORKER_WORKPLACE) {
        CSettler* settler = Worker();
        settler->DefaultModelID = 7;
        settler->ModelID = 7;
        m_Movement = new CSettlerMovement();
        settler->AddBehavior(m_Movement);
        auto* cart = new CWorkerVariableCartBehavior();
        settler->AddBehavior(cart);
        cart->InitFromProperties(&props);
        if (workplace != nullptr) settler->AttachEntity(attachment, workplace->GetID(), 0, 0);
        return *cart;
    }
    static void Run(CWorkerVariableCartBehavior& cart, uint32_t taskType) {
        CTaskArgs task(taskType, false);
        cart.GetEntity()->HandleTask(task);
    }
    static bool Asked(CWorkerVariableCartBehavior& cart) {
        CEventGetValueBool query(CWorkerVariableCartBehavior::kEventIsCartActive);
        cart.GetEntity()->HandleEvent(query);
        return query.Result;
    }

    std::unique_ptr<CWorkerVariableCartBehaviorProps> m_Carts;
    CSettlerMovement* m_Movement = nullptr;
};

TEST_F(WorkerVariableCart, PropsReadTheCartListAndNameItsModelsForPreloading) {
    ASSERT_EQ(m_Carts->Carts.size(), 3u);
    const CWorkerCartProps& push = m_Carts->Carts[0];
    EXPECT_EQ(push.PrimaryModel, Model("U_CartPush"));
    EXPECT_TRUE(push.UsesSlaveClump);
    EXPECT_EQ(push.SlaveModel2, Model("U_CartLoad"));
    EXPECT_FLOAT_EQ(push.SpeedFactorRoad, 1.2f);
    // Defaults of what a cart leaves out.
    EXPECT_FALSE(m_Carts->Carts[1].UsesSlaveClump);
    EXPECT_EQ(m_Carts->Carts[1].SlaveModel, 0u);
    EXPECT_FLOAT_EQ(m_Carts->Carts[1].SpeedFactorRoad, 0.0f);

    // Every model but the zeros, cart by cart.
    SPreloadResourceIDs lists;
    m_Carts->CollectResourceIDs(lists);
    EXPECT_EQ(lists.Models, (std::vector<uint32_t>{Model("U_CartPush"), Model("U_CartSmall"), Model("U_CartLoad"),
                                                  Model("U_CartPull"), Model("U_CartPull"), Model("U_CartBig")}));

    // Reading again appends; a list longer than a type file may hold is refused.
    EGL::Testing::ReadSerialized(*m_Carts, EGL::Testing::WriteSerialized(*m_Carts));
    EXPECT_EQ(m_Carts->Carts.size(), 6u);
    std::string many;
    for (uint32_t i = 0; i <= CWorkerVariableCartBehaviorProps::kMaxCarts; ++i) many += "<CartProps/>";
    EXPECT_THROW(ReadCarts("<CartsProps>" + many + "</CartsProps>"), Tw::CException);
}

// The cart for the workplace: the first without one or for an excluded
// building, else the one after the workplace's level, at most the last.
TEST_F(WorkerVariableCart, TheWorkplaceLevelChoosesTheCart) {
    auto* workshop = Make<CUpgradableBuilding>(kCartWorkshopType, C2DVector(8000, 8000));
    CBuilding* plain = House(kCartPlainHouseType, C2DVector(9000, 9000));
    ASSERT_NE(workshop, nullptr);
    struct SCase {
        CBuilding* Workplace;
        int32_t Attachment;
        int32_t Level;
        bool Excluded;
        int32_t Expected;
    } cases[] = {
        {nullptr, ATTACHMENT_WORKER_WORKPLACE, 0, false, 0},
        {workshop, ATTACHMENT_WORKER_WORKPLACE, 0, false, 1},
        {workshop, ATTACHMENT_SPOUSE_WORKPLACE, 1, false, 2},
        {workshop, ATTACHMENT_WORKER_WORKPLACE, 3, false, 2},
        {workshop, ATTACHMENT_WORKER_WORKPLACE, 2, true, 0},
        {plain, ATTACHMENT_WORKER_WORKPLACE, 0, false, 1},
    };
    for (const SCase& c : cases) {
        workshop->NumberOfUpgrades = c.Level;
        workshop->EntityFlags &= ~CWorkerVariableCartBehavior::kBuildingFlagFirstCartOnly;
        if (c.Excluded) workshop->EntityFlags |= CWorkerVariableCartBehavior::kBuildingFlagFirstCartOnly;
        CWorkerVariableCartBehavior& cart = Carter(*m_Carts, c.Workplace, c.Attachment);
        Run(cart, TASK_ACTIVATE_CART);
        EXPECT_EQ(cart.ActiveCartIndex, c.Expected) << "level " << c.Level;
    }
    // The push cart is always the first.
    CWorkerVariableCartBehavior& pusher = Carter(*m_Carts, workshop);
    Run(pusher, TASK_ACTIVATE_PUSHCART);
    EXPECT_EQ(pusher.ActiveCartIndex, 0);
}

// On: the cart's model and slave models, its speeds at the settler
// movement, cart on; off: the worker's own look back, speeds 0, cart off
// once.
TEST_F(WorkerVariableCart, ACartChangesLookAndSpeedUntilItIsPutAway) {
    CWorkerVariableCartBehavior& cart = Carter(*m_Carts);
    CEntity& settler = *cart.GetEntity();
    std::vector<uint32_t>& events = EventsOf(&settler, {CWorkerVariableCartBehavior::kEventCartOn,
                                                         CWorkerVariableCartBehavior::kEventCartOff});
    EXPECT_FALSE(Asked(cart));
    Run(cart, TASK_ACTIVATE_PUSHCART);
    EXPECT_TRUE(Asked(cart));
    EXPECT_EQ(settler.ModelID, Model("U_CartPush"));
    EXPECT_EQ(settler.SlaveModelID, Model("U_CartSmall"));
    EXPECT_EQ(settler.SlaveModelID2, Model("U_CartLoad"));
    EXPECT_NE(settler.EntityFlags & CEntity::kFlagClearSlaveModel, 0u);
    EXPECT_FLOAT_EQ(m_Movement->CartSpeed, 180.0f);
    EXPECT_FLOAT_EQ(m_Movement->CartRoadFactor, 1.2f);
    EXPECT_TRUE(m_Movement->CartNotBackpackActive);

    // Another cart without a slave model takes the pushed cart away.
    cart.Activate(1);
    EXPECT_EQ(settler.ModelID, Model("U_CartPull"));
    EXPECT_EQ(settler.SlaveModelID, 0u);
    EXPECT_EQ(settler.EntityFlags & CEntity::kFlagClearSlaveModel, 0u);
    // An index outside the list changes nothing.
    cart.Activate(3);
    cart.Activate(-1);
    EXPECT_EQ(cart.ActiveCartIndex, 1);

    // The models are put on again when the entity asks.
    settler.ModelID = 7;
    Tw::CEvent reapply(CWorkerVariableCartBehavior::kEventReapplyModels);
    settler.HandleEvent(reapply);
    EXPECT_EQ(settler.ModelID, Model("U_CartPull"));

    cart.Activate(2);
    Run(cart, TASK_DEACTIVATE_CART);
    EXPECT_FALSE(Asked(cart));
    EXPECT_EQ(settler.ModelID, 7u);
    EXPECT_EQ(settler.SlaveModelID, 0u);
    EXPECT_EQ(settler.EntityFlags & CEntity::kFlagClearSlaveModel, 0u);
    EXPECT_FLOAT_EQ(m_Movement->CartSpeed, 0.0f);
    EXPECT_FALSE(m_Movement->CartNotBackpackActive);
    Run(cart, TASK_DEBUG_CHECK_NO_CART);
    Tw::CEvent dropped(CWorkerVariableCartBehavior::kEventDropCart);
    settler.HandleEvent(dropped);
    const auto offs = std::count(events.begin(), events.end(), CWorkerVariableCartBehavior::kEventCartOff);
    EXPECT_EQ(offs, 1);
    EXPECT_EQ(std::count(events.begin(), events.end(), CWorkerVariableCartBehavior::kEventCartOn), 3);

    // A dropped cart (0x13016) is put away too.
    cart.Activate(0);
    settler.HandleEvent(dropped);
    EXPECT_EQ(cart.ActiveCartIndex, -1);
}

TEST_F(WorkerVariableCart, WithoutCartsNothingIsActivatedAndTheCartIsStored) {
    CWorkerVariableCartBehaviorProps none;
    CWorkerVariableCartBehavior& idle = Carter(none);
    for (uint32_t task : {TASK_ACTIVATE_CART, TASK_ACTIVATE_PUSHCART}) Run(idle, task);
    EXPECT_FALSE(Asked(idle));
    EXPECT_EQ(idle.GetEntity()->ModelID, 7u);

    // The active cart is kept in the stored form; the props come from the type.
    CWorkerVariableCartBehavior& cart = Carter(*m_Carts);
    cart.Activate(2);
    CWorkerVariableCartBehavior copy;
    EGL::Testing::ReadSerialized(copy, EGL::Testing::WriteSerialized(cart));
    EXPECT_EQ(copy.ActiveCartIndex, 2);
    EXPECT_TRUE(copy.IsCartInUse());
}

}  // namespace
}  // namespace SettlerTest
