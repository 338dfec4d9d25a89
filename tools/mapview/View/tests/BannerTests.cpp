// The castle's banner on the running logic and display: the castle limits
// the tax collectors out on a collection to five, and the large banner at
// node 400 before its keep shows how many are out: a bare pole while none
// is, half a cloth while some are, the whole cloth when all five are.  The
// collectors attach to the castle through its limit (a sixth is refused);
// the banner stays on the keep when the keep is rebuilt a level higher.

#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Services/Behaviours/BannerBehavior.h"
#include "EDisplay/Services/DisplayEntities/CastleBuilding.h"
#include "EDisplay/Services/Models/LoadedModel.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Events/EventsWithoutIdentifier.h"
#include "EGameLogic/StaticIDs/AttachmentTypes.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "View/tests/LiveSession.h"
#include "View/tests/PictureProbes.h"

namespace {

// The name of the model a clump shows ("" for none).
std::string BannerShown(Platform::Kit::Clump* clump) {
    const ED::CLoadedModel* model = clump != nullptr ? ED::GetLoadedModel(clump) : nullptr;
    return model != nullptr ? model->Name : "";
}

// Whether the frame lies in the clump's frame tree.
bool BannerFrameUnder(const Platform::Kit::Frame* frame, const Platform::Kit::Clump* clump) {
    const Platform::Kit::Frame* root = clump != nullptr ? clump->GetFrame() : nullptr;
    for (; frame != nullptr; frame = frame->GetParent()) {
        if (frame == root) return true;
    }
    return false;
}

TEST(MapViewBanner, TheCastlesBannerShowsHowManyTaxCollectorsAreOut) {
    Platform::Profile profile;
    if (!Platform::Gfx::GL::ContextProfile(nullptr, &profile))
        GTEST_SKIP() << "no EGL display: " << Platform::Gfx::GL::LastCreateError();
    MapViewTest::CLiveSession live;
    ASSERT_TRUE(live.Open(1600.0f, 1600.0f)) << live.Error.File << ": " << live.Error.Reason;
    const uint32_t castleId = live.Make("B_Castle", 1600.0f, 1600.0f);
    ASSERT_NE(castleId, 0u);
    std::vector<uint32_t> collectors;
    for (int i = 0; i < 6; ++i) {
        collectors.push_back(live.Make("U_TaxCollector", 1000.0f + 150.0f * static_cast<float>(i), 900.0f));
        ASSERT_NE(collectors.back(), 0u);
    }
    EGL::CEntity* castle = EGL::GetEntityManager()->LookupEntityByID(castleId);
    ASSERT_NE(castle, nullptr);
    const auto* limit = castle->GetBehavior<EGL::CLimitedAttachmentBehavior>();
    ASSERT_NE(limit, nullptr);
    const auto turns = [&](int count) { ASSERT_TRUE(live.Turns(count)); };
    turns(2);
    auto* keep = MapViewTest::CLiveSession::Shown<ED::CCastleBuilding>(castleId);
    ASSERT_NE(keep, nullptr);
    auto* banner = MapViewTest::FindBehaviour<ED::CLimitedAttachmentBannerBehavior>(keep);
    ASSERT_NE(banner, nullptr);
    // The banner shown, and where it hangs.
    const auto shown = [&] { return BannerShown(banner->GetBanner().GetClump()); };
    const auto hungOn = [&]() -> const Platform::Kit::Frame* {
        const Platform::Kit::Clump* clump = banner->GetBanner().GetClump();
        return clump != nullptr && clump->GetFrame() != nullptr ? clump->GetFrame()->GetParent() : nullptr;
    };

    EXPECT_EQ(shown(), "Banner_Large_Empty");
    const Platform::Kit::Frame* node = hungOn();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetHAnimNodeID(), 400);
    EXPECT_TRUE(BannerFrameUnder(node, keep->GetMainClump()));
    // Before the keep's front, east of its door.
    const Platform::Kit::Vec3 at = banner->GetBanner().GetClump()->GetFrame()->GetLTM()->pos;
    EXPECT_NEAR(at.x, 1600.0f + 280.0f, 1.0f);
    EXPECT_NEAR(at.y, 1600.0f - 250.0f, 1.0f);

    // Collectors go out one by one through the castle's limit: the
    // banner follows the count the logic offers.
    const auto attach = [&](uint32_t collector) {
        EGL::CEventEntityAttachment event(EGL::CLimitedAttachmentBehavior::kEventAttach,
                                          EGL::ATTACHMENT_WORKING_TAX_COLLECTORS, static_cast<int32_t>(collector));
        castle->HandleEvent(event);
    };
    const auto counts = [&] {
        EGL::SSlotArgsLimitedAttachment args;
        limit->CopyArgs(args);
        return std::pair{args.Current, args.Limit};
    };
    const char* const expected[] = {"Banner_Large_Occupied", "Banner_Large_Occupied", "Banner_Large_Occupied",
                                    "Banner_Large_Occupied", "Banner_Large_Full", "Banner_Large_Full"};
    for (size_t i = 0; i < collectors.size(); ++i) {
        attach(collectors[i]);
        turns(1);
        const int32_t out = static_cast<int32_t>(i < 5 ? i + 1 : 5);
        EXPECT_EQ(counts(), (std::pair{out, 5})) << "collector " << i;
        EXPECT_EQ(shown(), expected[i]) << "collector " << i;
    }
    EXPECT_FALSE(EGL::GetEntityManager()->LookupEntityByID(collectors[5])->ObservesEntity(
        EGL::ATTACHMENT_WORKING_TAX_COLLECTORS, castleId));

    // One comes back: some are out again.
    EGL::CEventEntityDetachment back(EGL::CLimitedAttachmentBehavior::kEventDetach,
                                     EGL::ATTACHMENT_WORKING_TAX_COLLECTORS, static_cast<int32_t>(collectors[0]));
    castle->HandleEvent(back);
    turns(1);
    EXPECT_EQ(counts().first, 4);
    EXPECT_EQ(shown(), "Banner_Large_Occupied");

    // The keep a level higher: the banner stands on the new keep.
    auto* upgradable = EGL::CastEntityToUpgradableBuilding(castle);
    ASSERT_NE(upgradable, nullptr);
    upgradable->SetUpgradeLevel(1);
    turns(3);
    EXPECT_EQ(BannerShown(keep->GetMainClump()), "B_Castle_Keep02");
    EXPECT_EQ(shown(), "Banner_Large_Occupied");
    node = hungOn();
    ASSERT_NE(node, nullptr);
    EXPECT_EQ(node->GetHAnimNodeID(), 400);
    EXPECT_TRUE(BannerFrameUnder(node, keep->GetMainClump()));

    // All come back: the bare pole.
    for (size_t i = 1; i < 5; ++i) {
        EGL::CEventEntityDetachment home(EGL::CLimitedAttachmentBehavior::kEventDetach,
                                         EGL::ATTACHMENT_WORKING_TAX_COLLECTORS, static_cast<int32_t>(collectors[i]));
        castle->HandleEvent(home);
    }
    turns(1);
    EXPECT_EQ(counts().first, 0);
    EXPECT_EQ(shown(), "Banner_Large_Empty");
}

}  // namespace
