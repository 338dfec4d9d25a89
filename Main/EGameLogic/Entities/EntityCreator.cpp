#include "EGameLogic/Entities/EntityCreator.h"

#include <cmath>

#include "EGameLogic/Core/AngleSerializer.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {
namespace {

constexpr uint32_t kCreatorEntityTypesKey = 0x68D5322Du;
// Member flags of the two forms.
constexpr uint32_t kCreatorLongFlags = Tw::SerializationFlagOptional;
constexpr uint32_t kCreatorShortFlags = Tw::SerializationFlagOptional | Tw::SerializationFlagOmitDefault;
constexpr uint32_t kCreatorShortTypeFlags = kCreatorShortFlags | Tw::SerializationFlagIDMustExist;

Tw::CMemberTable& EntityCreatorLongTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t o = kCreatorLongFlags;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, EntityType), kCreatorEntityTypesKey,
                                   "Type", Tw::SerializationFlagIDMustExist);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Flags), "Flags", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, PlayerID), "PlayerID", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Health), "Health", o);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Scale), "Scale", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, AIBuildingOrder), "AIBuildingOrder", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Name), "Name", o);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, ScriptCommandLine), "ScriptCommandLine",
                                    o);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Position), "Position", o);
    });
    return table;
}

Tw::CMemberTable& EntityCreatorShortTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        constexpr uint32_t s = kCreatorShortFlags;
        constexpr uint32_t o = Tw::SerializationFlagOptional;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, EntityType), kCreatorEntityTypesKey, "T",
                                   kCreatorShortTypeFlags);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Flags), "F", s);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, PlayerID), "Pl", s);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Health), "H", s);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Scale), "S", o);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, AIBuildingOrder), "A", s);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Name), "N", s);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, ScriptCommandLine), "SC", s);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, FB), "FB", s);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEntityCreator, Position), "P", o);
    });
    return table;
}

}  // namespace

uint32_t CEntityCreator::GetStoredVersion(Tw::ISerializer* serializer, uint32_t version, const char* longName) {
    // The XML form stores no versions: its reader always answers 1, also
    // for what the class writes in its short form.  A block without the
    // long form's required member is in the short form.
    if (version != 1 || !serializer->IsReading() ||
        dynamic_cast<Tw::CXmlSerializationReader*>(serializer) == nullptr) {
        return version;
    }
    const bool longForm = serializer->BeginOfBlock(longName, 1, 1, Tw::SerializationFlagOptional) != 0;
    serializer->EndOfBlock();
    return longForm ? 1 : 2;
}

TW_REGISTER_CLASS(EGL::CEntityCreator, CEntityCreator::kClassId);

CEntityCreator& CEntityCreator::operator=(const CEntityCreator& other) {
    if (this == &other) return *this;
    EntityType = other.EntityType;
    Position = other.Position;
    Orientation = other.Orientation;
    Flags = other.Flags;
    PlayerID = other.PlayerID;
    Health = other.Health;
    Name = other.Name;
    ScriptCommandLine = other.ScriptCommandLine;
    Scale = other.Scale;
    AIBuildingOrder = other.AIBuildingOrder;
    FB = other.FB;
    return *this;
}

bool CEntityCreator::HasFinitePlacement() const {
    return std::isfinite(Position.X) && std::isfinite(Position.Y) && std::isfinite(Orientation) &&
           std::isfinite(Scale);
}

void CEntityCreator::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    if (GetStoredVersion(serializer, version, "Type") == 1) {
        EntityCreatorLongTable().Serialize(serializer, this);
        serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "Orientation", 0);
        return;
    }
    EntityCreatorShortTable().Serialize(serializer, this);
    // Always written, and required when read.
    serializer->SerializeFormatted(&Orientation, GetAngleSerializer(), "O", 0);
    if (serializer->IsReading() && !(Scale > 0.0f)) Scale = 1.0f;
}

}  // namespace EGL
