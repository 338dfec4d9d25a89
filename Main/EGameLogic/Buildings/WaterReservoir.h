#pragma once
// EGL::CWaterReservoir: a building without workers that holds water in its
// out-stock and serves as a hygiene provider.  A newly built reservoir
// starts full; one read from a saved game keeps the water it had.  It tells
// a visitor asking for its hygiene task list the props' "HygieneTL".

#include <cstdint>

#include "EGameLogic/Buildings/UpgradableBuilding.h"
#include "EGameLogic/Buildings/UpgradableBuildingProps.h"

namespace Tw {
class CEvent;
}

namespace EGL {

class CWaterReservoirProps : public CUpgradableBuildingProps {
public:
    static constexpr uint32_t kClassId = 0xC8E83D7Au;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t HygieneTL = 0;
};

class CWaterReservoir : public CWorkerLessUpgradableBuilding {
public:
    static constexpr uint32_t kClassId = 0xE90C414Au;
    // The hygiene need's question for the provider's task list.
    static constexpr uint32_t kEventHygieneTaskList = 0x20031;

    CWaterReservoir();

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Props of another class delete the reservoir.
    void InitEntityFromProperties() override;
    void InitEntityAfterLoad() override;

    // The props' hygiene task list, 0 without reservoir props.
    uint32_t GetHygieneTaskList() const;

private:
    void CheckReservoirProps();
    void HandleEventHygieneTaskList(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
};

}  // namespace EGL
