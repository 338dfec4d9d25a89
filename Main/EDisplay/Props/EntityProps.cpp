/*
 * Serializes the display props shared by entity types and gathers the models and animations they
 * need. Serialize runs the member table first, then the season colour set and the animation list,
 * and when reading it finally derives the low-detail model from members already read.
 * CollectPreloadHints combines the virtual CollectModelIDs, the animation list and the hints of
 * the attached behaviours. CEntitiesProps keeps the props pointers in a vector indexed by type ID.
 */
#include "EDisplay/Props/EntityProps.h"

#include "EDisplay/Props/BehaviorProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {

namespace {

constexpr uint32_t kEntityPropsOptional = Tw::SerializationFlagOptional;

Tw::CMemberTable& EntityPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model), kModelsIDManagerKey, "Model",
                                   kEntityPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model2), kModelsIDManagerKey, "Model2",
                                   kEntityPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model3), kModelsIDManagerKey, "Model3",
                                   kEntityPropsOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Model4), kModelsIDManagerKey, "Model4",
                                   kEntityPropsOptional);
        // SpeedTree is resolved through the tree models ID manager, unlike the four models above
        // it.
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SpeedTree), kTreeModelsIDManagerKey,
                                   "SpeedTree", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DrawPlayerColor), "DrawPlayerColor", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, CastShadow), "CastShadow", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, RenderInFoW), "RenderInFoW", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, HighQualityOnly), "HighQualityOnly", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AlignToTerrain), "AlignToTerrain", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, OnScreenOffset), "OnScreenOffset", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SnowFactor), "SnowFactor", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, LodDistance), "LodDistance", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SquareAura), "SquareAura", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AuraXScale), "AuraXScale", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AuraYScale), "AuraYScale", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, PermanentParticleEmitter),
                               "PermanentParticleEmitter", kEntityPropsOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, HasMapEditorModel), "HasMapEditorModel",
                               kEntityPropsOptional);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEntityProps, Class), 4,
                                 kEntityPropsOptional, 0, nullptr);
    });
    return table;
}

}  // namespace

void CEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    EntityPropsTable().Serialize(serializer, this);
    // The colour sets belong to the display; type data read without them
    // (tools, the logic alone) keeps no colour set.
    if (Tw::CIDManager* colorSets = Tw::GetIDManagerByKey(kSeasonColorSetsIDManagerKey)) {
        serializer->SerializeID(SeasonColorSet, colorSets, "SeasonColorSet", kEntityPropsOptional);
    }
    Tw::CIDManager* animations = Tw::GetIDManagerByKey(kAnimationsIDManagerKey);
    if (serializer->IsReading()) {
        // Anims is rebuilt from the data, so reading into a used object does not pile up entries.
        Anims.clear();
        const uint32_t count = serializer->BeginOfCollection("Anims", 0, kEntityPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            serializer->SerializeID(id, animations, "Anim", 0);
            Anims.push_back(id);
        }
        serializer->EndOfCollection();
        // LodModel has no entry of its own in the data. It is derived here, after the table has
        // filled LodDistance and Model: a model named "house" with a LodDistance above 0 gets the
        // ID of "house_lo", which is registered in the models ID manager. With a distance of 0, no
        // Model or no manager, LodModel is left as it was.
        if (LodDistance > 0.0f) {
            Tw::CIDManager* models = Tw::GetIDManagerByKey(kModelsIDManagerKey);
            if (models != nullptr && Model != 0) {
                Tw::CStr lodName(models->GetName(Model));
                lodName.Append("_lo");
                LodModel = models->RegisterID(lodName);
            }
        }
        return;
    }
    serializer->BeginOfCollection("Anims", static_cast<uint32_t>(Anims.size()), kEntityPropsOptional);
    // Writes the list in its stored order, duplicates included, so reading it back gives the same
    // sequence.
    for (uint32_t& id : Anims) serializer->SerializeID(id, animations, "Anim", 0);
    serializer->EndOfCollection();
}

void CEntityProps::InsertBehaviorByPriority(CBehaviorProps* props) {
    if (props == nullptr) return;
    auto position = Behaviors.begin();
    // Steps past entries with an equal or lower priority, so equal priorities keep their order of
    // insertion: adding a 3 to 1, 3, 5 puts it between the old 3 and the 5. Null entries are
    // stepped over too. The result is sorted only if the list was sorted before, so a Priority
    // must not be changed after insertion.
    while (position != Behaviors.end() && ((*position) == nullptr || (*position)->Priority <= props->Priority)) {
        ++position;
    }
    Behaviors.insert(position, props);
}

void CEntityProps::CollectModelIDs(std::set<uint32_t>& models) const {
    // LodModel is filled in by Serialize when reading, so collecting before that misses the
    // low-detail model.
    for (const uint32_t id : {Model, Model2, Model3, Model4, SpeedTree, LodModel}) {
        if (id != 0) models.insert(id);
    }
}

void CEntityProps::CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const {
    std::set<uint32_t> ids;
    // Virtual call: a subclass that overrides CollectModelIDs gets its models preloaded without
    // overriding this method as well. The temporary set removes duplicates within this object's
    // models, but not against IDs already in the caller's vector.
    CollectModelIDs(ids);
    models.insert(models.end(), ids.begin(), ids.end());
    animations.insert(animations.end(), Anims.begin(), Anims.end());
    for (const CBehaviorProps* behavior : Behaviors) {
        // Behaviours append to the same two vectors, so an ID used by both the entity and a
        // behaviour can appear twice.
        if (behavior != nullptr) behavior->CollectPreloadHints(models, animations);
    }
}

// Writes and reads nothing: the list is filled through SetProps.
void CEntitiesProps::Serialize(Tw::ISerializer* /*serializer*/, uint32_t /*version*/) {}

void CEntitiesProps::SetProps(uint32_t typeId, CEntityProps* props) {
    // Grows the list so that typeId becomes a valid index, with null in the gaps: setting type 5
    // in a list of 2 gives 6 entries, of which 2 to 4 are null. The addition is done in size_t,
    // because in 32 bits the largest ID plus 1 would wrap to 0.
    if (typeId >= m_Props.size()) m_Props.resize(size_t{typeId} + 1, nullptr);
    // Replaces an earlier pointer for the same type without deleting the object it pointed to.
    m_Props[typeId] = props;
}

TW_REGISTER_CLASS(ED::CEntityProps, CEntityProps::kClassId);

}  // namespace ED
