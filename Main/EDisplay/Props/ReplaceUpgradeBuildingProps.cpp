/*
 * Serializes the props of a building that swaps its whole model with each upgrade level, and looks
 * up the model, banner or animation for a level, wind strength or knight type. Plain members pass
 * through static member tables; the banners and knight mappings follow as two collections whose
 * elements serialize themselves through tables of their own. The model lookups share one helper
 * that maps a level to a row entry, while banners are indexed by the level itself. The collecting
 * methods and the lookups treat 0 as no model or animation.
 */
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kReplaceOptional = Tw::SerializationFlagOptional;
// The entity types' ID manager (the knights' types).
constexpr uint32_t kReplaceEntityTypesKey = 0x68D5322Du;

// CBannerProps derives straight from Tw::IObject, so unlike the building's table this one begins
// with its own members and has no base-class entry.
Tw::CMemberTable& ReplaceBannerPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBannerProps, Model), kModelsIDManagerKey, "Model",
                                   kReplaceOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBannerProps, AnimationNoWind), kAnimationsIDManagerKey,
                                   "AnimationNoWind", kReplaceOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBannerProps, AnimationNormalWind),
                                   kAnimationsIDManagerKey, "AnimationNormalWind", kReplaceOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CBannerProps, AnimationStrongWind),
                                   kAnimationsIDManagerKey, "AnimationStrongWind", kReplaceOptional);
    });
    return table;
}

// The two IDs belong to different ID managers: Model to the models, KnightEntity to the entity
// types. Swapping the keys would tie a name to the wrong set of IDs.
Tw::CMemberTable& ReplaceKnightModelPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CKnightModelProps, Model), kModelsIDManagerKey, "Model",
                                   kReplaceOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CKnightModelProps, KnightEntity), kReplaceEntityTypesKey,
                                   "KnightEntity", kReplaceOptional);
    });
    return table;
}

// The numbered members of a row: "<name>_1" .. "<name>_4".
const char* const kReplaceUpgradeNames[] = {"Upgrade_1", "Upgrade_2", "Upgrade_3", "Upgrade_4"};
// Each name array must hold kLevels - 1 entries, because InitReplaceRow indexes it up to that
// count without checking its length.
const char* const kReplaceSiteNames[] = {"UpgradeSite_1", "UpgradeSite_2", "UpgradeSite_3", "UpgradeSite_4"};
const char* const kReplaceDestroyedNames[] = {"Destroyed_1", "Destroyed_2", "Destroyed_3", "Destroyed_4"};
const char* const kReplaceLightNames[] = {"LightModel_1", "LightModel_2", "LightModel_3", "LightModel_4"};

// Describes a whole array member as separate named IDs. Entry i lies i * 4 bytes after the row's
// start: for Upgrades, i = 2 gives offset + 8 and the name "Upgrade_3", which is level 3. With
// kLevels at 5 the loop runs i = 0 to 3, so raising kLevels also needs longer name arrays.
void InitReplaceRow(Tw::CMemberTable::CBuilder& b, uint32_t offset, const char* const* names) {
    for (uint32_t i = 0; i + 1 < CReplaceUpgradeBuildingProps::kLevels; ++i) {
        Tw::InitIDMemberDescriptor(b.Next(), offset + i * uint32_t(sizeof(uint32_t)), kModelsIDManagerKey, names[i],
                                   kReplaceOptional);
    }
}

Tw::CMemberTable& ReplaceUpgradePropsTable() {
    using P = CReplaceUpgradeBuildingProps;
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<P, CBuildingProps>(b.Next(), nullptr, 0);
        // This row has no unnumbered partner, unlike the three below, since level 0 of the main
        // model is the inherited Model, which GetMainModel reads.
        InitReplaceRow(b, TW_MEMBER_OFFSET(P, Upgrades), kReplaceUpgradeNames);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, UpgradeSite), kModelsIDManagerKey, "UpgradeSite",
                                   kReplaceOptional);
        InitReplaceRow(b, TW_MEMBER_OFFSET(P, UpgradeSites), kReplaceSiteNames);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, Destroyed), kModelsIDManagerKey, "Destroyed",
                                   kReplaceOptional);
        InitReplaceRow(b, TW_MEMBER_OFFSET(P, DestroyedModels), kReplaceDestroyedNames);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(P, LightModel), kModelsIDManagerKey, "LightModel",
                                   kReplaceOptional);
        InitReplaceRow(b, TW_MEMBER_OFFSET(P, LightModels), kReplaceLightNames);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, MaxDarknessFactor), "MaxDarknessFactor", kReplaceOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(P, ShowDestroyedModelAt), "ShowDestroyedModelAt",
                                kReplaceOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(P, ExplodeOnDestroyedModel), "ExplodeOnDestroyedModel",
                               kReplaceOptional);
        Tw::InitMemberDescMemberObject<CFloatColorRGBA>(b.Next(), TW_MEMBER_OFFSET(P, DirtColor), "DirtColor",
                                                        kReplaceOptional);
    });
    return table;
}

// A collection of class-factory blocks of one class: read (only that class
// is made; a block of another class is refused) or written.
template <class T>
void SerializeReplaceCollection(Tw::ISerializer* serializer, std::vector<std::unique_ptr<T>>& items,
                                const char* collection, const char* element) {
    if (serializer->IsReading()) {
        // Reading replaces the list; without this, serializing into an object already filled would
        // append to its old entries.
        items.clear();
        const uint32_t count = serializer->BeginOfCollection(collection, 0, kReplaceOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t classId = 0;
            const uint32_t version = serializer->BeginOfClassFactoryBlock(element, classId, 0, 0);
            // The class ID comes from the block just opened and is checked before an item is made,
            // so T::Serialize never runs on the data of another class. Items read before the
            // refusal are already in the list.
            if (classId != T::kClassId) {
                Tw::ThrowFormattedError("%s: a %s of another class (0x%08x)!", collection, element, classId);
            }
            // The item joins the list only after it has been read in full. If its Serialize
            // throws, the unique_ptr frees it and the list holds no half-read entry.
            auto item = std::make_unique<T>();
            item->Serialize(serializer, version);
            serializer->EndOfClassFactoryBlock();
            items.push_back(std::move(item));
        }
        serializer->EndOfCollection();
        return;
    }
    serializer->BeginOfCollection(collection, static_cast<uint32_t>(items.size()), kReplaceOptional);
    for (const std::unique_ptr<T>& item : items) {
        // A local copy is needed because the call takes the ID by reference, the same parameter
        // that reading fills in, and a constant cannot be bound to it.
        uint32_t classId = T::kClassId;
        serializer->BeginOfClassFactoryBlock(element, classId, item->GetSerializationVersion(), 0);
        // The item gets the same version that was written into its block header, matching the
        // reading side, which passes on the version it got from the block.
        item->Serialize(serializer, item->GetSerializationVersion());
        serializer->EndOfClassFactoryBlock();
    }
    serializer->EndOfCollection();
}

// Turns a level into a row entry. Level 3 gives row[2] and level 4 gives row[3]; level 0 and
// anything from 5 up give levelZero. The range test must come before the index, since level 0
// would otherwise wrap round to a huge index. An entry of 0 is returned as it is.
uint32_t ReplaceRowEntry(uint32_t levelZero, const uint32_t* row, uint32_t level) {
    return level == 0 || level >= CReplaceUpgradeBuildingProps::kLevels ? levelZero : row[level - 1];
}

}  // namespace

void CBannerProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ReplaceBannerPropsTable().Serialize(serializer, this);
}

void CKnightModelProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    ReplaceKnightModelPropsTable().Serialize(serializer, this);
}

CReplaceUpgradeBuildingProps::CReplaceUpgradeBuildingProps() = default;
CReplaceUpgradeBuildingProps::~CReplaceUpgradeBuildingProps() = default;

void CReplaceUpgradeBuildingProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table, the banners and then the knight mappings go in this order for both reading and
    // writing, so a change of order also changes the layout of the data.
    ReplaceUpgradePropsTable().Serialize(serializer, this);
    SerializeReplaceCollection(serializer, Banners, "BannersPerUpgrade", "Banner");
    SerializeReplaceCollection(serializer, KnightModels, "KnightModels", "Mapping");
}

void CReplaceUpgradeBuildingProps::CollectModelIDs(std::set<uint32_t>& models) const {
    CBuildingProps::CollectModelIDs(models);
    const auto add = [&models](uint32_t model) {
        if (model != 0) models.insert(model);
    };
    for (const uint32_t single : {UpgradeSite, Destroyed, LightModel}) add(single);
    // The four rows have the same length, so one index covers them all: i = 0 adds the level 1
    // entries and i = 3 those of level 4.
    for (uint32_t i = 0; i + 1 < kLevels; ++i) {
        for (const uint32_t model : {Upgrades[i], UpgradeSites[i], DestroyedModels[i], LightModels[i]}) add(model);
    }
    // Entries are used without a null test. Reading only adds items it has made, and code that
    // fills Banners by hand must keep to that.
    for (const auto& banner : Banners) add(banner->Model);
}

void CReplaceUpgradeBuildingProps::CollectPreloadHints(std::vector<uint32_t>& models,
                                                       std::vector<uint32_t>& animations) const {
    CBuildingProps::CollectPreloadHints(models, animations);
    for (const auto& banner : Banners) {
        for (const uint32_t animation :
             {banner->AnimationNoWind, banner->AnimationNormalWind, banner->AnimationStrongWind}) {
            // Animations go into a list rather than a set, so one used for both normal and strong
            // wind is added twice.
            if (animation != 0) animations.push_back(animation);
        }
    }
}

uint32_t CReplaceUpgradeBuildingProps::GetMainModel(uint32_t level) const {
    // Level 0 is the inherited Model, so with Upgrades {11, 12, 13, 14} level 2 gives 12 and level
    // 7 gives Model.
    return ReplaceRowEntry(Model, Upgrades, level);
}

uint32_t CReplaceUpgradeBuildingProps::GetScaffold(uint32_t level) const {
    return ReplaceRowEntry(UpgradeSite, UpgradeSites, level);
}

uint32_t CReplaceUpgradeBuildingProps::GetDestroyedModel(uint32_t level) const {
    return ReplaceRowEntry(Destroyed, DestroyedModels, level);
}

uint32_t CReplaceUpgradeBuildingProps::GetNightModel(uint32_t level) const {
    return ReplaceRowEntry(LightModel, LightModels, level);
}

uint32_t CReplaceUpgradeBuildingProps::GetBannerModel(uint32_t level) const {
    // The index is the level itself, without the minus one of the rows, as Banners[0] belongs to
    // level 0. With three banners, level 2 gives the last one and level 3 gives 0 instead of going
    // back to level 0.
    return level < Banners.size() ? Banners[level]->Model : 0;
}

uint32_t CReplaceUpgradeBuildingProps::GetBannerAnimation(uint32_t level, float wind) const {
    if (level >= Banners.size()) return 0;
    const CBannerProps& banner = *Banners[level];
    // Both limits belong to the stronger side: 0.1 gives no wind, exactly kNormalWind gives normal
    // wind and exactly kStrongWind gives strong wind. The tests must run from the lower limit up.
    // A NaN fails both comparisons and ends at strong wind.
    if (wind < kNormalWind) return banner.AnimationNoWind;
    return wind < kStrongWind ? banner.AnimationNormalWind : banner.AnimationStrongWind;
}

uint32_t CReplaceUpgradeBuildingProps::GetKnightModel(uint32_t knightType) const {
    // KnightEntity defaults to 0, so without this test a mapping that names no knight would match
    // a building without one.
    if (knightType == 0) return 0;
    for (const auto& mapping : KnightModels) {
        // The order of the collection decides between duplicates. The first match also ends the
        // search when its Model is 0.
        if (mapping->KnightEntity == knightType) return mapping->Model;
    }
    return 0;
}

// The element classes are registered beside the building props, although
// SerializeReplaceCollection makes its items directly with make_unique.
TW_REGISTER_CLASS(ED::CBannerProps, CBannerProps::kClassId);
TW_REGISTER_CLASS(ED::CKnightModelProps, CKnightModelProps::kClassId);
TW_REGISTER_CLASS(ED::CReplaceUpgradeBuildingProps, CReplaceUpgradeBuildingProps::kClassId);

}  // namespace ED
