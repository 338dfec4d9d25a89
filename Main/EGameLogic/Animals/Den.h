#pragma once
// EGL::IDen: what an animal asks of its den (the entity its
// ATTACHMENT_DEN_INHABITANT link holds): where it stands and where its
// entrance is, and the den's side of the animal's visits.  The den entity
// implements it; an animal without one skips its den tasks.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"

namespace EGL {

class CEntity;

class IDen {
public:
    virtual C2DVector GetDenPosition() const = 0;
    virtual C2DVector GetEntrancePosition() const = 0;
    // The animal is on its way in (ATTACHMENT_DEN_INHABITANT_ENTERING_DEN).
    virtual void NoteAnimalEntering(uint32_t animalId) = 0;
    // The animal has left (its ATTACHMENT_DEN_INHABITANT_LEAVING_DEN link ends).
    virtual void DropAnimalLeaving(uint32_t animalId) = 0;
    // The animal is inside.
    virtual void TakeInAnimal(uint32_t animalId) = 0;

protected:
    ~IDen() = default;
};

// The den of an animal: the entity of its ATTACHMENT_DEN_INHABITANT link
// when that is a den; null otherwise.
IDen* GetDenOfAnimal(CEntity& animal);

}  // namespace EGL
