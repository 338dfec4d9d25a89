#pragma once
// EGL::CCathedral: the special upgradable building that holds sermons.
// Once per month, when the cathedral is intact and its priest is ready, a
// sermon can start; the priest runs it and ends it with an event.

#include <cstdint>

#include "EGameLogic/Buildings/SpecialUpgradableBuilding.h"

namespace EGL {

class CBehavior;

enum ECathedralEvent : uint32_t {
    EVENT_START_SERMON = 0x2004A,  // to the priest
    EVENT_SERMON_ENDED = 0x2004D,  // to the cathedral
    EVENT_SERMON_OVER = 0x20067,   // to the priest
};

// The priest as the cathedral asks him before a sermon.
class IPriest {
public:
    virtual ~IPriest() = default;
    virtual bool IsReadyForSermon() const = 0;
};

class CCathedral : public CSpecialUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0x3F218DF3u;
    static constexpr uint32_t kPriestBehaviorClassId = 0x6FD34AB3u;

    CCathedral();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;
    int32_t GetWorkerLimit() const override { return 1; }
    void GetKnockDownCompensation(CGoodAmounts& out) const override { out.Amounts.clear(); }
    // No upgrade during a sermon; no settler limit.
    bool CanStartUpgradeNow() const override;
    void NotifyStoreHouseOfUpgrade() override {}
    void ReleaseWorkersForUpgrade() override {}
    bool IgnoresSettlerLimitForUpgrade() const override { return true; }

    // The props' limit of the level (clamped to the last entry); 0 without
    // limits.
    uint32_t GetSermonSettlerLimit() const;
    bool CanSermonBeActivated() const;
    void StartSermon();
    // Months since the game began (0 without seasons).
    static int32_t GetCurrentMonth();
    // The entity's priest behavior; null when none.
    static CBehavior* GetPriestBehavior(const CEntity& entity);

    bool SermonActive = false;
    int32_t LastSermonMonth = -1;
    uint32_t SettlersInSermon = 0;

private:
    void HandleEventSermonEnded(Tw::CEvent& event);
    CEntity* GetPriest() const;
};

// Null for null and for entities of other classes.
CCathedral* CastToCathedral(CEntity* entity);

}  // namespace EGL
