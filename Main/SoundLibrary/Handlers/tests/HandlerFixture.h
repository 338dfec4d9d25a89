/*
 * Gives the handler tests a running sound library whose files, descriptions and random draws are
 * all fixed in advance. SetUp installs the scripted source, puts the files into the host, starts
 * the system and loads one description file into each manager. Tests then script draws through
 * random.Set and read results through the helpers, which take channel handles. TearDown undoes
 * this in reverse, with the random source put back last.
 */
#pragma once
// A sound library with description files loaded, the default volume rules
// (sound configuration without values), the listener at the origin and a
// scripted random source.

#include <vector>

#include "Platform/Audio/Testing/SoundFiles.h"
#include "SoundLibrary/Handlers/SndRandom.h"
#include "SoundLibrary/Testing/SndTestRig.h"

// Hands out its values in turn, over and over; seeding changes nothing.
class CScriptedRandom final : public ISndRandom {
public:
    // The music player seeds from the clock before each choice; acting on that would upset the
    // scripted order.
    void Seed(uint32_t) override {}
    uint32_t Next() override {
        // The list must not be empty, as the modulo would then divide by zero. With {3, 8} the
        // draws run 3, 8, 3, 8.
        const uint32_t value = values[next % values.size()];
        ++next;
        return value;
    }
    void Set(std::vector<uint32_t> sequence) {
        values = std::move(sequence);
        // A new sequence starts from its first value, however many draws went before.
        next = 0;
    }

    std::vector<uint32_t> values{0};
    size_t next = 0;
};

// The gaps are deliberate test cases: Sword takes its volume, priority and circles from its
// category, Mute and Nameless have no file, and Zero has no volume. Tests ask for these names in
// upper case. Several tests count on the numbers, so a change here shifts their expected values.
inline const char* kHandlerDescriptions = R"(<Sounds>
  <FXCategory><Name>Weapons</Name><Volume>80</Volume><Priority>250</Priority>
    <InnerSoundCircleSize>5</InnerSoundCircleSize><OuterSoundCircleSize>40</OuterSoundCircleSize></FXCategory>
  <FX><Name>Sword</Name><Category>weapons</Category><FileName>tone.wav</FileName></FX>
  <FX><Name>Step</Name><Volume>50</Volume><Priority>10</Priority><OuterSoundCircleSize>40</OuterSoundCircleSize>
    <FileName>tone.wav</FileName></FX>
  <FX><Name>Mute</Name><OuterSoundCircleSize>40</OuterSoundCircleSize></FX>
  <FX2D><Name>Click</Name><Volume>60</Volume><FileName>short.wav</FileName><FileName>tone.wav</FileName></FX2D>
  <FX2D><Name>Voice</Name><Volume>50</Volume><FileName>speech\voice.mp3</FileName></FX2D>
  <FX2D><Name>Zero</Name><FileName>tone.wav</FileName></FX2D>
  <FXSoundPoint><Name>Brook</Name><Volume>100</Volume><RepeatMin>2</RepeatMin><RepeatMax>5</RepeatMax>
    <OuterSoundCircleSize>40</OuterSoundCircleSize><FileName>short.wav</FileName></FXSoundPoint>
  <FXSoundPoint><Name>Drip</Name><Volume>100</Volume><OuterSoundCircleSize>40</OuterSoundCircleSize>
    <FileName>short.wav</FileName></FXSoundPoint>
  <FXSoundPoint><Name>Bell</Name><Volume>100</Volume><Resistance>true</Resistance><Loopable>true</Loopable>
    <OuterSoundCircleSize>40</OuterSoundCircleSize><FileName>tone.wav</FileName></FXSoundPoint>
  <FXSoundPoint><Name>Mill</Name><Volume>100</Volume><Loopable>true</Loopable>
    <OuterSoundCircleSize>40</OuterSoundCircleSize><FileName>tone.wav</FileName></FXSoundPoint>
  <FXAtmoSet><Name>Forest</Name><FileName>forest.wav</FileName><Volume>60</Volume><Priority>5</Priority>
    <SoundDelayMin>2</SoundDelayMin><SoundDelayMax>5</SoundDelayMax>
    <FXAtmoSetSound><FileName>short.wav</FileName><VolumeMin>10</VolumeMin><VolumeMax>50</VolumeMax></FXAtmoSetSound>
    <FXAtmoSetSound><FileName>bird.wav</FileName><VolumeMin>40</VolumeMin><VolumeMax>40</VolumeMax></FXAtmoSetSound>
  </FXAtmoSet>
  <FXAtmoSet><Name>Still</Name><SoundDelayMin>3</SoundDelayMin><SoundDelayMax>3</SoundDelayMax>
    <FXAtmoSetSound><FileName>short.wav</FileName><VolumeMin>50</VolumeMin><VolumeMax>50</VolumeMax></FXAtmoSetSound>
  </FXAtmoSet>
  <FXAtmoSet><Name>Backwards</Name><SoundDelayMin>6</SoundDelayMin><SoundDelayMax>2</SoundDelayMax>
    <FXAtmoSetSound><FileName>short.wav</FileName><VolumeMin>50</VolumeMin><VolumeMax>50</VolumeMax></FXAtmoSetSound>
  </FXAtmoSet>
  <FXSpeech><Name>Hello</Name><Volume>100</Volume><FileName>hello.wav</FileName>
    <OuterSoundCircleSize>1000</OuterSoundCircleSize></FXSpeech>
  <FXSpeech><Name>Nameless</Name></FXSpeech>
</Sounds>)";

// Each test gets a fresh system and a fresh script, which draws 0 until Set is called.
class SndHandlerTest : public SndLibraryTest {
protected:
    CScriptedRandom random;
    ISndRandom* previousRandom = nullptr;

    void SetUp() override {
        SndLibraryTest::SetUp();
        // The earlier source is remembered so that TearDown can put it back.
        previousRandom = SetSndRandom(&random);
        namespace T = Platform::Audio::Testing;
        // The files must be in the host before Start and the LoadDescriptions calls ask for them
        // by name.
        host.Put("Empty.xml", kEmptyAudioXml);
        host.Put("forest.wav", T::MakeToneWav(100));
        host.Put("bird.wav", T::MakeToneWav(100));
        host.Put("hello.wav", T::MakeToneWav(300));
        // The content is an ordinary WAV tone; the .mp3 name is what makes the 2D handler stream
        // it.
        host.Put("speech\\voice.mp3", T::MakeToneWav(300));
        host.Put("Sounds.xml", kHandlerDescriptions);
        Start("Empty.xml");
        CSndSystem& s = System();
        s.categoryManager.LoadDescriptions("Sounds.xml");
        s.fxManager.LoadDescriptions("Sounds.xml");
        s.fx2DManager.LoadDescriptions("Sounds.xml");
        s.soundPointManager.LoadDescriptions("Sounds.xml");
        s.atmoSetManager.LoadDescriptions("Sounds.xml");
        s.speechManager.LoadDescriptions("Sounds.xml");
    }
    void TearDown() override {
        SndLibraryTest::TearDown();
        // The installed source is a member of this fixture, so it must be replaced before the
        // fixture is destroyed. It stays in place during the base class's shutdown.
        SetSndRandom(previousRandom);
    }

    // Valid only while a system is running, since the pointer is not checked.
    CSndSystem& System() { return *GetSndSystem(); }
    CSndChannelBase* Channel(uint32_t handle) { return Handler().GetChannel(handle); }
    // Answers the volume given to the channel, which muting leaves alone. A channel that is gone
    // gives -1, which no real volume equals, so a comparison fails instead of crashing.
    float VolumeOf(uint32_t handle) {
        CSndChannelBase* channel = Channel(handle);
        return channel != nullptr ? channel->GetVolume() : -1.0f;
    }
    // The volume the sound system plays the channel at (0 while muted).
    float HeardOf(uint32_t handle) {
        CSndChannelBase* channel = Channel(handle);
        float volume = -1.0f;
        // Asks the audio backend rather than the channel, so the mute is included.
        if (channel != nullptr) audio->SampleVolumePan(channel->GetSample(), &volume, nullptr);
        return volume;
    }
    std::string FileOf(uint32_t handle) {
        CSndChannelBase* channel = Channel(handle);
        return channel != nullptr ? channel->GetResource()->GetName() : "";
    }
    // The listener moves along x only, so its distance from a sound at the origin is the size of
    // x. Sounds react at the next Update.
    void MoveListener(float x) { System().listener.SetCamera({x, 0, 0}, {0, 0, 1}, {0, 1, 0}, 1.0f); }
};
