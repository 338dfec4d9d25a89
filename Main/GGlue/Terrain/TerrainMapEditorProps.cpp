/*
 * Reads and writes the editor's part of a terrain type through one static member table, which is
 * built on the first call and shared by all instances.
 */
#include "GGlue/Terrain/TerrainMapEditorProps.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

void CTerrainMapEditorProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::SerializationFlagOptional;
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainMapEditorProps, TreePosition), "TreePosition",
                                    SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CTerrainMapEditorProps, ShowInTree), "ShowInTree",
                               SerializationFlagOptional);
        // Without the optional flag a missing Clime is an error, and so is an unknown name, so the
        // climates must be registered before any terrain is read.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainMapEditorProps, Clime), kClimateIDManagerKey,
                                   "Clime", Tw::SerializationFlagIDMustExist);
        // No must-exist flag here: a new name is registered, so with only Land known as 1, Coast
        // becomes 2.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CTerrainMapEditorProps, Territory),
                                   kTerritoryIDManagerKey, "Territory", SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

}  // namespace GGlue
