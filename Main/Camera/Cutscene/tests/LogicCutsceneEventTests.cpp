// The cutscene events of the game logic over a small logic: they find their
// entity by its script name and do nothing without it, delete it, and post
// their sounds only with a sound receiver and a sound.

#include <memory>
#include <vector>

#include "Camera/Cutscene/LogicCutsceneEvents.h"
#include "EGameLogic/Events/SoundEvents.h"
#include "EGameLogic/Testing/LogicTestWorld.h"

namespace {

using namespace LogicTest;

class CSoundRecorder final : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        Ids.push_back(event.GetEventId());
        if (auto* sound = dynamic_cast<EGL::CEventSound3d*>(&event)) Sound3d = *sound;
        if (auto* sound = dynamic_cast<EGL::CEventSound2d*>(&event)) Sound2d = *sound;
        if (auto* voice = dynamic_cast<EGL::CEventSoundVoice*>(&event)) Voice = *voice;
    }
    std::vector<uint32_t> Ids;
    EGL::CEventSound3d Sound3d;
    EGL::CEventSound2d Sound2d;
    EGL::CEventSoundVoice Voice;
};

class LogicCutsceneEventTest : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        SEntityServices services = GetEntityServices();
        services.Sound = &m_Sound;
        SetEntityServices(services);
        m_Hero = Create(TypeSettler, C2DVector(1200, 3400));
        ASSERT_NE(m_Hero, nullptr);
        m_Manager->RegisterScriptName("hero", m_Hero->GetID());
    }
    template <class T>
    std::unique_ptr<T> Event(const char* name) {
        auto event = std::make_unique<T>();
        event->SetName(name);
        return event;
    }

    CSoundRecorder m_Sound;
    CEntity* m_Hero = nullptr;
};

TEST_F(LogicCutsceneEventTest, SoundsArePostedOnlyWithASoundAndTheirEntity) {
    auto voice = Event<EGL::CCutsceneEventPlayVoice>("hero");
    voice->Execute();  // sound 0
    voice->SoundID = 7;
    voice->SetName("nobody");
    voice->Execute();
    EXPECT_TRUE(m_Sound.Ids.empty());
    voice->SetName("hero");
    voice->Execute();
    ASSERT_EQ(m_Sound.Ids, (std::vector<uint32_t>{0x22006}));
    EXPECT_EQ(m_Sound.Voice.X, 1200.0f);
    EXPECT_EQ(m_Sound.Voice.Y, 3400.0f);
    EXPECT_EQ(m_Sound.Voice.SoundID, 7u);

    auto sound3d = Event<EGL::CCutsceneEventPlaySound3d>("");
    sound3d->SoundID = 9;
    sound3d->SetPosition({10, 20, 30});
    sound3d->Execute();
    EXPECT_EQ(m_Sound.Sound3d.GetEventId(), 0x22002u);
    EXPECT_EQ(m_Sound.Sound3d.EmitterID, 0xFEEDu);
    EXPECT_TRUE(m_Sound.Sound3d.Start);
    EXPECT_EQ(m_Sound.Sound3d.Z, 30.0f);

    auto sound2d = Event<EGL::CCutsceneEventPlaySound2d>("");
    sound2d->SoundID = 4;
    sound2d->Pan = 0.25f;
    sound2d->Execute();
    EXPECT_EQ(m_Sound.Sound2d.Pan, 0.25f);
    EXPECT_TRUE(m_Sound.Sound2d.Play);
    EXPECT_EQ(m_Sound.Ids.size(), 3u);

    // Without a sound receiver nothing goes anywhere.
    SEntityServices services = GetEntityServices();
    services.Sound = nullptr;
    SetEntityServices(services);
    sound2d->Execute();
    EXPECT_EQ(m_Sound.Ids.size(), 3u);
}

TEST_F(LogicCutsceneEventTest, TheDeleteEventRemovesOnlyItsNamedEntity) {
    CEntity* other = Create(TypeSettler);
    Event<EGL::CCutsceneEventEntityDelete>("villain")->Execute();
    EXPECT_TRUE(m_Turn.Queued.empty());
    Event<EGL::CCutsceneEventEntityDelete>("hero")->Execute();
    ASSERT_EQ(m_Turn.Queued.size(), 1u);
    EXPECT_EQ(m_Turn.Queued[0], m_Hero);
    EXPECT_FALSE(other->IsRemoved());
    // Gone from the world, the name finds nothing any more.
    EXPECT_EQ(EGL::FindCutsceneEntity("hero"), nullptr);
}

}  // namespace
