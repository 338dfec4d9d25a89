#include "EDisplay/Props/EntityProps.h"

#include "EDisplay/Props/BehaviorProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {

namespace {

constexpr uint32_t kOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& EntityPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model), kModelsIDManagerKey, "Model",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model2), kModelsIDManagerKey, "Model2",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model3), kModelsIDManagerKey, "Model3",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model4), kModelsIDManagerKey, "Model4",
                                   kOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SpeedTree), kTreeModelsIDManagerKey,
                                   "SpeedTree", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DrawPlayerColor), "DrawPlayerColor", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, CastShadow), "CastShadow", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, RenderInFoW), "RenderInFoW", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, HighQualityOnly), "HighQualityOnly", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AlignToTerrain), "AlignToTerrain", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, OnScreenOffset), "OnScreenOffset", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SnowFactor), "SnowFactor", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, LodDistance), "LodDistance", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SquareAura), "SquareAura", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AuraXScale), "AuraXScale", kOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AuraYScale), "AuraYScale", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, PermanentParticleEmitter),
                               "PermanentParticleEmitter", kOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, HasMapEditorModel), "HasMapEditorModel",
                               kOptional);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEntityProps, Class), 4,
                                 kOptional, 0, nullptr);
    });
    return table;
}

Tw::CIDManager* ManagerByKey(uint32_t key) { return Tw::GetIDManagerByIndex(Tw::FindIDManagerIndex(key)); }

}  // namespace

void CEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EntityPropsTable().Serialize(serializer, this);
    Tw::CIDManager* animations = ManagerByKey(kAnimationsIDManagerKey);
    if (serializer->IsReading()) {
        Anims.clear();
        const uint32_t count = serializer->BeginOfCollection("Anims", 0, kOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, animations, "Anim", 0);
            Anims.push_back(id);
        }
        serializer->EndOfCollection();
        if (LodDistance > 0.0f) {
            Tw::CIDManager* models = ManagerByKey(kModelsIDManagerKey);
            if (models != nullptr && Model != 0) {
                Tw::CStr lodName(models->GetName(Model));
                lodName.Append("_lo");
                LodModel = models->RegisterID(lodName);
            }
        }
        return;
    }
    serializer->BeginOfCollection("Anims", static_cast<uint32_t>(Anims.size()), kOptional);
    for (uint32_t& id : Anims) serializer->SerializeID(id, animations, "Anim", 0);
    serializer->EndOfCollection();
}

void CEntityProps::InsertBehaviorByPriority(CBehaviorProps* props) {
    if (props == nullptr) return;
    auto position = Behaviors.begin();
    while (position != Behaviors.end() && ((*position) == nullptr || (*position)->Priority <= props->Priority)) {
        ++position;
    }
    Behaviors.insert(position, props);
}

void CEntitiesProps::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {}

void CEntitiesProps::SetProps(uint32_t typeId, CEntityProps* props) {
    if (typeId >= m_Props.size()) m_Props.resize(size_t{typeId} + 1, nullptr);
    m_Props[typeId] = props;
}

TW_REGISTER_CLASS(ED::CEntityProps, CEntityProps::kClassId);

}  // namespace ED
