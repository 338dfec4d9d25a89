#pragma once
// Static display entities that run their own update instead of the display
// behaviours and swap their whole model: ED::CSwitchEntity (the base: it
// swaps on request), ED::CLodEntity (a far model beyond 10,000 units from
// the camera) and ED::CSeasonEntity (shown only in a range of months, or
// only during the monsoon, fading in and out).

#include <cstdint>

#include "EDisplay/Services/DisplayEntities/DisplayStaticEntity.h"
#include "TwRwExt/Effects/Effect.h"

namespace ED {

class CSwitchEntity : public CDisplayStaticEntity {
public:
    static constexpr uint32_t kClassId = 0x0F7AEAA1u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void CreateModel(uint32_t modelOverride) override;
    // Only UpdateSwitch: the display behaviours are not updated.
    void Update(uint32_t turn, float time) override;
    virtual void UpdateSwitch(uint32_t turn, float time) { (void)turn, (void)time; }
    // The main clump made anew from the model.
    virtual void SwitchModel(uint32_t model);

protected:
    const CEntityProps* m_SwitchProps = nullptr;
};

class CLodEntity : public CSwitchEntity {
public:
    static constexpr uint32_t kClassId = 0x45D60011u;
    static constexpr uint64_t kSwitchDistanceSquared = 100000000ull;  // 10,000 units

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Model2 from the switch distance on (inclusive), Model nearer.
    void UpdateSwitch(uint32_t turn, float time) override;
    bool IsFarModelShown() const { return m_Far; }

private:
    bool m_Far = false;
};

// Whether a month (1 .. 12) lies in the range from `first` to `last`; a
// range with first >= last runs over the year's end (first == last: all
// year).
bool IsMonthInSeason(uint32_t month, uint32_t first, uint32_t last);

class CSeasonEntity : public CSwitchEntity {
public:
    static constexpr uint32_t kClassId = 0x9F6B60B1u;

    ~CSeasonEntity() override;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Season entities are never saved.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Copies the season props; out of season the clump leaves the world.
    void CreateModel(uint32_t modelOverride) override;
    void PrepareAtomicForPass(Platform::Kit::Atomic* atomic, int32_t pass) override;
    // Enters and leaves the season and fades over the fade time.
    void UpdateSwitch(uint32_t turn, float time) override;
    bool IsInSeason() const;

    bool IsShownInSeason() const { return m_InSeason; }
    float GetFadeValue() const { return m_Fade; }

private:
    void WriteSeasonParameters(Platform::Kit::Atomic* atomic) const;

    float m_FadeTime = 10.0f;
    uint32_t m_FirstMonth = 1;
    uint32_t m_LastMonth = 12;
    bool m_InSeason = true;
    float m_FadeStart = 0.0f;
    float m_Fade = 1.0f;
    bool m_MonsoonDependent = false;
    mutable TwRw::CEffectParameterHandle m_SeasonParameters;
};

}  // namespace ED
