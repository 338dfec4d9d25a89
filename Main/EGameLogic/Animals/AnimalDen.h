#pragma once
// EGL::CDen: a place on the map that keeps a fixed number of wild animals
// of one type.  It makes them inside itself one a turn, lets them out one
// by one after a random stay, calls them home while strangers (soldiers,
// settlers, predators that are not its own) are near, keeps them in during
// the seasons in which their type is inactive (and lets that season thin
// them out), and gives them the approach point they walk to.  The animals'
// den tasks call its IDen side.
//
// EGL::CDenProperties are its type properties.

#include <cstdint>
#include <vector>

#include "EGameLogic/Animals/Den.h"
#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Props/EntityProps.h"

namespace EGL {

class CAnimal;

class CDenProperties : public CEntityProps {
public:
    static constexpr uint32_t kClassId = 0x515A1035u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity props, then the den's members; on reading the stay times
    // are made sound (at least 0, the minimum at most the maximum).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The entity props' resources and the animal type when animals are kept.
    void CollectResourceIDs(SPreloadResourceIDs& lists) override;

    // The stay times at least 0 (NaN too) and the minimum at most the maximum.
    void MakeStayTimesSound();
    // Turns between two watches for intruders: max(1, trunc(seconds x 10)).
    int32_t SearchIntervalTurns() const;
    bool IsWatching() const { return SearchRadius > 0.0f && SearchIntervalInSeconds > 0.0f; }

    uint32_t NumberOfAnimals = 0;
    float SearchRadius = 500.0f;
    float SearchIntervalInSeconds = 1.0f;
    uint32_t FleeToDenTL = 0;
    uint32_t RoamOutsideDenTL = 0;
    uint32_t AnimalType = 0;
    float RemainInDenMinSeconds = 1.0f;
    float RemainInDenMaxSeconds = 3.0f;
};

class CDen : public CEntity, public IDen {
public:
    static constexpr uint32_t kClassId = 0xA59B4FA5u;
    // A stored "LeaveTurns" list keeps at most this many entries (the rest
    // is read and skipped).
    static constexpr uint32_t kMaxLeaveTurns = 1024;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The entity's members and the den's, then "LeaveTurns".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The entity's, then (unless removed) the props check and the first watch.
    void InitEntityFromProperties() override;
    void SetPosition(const C2DVector& position) override;
    void SetOrientation(float radians) override;
    // Watch, spawn, call home, release, cull; then the entity's own turn.
    void ExecuteTurn() override;
    int32_t GetIdleUntil(int32_t turn) const override { return turn; }
    // The approach point relative to the den (turned back by its orientation).
    C2DVector GetApproachPos() const override;
    // Unless the effect is kept, the den's animals go first.
    void RemoveFromWorld(bool keepEffect) override;

    // IDen
    C2DVector GetDenPosition() const override { return GetPosition(); }
    // The approach point in world units.
    C2DVector GetEntrancePosition() const override;
    void NoteAnimalEntering(uint32_t animalId) override;
    void DropAnimalLeaving(uint32_t animalId) override;
    void TakeInAnimal(uint32_t animalId) override;

    // Null when the type's props are no den props.
    const CDenProperties* GetDenProps() const;
    // Animals of the den (inside or not) and those inside.
    uint32_t GetInhabitantCount() const;
    uint32_t GetAnimalsInsideCount() const;
    // A leave turn drawn anew: now + a random part of the stay range + the
    // shortest stay.  An empty range adds nothing random.
    int32_t GetNewLeaveTurn(int32_t turn) const;

    int32_t NextSearchTurn = 0;
    int32_t NextLeaveCheckTurn = 0;
    bool EnemyNear = false;
    // Cached world approach point; (0, 0) until worked out.
    mutable C2DVector ApproachPoint;
    // One planned leave turn per animal inside; the smallest is the last.
    std::vector<int32_t> LeaveTurns;

private:
    bool CheckProps();
    // The den's animals linked under the attachment type, in link order.
    std::vector<uint32_t> AnimalsOf(int32_t attachmentType) const;
    bool HasAnimal(int32_t attachmentType, uint32_t animalId) const;
    // Moves the smallest leave turn to the end.
    void KeepSmallestLast();
    void Watch(const CDenProperties& props, int32_t turn);
    void SpawnAnimal(const CDenProperties& props);
    void CallAnimalsHome(const CDenProperties& props);
    void ReleaseAnimal(const CDenProperties& props, int32_t turn);
    void CullAnimal(int32_t turn);
};

}  // namespace EGL
