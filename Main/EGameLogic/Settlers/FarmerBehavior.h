#pragma once
// EGL::CFarmerBehavior: the worker of a farm.  A crop farm's farmer walks to
// the nearest ripe field of its category, harvests it and carries the crop
// home.  A farm with a pasture type breeds animals instead: its farmer
// harvests the animals standing in the farm's pastures, first fetches
// medicine from a provider to cure a pasture with an ill animal, then brings
// water to pastures that have run dry.  When nothing is to be done the
// farmer tells its workplace (and the map script) what is missing.
//
// EGL::CFarmerBehaviorProps: the task lists of each errand, the category of
// the fields, the harvest's duration, and what counts as medicine.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Settlers/OuterRimBaseBehavior.h"

namespace EGL {

class CBuilding;
class CFarmerBuildingProperties;
class CPasture;

class CFarmerBehaviorProps : public CWorkerBehaviorProps {
public:
    static constexpr uint32_t kClassId = 0x99CF3144u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t FindFieldTaskList = 0;
    uint32_t WorkTaskList = 0;
    uint32_t FieldCategory = 0;  // entity category
    uint32_t HarvestDurationInThousands = 0;
    uint32_t FetchMedicineTL = 0;
    uint32_t MedicineGoodCatgory = 0;       // good category
    uint32_t MedicineProviderCategory = 0;  // entity category
    uint32_t FetchWaterTL = 0;
};

class CFarmerBehavior : public COuterRimBaseBehavior {
public:
    static constexpr uint32_t kClassId = 0xAF5F2994u;
    // The field link ended; the animal worked left its pasture.
    static constexpr uint32_t kEventFieldLinkEnded = 0x20034;
    static constexpr uint32_t kEventFieldLeft = 0x1100B;
    // The ill pasture's link ended (the pasture hears it).
    static constexpr uint32_t kEventIllPastureLinkEnded = 0x13003;
    static constexpr uint32_t kEventIllAnimalLinkEnded = 0x200B7;
    static constexpr uint32_t kEventMedicineProviderLinkEnded = 0x200B8;
    static constexpr uint32_t kEventWaterProviderLinkEnded = 0x200B9;
    static constexpr uint32_t kEventWaterPastureLinkEnded = 0x200BA;
    // Task-history states of an idle farmer.
    static constexpr int32_t kIdleNothingToHarvest = 2;
    static constexpr int32_t kIdleBuildingStopped = 4;
    static constexpr int32_t kIdleNoStoreHouse = 13;
    static constexpr int32_t kIdleNoMedicine = 14;
    static constexpr int32_t kIdleNoWater = 15;
    // The field in the work is checked again this often.
    static constexpr int32_t kValidationInterval = 20;
    // The farmer starts its work list only this near its target.
    static constexpr float kWorkStartDistance = 150.0f;
    static constexpr const char* kNoHarvestableCallback = "GameCallback_Feedback_NoHarvestableEntityInFarmRange";

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // CBehavior
    void AttachToEntity(uint32_t entityId) override;
    void InitFromProperties(CBehaviorProps* props) override;
    void InitAfterLoad(CBehaviorProps* props) override;
    void ExecuteTurn(int32_t turn) override;

    // CCivilUnitBehavior
    void ResetActivity() override;

    // The choice of the next job (the framework's work-decision task).
    void DecideWork();
    // The field or animal nearest by walk from the workplace within its
    // range; 0 when none.  An animal search also collects the ill animals
    // and the pastures without water.
    uint32_t FindHarvestable();
    // Whether this farmer has fields (or animals) at all: a civil settler at
    // a farm with a search radius.
    bool CanHaveFields() const;
    // Whether the field or animal can be harvested by this farmer now.
    bool IsHarvestable(CEntity& candidate) const;
    // The farm's props; null when the workplace is no farm.
    const CFarmerBuildingProperties* GetFarmProps() const;
    bool IsAnimalFarm() const;
    // A provider of the medicine category reachable from the pasture whose
    // out-stock holds medicine: its best medicine is reserved for the farmer
    // (ReservedGoodType); null when none.
    CBuilding* FindMedicineProvider(CPasture& pasture);
    // The nearest water supplier offering water goods; null when none.
    CBuilding* FindWaterProvider(CPasture& pasture, uint32_t& good, uint32_t& amount);

    // What the last search collected (not stored).
    const std::vector<uint32_t>& GetIllAnimals() const { return m_IllAnimals; }
    const std::vector<uint32_t>& GetDryPastures() const { return m_DryPastures; }

    C2DVector PositionOfHarvestableEntity;
    uint32_t LastHarvestedAmount = 0;
    int32_t PreviousHarvestable = 0;
    uint32_t ReservedGoodType = 0;
    int32_t LastTurnHarvestableValidated = 0;

private:
    const CFarmerBehaviorProps* GetFarmerProps() const;
    // Deletes the entity when the props do not fit; answers whether it lives.
    bool CheckFarmerProps(CBehaviorProps* props);
    CEntity* GetField() const;
    CPasture* GetPastureOfAnimal(CEntity& animal) const;
    CEntity* GetAttached(int32_t type) const;
    // The field's approach position for the farmer (the type's, turned with
    // the field, mirrored when blocked).
    C2DVector GetFieldWorkingPosition(CEntity& field) const;
    void DetachFarmerLinks();
    void SetHistoryState(int32_t state);
    // Detach, forget, back to the framework.
    void ResetWork();
    // The end of a job: the next field at once when the workplace has room.
    void EndWork();
    void StartList(uint32_t list);
    void AttachField(uint32_t field);
    // The approach of a building (the settler's preparation, then 0x16006).
    void ApproachBuilding(CEntity& building, int32_t kind, int32_t value);
    void ReleaseReservedMedicine();
    bool CarriesGoodOfCategory(uint32_t category) const;
    void QueueNoHarvestableFeedback(CBuilding& workplace);
    bool TryCure();
    bool TryWater();

    void HandleTaskWorkDecision(CTaskArgs& task);
    void HandleTaskGoToField(CTaskArgs& task);
    void HandleTaskEnterField(CTaskArgs& task);
    void HandleTaskBackOut(CTaskArgs& task);
    void HandleTaskTurnToField(CTaskArgs& task);
    void HandleTaskHarvest(CTaskArgs& task);
    void HandleTaskCollectHarvest(CTaskArgs& task);
    void HandleTaskHarvestDone(CTaskArgs& task);
    void HandleTaskLeaveField(CTaskArgs& task);
    void HandleTaskSetWorkTaskList(CTaskArgs& task);
    void HandleTaskGoToPositionOnField(CTaskArgs& task);
    void HandleTaskGoToMedicineProvider(CTaskArgs& task);
    void HandleTaskTakeMedicine(CTaskArgs& task);
    void HandleTaskGoToPastureToCure(CTaskArgs& task);
    void HandleTaskAdministerMedicine(CTaskArgs& task);
    void HandleTaskReleaseWaterProvider(CTaskArgs& task);
    void HandleTaskAddWaterToPasture(CTaskArgs& task);
    void HandleEventFieldLinkEnded(Tw::CEvent& event);
    void HandleEventFieldLeft(Tw::CEvent& event);
    void HandleEventIllAnimalLinkEnded(Tw::CEvent& event);
    void HandleEventMedicineProviderLinkEnded(Tw::CEvent& event);
    void HandleEventWaterProviderLinkEnded(Tw::CEvent& event);
    void HandleEventWaterPastureLinkEnded(Tw::CEvent& event);

    std::vector<uint32_t> m_IllAnimals;
    std::vector<uint32_t> m_DryPastures;
    uint32_t m_WaterGood = 0;
    uint32_t m_WaterAmount = 0;
    // 1: water, 2: medicine missing after the last search.
    int32_t m_MissingGood = 0;
};

}  // namespace EGL
