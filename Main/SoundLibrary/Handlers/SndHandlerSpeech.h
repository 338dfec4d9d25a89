#pragma once
// Spoken lines as 3D sounds.  While any line plays the handler's active
// flag (kept in the root, where the volume rules read it) is set, and
// music, ambience and effects duck under it.  A line plays at one volume
// from its start: its own circles from the listener and the speech rule of
// the volume settings; it ends when the listener leaves its outer circle.

#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

class CSndHandlerSpeech : public CSndHandlerFXBase {
public:
    // Reads "speech_priority" of section "Speech" (default 2).
    CSndHandlerSpeech(CSndSystem& system, const std::string& configPath);

    // The element's number, or 0 when the line is unknown, has no file or
    // gets no channel.
    uint32_t PlaySpeech(const std::string& name, const SSndVector& position, const std::string& owner);
    void StopSpeechByOwner(const std::string& owner);
    void Update() override;
    void Clear() override { StopAndRemoveAll(); }

    bool IsActive() const;
    uint8_t GetSpeechPriority() const { return m_SpeechPriority; }

private:
    float LineVolume(const CSndFXElementBase& element) const;

    uint8_t m_SpeechPriority;
};
