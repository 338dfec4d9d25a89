/*
 * Checks how input events travel through the handler and the accelerators manager, and how the
 * class factory makes both. Small fakes stand at the ends of the chain: receivers that write to a
 * shared log or leave the list, and accelerators that record the modifiers they were triggered
 * with. The tests then compare these records with the expected order and count, since the
 * handler's own return value says nothing about who took an event.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "Tools/Input/AcceleratorsManager.h"
#include "Tools/Input/InputHandler.h"
#include "Tools/Runtime/ToolsManagerClasses.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Events/InputEvents.h"

namespace {

using namespace EToolsManager;

// A receiver that records what it was offered and answers as told.
class CRecorder final : public Tw::IObject, public IInputDriven {
public:
    // The log is held by reference and shared by several recorders, so it shows the order between
    // them; it must outlive them.
    CRecorder(std::string name, std::vector<std::string>& log, bool handles)
        : m_Name(std::move(name)), m_Log(log), m_Handles(handles) {}
    uint32_t GetClassIdentifier() const override { return 0x1234; }
    void* CastToIdentifier(uint32_t id) override { return id == kInputDrivenId ? static_cast<IInputDriven*>(this) : nullptr; }
    bool HandleInput(const Tw::CInputEvent&, Tw::IObject* handledBy) override {
        const auto* by = dynamic_cast<CRecorder*>(handledBy);
        // Null is tested first because dynamic_cast gives null both for no handler and for a
        // handler of another type; the latter is logged as "<-other".
        m_Log.push_back(m_Name + (handledBy == nullptr ? "<-null" : by != nullptr ? "<-" + by->m_Name : "<-other"));
        return m_Handles;
    }

private:
    std::string m_Name;
    std::vector<std::string>& m_Log;
    bool m_Handles;
};

// Leaves CastToIdentifier as inherited, to stand for an object without an input-driven part.
class CPlainObject final : public Tw::IObject {
public:
    uint32_t GetClassIdentifier() const override { return 0x4321; }
};

TEST(InputHandler, OffersNewestFirstAndPassesOnWhoHandledIt) {
    std::vector<std::string> log;
    CRecorder a("A", log, false), b("B", log, true), c("C", log, false);
    CInputHandler handler;
    ASSERT_TRUE(handler.AddInputDriven(&a));
    ASSERT_TRUE(handler.AddInputDriven(&b));
    ASSERT_TRUE(handler.AddInputDriven(&c));
    const Tw::CMouseEvent move(Tw::EventMouseMove, 0, 0, 3, 4, 0);
    // The handler answers false even though B handled the event.
    EXPECT_FALSE(handler.HandleInput(move, nullptr));
    // C runs first and declines, so B still sees null. B handles the event, so A, the oldest, is
    // offered it with B as handledBy; the event is not stopped.
    EXPECT_EQ(log, (std::vector<std::string>{"C<-null", "B<-null", "A<-B"}));
}

TEST(InputHandler, AddAndRemoveCheckTheInterface) {
    std::vector<std::string> log;
    CRecorder a("A", log, false);
    CPlainObject plain;
    CInputHandler handler;
    EXPECT_FALSE(handler.AddInputDriven(nullptr));
    EXPECT_FALSE(handler.AddInputDriven(&plain));
    EXPECT_FALSE(handler.RemoveInputDriven(&a));  // never added
    EXPECT_FALSE(handler.RemoveInputDriven(&plain));
    // Added twice, held twice; a removal takes one.
    EXPECT_TRUE(handler.AddInputDriven(&a));
    EXPECT_TRUE(handler.AddInputDriven(&a));
    EXPECT_TRUE(handler.RemoveInputDriven(&a));
    EXPECT_EQ(handler.GetReceiverCount(), 1u);
    handler.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 0x41), nullptr);
    // One of the two entries is left, so one event gives one log line.
    EXPECT_EQ(log.size(), 1u);
    EXPECT_TRUE(handler.RemoveInputDriven(&a));
    EXPECT_FALSE(handler.RemoveInputDriven(&a));
}

// A receiver that takes itself out of the chain while it runs.
class CLeaver final : public Tw::IObject, public IInputDriven {
public:
    explicit CLeaver(CInputHandler& handler) : m_Handler(handler) {}
    uint32_t GetClassIdentifier() const override { return 0x99; }
    void* CastToIdentifier(uint32_t id) override { return id == kInputDrivenId ? static_cast<IInputDriven*>(this) : nullptr; }
    bool HandleInput(const Tw::CInputEvent&, Tw::IObject*) override {
        ++Calls;
        // Changes the handler's list in the middle of its loop. The entry erased is the one being
        // visited, so receivers at lower indexes keep their places.
        m_Handler.RemoveInputDriven(this);
        return true;
    }
    int Calls = 0;

private:
    CInputHandler& m_Handler;
};

TEST(InputHandler, AReceiverMayLeaveWhileItRuns) {
    std::vector<std::string> log;
    CInputHandler handler;
    CRecorder a("A", log, false);
    CLeaver leaver(handler);
    handler.AddInputDriven(&a);
    handler.AddInputDriven(&leaver);
    handler.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 1), nullptr);
    handler.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 1), nullptr);
    EXPECT_EQ(leaver.Calls, 1);
    // The leaver sits at index 1 and A at index 0. The first event reaches both, the second only
    // A: one call for the leaver, two log lines for A.
    EXPECT_EQ(log.size(), 2u);
}

class CAccelerator final : public IAccelerator {
public:
    CAccelerator(uint32_t key, uint32_t mask, bool fires = true) : m_Key(key), m_Mask(mask), m_Fires(fires) {}
    uint32_t GetKeyCode() const override { return m_Key; }
    uint32_t GetModifierMask() const override { return m_Mask; }
    bool Trigger(uint32_t modifiers) override {
        // Recorded before answering, so a refused trigger is counted too.
        Triggered.push_back(modifiers);
        return m_Fires;
    }
    std::vector<uint32_t> Triggered;

private:
    uint32_t m_Key, m_Mask;
    bool m_Fires;
};

TEST(AcceleratorsManager, FiresOnItsKeyWithAModifierOnKeyDownAndUp) {
    CAcceleratorsManager manager;
    CAccelerator ctrlA(0x41, Tw::kKeyDataCtrl);
    ASSERT_TRUE(manager.AddAccelerator(&ctrlA));
    // A second add of the same accelerator is refused, unlike the input handler, which holds
    // duplicates.
    EXPECT_FALSE(manager.AddAccelerator(&ctrlA));

    struct SCase {
        const char* name;
        // Held through the base class so that key, character and mouse events fit in one table.
        std::unique_ptr<Tw::CInputEvent> event;
        bool fires;
    };
    std::vector<SCase> cases;
    cases.push_back({"Ctrl+A down", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyDown, 0x41 | Tw::kKeyDataCtrl), true});
    cases.push_back({"Ctrl+A up", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyUp, 0x41 | Tw::kKeyDataCtrl), true});
    // An extra modifier does no harm: one bit shared with the accelerator's mask is enough.
    cases.push_back({"Ctrl+Shift+A", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyDown, 0x41 | Tw::kKeyDataCtrl | Tw::kKeyDataShift), true});
    cases.push_back({"A alone", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyDown, 0x41), false});
    cases.push_back({"Alt+A", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyDown, 0x41 | Tw::kKeyDataAlt), false});
    cases.push_back({"Ctrl+B", std::make_unique<Tw::CKeyEvent>(Tw::EventKeyDown, 0x42 | Tw::kKeyDataCtrl), false});
    cases.push_back({"character", std::make_unique<Tw::CKeyPressEvent>(Tw::EventCharTyped, 0x41), false});
    // Carries the same bits as Ctrl+A, so only the kind of event keeps it from firing.
    cases.push_back({"mouse", std::make_unique<Tw::CMouseEvent>(Tw::EventMouseButtonDown, Tw::kKeyDataCtrl | 0x41, 1, 0, 0, 0), false});
    for (const SCase& c : cases) {
        EXPECT_EQ(manager.HandleInput(*c.event, nullptr), c.fires) << c.name;
    }
    // Only the first three cases leave an entry. Trigger gets all the modifiers held, not just
    // those in the mask: Ctrl with Shift is 0x40000 | 0x10000 = 0x50000.
    EXPECT_EQ(ctrlA.Triggered, (std::vector<uint32_t>{0x40000u, 0x40000u, 0x50000u}));

    // An accelerator whose Trigger refuses does not handle the event.
    CAccelerator refusing(0x43, Tw::kKeyDataShift, false);
    manager.AddAccelerator(&refusing);
    EXPECT_FALSE(manager.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 0x43 | Tw::kKeyDataShift), nullptr));
    // Shows that Trigger was reached, so the false above is the accelerator's own answer and not a
    // failed match.
    EXPECT_EQ(refusing.Triggered.size(), 1u);
    EXPECT_TRUE(manager.RemoveAccelerator(&ctrlA));
    EXPECT_FALSE(manager.RemoveAccelerator(&ctrlA));
    // The same event fired in the table above; with the accelerator removed it finds no match.
    EXPECT_FALSE(manager.HandleInput(Tw::CKeyEvent(Tw::EventKeyDown, 0x41 | Tw::kKeyDataCtrl), nullptr));
}

TEST(ToolsManagerClasses, TheFactoryMakesHandlersAnewAndOneAcceleratorsManager) {
    InitToolsManagerClasses();
    InitToolsManagerClasses();  // later calls do nothing
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    // Each handler from the factory belongs to the caller, hence the unique_ptr.
    std::unique_ptr<Tw::IObject> first(factory->CreateObject(CInputHandler::kClassId));
    std::unique_ptr<Tw::IObject> second(factory->CreateObject(CInputHandler::kClassId));
    ASSERT_NE(first, nullptr);
    EXPECT_NE(first.get(), second.get());
    EXPECT_NE(first->CastToIdentifier(kInputHandlerId), nullptr);
    // Null here is what marks the class as one made anew for each request.
    EXPECT_EQ(first->CastToIdentifier(kSingletonId), nullptr);
    EXPECT_EQ(first->CastToIdentifier(kRuntimeClassId), GetToolsManagerRuntimeClass(CInputHandler::kClassId));
    EXPECT_STREQ(factory->GetClassName(CInputHandler::kClassId), "EToolsManager::CInputHandler");

    // The accelerators manager is kept by its runtime class.
    Tw::IObject* accelerators = factory->CreateObject(CAcceleratorsManager::kClassId);
    ASSERT_NE(accelerators, nullptr);
    // A second request gives the same object. The test holds it as a raw pointer and does not
    // delete it.
    EXPECT_EQ(factory->CreateObject(CAcceleratorsManager::kClassId), accelerators);
    EXPECT_NE(accelerators->CastToIdentifier(kAcceleratorsManagerId), nullptr);
    EXPECT_EQ(accelerators->CastToIdentifier(kInputHandlerId), nullptr);

    Tw::IObject* object = nullptr;
    IInputHandler* made = CreateInputHandler(&object);
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(object->GetClassIdentifier(), CInputHandler::kClassId);
    // Deleted once, through the object pointer; the interface in made must not be used after this.
    delete object;
}

}  // namespace
