/*
 * Keeps one editor record per entity type in a table indexed by type number.
 * CreateEntityTypeEditorData must run before the type files load, as it both makes the table and
 * sets the hook through which their blocks arrive. Each read starts from the type's defaults and
 * replaces the whole record, while GetEntityTypeEditorData answers from the table or from a shared
 * default. Deleting takes the hook back and frees the table.
 */
#include "MapEditor/Tools/EntityTypeEditorData.h"

#include <memory>
#include <vector>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "GGlue/Entities/GlueEntityProps.h"
#include "GGlue/Terrain/TerrainMapEditorProps.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace {

// Null before creation and after deletion; reading then does nothing and lookups give the shared
// defaults.
std::unique_ptr<std::vector<CEntityTypeEditorData>> g_EntityTypeEditorData;

void ReadEntityTypeEditorDataHook(uint32_t type, Tw::ISerializer* serializer, const char*, uint32_t) {
    ReadEntityTypeEditorData(type, serializer);
}

}  // namespace

CEntityTypeEditorData CEntityTypeEditorData::DefaultsOf(uint32_t type) {
    CEntityTypeEditorData data;
    data.Type = type;
    const Tw::CIDManager* types = Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey);
    // Type 0 and IDs the manager doesn't know keep an empty name.
    if (types != nullptr && type != 0 && types->IsValidID(type)) data.Name = Tw::CWStr(types->GetName(type));
    return data;
}

void CEntityTypeEditorData::SerializeMembers(Tw::ISerializer* serializer) {
    // Built once, on the first call, and shared by all records: it holds member offsets, so
    // nothing in it may depend on one instance.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = CEntityTypeEditorData;
        using Tw::SerializationFlagOptional;
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindWStr, "TreePosition", TW_MEMBER_OFFSET(T, TreePosition),
                                 Tw::kStrMemberSize, SerializationFlagOptional, 0, nullptr);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, ShowInTree), "ShowInTree", SerializationFlagOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Clime), EGL::kClimateZonesIDManagerKey, "Clime",
                                   SerializationFlagOptional | Tw::SerializationFlagIDMustExist);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Territory), GGlue::kTerritoryIDManagerKey,
                                   "Territory", SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, Scalable), "Scalable", SerializationFlagOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, TemplateResistant), "TemplateResistant",
                               SerializationFlagOptional);
    });
    table.Serialize(serializer, this);
}

void CreateEntityTypeEditorData() {
    g_EntityTypeEditorData = std::make_unique<std::vector<CEntityTypeEditorData>>();
    GGlue::SetEditorPropsHook(&ReadEntityTypeEditorDataHook);
}

void ReadEntityTypeEditorData(uint32_t type, Tw::ISerializer* serializer) {
    std::vector<CEntityTypeEditorData>* table = g_EntityTypeEditorData.get();
    if (table == nullptr || serializer == nullptr) return;
    if (!serializer->IsReading()) {
        // Works on a copy, because the lookup returns a const record and SerializeMembers is not
        // const.
        CEntityTypeEditorData data = GetEntityTypeEditorData(type);
        serializer->BeginOfBlock("MapEditor", 1, 1, Tw::SerializationFlagOptional);
        data.SerializeMembers(serializer);
        serializer->EndOfBlock();
        return;
    }
    // Members missing from the block keep the values set here.
    CEntityTypeEditorData data = CEntityTypeEditorData::DefaultsOf(type);
    if (serializer->BeginOfBlock("MapEditor", 1, 1, Tw::SerializationFlagOptional) != 0) data.SerializeMembers(serializer);
    // The block is closed even when BeginOfBlock found none.
    serializer->EndOfBlock();
    // With 3 records, type 7 grows the table to 8 and fills slots 3 to 6 with type 0 defaults.
    // Growing can move the records, so references from GetEntityTypeEditorData must not be held
    // across a read. The cast comes before the addition so that the sum is made in size_t.
    if (table->size() <= type) table->resize(static_cast<size_t>(type) + 1, CEntityTypeEditorData::DefaultsOf(0));
    (*table)[type] = std::move(data);
}

const CEntityTypeEditorData& GetEntityTypeEditorData(uint32_t type) {
    const std::vector<CEntityTypeEditorData>* table = g_EntityTypeEditorData.get();
    if (table != nullptr && type < table->size()) return (*table)[type];
    static const CEntityTypeEditorData defaults = CEntityTypeEditorData::DefaultsOf(0);
    return defaults;
}

void DeleteEntityTypeEditorData() {
    // A hook set by someone else in the meantime stays in place.
    if (GGlue::GetEditorPropsHook() == &ReadEntityTypeEditorDataHook) GGlue::SetEditorPropsHook(nullptr);
    g_EntityTypeEditorData.reset();
}
