#include "AI/Players/Sections.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI {

namespace {

// A section without saved members yet: its (empty) member table.
template <class T>
void SerializeEmptySection(Tw::ISerializer* serializer, T* section) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    table.Serialize(serializer, section);
}

}  // namespace

void CCEO::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) { SerializeEmptySection(serializer, this); }

void CDirector::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeEmptySection(serializer, this);
}

void CGeneral::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeEmptySection(serializer, this);
}

}  // namespace EAI
