#pragma once
// The effect options: up to 23 named on/off switches.  Techniques name the
// options they need in their string annotations ("name" or "+name": on,
// "-name": off); every effect uses the first technique whose options agree.
// The effect manager reads the mask and the change counter directly.

#include <cstdint>

#include "TwLib/IDManager/IDManager.h"

namespace TwRw {

// IDs 1 to 23; 0 is the invalid ID.
inline constexpr uint32_t kMaxEffectOptionEntries = 24;

class IEffectOptions {
public:
    virtual ~IEffectOptions() = default;
    virtual void Release() { delete this; }
    // The option's ID, registering a new name while there is room; 0 when
    // there is none (or for an empty name).
    virtual uint32_t GetOptionID(const char* name) = 0;
    // value > 0 switches on, 0 off, < 0 toggles; answers the new mask when
    // switched on, 0 when switched off or unknown.
    virtual int32_t SetOption(const char* name, int32_t value) = 0;
    virtual bool IsOptionSet(const char* name) = 0;

    uint32_t m_Mask = 0;
    uint32_t m_ChangeCounter = 1;
};

class CEffectOptions final : public IEffectOptions {
public:
    uint32_t GetOptionID(const char* name) override;
    int32_t SetOption(const char* name, int32_t value) override;
    bool IsOptionSet(const char* name) override;

    Tw::CIDManager m_Names;
};

}  // namespace TwRw
