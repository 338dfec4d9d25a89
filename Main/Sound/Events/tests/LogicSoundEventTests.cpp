// The logic's sound events over the sample data's cross table and effects,
// and the looped sounds with their save form.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "Sound/Testing/SoundTestFixture.h"
#include "SoundLibrary/Handlers/SndFXElement.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using ESndTest::SoundFixture;

class LogicSoundEvents : public SoundFixture {
protected:
    void Impact(const char* projectile, const char* impact, float x = 1000, float y = 1000) {
        EGL::CEventSoundImpact event(int32_t(projectiles.GetIDByName(projectile)),
                                     int32_t(impacts.GetIDByName(impact)), x, y, 0);
        sound->PostEvent(event);
    }
    void Sound3d(uint32_t emitter, const char* name, bool start, bool loop, float x = 1000, float y = 1000) {
        EGL::CEventSound3d event;
        event.SoundID = Sound(name);
        event.EmitterID = emitter;
        event.Start = start;
        event.Flag = loop;
        event.X = x;
        event.Y = y;
        event.Z = 10;
        sound->PostEvent(event);
    }
    size_t Playing() const { return System().fx.GetElementCount(); }
    std::string Save() {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            sound->SerializeLoopedSounds(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        }
        return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    }
    void Load(const std::string& text) {
        auto* stream = new Tw::CMemoryStream();
        stream->Write(text.data(), uint32_t(text.size()));
        stream->SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        sound->SerializeLoopedSounds(reader.get());
        reader->EndOfBlock();
    }
};

// The first entry of a projectile type decides; an empty name is silence;
// each impact sound plays once per frame; hidden impacts are not heard.
TEST_F(LogicSoundEvents, ImpactsFollowTheCrossTable) {
    Start();
    struct SCase {
        const char* projectile;
        const char* impact;
        size_t sounds;
    };
    const SCase cases[] = {
        {"Arrow", "Wood", 1},          // Impact_Wood
        {"Arrow", "Stone", 1},         // Impact_Stone
        {"Arrow", "Flesh", 0},         // empty in the first Arrow entry; the later one is not read
        {"CatapultStone", "Wood", 0},  // the projectile has entries, not this one
        {"Nothing", "Wood", 0},
    };
    for (const SCase& c : cases) {
        sound->Update(0, 0.0f);
        System().fx.StopByOwner("");
        System().Update();
        Impact(c.projectile, c.impact);
        EXPECT_EQ(Playing(), c.sounds) << c.projectile << " " << c.impact;
    }
    sound->Update(0, 0.0f);
    System().fx.StopByOwner("");
    System().Update();
    Impact("Arrow", "Wood");
    Impact("Arrow", "Wood");
    EXPECT_EQ(Playing(), 1u);
    sound->Update(0, 0.0f);
    Impact("Arrow", "Wood");
    EXPECT_EQ(Playing(), 2u);
    sound->Update(0, 0.0f);
    sound->SetControllingPlayer(1);
    logic.hidden = [](float, float, int32_t) { return true; };
    Impact("Arrow", "Stone");
    EXPECT_EQ(Playing(), 2u);
}

TEST_F(LogicSoundEvents, LoopsFollowTheirEmitters) {
    Start();
    sound->SetControllingPlayer(1);
    logic.hidden = [](float x, float, int32_t) { return x < 500; };
    // A one-shot where the player does not see is not played; a loop there
    // is kept (and started).
    Sound3d(5, "SOUND_THUNDER", true, false, 400);
    EXPECT_EQ(Playing(), 0u);
    Sound3d(7, "SOUND_FIRE_LOOP", true, true, 400);
    ASSERT_EQ(sound->GetLoopedSounds().count(7), 1u);
    EXPECT_EQ(sound->GetLoopedSounds().at(7).Name, "SOUND_FIRE_LOOP");
    // A new loop of the emitter replaces its old one.
    Listen(1000, 1000);
    Sound3d(7, "SOUND_FIRE_LOOP", true, true);
    const uint32_t handle = sound->GetLoopedSounds().at(7).Handle;
    ASSERT_NE(handle, 0u);
    EXPECT_EQ(System().fx.GetElement(handle)->loopMode, 1u);
    Sound3d(7, "SOUND_AMBIENT_FOREST", true, true);
    EXPECT_EQ(System().fx.GetElementState(handle), uint32_t(SND_ELEMENT_REMOVE));
    // A stop without a loop does nothing; a stop ends the loop.
    Sound3d(8, "SOUND_FIRE_LOOP", false, true);
    EXPECT_EQ(sound->GetLoopedSounds().size(), 1u);
    const uint32_t second = sound->GetLoopedSounds().at(7).Handle;
    Sound3d(7, "", false, false);
    EXPECT_TRUE(sound->GetLoopedSounds().empty());
    EXPECT_EQ(System().fx.GetElementState(second), uint32_t(SND_ELEMENT_REMOVE));
    // A start while no logic is attached stops the emitter's loop.
    Sound3d(9, "SOUND_FIRE_LOOP", true, true);
    ASSERT_EQ(sound->GetLoopedSounds().size(), 1u);
    sound->SetGameLogic(nullptr);
    Sound3d(9, "SOUND_FIRE_LOOP", true, true);
    EXPECT_TRUE(sound->GetLoopedSounds().empty());
    // Blocked events are dropped.
    sound->SetGameLogic(&logic);
    sound->SetEventsBlocked(true);
    Sound3d(9, "SOUND_FIRE_LOOP", true, true);
    EXPECT_TRUE(sound->GetLoopedSounds().empty());
}

// Saved loops come back in key order with their names and places, heard
// again once audible; the loops that played before the load are stopped,
// so that none plays twice or for ever.
TEST_F(LogicSoundEvents, SavedLoopsComeBackOnceAndOnlyWhereHeard) {
    Start();
    Sound3d(30, "SOUND_FIRE_LOOP", true, true, 1200, 900);
    Sound3d(4, "SOUND_AMBIENT_FOREST", true, true, 1100, 1000);
    Sound3d(17, "SOUND_FIRE_LOOP", true, true, 9000, 9000);
    const std::string saved = Save();
    EXPECT_LT(saved.find("<UniqueID>4<"), saved.find("<UniqueID>17<"));
    EXPECT_LT(saved.find("<UniqueID>17<"), saved.find("<UniqueID>30<"));
    const uint32_t before = sound->GetLoopedSounds().at(30).Handle;
    ASSERT_NE(before, 0u);
    Load(saved);
    EXPECT_EQ(System().fx.GetElementState(before), uint32_t(SND_ELEMENT_REMOVE));
    ASSERT_EQ(sound->GetLoopedSounds().size(), 3u);
    const ESnd::SLoopedSound& fire = sound->GetLoopedSounds().at(30);
    EXPECT_EQ(fire.Name, "SOUND_FIRE_LOOP");
    EXPECT_FLOAT_EQ(fire.X, 1200);
    EXPECT_FLOAT_EQ(fire.Y, 900);
    EXPECT_FLOAT_EQ(fire.Z, 10);
    for (const auto& [key, record] : sound->GetLoopedSounds()) EXPECT_EQ(record.Handle, 0u) << key;
    // Heard where the view is; the far one waits.
    display.inView = [](float x, float, float) { return x < 5000; };
    sound->Update(1, 0.1f);
    EXPECT_NE(sound->GetLoopedSounds().at(30).Handle, 0u);
    EXPECT_NE(sound->GetLoopedSounds().at(4).Handle, 0u);
    EXPECT_EQ(sound->GetLoopedSounds().at(17).Handle, 0u);
    size_t fires = 0;
    for (uint32_t number = 1; number < System().fx.GetNextNumber(); ++number) {
        const CSndFXElementBase* element = System().fx.GetElement(number);
        if (element != nullptr && element->state == SND_ELEMENT_PLAYING && element->position.x == 1200.0f) ++fires;
    }
    EXPECT_EQ(fires, 1u);
    sound->StopLoopedSounds();
    EXPECT_TRUE(sound->GetLoopedSounds().empty());
}

TEST_F(LogicSoundEvents, TwoDSoundPointAndVoiceEvents) {
    Start();
    EGL::CEventSound2d quiet(Sound("Gui_Click"), 1, false);
    sound->PostEvent(quiet);
    EXPECT_EQ(System().fx2D.GetElementCount(), 0u);
    EGL::CEventSound2d click(Sound("Gui_Click"), 1, true, 0.25f);
    sound->PostEvent(click);
    ASSERT_EQ(System().fx2D.GetElementCount(), 1u);

    EGL::CEventSoundPoint point;
    point.On = true;
    point.SoundPointID = 7;
    point.SoundName = "Birds";
    point.X = 1000;
    point.Y = 1000;
    sound->PostEvent(point);
    EXPECT_EQ(System().soundPoint.FindByOwner("SoundPoint_7").size(), 1u);
    EXPECT_EQ(sound->GetEventSoundPoints().count(7), 1u);
    point.On = false;
    sound->PostEvent(point);
    EXPECT_TRUE(sound->GetEventSoundPoints().empty());
    const std::vector<uint32_t> stopped = System().soundPoint.FindByOwner("SoundPoint_7");
    ASSERT_EQ(stopped.size(), 1u);
    EXPECT_EQ(System().soundPoint.GetElementState(stopped[0]), uint32_t(SND_ELEMENT_REMOVE));

    // A voice needs both interfaces.
    EGL::CEventSoundVoice voice(1000, 1000, Sound("Greeting"));
    sound->SetDisplaySoundInterface(nullptr);
    sound->PostEvent(voice);
    EXPECT_TRUE(System().speech.FindByOwner("Voice3d").empty());
    sound->SetDisplaySoundInterface(&display);
    sound->PostEvent(voice);
    EXPECT_EQ(System().speech.FindByOwner("Voice3d").size(), 1u);
}

}  // namespace
