#pragma once
// Military formations: a formation places the soldiers of a group on slots,
// each an offset from the formation's centre (in the formation's own frame)
// with a priority, an orientation and the soldier who holds it.
//
// XML form:
//   <FormationList>
//     <Formation>
//       <FormationType>name</FormationType>       (registered when new)
//       <UsePathing>, <UseSpeedUp>, <OrientationStyle>  (optional)
//       <SlotList>
//         <Slot><Priority/><Offset><X/><Y/></Offset><SoldierID/>
//               <Orientation>degrees</Orientation></Slot> ...

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"

namespace Tw {
class ISerializer;
}

namespace EGL {

constexpr uint32_t kFormationTypeIDManagerKey = 0xEC745A95u;
constexpr uint32_t kFormationOrientationStyleIDManagerKey = 0x62D8F9B5u;

class CMilitaryFormation {
public:
    struct SSlot {
        int32_t Priority = 0;      // higher priorities are filled first
        C2DVector Offset;          // from the formation centre, in the formation frame
        float Orientation = 0.0f;  // radians
        int32_t SoldierID = 0;     // 0 when free

        bool IsFree() const { return SoldierID == 0; }
        void Serialize(Tw::ISerializer* serializer, uint32_t version);
    };

    uint32_t FormationType = 0;
    // What a type file that leaves them out means: walk with paths, catch
    // up, turn with the slot.
    bool UsePathing = true;
    bool UseSpeedUp = true;
    uint32_t OrientationStyle = 1;
    std::vector<SSlot> Slots;

    // The formation type differs from "__Null__".
    bool HasFormationType() const;
    // Sets the formation type to "__Dynamic__".
    void SetDynamic();

    // The highest slot priority; INT32_MIN without slots.
    int32_t GetMaxPriority() const;

    // Gives the soldier the best free slot: a soldier already on a slot
    // moves only to a free slot of strictly higher priority.  Null when the
    // soldier holds no slot and none is free.
    SSlot* AssignSlot(int32_t soldierID);
    // The first slot held by the soldier, or null.
    SSlot* FindSlot(int32_t soldierID);
    // Frees the first slot held by the soldier.
    void ReleaseSlot(int32_t soldierID);
    // All held slots before all free ones (the order within each group is
    // not kept).
    void SortOccupiedFirst();

    // The centre of the bounding box of the slot offsets; (0, 0) without
    // slots.
    C2DVector GetCentre() const;
    // The same centre and, as the result, the half diagonal of the box; 0
    // without slots.
    float GetCentreAndRadius(C2DVector& centre) const;

    // Converts every slot offset in place from the formation frame to world
    // positions (rotated by angle, moved to position) and back.  Offsets that
    // are zero within 1e-10 map onto the position and back onto zero.
    void ToWorld(const C2DVector& position, float angle);
    void ToLocal(const C2DVector& position, float angle);

    // Copies type, flags, orientation style and the slots; the slot list
    // grows to the other's length when shorter, extra slots stay.
    void CopyFrom(const CMilitaryFormation& other);

    // Takes the other formation's header and slot geometry while every slot
    // keeps its soldier: the slots, nearest to the reference point first,
    // each take the geometry of the nearest slot of the other formation not
    // yet taken.  With unequal slot counts only the smaller number of slots
    // is paired; the remaining slots of this formation keep their geometry.
    void Reshape(const CMilitaryFormation& other, const C2DVector& referencePoint);

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CMilitaryFormations {
public:
    std::vector<CMilitaryFormation> Formations;

    // Required collection "FormationList" of blocks "Formation"; reading
    // clears the list first.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
