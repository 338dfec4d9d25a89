#pragma once
// EGL::CGrowFoodBehavior: an entity (a field, a beehive, a farm animal) that
// grows units of one good into its own out-stock second by second while
// neither its props or a script, nor barren soil, nor the season stop it.
// The soil under it sets how fast it grows, how much its stock may hold and
// which model it shows; a season in which the good does not grow wipes
// what has grown.  Harvesting empties the good and starts growth anew.

#include <cstdint>

#include "EGameLogic/Entities/Behavior.h"
#include "EGameLogic/Reports/EntityReport.h"
#include "TwLib/Events/Event.h"

namespace EGL {

class CGrowFoodBehaviorProps;
class CStockBehavior;
class CTaskArgs;

class CGrowFoodBehavior : public CBehavior, public IGrowFoodState {
public:
    static constexpr uint32_t kClassId = 0xD50C5084u;
    // The entity is told to walk to better soil with this event.
    static constexpr uint32_t kEventMoveTo = 0x20003;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Every second the growth step; a finished construction checks the
    // ground; the soil tasks (check, leave barren, leave semi-fertile).
    void AttachToEntity(uint32_t entityId) override;
    // Props of another class or without a good delete the entity.
    void InitFromProperties(CBehaviorProps* props) override;
    // The props as above, then the out-stock (none deletes the entity).
    void InitAfterLoad(CBehaviorProps* props) override;

    // What has grown: the available units of the good, which leave the
    // stock; growth starts again from nothing.
    virtual uint32_t Harvest();
    virtual bool IsGrowing() const;
    // Sets speed, capacity, stock model index and entity model from the
    // soil under the entity (atPosition: its square; else a building's
    // ground).  Nothing unless the props check the soil.
    virtual void UpdateSoilFertility(bool atPosition);
    // One second of growth (the every-second event runs it).
    void GrowthStep();
    // Sends the entity to the nearest square good enough within the props'
    // rings, unless it stands on such soil already (semi-fertile soil is
    // good enough unless it is what is being left).
    void LeaveSoil(bool leavingSemiFertile);

    // IGrowFoodState: the stored units of the good plus what grew toward
    // the next (at most 1), over the capacity, within 0 .. 1; 0 for a stock
    // that may hold nothing.
    float GetFillLevel() const override;
    uint32_t GetGrowGoodType() const override;

    const CGrowFoodBehaviorProps* GetGrowFoodProps() const { return m_GrowProps; }

    float Amount = 0.0f;  // grown toward the next unit
    bool ReadyForHarvest = false;
    bool GrowthStopped = false;
    float GrowSpeedModifier = 1.0f;
    int32_t DefaultModelId = 0;
    bool FertilityRelatedGrowthStopped = true;
    bool SeasonRelatedGrowthStopped = true;

private:
    bool TakeProps(CBehaviorProps* props);
    CStockBehavior* TakeStock();
    void HandleEventEverySecond(Tw::CEvent& event);
    void HandleEventConstructionComplete(Tw::CEvent& event);
    void HandleEventInitializationComplete(Tw::CEvent& event);
    void HandleTaskCheckSoil(CTaskArgs& task);
    void HandleTaskLeaveBarrenSoil(CTaskArgs& task);
    void HandleTaskLeaveSemiFertileSoil(CTaskArgs& task);

    const CGrowFoodBehaviorProps* m_GrowProps = nullptr;
    CStockBehavior* m_Stock = nullptr;
};

// The entity's grow-food behavior (a farm animal's too); null for none.
CGrowFoodBehavior* FindGrowFoodBehavior(CEntity& entity);

}  // namespace EGL
