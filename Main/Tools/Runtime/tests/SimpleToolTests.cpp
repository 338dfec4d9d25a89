/*
 * Checks a simple tool through the calls its target records, and the walk of an interface table.
 * The target logs 1 for an attach and -1 for a detach, so one comparison covers both the number
 * and the order of the calls.
 */
#include <gtest/gtest.h>

#include <vector>

#include "Tools/Input/InputDriven.h"
#include "Tools/Runtime/SimpleTool.h"
#include "Tools/Runtime/ToolRuntimeClass.h"
#include "TwLib/Core/Object.h"

namespace {

using namespace EToolsManager;

// A target that offers one interface and hears of tools.
class CTarget final : public Tw::IObject, public IToolHost {
public:
    explicit CTarget(uint32_t offered) : m_Offered(offered) {}
    uint32_t GetClassIdentifier() const override { return 0x77; }
    void* CastToIdentifier(uint32_t id) override {
        // The cast to IToolHost comes before the conversion to void*, because the caller casts the
        // void* straight back to IToolHost and that base may lie at another address than the
        // object.
        if (id == kToolHostId) return static_cast<IToolHost*>(this);
        return id == m_Offered ? this : nullptr;
    }
    void OnToolAttached(ITool* tool) override { Events.push_back(tool != nullptr ? 1 : 0); }
    void OnToolDetached(ITool* tool) override { Events.push_back(tool != nullptr ? -1 : 0); }
    std::vector<int> Events;

private:
    uint32_t m_Offered;
};

TEST(SimpleTool, AttachesOnlyToATargetWithTheRequiredInterface) {
    // Declared before the tools so that it is destroyed after them: the destructor of "any" still
    // calls OnToolDetached on it.
    CTarget target(0xAAAA);
    CSimpleTool needsOther(0xBBBB);
    EXPECT_FALSE(needsOther.Attach(&target));
    EXPECT_EQ(needsOther.GetTarget(), nullptr);
    EXPECT_TRUE(target.Events.empty());

    CSimpleTool any;
    EXPECT_FALSE(any.Attach(nullptr));
    {
        CSimpleTool needsOffered(0xAAAA);
        EXPECT_TRUE(needsOffered.Attach(&target));
        EXPECT_EQ(needsOffered.GetTarget(), &target);
        needsOffered.Detach();
        EXPECT_EQ(needsOffered.GetTarget(), nullptr);
        needsOffered.Detach();  // nothing held: nothing told
        EXPECT_TRUE(any.Attach(&target));
    }  // "any" stays; its destructor detaches below
    EXPECT_EQ(target.Events, (std::vector<int>{1, -1, 1}));
}

TEST(SimpleTool, DestructionDetaches) {
    CTarget target(0);
    { CSimpleTool tool; tool.Attach(&target); }
    EXPECT_EQ(target.Events, (std::vector<int>{1, -1}));
}

TEST(ToolRuntimeClass, InterfaceTableIsWalkedToItsEnd) {
    // The walk reads 0x10 and 0x20, then stops at the 0 at index 4, so 0x30 at index 6 is not
    // reached.
    const uint32_t table[] = {0x10, 1, 0x20, 2, 0, 0, 0x30, 3};
    EXPECT_TRUE(TableImplementsInterface(table, 0x10));
    EXPECT_TRUE(TableImplementsInterface(table, 0x20));
    EXPECT_FALSE(TableImplementsInterface(table, 0x30));  // after the end
    EXPECT_FALSE(TableImplementsInterface(nullptr, 0x10));
}

}  // namespace
