/*
 * Reads per-animation properties into a list indexed by animation ID and answers lookups from it.
 * Serialize runs an empty member table and, when reading, hands over to ReadAnims, which turns
 * each item's name into an ID through the linked ID manager, so that manager must be set first. Of
 * the three properties only WalkSpeed comes from the data.
 */
#include "EGameLogic/Props/AnimProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(CAnimProps, CAnimProps::kClassId);

Tw::CMemberTable& AnimPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CAnimProps, WalkSpeed), "WalkSpeed",
                                Tw::SerializationFlagOptional);
    });
    return table;
}

Tw::CMemberTable& AnimsPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

}  // namespace

void CAnimProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AnimPropsTable().Serialize(serializer, this);
}

int32_t CAnimsProps::GetDuration(uint32_t animation) const {
    return animation < m_Anims.size() ? m_Anims[animation].Duration : 0;
}

// The pointer goes into the list itself, so it is good only until the list is read again or grows.
const CAnimProps* CAnimsProps::GetAnimProps(uint32_t animation) const {
    return animation < m_Anims.size() ? &m_Anims[animation] : nullptr;
}

void CAnimsProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AnimsPropsTable().Serialize(serializer, this);
    if (serializer->IsReading()) ReadAnims(serializer);
}

void CAnimsProps::ReadAnims(Tw::ISerializer* serializer) {
    if (!serializer->IsReading()) return;
    const uint32_t count = serializer->BeginOfCollection("Anims", 0, 0);
    m_Anims.clear();
    // The count comes from the file: the list grows by the IDs found, never
    // by the announced count.
    CAnimProps current;
    for (uint32_t i = 0; i < count; ++i) {
        Tw::CStr name;
        const uint32_t version = serializer->BeginOfBlock("Anim", 1, 1, 0);
        current.Serialize(serializer, version);
        serializer->SerializeAttributeStr(name, "id", 0);
        serializer->EndOfBlock();
        // Without a linked manager each name gives ID 0: the items are still consumed from the
        // stream, but none is stored.
        const uint32_t id = m_IDManager != nullptr ? m_IDManager->GetIDByName(name) : 0;
        if (id == 0) continue;
        // ID 5 on an empty list makes six entries; those for 0 to 4 hold defaults until an item
        // names them.
        if (id >= m_Anims.size()) m_Anims.resize(size_t{id} + 1);
        m_Anims[id].Duration = current.Duration;
        m_Anims[id].IsMovement = current.IsMovement;
        m_Anims[id].WalkSpeed = current.WalkSpeed;
    }
    serializer->EndOfCollection();
}

}  // namespace EGL
