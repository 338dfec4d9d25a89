/*
 * Lets a test run a display entity with chosen behaviours against a scripted logic. The test fills
 * m_Models and m_Logic.Slots, adjusts m_Context or the type props, then calls Make, which writes
 * the behaviours into the type and builds the entity through a factory. The behaviour at entry i
 * gets index i, so its slot belongs under the key i. Later changes to a slot's Value reach the
 * entity when its behaviour copies the arguments again.
 */
#pragma once
// The display behaviours' test world: a logic entity stand-in that offers
// the slots a test gives it at their entries, stand-in slots that answer a
// set record (and remember what they were asked with), stand-in models
// with nodes, and a display entity made through the entity factory with
// the behaviour props under test.

#include <gtest/gtest.h>

#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/DisplayEntities/DisplayEntityFactory.h"
#include "EDisplay/Services/DisplayEntities/Entity.h"
#include "EDisplay/Services/DisplayEntities/EntityContext.h"
#include "EDisplay/Services/DisplayEntities/tests/NodeModel.h"
#include "EDisplay/Services/Utils/ClumpDisplayData.h"
#include "EGameLogic/Core/Slot.h"
#include "EGameLogic/Entities/EntityDisplay.h"
#include "EGameLogic/Settlers/Settler.h"
#include "Platform/Kit/Scene/World.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "TwRwExt/Engine/AtomData.h"

namespace EDBehaviourTest {

namespace Kit = Platform::Kit;

template <class Slot, class Args>
class CStandInSlot final : public Slot {
public:
    void CopyArgs(Args& args) const override {
        // Saved before the overwrite, so a test can see what the caller had put into the record.
        // Asked is mutable because CopyArgs is const.
        Asked = args;
        args = Value;
    }
    Args Value{};
    mutable Args Asked{};
};

// The settler display part: whether the slave models show.
class CSettlerPart final : public EGL::ISettlerDisplay {
public:
    bool IsMarked() const override { return Marked; }
    bool Marked = false;
};

// The identity is fixed: type 5, the key under which the fixture registers its props, and player
// 2, while the context views as player 3.
class CSlotsLogic final : public EGL::IEntityDisplay {
public:
    EGL::ISlot* GetTypeSlotValue(uint32_t index) const override {
        const auto found = Slots.find(index);
        return found != Slots.end() ? found->second : nullptr;
    }
    void GetIDs(uint32_t& id, uint32_t& type, uint32_t& model, float& x, float& y) const override {
        id = 0x2000C, type = 5, model = 0, x = X, y = Y;
    }
    void GetIdentity(uint32_t& type, uint32_t& id, int32_t& player, uint32_t& model) const override {
        type = 5, id = 0x2000C, player = 2, model = 0;
    }
    void GetPlacement(float& x, float& y, float& height, float& orientation, float& scale, uint8_t& flags) override {
        x = X, y = Y, height = Height, orientation = Orientation, scale = 1, flags = 0;
    }
    void GetSlaveModels(uint32_t& first, uint32_t& second) const override { first = Slave1, second = Slave2; }
    void* QueryDisplayPart(uint32_t partId) override {
        // The settler part is offered only while Settler is set; a request for another part gets
        // null.
        return partId == EGL::ISettlerDisplay::kPartId && Settler ? &SettlerPart : nullptr;
    }
    bool IsDoNotExecute() const override { return false; }
    uint32_t GetAccessCategoryMask() const override { return 0; }
    bool IsVisible() const override { return true; }

    std::map<uint32_t, EGL::ISlot*> Slots;
    float X = 1000.0f, Y = 2000.0f, Height = 0.0f, Orientation = 0.0f;
    uint32_t Slave1 = 0, Slave2 = 0;
    bool Settler = false;  // offers the settler part
    CSettlerPart SettlerPart;
};

class BehaviourWorld : public Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_GE(TwRw::RegisterAtomDataPlugin(), 0);
        ASSERT_TRUE(ED::RegisterClumpDisplayDataPlugin());
        m_World = Kit::World::Create(Kit::BBox{{1e6f, 1e6f, 1e6f}, {-1e6f, -1e6f, -1e6f}});
        m_Context.World = m_World;
        m_Context.EntitiesProps = &m_All;
        m_Context.ViewingPlayer = 3;
        // Looks in m_Models at call time, so models added after SetUp are found. The count test
        // keeps operator[] from inserting an empty entry for an unknown ID.
        m_Context.GetModel = [this](uint32_t id) { return m_Models.count(id) != 0 ? m_Models[id].get() : nullptr; };
        // The type's model is 1, so a test that needs a main clump adds that model before Make.
        m_Props.Model = 1;
        m_All.SetProps(5, &m_Props);
    }
    void TearDown() override {
        // The models go while the world still exists. Entities held in a test's locals are gone by
        // then.
        m_Models.clear();
        Kit::World::Destroy(m_World);
        KitDataTest::TearDown();
    }
    // The display entity of the class with the behaviours at entries 0, 1 ...
    std::unique_ptr<ED::CEntity> Make(uint32_t displayClass, const std::vector<ED::CBehaviorProps*>& behaviours) {
        m_Type->Class = displayClass;
        for (size_t i = 0; i < behaviours.size(); ++i) behaviours[i]->BehaviorIndex = static_cast<int32_t>(i);
        m_Type->Behaviors = behaviours;
        m_Factory = std::make_unique<ED::CDisplayEntityFactory>(m_Context);
        std::unique_ptr<ED::IVisibleDisplayEntity> made = m_Factory->CreateDisplayEntity(displayClass, m_Logic);
        // The behaviour props belong to the test, often as locals, so the type keeps no pointers
        // to them beyond this call.
        m_Type->Behaviors.clear();
        return std::unique_ptr<ED::CEntity>(dynamic_cast<ED::CEntity*>(made.release()));
    }
    // Props of another class for the type the entities are made of.
    void UseTypeProps(ED::CEntityProps& props) {
        // Takes over the default model, so AddModel(1, ...) serves these props too. They must stay
        // alive while m_Type points at them.
        props.Model = m_Props.Model;
        m_Type = &props;
        m_All.SetProps(5, &props);
    }
    template <class T>
    static T* Behaviour(ED::CEntity& entity) {
        for (ED::IBehavior* behaviour : entity.GetBehaviours()) {
            if (auto* found = dynamic_cast<T*>(behaviour)) return found;
        }
        return nullptr;
    }
    void AddModel(uint32_t id, const char* name, const std::vector<int32_t>& nodes,
                  const std::vector<int32_t>& emitters = {}) {
        // A second model under the same ID destroys the first, so no entity may still be using it.
        m_Models[id] = EDEntityTest::MakeNodeModel(name, 200.0f, nodes, emitters);
    }

    Kit::World* m_World = nullptr;
    CSlotsLogic m_Logic;
    ED::CEntityProps m_Props;
    ED::CEntityProps* m_Type = &m_Props;
    ED::CEntitiesProps m_All;
    std::map<uint32_t, std::unique_ptr<ED::CLoadedModel>> m_Models;
    ED::SEntityDisplayContext m_Context;
    // Declared after m_Context and the props, so it is destroyed before them.
    std::unique_ptr<ED::CDisplayEntityFactory> m_Factory;
};

}  // namespace EDBehaviourTest
