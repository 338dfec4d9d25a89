// The sound entities of the sample data on a running logic: the sound
// points' events to the sound object, the ambient sounds' sound part and
// the music locations the sound asks the logic for.

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Entities/EntitySound.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/Entities/SoundEntities.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/Landscape/Landscape.h"
#include "EGameLogic/Services/DisplayServices.h"
#include "EGameLogic/Services/SoundInterface.h"
#include "GGlue/SampleData/tests/SampleLogicWorld.h"

namespace GGlue::SampleData {
namespace {

// What the logic posts to its sound object.
class CRecordingSound final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        if (auto* point = dynamic_cast<EGL::CEventSoundPoint*>(&event)) Points.push_back(*point);
    }
    std::vector<EGL::CEventSoundPoint> Points;
};

class SoundEntitiesOnSampleData : public CSampleLogicWorld {
protected:
    void SetUp() override {
        CSampleLogicWorld::SetUp();
        Hear(&m_Sound);
    }
    void TearDown() override {
        Hear(nullptr);
        CSampleLogicWorld::TearDown();
    }
    static void Hear(Tw::IPostEvent* sound) {
        EGL::SEntityServices services = EGL::GetEntityServices();
        services.Sound = sound;
        EGL::SetEntityServices(services);
    }

    CRecordingSound m_Sound;
};

TEST_F(SoundEntitiesOnSampleData, ASoundPointStartsOnceAndStopsOnceWhereItStands) {
    // A raised spot: the event's height is the ground's under the point.
    EGL::CLandscape& land = Logic().GetMapLandscape()->Get();
    const EGL::C2DVector at(3050.0f, 2949.0f);
    land.SetHeightInArea(at, EGL::C2DVector(-300, -300), EGL::C2DVector(300, 300), 0.0f, 2345);
    ASSERT_EQ(land.GetHeightAtPosition(at), 2345);

    const uint32_t id = Make("XS_ForestBirds", at.X, at.Y, 0);
    ASSERT_NE(id, 0u);
    ASSERT_EQ(m_Sound.Points.size(), 1u);
    const EGL::CEventSoundPoint on = m_Sound.Points[0];
    EXPECT_EQ(on.GetEventId(), 0x22004u);
    EXPECT_TRUE(on.On);
    EXPECT_EQ(on.SoundPointID, static_cast<int32_t>(id));
    EXPECT_STREQ(on.SoundName.c_str(), "XS_ForestBirds");
    EXPECT_STREQ(on.Tag.c_str(), "Forest");
    EXPECT_EQ(on.X, at.X);
    EXPECT_EQ(on.Y, at.Y);
    EXPECT_EQ(on.Z, 2345.0f);

    Entity(id)->Delete(false);
    ASSERT_EQ(m_Sound.Points.size(), 2u);
    const EGL::CEventSoundPoint off = m_Sound.Points[1];
    EXPECT_FALSE(off.On);
    EXPECT_EQ(off.SoundPointID, on.SoundPointID);
    EXPECT_STREQ(off.SoundName.c_str(), "XS_ForestBirds");
    EXPECT_STREQ(off.Tag.c_str(), "Forest");
    EXPECT_EQ(off.Z, 2345.0f);
    Turns(1);
    EXPECT_EQ(m_Sound.Points.size(), 2u);

    // The other sound types post nothing; without a sound object nothing
    // is posted (and nothing breaks).
    Make("XS_Stream", 1000.0f, 1000.0f, 0);
    EXPECT_STREQ(m_Sound.Points.back().Tag.c_str(), "Freezable");
    Make("XS_Ambient", 1000.0f, 1200.0f, 0);
    Make("XS_MusicTavern", 1000.0f, 1400.0f, 0);
    EXPECT_EQ(m_Sound.Points.size(), 3u);
    Hear(nullptr);
    const uint32_t silent = Make("XS_ForestBirds", 1500.0f, 1500.0f, 0);
    ASSERT_NE(silent, 0u);
    Entity(silent)->Delete(false);
    EXPECT_EQ(m_Sound.Points.size(), 3u);
}

// Made from a creator, an ambient sound is player 1's (its type's rules on
// players apply when it is set up from its type).
TEST_F(SoundEntitiesOnSampleData, AnAmbientSoundBelongsToPlayerOneAndReportsItsSize) {
    EGL::CEntityCreator creator;
    creator.EntityType = TypeOf("XS_Ambient");
    creator.Position = EGL::C2DVector(2000.0f, 2500.0f);
    creator.PlayerID = 3;
    creator.Scale = 1.5f;
    creator.Orientation = 1.0f;
    creator.Health = 7;
    const uint32_t id = Logic().CreateEntity(creator, false);
    auto* ambient = EntityAs<EGL::CAmbientSoundEntity>(id);
    ASSERT_NE(ambient, nullptr);
    EXPECT_EQ(ambient->PlayerID, 1);

    EGL::IEntitySound* sound = Logic().GetEntitiesSound()->GetEntitySound(id);
    ASSERT_EQ(sound, static_cast<EGL::IEntitySound*>(ambient));
    EGL::SEntitySoundData data;
    sound->GetSoundData(data);
    EXPECT_EQ(data.EntityID, static_cast<int32_t>(id));
    EXPECT_EQ(data.X, 2000.0f);
    EXPECT_EQ(data.Y, 2500.0f);
    EXPECT_FLOAT_EQ(data.Size, 150.0f);
    EXPECT_EQ(data.Level, 7);

    EGL::CEntityCreator back;
    back.Orientation = 2.0f;
    ambient->FillEntityCreator(back);
    EXPECT_EQ(back.EntityType, creator.EntityType);
    EXPECT_EQ(back.PlayerID, 1);
    EXPECT_EQ(back.Scale, 1.5f);
    EXPECT_EQ(back.Health, 7);
    EXPECT_EQ(back.Orientation, 0.0f);
    EXPECT_EQ(back.Position.X, 2000.0f);

    // Another sound entity has no sound part.
    EXPECT_EQ(Logic().GetEntitiesSound()->GetEntitySound(Make("XS_ForestBirds", 900.0f, 900.0f, 0)), nullptr);
}

TEST_F(SoundEntitiesOnSampleData, OnlyMusicLocationsNameTheirPlayList) {
    const uint32_t tavern = Make("XS_MusicTavern", 4200.0f, 3100.0f, 0);
    const uint32_t birds = Make("XS_ForestBirds", 4000.0f, 3000.0f, 0);
    ASSERT_NE(tavern, 0u);
    EGL::ISoundInterface& sound = *Logic().GetSoundInterface();
    std::vector<uint32_t> locations;
    sound.GetLocationSoundEntityIDs(locations);
    EXPECT_EQ(locations, std::vector<uint32_t>{tavern});
    float x = 0.0f, y = 0.0f;
    std::string music;
    ASSERT_TRUE(sound.GetLocationSoundMusic(tavern, x, y, music));
    EXPECT_EQ(x, 4200.0f);
    EXPECT_EQ(y, 3100.0f);
    EXPECT_EQ(music, "config\\sound\\playlistlocationtavern.xml");
    x = y = 7.0f;
    music = "left over";
    EXPECT_FALSE(sound.GetLocationSoundMusic(birds, x, y, music));
    EXPECT_EQ(x, 0.0f);
    EXPECT_EQ(y, 0.0f);
    EXPECT_EQ(music, "");

    // Saved and loaded, the entities are of their classes again.
    Reload();
    EXPECT_NE(EntityAs<EGL::CSoundLocationMusicEntity>(tavern), nullptr);
    EXPECT_NE(EntityAs<EGL::CSoundPointEntity>(birds), nullptr);
    ASSERT_TRUE(Logic().GetSoundInterface()->GetLocationSoundMusic(tavern, x, y, music));
    EXPECT_EQ(music, "config\\sound\\playlistlocationtavern.xml");
}

}  // namespace
}  // namespace GGlue::SampleData
