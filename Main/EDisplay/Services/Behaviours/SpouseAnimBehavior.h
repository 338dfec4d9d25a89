#pragma once
// ED::CBuildingBehaviorSpouseAnim: the spouses a city house shows in its
// floors.  The logic's record names a place (0: the main model, 1 and 2:
// the first and second upgrade's floors), the node there, the spouse and
// the animation the building plays from that node down.  While a place
// holds a spouse, the spouse's display entity is placed by the building
// and not by its own logic placement; releasing the place hands it back.

#include <cstdint>
#include <memory>
#include <utility>
#include <vector>

#include "EDisplay/Props/BehaviorProps.h"
#include "EDisplay/Services/Animation/AnimationDriver.h"
#include "EGameLogic/Entities/DisplaySlots.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Clump;
class Frame;
}  // namespace Platform::Kit

namespace ED {

class CCityBuilding;
class CDisplaySettler;

class CBuildingBehaviorSpouseAnim : public IBehavior {
public:
    static constexpr uint32_t kClassId = 0xCF809905u;
    static constexpr size_t kInitialPlaces = 3;

    // One place of the building.
    struct SPlace {
        Platform::Kit::Clump* Model = nullptr;  // the spouse's model
        std::unique_ptr<CAnimationDriver> Driver;
        uint32_t SpouseID = 0;
        Platform::Kit::Matrix SavedMatrix{};  // the node frame's own matrix when placed
        Platform::Kit::Frame* Node = nullptr;
        // The floor the node belongs to (null: none placed on a node).
        Platform::Kit::Clump* Floor = nullptr;
    };

    CBuildingBehaviorSpouseAnim() : m_Places(kInitialPlaces) {}
    ~CBuildingBehaviorSpouseAnim() override = default;  // the places own their drivers
    CBuildingBehaviorSpouseAnim(const CBuildingBehaviorSpouseAnim&) = delete;
    CBuildingBehaviorSpouseAnim& operator=(const CBuildingBehaviorSpouseAnim&) = delete;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Init(CEntity* entity, const CBehaviorProps* props) override;
    void UpdateWithinTurn(uint32_t turn, float time) override;
    void UpdateNextTurn(uint32_t /*turn*/, float time) override { ApplyRecord(time); }
    void UpdateAfterJump(uint32_t turn, float time) override { UpdateNextTurn(turn, time); }

    // Where the animations come from (the display's resource manager by
    // default).
    void SetAnimationLookup(AnimationLookup lookup) { m_Lookup = std::move(lookup); }
    const std::vector<SPlace>& GetPlaces() const { return m_Places; }

private:
    void ApplyRecord(float time);
    void ReleasePlace(SPlace& place);
    // Lets go of the places whose floor the house no longer shows: their
    // node and the driver's nodes went with it.
    void DropGoneFloors();
    CDisplaySettler* FindSpouse(uint32_t id) const;

    CCityBuilding* m_Building = nullptr;
    const EGL::CBuildingSpouseAnimsSlot* m_Slot = nullptr;
    std::vector<SPlace> m_Places;
    AnimationLookup m_Lookup = DisplayAnimationLookup();
};

}  // namespace ED
