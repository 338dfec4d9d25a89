/*
 * Maps terrain display settings to named, optional fields for the serializer and looks up the
 * record of a terrain type by index. Each Serialize builds its member table once, on the first
 * call, and then runs that table against the object it was called on. The list of terrain types is
 * not part of either table: it is filled and read through the accessors of CTerrainProps.
 */
#include "EDisplay/Props/TerrainDisplayProps.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kTerrainDisplayPropsOptional = Tw::SerializationFlagOptional;

}  // namespace

void CTerrainTypeProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table holds offsets into the class, not addresses, so one static table serves every
    // object. The lambda must therefore not capture `this`, which would tie the table to the first
    // object serialized.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, Priority), "Priority", kTerrainDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, BaseTexture),
                                   kTerrainTexturesIDManagerKey, "BaseTexture", kTerrainDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, BaseBumpTexture),
                                   kTerrainTexturesIDManagerKey, "BaseBumpTexture", kTerrainDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, TransitionsTexture),
                                   kTerrainTexturesIDManagerKey, "TransitionsTexture", kTerrainDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, SeasonColorSet),
                                   kSeasonColorSetIDManagerKey, "SeasonColorSet", kTerrainDisplayPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, SeasonColorSet2),
                                   kSeasonColorSetIDManagerKey, "SeasonColorSet2", kTerrainDisplayPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, TransitionsColorModulate),
                               "TransitionsColorModulate", kTerrainDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, Quads), "Quads", kTerrainDisplayPropsOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, BaseBumpQuads), "BaseBumpQuads",
                                kTerrainDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, ReplacementTerrainType),
                                    "ReplacementTerrainType", kTerrainDisplayPropsOptional);
        Tw::InitMemberDescMemberObject<TwRw::CRwRGBA>(b.Next(), TW_MEMBER_OFFSET(CTerrainTypeProps, Color), "Color",
                                                      kTerrainDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

void CTerrainProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // Only the two texture names are described here. The type records and both ID manager pointers
    // stay as they are when a CTerrainProps is read.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainProps, TransitionTexture), "TransitionTexture",
                                    kTerrainDisplayPropsOptional);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainProps, SnowTransitionTexture),
                                    "SnowTransitionTexture", kTerrainDisplayPropsOptional);
    });
    table.Serialize(serializer, this);
}

const CTerrainTypeProps& CTerrainProps::GetTerrainTypeProps(uint32_t type) const {
    static const CTerrainTypeProps s_Default;
    // With three records, type 2 gives the last one and type 3 the default; an empty list gives
    // the default for every type. The reference into m_Types ends when the vector reallocates, so
    // don't keep it while types are being added.
    return type < m_Types.size() ? m_Types[type] : s_Default;
}

}  // namespace ED
