#pragma once
// Atmosphere sets: a looping 2D background per set, and now and then one of
// the set's random sounds at the listener's place.  The handler's clock runs
// in 1/time-scale seconds (tenths at the game's time scale of 10).

#include "SoundLibrary/Handlers/SndHandlerFXBase.h"

class CSndResFxAtmoSet;

class CSndHandlerFXAtmo : public CSndHandlerFXBase {
public:
    CSndHandlerFXAtmo(CSndSystem& system, const std::string& configPath, int32_t timeScale);

    // The element's number, or 0 for an unknown set.
    uint32_t AddAtmoSet(const std::string& name, const SSndVector& position, const std::string& owner);
    void Update() override;
    void Clear() override { StopAndRemoveAll(); }

    // Now, in the handler's clock units.
    uint32_t Now() const;
    int32_t GetTimeScale() const { return m_TimeScale; }

private:
    void PlayRandomSound(CSndFXElementFXAtmo& element, const CSndResFxAtmoSet& set);
    // The time the next random sound may start after one ended now.
    uint32_t NextTime(const CSndResFxAtmoSet& set) const;

    int32_t m_TimeScale;
};
