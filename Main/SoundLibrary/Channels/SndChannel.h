#pragma once
// A channel: one sound playing on the sound system, a 2D channel with a pan
// or a 3D channel at a position.  Owned by the sound manager; the handlers
// reach channels only through CSndChannelHandler's handles.

#include <cstdint>
#include <memory>

#include "Platform/Audio/Audio.h"
#include "SoundLibrary/Config/SndFile.h"

class CSndResBase;
class CSndFade;

// Channel categories (the pools of the sound manager).
enum ESndCategory : uint32_t { SND_CAT_FX = 0, SND_CAT_SPEECH = 1, SND_CAT_MUSIC = 2, SND_CAT_AMBIENT = 3 };
// Channel flags.
enum ESndChannelFlag : uint8_t { SND_FLAG_STARTED = 1, SND_FLAG_KEEP_WHILE_SILENT = 2, SND_FLAG_MUTED = 4 };

struct SSndVector {
    float x = 0, y = 0, z = 0;
};

class alignas(16) CSndChannelBase {
public:
    CSndChannelBase(Platform::Audio::Driver driver, CSndResBase* resource, uint32_t category, uint8_t priority,
                    float volume, uint32_t loopMode, uint8_t flags);
    virtual ~CSndChannelBase();
    CSndChannelBase(const CSndChannelBase&) = delete;
    CSndChannelBase& operator=(const CSndChannelBase&) = delete;

    virtual void Update();
    virtual void Play(bool keepVolume, float volume);
    virtual bool Pause();
    virtual void Resume();
    virtual bool Stop();
    virtual void RaiseRate();
    virtual void LowerRate();
    virtual void VolumeUp();
    virtual void VolumeDown();
    // Makes the sound system's handles again (after a Release).
    virtual void Load();
    // Gives the handles back, keeping the status they had.
    virtual void Release();

    void SetLoop(uint32_t mode);
    // The channel's volume, held to 0..1; while the channel is muted it
    // plays at 0 and keeps this volume for when it is heard again.
    void SetVolume(float volume);
    float GetVolume() const { return m_Level; }
    // Held to 0..1 (0.5 the centre); kept over a reload.
    void SetPan(float pan);
    // A muted channel plays on at volume 0 (flag SND_FLAG_MUTED).
    void SetMuted(bool muted);
    bool IsPlaying() const;
    bool IsFinished() const;

    CSndResBase* GetResource() const { return m_Resource; }
    uint8_t GetPriority() const { return m_Priority; }
    void SetPriority(uint8_t priority) { m_Priority = priority; }
    uint32_t GetCategory() const { return m_Category; }
    uint32_t GetLoopMode() const { return m_LoopMode; }
    float GetSetVolume() const { return m_Volume; }
    uint32_t GetSavedStatus() const { return m_SavedStatus; }
    bool IsValid() const { return m_Valid; }
    bool IsStream() const;
    uint8_t GetFlags() const { return m_Flags; }
    void SetFlags(uint8_t flags) { m_Flags = flags; }
    Platform::Audio::Sample GetSample() const { return m_Sample; }
    Platform::Audio::Stream GetStream() const { return m_Stream; }
    void SetDriver(Platform::Audio::Driver driver) { m_Driver = driver; }
    CSndFade* GetFade() const { return m_Fade.get(); }
    void SetFade(std::unique_ptr<CSndFade> fade);

protected:
    CSndResBase* m_Resource;
    uint8_t m_Priority;
    uint32_t m_Category;
    uint32_t m_LoopMode;
    float m_Volume;
    float m_Level;
    float m_Pan = 0.5f;
    uint32_t m_SavedStatus = 0;
    Platform::Audio::Sample m_Sample = nullptr;
    Platform::Audio::Stream m_Stream = nullptr;
    SndFileHandle m_File = kSndNoFile;
    bool m_Valid = true;
    uint8_t m_Flags;
    Platform::Audio::Driver m_Driver;
    std::unique_ptr<CSndFade> m_Fade;

private:
    // Hands the volume (0 while muted) and the pan to the sample.
    void Apply();
};

class CSndChannel2D : public CSndChannelBase {
public:
    CSndChannel2D(Platform::Audio::Driver driver, CSndResBase* resource, uint32_t category, float pan, uint8_t priority,
                  float volume, uint32_t loopMode, uint8_t flags);
};

class CSndChannel3D : public CSndChannelBase {
public:
    // Distance B 0 keeps the sound system's own distances; else the larger
    // of A and B is the maximum, the smaller the minimum distance.
    CSndChannel3D(Platform::Audio::Driver driver, CSndResBase* resource, uint32_t category, const SSndVector& position,
                  float distanceA, float distanceB, uint8_t priority, float volume, uint32_t loopMode, uint8_t flags);

    // Also places the new handles where the old ones were.
    void Load() override;
    const SSndVector& GetPosition() const { return m_Position; }

private:
    void Apply3D();

    SSndVector m_Position;
    float m_DistanceA;
    float m_DistanceB;
};

// The value held to 0..1 (0 for one that is not a number).
float SndUnitRange(float value);

// The gain of a 3D sample by distance: (max - distance) / (max - min) beyond
// the minimum distance, 0 at or inside it and when the distances are equal.
float SndFalloff(Platform::Audio::Sample sample, float distance, float rolloff, float minDistance,
                 float maxDistance);
