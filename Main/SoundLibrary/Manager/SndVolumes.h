#pragma once
// The volume a sound is played at: the requested volume by the kind of
// sound, the listener's view factor and whether speech plays, times the
// global factor (0 while muted).  Muting silences the sound manager's
// channels and keeps them running: the handlers give their channels the
// mixed volume, and the channels hold it for when they are heard again.

#include <cstdint>
#include <string>

class CSndCameraBase;

enum ESndVolumeKind : uint32_t { SND_KIND_MUSIC = 0, SND_KIND_AMBIENT = 1, SND_KIND_FX = 2, SND_KIND_SPEECH = 3 };

class alignas(16) CSndVolumes {
public:
    // Reads section "Volumes" of the sound configuration.  The listener
    // gives the view factor, `speechActive` whether speech plays (either may
    // be null: factor 1, no speech).
    CSndVolumes(const std::string& configPath, const CSndCameraBase* listener, const bool* speechActive);

    // The volume heard: the mixed one, or 0 while muted.
    float Compute(float volume, uint32_t kind, uint8_t priority, bool cameraScaling) const;
    // The volume as mixed, whether muted or not: what a channel is given.
    float Mix(float volume, uint32_t kind, uint8_t priority, bool cameraScaling) const;

    // Also mutes the sound manager's channels.
    void SetMute(bool mute);
    bool IsMuted() const { return m_Mute; }
    // Held to 0..1; a value that is not a number is refused.
    void SetGlobalFactor(float factor);
    // The factor as set, whether muted or not.
    float GetGlobalFactor() const { return m_GlobalFactor; }

    // Multipliers in percent.
    float musicLow = 80, musicHigh = 100, speechMusic = 20;
    float ambientLow = 20, ambientHigh = 100, speechAmbient = 10;
    float speech = 100, speechFxLow = 20, speechFxHighest = 80;
    int32_t speechFxThreshold = 250;

private:
    const CSndCameraBase* m_Listener;
    const bool* m_SpeechActive;
    bool m_Mute = false;
    float m_GlobalFactor = 1.0f;
};
