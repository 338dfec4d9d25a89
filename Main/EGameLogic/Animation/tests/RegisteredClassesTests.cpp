// The classes of the nature, animal and generic behaviors and their
// neighbours that files name: each is made by its class identifier and
// answers it and its name; a second registration under a taken identifier
// changes nothing.

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>

#include "TwLib/Core/ClassFactory.h"

namespace {

// One row pairs a name with the identifier the factory must hold for the same class. The first
// test checks the pair in both directions, so a slip in either field makes it fail.
struct SRegisteredClass {
    const char* Name;
    uint32_t ClassId;
};

// Names are compared as text, so the namespace prefix belongs in each row. A class is covered by
// the first test only if it has a row here. The identifier of EGL::CBehaviorAnimation appears
// again as a literal in the second test, so a change to that row must be made there too.
constexpr SRegisteredClass kRegisteredClasses[] = {
    {"EGL::CAnimationBehaviorProps", 0x7B4A2BEDu},
    {"EGL::CBehaviorAnimation", 0x2B272BC0u},
    {"EGL::CBehaviorAnimationExFaceFX", 0xFB3C81A5u},
    {"EGL::CBehaviorMultiSubAnims", 0x00FCFC0Du},
    {"EGL::CLimitedAttachmentBehaviorProperties", 0xE4461E77u},
    {"EGL::CDiscoverableResourceProperties", 0x7A1DB934u},
    {"EGL::CDiscoverableResource", 0x6ADCD604u},
    {"EGL::CResourceDoodadProperties", 0x9B03A097u},
    {"EGL::CResourceDoodad", 0xB0778F47u},
    {"EGL::CEntityVectorMap", 0x1A5477F7u},
    {"EGL::CRespawnResourceBehaviorProps", 0xA3D534BDu},
    {"EGL::CRespawnResourceEntityBehaviorProps", 0x7B75138Du},
    {"EGL::CRespawnResourceEntityBehavior", 0x8E6B388Du},
    {"EGL::CRespawnResourceBlockingEntityBehaviorProps", 0xD95D4564u},
    {"EGL::CRespawnResourceBlockingEntityBehavior", 0x227ACBA4u},
    {"EGL::CRefillResourceBehavior", 0x074234EDu},
    {"EGL::CTreeBehavior", 0x74CA1CA7u},
    {"EGL::CReplaceableEntityBehaviorProperties", 0x65E392E7u},
    {"EGL::CReplaceableEntityBehavior", 0x981BE357u},
    {"EGL::CEffectCreator", 0x78BD3AEDu},
    {"EGL::CFlyingEffectCreator", 0x3EA0B0BDu},
    {"EGL::CEffect", 0xF8536CEDu},
    {"EGL::CEffectFireProps", 0x08BA99D0u},
    {"EGL::CEffectFire", 0x03448BEDu},
    {"EGL::CSwarmEffectProps", 0x9D656D6Eu},
    {"EGL::CSwarmEffect", 0x8B5120CEu},
    {"EGL::CBeeSwarmEffect", 0x24C5E38Au},
    {"EGL::CSeasonalEffectProxyProps", 0xE7F6BFE7u},
    {"EGL::CSeasonalEffectProxy", 0xA9F47397u},
    {"EGL::CPermanentEffectBehaviorProps", 0x08D1CB65u},
    {"EGL::CPermanentEffectBehavior", 0x2E415A65u},
    {"EGL::CParticleEffectSwitchBehavior", 0x3EC808D7u},
    {"EGL::CParticleEffectAttachmentBehavior", 0xAAC20EB7u},
    {"EGL::CUVAnimBehavior", 0x2503860Du},
    {"EGL::CEntityProperties", 0xC58BF747u},
    {"EGL::CHeroAbilityProps", 0xA7450C5Du},
    {"EGL::CAnimalProps", 0x21487A57u},
    {"EGL::CAnimal", 0x05D6B737u},
    {"EGL::CLimitedAttachmentBehavior", 0x02776847u},
    {"EGL::CBehaviorPropsDying", 0x07653C1Du},
    {"EGL::CBehaviorDying", 0xC035C4EDu},
    {"EGL::CTaskHistory", 0x9D3D57FDu},
    {"EGL::CAnimationBehaviorExProps", 0x2AE74258u},
    {"EGL::CBehaviorAnimationEx", 0xA4947238u},
    {"EGL::CActorBehavior", 0x1A7D55F5u},
    {"EGL::CMilCommandMoveWithoutPathing", 0x27433705u},
    {"EGL::CHeroBehaviorProps", 0xD8C7955Du},
    {"EGL::CHeroBehavior", 0xFCB04BADu},
    {"EGL::CRangedEffectAbilityProps", 0xC025B92Du},
    {"EGL::CRangedEffectAbility", 0xF622BC1Du},
    {"EGL::CInteractiveObjectBehaviorProps", 0x3C3310C5u},
    {"EGL::CInteractiveObjectBehavior", 0xED4FD645u},
    {"EGL::CFoundationBehaviorProps", 0x449A39ADu},
    {"EGL::CFoundationBehavior", 0x0B68167Du},
    {"EGL::CBehaviorFollow", 0xDBF96E77u},
    {"EGL::CMultipleSlotBehavior", 0xF8605B3Du},
    {"EGL::CBridgeProperties", 0x7706B02Eu},
};

TEST(RegisteredClasses, EachIsMadeByItsIdentifierAndKnowsItsName) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    for (const SRegisteredClass& c : kRegisteredClasses) {
        // The same checks run for every row, so the trace adds the class name to a failure; the
        // identifier checks alone would print bare numbers.
        SCOPED_TRACE(c.Name);
        EXPECT_STREQ(factory->GetClassName(c.ClassId), c.Name);
        EXPECT_EQ(factory->GetClassIDByName(c.Name), c.ClassId);
        // The pointer owns the made object and deletes it at the end of each pass, before the next
        // class is created.
        std::unique_ptr<Tw::IObject> made(factory->CreateObject(c.ClassId));
        // A null object ends the whole test because the next line dereferences it, and the rows
        // after it go unchecked. A failed EXPECT lets the loop carry on.
        ASSERT_NE(made, nullptr);
        EXPECT_EQ(made->GetClassIdentifier(), c.ClassId);
    }
}

TEST(RegisteredClasses, ASecondRegistrationUnderATakenIdentifierIsIgnored) {
    Tw::IClassFactory* factory = Tw::GetClassFactory();
    const uint32_t taken = 0x2B272BC0u;
    // This maker returns null, so had the registration replaced the first one, CreateObject below
    // would give null and fail the test. The cast makes the lambda return Tw::IObject*, which a
    // bare nullptr would not.
    factory->Register(taken, "EGL::CImpostor", [] { return static_cast<Tw::IObject*>(nullptr); });
    EXPECT_STREQ(factory->GetClassName(taken), "EGL::CBehaviorAnimation");
    // The refused name must not stay behind in the name lookup either; 0 is the answer expected
    // for it.
    EXPECT_EQ(factory->GetClassIDByName("EGL::CImpostor"), 0u);
    std::unique_ptr<Tw::IObject> made(factory->CreateObject(taken));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassIdentifier(), taken);
}

}  // namespace
