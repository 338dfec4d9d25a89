// The display's sounds through the sound object: the sample's talking head
// speaks its animation's voice as a speech line of the sound object, and
// its voice is cut when the head goes.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "Sound/Object/DisplaySoundBridge.h"
#include "Sound/Testing/SoundTestFixture.h"
#include "SoundLibrary/Handlers/SndFXElement.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

class DisplaySoundBridge : public ESndTest::SoundFixture {
protected:
    void SetUp() override {
        SoundFixture::SetUp();
        ED::CFacialActorCache::Get().Clear();
    }
    void TearDown() override {
        ED::SetDisplaySound(nullptr);
        ED::CFacialActorCache::Get().Clear();
        SoundFixture::TearDown();
    }
};

TEST_F(DisplaySoundBridge, TheSampleTalkingHeadSpeaksItsVoiceAndFallsSilentWhenItGoes) {
    Start();
    ESnd::CDisplaySoundBridge bridge(*sound);
    ED::SetDisplaySound(&bridge);
    Tw::CIDManager actors{ED::kFacialActorsIDManagerKey};
    const uint32_t actor = actors.RegisterID("D_TalkingHead");
    std::vector<uint32_t> lines;
    {
        // The sample actor read from the data; no model to move.
        ED::CFacialAnimationInstance head(actor, "Idle", nullptr);
        ASSERT_NE(head.GetActor(), nullptr);
        head.Update(1, 0.1f);
        lines = System().fx2D.FindByOwner("ImportantStuff");
        ASSERT_EQ(lines.size(), 1u);
        const CSndFXElementBase* line = System().fx2D.GetElement(lines.front());
        ASSERT_NE(line, nullptr);
        EXPECT_NE(System().fx2DManager.FindRes("VOICES\\D_TALKINGHEAD\\IDLE.MP3"), nullptr);
        EXPECT_EQ(System().fx2D.GetElementState(lines.front()), uint32_t(SND_ELEMENT_PLAYING));
        // Running on: no second line.
        head.Update(2, 0.2f);
        EXPECT_EQ(System().fx2D.FindByOwner("ImportantStuff"), lines);
    }
    EXPECT_EQ(System().fx2D.GetElementState(lines.front()), uint32_t(SND_ELEMENT_REMOVE));

    // Without the bridge the head is silent.
    ED::SetDisplaySound(nullptr);
    System().Update();
    ED::CFacialAnimationInstance silent(actor, "Idle", nullptr);
    silent.Update(3, 0.3f);
    EXPECT_TRUE(System().fx2D.FindByOwner("ImportantStuff").empty());
}

}  // namespace
