/*
 * Reads and writes the props shared by entity types and derives from them what the logic asks
 * later. Plain members go through a member table, while lists, enumerations and nested blocks are
 * handled by hand in CEntityProps::Serialize, which also brings sizes from a file into range.
 * ComputeDerivedValues must run after loading, because the blocking radius comes from the blocking
 * data just read. The blocking questions share one bounding box helper, and resource collection
 * and data checks also pass through the attached behaviors.
 */
#include "EGameLogic/Props/EntityProps.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "EGameLogic/Props/BehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/PreloadResourceIDs.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/TextValues.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {

namespace {

constexpr uint32_t kEntityPropsOptional = Tw::SerializationFlagOptional;

// The position of a name is the enumeration value, and the name itself is the text in files. Order
// and spelling must therefore both stay in step with the enumeration. A missing entry would leave
// a null pointer at the end of the array, which strcmp in FindName cannot take.
const char* const kAccessCategoryNames[AccessCategoryCount] = {
    "AccessCategoryNone",          "AccessCategorySoldier",           "AccessCategoryAttackableSettler",
    "AccessCategorySettler",       "AccessCategoryAnimal",            "AccessCategoryHerbivore",
    "AccessCategoryCarnivore",     "AccessCategoryBuilding",          "AccessCategoryResourceDoodad",
    "AccessCategoryStatic",        "AccessCategoryOrnamental",        "AccessCategoryCliff",
    "AccessCategoryBatched",       "AccessCategoryBatchedTree",       "AccessCategorySpeedTree",
    "AccessCategoryResourceSpawnPoint", "AccessCategorySound",        "AccessCategoryAnimalTerritory",
    "AccessCategoryShallowWater",  "AccessCategoryAI",
};

// "None" sits at index 2 here, not at 0, so a value of 0 is written as the melee name.
const char* const kMemberTypeNames[MilMetaFormationMemberTypeCount] = {
    "MilMetaFormationMemberTypeMelee", "MilMetaFormationMemberTypeRanged", "MilMetaFormationMemberTypeNone",
    "MilMetaFormationMemberTypeCart",  "MilMetaFormationMemberTypeEngine",
};

const char* const kPlayerSectorTypeNames[PlayerSectorTypeCount] = {
    "PlayerSectorTypeNone", "PlayerSectorTypeCivil", "PlayerSectorTypeMilitary",
    "PlayerSectorTypeMilitaryFairToNonHostiles", "PlayerSectorTypeThief",
};

// The index of the name that equals text exactly, or -1.
int32_t FindName(const char* const* names, uint32_t count, const char* text) {
    for (uint32_t i = 0; i < count; ++i) {
        // The comparison is case-sensitive, so a name in other capitals counts as unknown.
        if (strcmp(names[i], text) == 0) return static_cast<int32_t>(i);
    }
    return -1;
}

// Reads or writes an enumeration as its name: reading stores the index of
// an exactly matching name (and answers whether the text was not empty).
bool SerializeEnumName(Tw::ISerializer* serializer, uint32_t& value, const char* const* names, uint32_t count,
                       const char* element, uint32_t flags, bool* matched) {
    Tw::CStr text;
    if (serializer->IsReading()) {
        serializer->SerializeStr(text, element, flags);
        // Empty text skips the search and counts as no match.
        const int32_t found = text.IsEmpty() ? -1 : FindName(names, count, text.c_str());
        if (matched != nullptr) *matched = found >= 0;
        // Without a match the caller's value stays as it was, so a default set beforehand survives
        // an absent or unknown name.
        if (found >= 0) value = static_cast<uint32_t>(found);
        return !text.IsEmpty();
    }
    // A value outside the name list is written as empty text instead of reading past the array;
    // when read back, empty text leaves the value alone.
    text = value < count ? names[value] : "";
    serializer->SerializeStr(text, element, flags);
    return true;
}

Tw::CMemberTable& EntityPropsTable() {
    // The builder runs once, on the first call, and the table then serves every object through the
    // member offsets. It covers only members that a single descriptor can express; a new list or
    // enumeration by name belongs in CEntityProps::Serialize instead.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using Tw::InitMemberDescBool;
        using Tw::InitMemberDescFloat;
        using Tw::InitMemberDescInt32;
        using Tw::InitIDMemberDescriptor;
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindClassID, "Class", TW_MEMBER_OFFSET(CEntityProps, Class), 4,
                                 kEntityPropsOptional, 0, nullptr);
        InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ApproachR), "ApproachR", kEntityPropsOptional);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityProps, NumBlockedPoints), "NumBlockedPoints", kEntityPropsOptional);
        InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SnapTolerance), "SnapTolerance", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, RemovableBlocking), "RemovableBlocking", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, MayRemoveEntities), "MayRemoveEntities", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, CanFloat), "CanFloat", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, CanDrown), "CanDrown", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, MapFileDontSave), "MapFileDontSave", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, NeedsPlayer), "NeedsPlayer", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ForceNoPlayer), "ForceNoPlayer", kEntityPropsOptional);
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityProps, MaxHealth), "MaxHealth", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AdjustWalkAnimSpeed), "AdjustWalkAnimSpeed",
                           kEntityPropsOptional);
        InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Exploration), "Exploration", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, Visible), "Visible", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, AffectsFoW), "AffectsFoW", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DoNotExecute), "DoNotExecute", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, IsSelectable), "IsSelectable", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DbgStackable), "DbgStackable", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DeleteWhenBuiltOn), "DeleteWhenBuiltOn", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, DividesTwoSectors), "DividesTwoSectors", kEntityPropsOptional);
        InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ShowInMiniMap), "ShowInMiniMap", kEntityPropsOptional);
        // The four icon members take the same manager key, so their names come from one common set
        // of IDs.
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, OnScreenIcon), kOnScreenIconsIDManagerKey,
                               "OnScreenIcon", kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, GoodIcon), kOnScreenIconsIDManagerKey,
                               "GoodIcon", kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ResourceIcon), kOnScreenIconsIDManagerKey,
                               "ResourceIcon", kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ResourceIconNonCritical),
                               kOnScreenIconsIDManagerKey, "ResourceIconNonCritical", kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SoundLoopID), kLogicSoundsIDManagerKey,
                               "SoundLoopID", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, IsHeightLocking), "IsHeightLocking", kEntityPropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ApproachPos), "ApproachPos",
                                                  kEntityPropsOptional);
        Tw::InitMemberDescMemberObject<CModelSet>(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ModelSet), "ModelSet",
                                                  kEntityPropsOptional);
        // Block size and radius arrive here as the file gives them; CEntityProps::Serialize limits
        // them further down.
        InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CEntityProps, BlockSize), "BlockSize", kEntityPropsOptional);
        InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CEntityProps, BlockRadius), "BlockRadius", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, ResistsSplashDamage), "ResistsSplashDamage",
                           kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SoundImpactType), kSoundImpactTypesIDManagerKey,
                               "SoundImpactType", kEntityPropsOptional);
        InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CEntityProps, SoundProjectileType),
                               kSoundProjectileTypesIDManagerKey, "SoundProjectileType", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, IsAttackable), "IsAttackable", kEntityPropsOptional);
        InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CEntityProps, CostsCanBeModified), "CostsCanBeModified",
                           kEntityPropsOptional);
        Tw::InitMemberDescMemberObject<CClimateZoneDependentModels>(
            b.Next(), TW_MEMBER_OFFSET(CEntityProps, ClimateZoneDependentModels), "ClimateZoneDependentModels",
            kEntityPropsOptional);
    });
    return table;
}

Tw::CMemberTable& DecorationalEffectTable() {
    // Describes the nested effect block on its own, so that CEntityProps::Serialize can open the
    // block and hand it over with its own version.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SDecorationalEffect, Type), kEffectTypesIDManagerKey,
                                   "Type", kEntityPropsOptional);
        Tw::InitMemberDescMemberObject<C2DVector>(b.Next(), TW_MEMBER_OFFSET(SDecorationalEffect, Position),
                                                  "Position", kEntityPropsOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(SDecorationalEffect, Orientation), "Orientation",
                                kEntityPropsOptional);
    });
    return table;
}

}  // namespace

const char* GetAccessCategoryName(uint32_t index) {
    // The index is unsigned, so this one test covers every value outside the list, and a caller
    // can walk the names upward until it gets null.
    return index < AccessCategoryCount ? kAccessCategoryNames[index] : nullptr;
}

const char* GetMilMetaFormationMemberTypeName(uint32_t index) {
    return index < MilMetaFormationMemberTypeCount ? kMemberTypeNames[index] : nullptr;
}

const char* GetPlayerSectorTypeName(uint32_t index) {
    return index < PlayerSectorTypeCount ? kPlayerSectorTypeNames[index] : nullptr;
}

void SDecorationalEffect::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DecorationalEffectTable().Serialize(serializer, this);
}

// Reading and writing share this method, and both branches of each list must use the same element
// names in the same order. Behaviors and BlockingRadius are not handled here: the radius is
// derived later by ComputeDerivedValues.
void CEntityProps::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    const bool reading = serializer->IsReading();
    EntityPropsTable().Serialize(serializer, this);

    // Categories: names of the locked "EntityCategories" manager.
    Tw::CIDManager* categories = GetEntityCategoriesManager();
    if (reading) {
        // Reading replaces the list; without the clear, loading into a used object would append to
        // the old entries.
        EntityCategories.clear();
        const uint32_t count = serializer->BeginOfCollection("EntityCategories", 0, kEntityPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            uint32_t id = 0;
            // The file holds the category's name and the manager turns it into the number, so the
            // categories manager should be created before entity types are loaded.
            serializer->SerializeID(id, categories, "EntityCategory", 0);
            EntityCategories.push_back(id);
        }
    } else {
        serializer->BeginOfCollection("EntityCategories", static_cast<uint32_t>(EntityCategories.size()), kEntityPropsOptional);
        // The loop takes references because SerializeID works in both directions and wants a
        // variable it could store into.
        for (uint32_t& id : EntityCategories) serializer->SerializeID(id, categories, "EntityCategory", 0);
    }
    // Closes the collection for both branches, also when it was empty.
    serializer->EndOfCollection();

    if (reading) {
        BlockingAreas.clear();
        const uint32_t count = serializer->BeginOfCollection("BlockingAreas", 0, kEntityPropsOptional);
        // Room at once for as many as a file of sound size may list (types hold up to hundreds).
        BlockingAreas.reserve(std::min<uint32_t>(count, 4096));
        // The limit above only bounds the memory reserved up front; a longer list is still read in
        // full and the vector grows as needed.
        for (uint32_t i = 0; i < count; ++i) {
            CBlockingRect rect;
            // Each rectangle sits in a block of its own, and the version the block reports is the
            // one its Serialize receives, independent of the version of the props.
            const uint32_t itemVersion = serializer->BeginOfBlock("BlockingArea", 1, 1, 0);
            rect.Serialize(serializer, itemVersion);
            serializer->EndOfBlock();
            BlockingAreas.push_back(rect);
        }
    } else {
        serializer->BeginOfCollection("BlockingAreas", static_cast<uint32_t>(BlockingAreas.size()), kEntityPropsOptional);
        for (CBlockingRect& rect : BlockingAreas) {
            const uint32_t itemVersion = serializer->BeginOfBlock("BlockingArea", 1, 1, 0);
            rect.Serialize(serializer, itemVersion);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();

    // Required: every entity type names its access category.  An unknown
    // name keeps the value.
    SerializeEnumName(serializer, AccessCategory, kAccessCategoryNames, AccessCategoryCount, "AccessCategory", 0,
                      nullptr);
    // Unlike the access category this one is optional. An absent or unknown name leaves the member
    // unchanged, as no match result is asked for.
    SerializeEnumName(serializer, MilMetaFormationMemberType, kMemberTypeNames, MilMetaFormationMemberTypeCount,
                      "MilMetaFormationMemberType", kEntityPropsOptional, nullptr);

    {
        const uint32_t costVersion = serializer->BeginOfBlock("Cost", 1, 1, kEntityPropsOptional);
        Cost.Serialize(serializer, costVersion);
        serializer->EndOfBlock();
    }

    if (reading) {
        // Same pattern as the lists above: clear, then append in file order. The points are
        // written back in that order too.
        AttackPoints.clear();
        const uint32_t count = serializer->BeginOfCollection("AttackPoints", 0, kEntityPropsOptional);
        for (uint32_t i = 0; i < count; ++i) {
            C2DVector point;
            SerializeC2DVector(serializer, point, "AttackPoint", 0);
            AttackPoints.push_back(point);
        }
    } else {
        serializer->BeginOfCollection("AttackPoints", static_cast<uint32_t>(AttackPoints.size()), kEntityPropsOptional);
        for (C2DVector& point : AttackPoints) SerializeC2DVector(serializer, point, "AttackPoint", 0);
    }
    serializer->EndOfCollection();

    if (reading) {
        for (const uint32_t category : EntityCategories) {
            // One bit per category ID allows a quick membership test: category 13 sets bit 13,
            // which is 8192. The 1 must be 64 bits wide, since the built-in categories go up to
            // 33. IDs from 64 on have no bit, as such a shift is undefined, and are found only in
            // the list.
            if (category < 64) CategoryMask |= uint64_t{1} << category;
        }
    }

    // An unknown (non-empty) name sets the field to none.
    if (reading) {
        // Works on a copy because three cases must be told apart: empty text keeps the member, a
        // known name stores its index ("PlayerSectorTypeThief" gives 4), and an unknown name
        // resets it.
        uint32_t sectorType = PlayerSectorType;
        bool matched = false;
        if (SerializeEnumName(serializer, sectorType, kPlayerSectorTypeNames, PlayerSectorTypeCount,
                              "PlayerSectorType", kEntityPropsOptional, &matched)) {
            PlayerSectorType = matched ? sectorType : PlayerSectorTypeNone;
        }
    } else {
        SerializeEnumName(serializer, PlayerSectorType, kPlayerSectorTypeNames, PlayerSectorTypeCount,
                          "PlayerSectorType", kEntityPropsOptional, nullptr);
    }

    // A unit size indexes the unit-size layers 1 to 4: 0 or a negative size
    // from a file must not reach them.
    if (BlockSize > kMaxBlockSize) BlockSize = kMaxBlockSize;
    // Together with the upper limit this holds the size between 1 and kMaxBlockSize; a file value
    // of -3 becomes 1. It has to come after the member table, which is what stores the file's
    // value.
    if (BlockSize < 1) BlockSize = 1;
    // NaN and negative radii from a file mean "none" (0: derived from the unit size).
    BlockRadius = Tw::ClampFloat(BlockRadius, 0.0f, kMaxBlockRadius);

    // These two elements belong to version 2 and later. An XML reader is asked for them whatever
    // the version, and as both are optional, a file without them is accepted. Any other serializer
    // at version 1 skips them, and the members keep their values.
    if (version >= 2 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr) {
        const uint32_t effectVersion = serializer->BeginOfBlock("DecorationalEffect", 1, 1, kEntityPropsOptional);
        DecorationalEffect.Serialize(serializer, effectVersion);
        serializer->EndOfBlock();
        serializer->SerializeBool(UseTerrainBlocking, "UseTerrainBlocking", kEntityPropsOptional);
    }
}

// Only appends to the lists and does not look for duplicates, so several types can be collected
// into the same lists one after another. The climate zone in the lists must be set beforehand,
// because it is handed to the selection of zone-dependent models.
void CEntityProps::CollectResourceIDs(SPreloadResourceIDs& lists) {
    ClimateZoneDependentModels.CollectClimateZoneModels(lists.ClimateZone, lists.Models);
    if (ModelSet.SpeedTree != 0) lists.Models.push_back(ModelSet.SpeedTree);
    for (const uint32_t model : ModelSet.Models) {
        // Model ID 0 marks an empty slot, the same value GetModelAt gives for a missing model.
        if (model != 0) lists.Models.push_back(model);
    }
    if (SoundLoopID != 0) lists.Sounds.push_back(SoundLoopID);
    for (CBehaviorProps* behavior : Behaviors) {
        // Each behavior adds its own resources to the same lists; empty slots are skipped.
        if (behavior != nullptr) behavior->CollectResourceIDs(lists);
    }
    if (DecorationalEffect.Type != 0) lists.Effects.push_back(DecorationalEffect.Type);
}

void CEntityProps::ComputeDerivedValues() {
    if (NumBlockedPoints != 0) {
        // A block count describes a square with 100 units per point, and the radius is half its
        // diagonal. With 4 points the side is 400, the diagonal about 565.7 and the radius about
        // 282.8. The blocking areas are ignored in this case.
        const float side = static_cast<float>(NumBlockedPoints) * 100.0f;
        BlockingRadius = C2DVector(side, side).GetLength() * 0.5f;
        return;
    }
    C2DVector lower;
    C2DVector upper;
    GetBlockingAreaBounds(lower, upper);
    // Takes on each axis the bound farther from the origin, so the radius reaches the farthest
    // corner of the box. Bounds (-300, -100) and (200, 400) give x = -300 and y = 400, hence a
    // radius of 500. The sign does not matter, because only the length is used.
    const float x = std::fabs(lower.X) > std::fabs(upper.X) ? lower.X : upper.X;
    const float y = std::fabs(lower.Y) > std::fabs(upper.Y) ? lower.Y : upper.Y;
    BlockingRadius = C2DVector(x, y).GetLength();
}

bool CEntityProps::CheckData(const char* /*context*/) {
    for (CBehaviorProps* behavior : Behaviors) {
        // The result is not used, so a behavior cannot change the answer of this check.
        if (behavior != nullptr) behavior->CheckData(nullptr);
    }
    return true;
}

void CEntityProps::GetBlockingAreaBounds(C2DVector& lower, C2DVector& upper) const {
    // Without areas there is no first rectangle to start from; both corners get the same default
    // value, which HasBlocking takes as no extent.
    if (BlockingAreas.empty()) {
        lower = C2DVector();
        upper = C2DVector();
        return;
    }
    // Starts from the first rectangle, not from zero, so that the origin is not drawn into a box
    // that lies away from it: an area from (100, 100) to (200, 300) keeps exactly these bounds.
    // The two corners of a rectangle may come in either order, hence minimum and maximum over
    // both.
    lower = C2DVector::ComponentMin(BlockingAreas.front().Blocked1, BlockingAreas.front().Blocked2);
    upper = C2DVector::ComponentMax(BlockingAreas.front().Blocked1, BlockingAreas.front().Blocked2);
    for (const CBlockingRect& rect : BlockingAreas) {
        lower = C2DVector::ComponentMin(lower, C2DVector::ComponentMin(rect.Blocked1, rect.Blocked2));
        upper = C2DVector::ComponentMax(upper, C2DVector::ComponentMax(rect.Blocked1, rect.Blocked2));
    }
}

bool CEntityProps::HasBlocking() const {
    C2DVector lower;
    C2DVector upper;
    GetBlockingAreaBounds(lower, upper);
    // Both axes must collapse for the box to count as empty. An area with no width but some height
    // still blocks, and so does a type with a block count and no areas.
    const bool coincide = std::fabs(lower.X - upper.X) <= 1e-10f && std::fabs(lower.Y - upper.Y) <= 1e-10f;
    return !(coincide && NumBlockedPoints == 0);
}

uint32_t CEntityProps::GetModelAt(int32_t index) const {
    // The sign is tested before the cast, which would turn -1 into a huge unsigned number.
    if (index < 0 || static_cast<uint32_t>(index) >= ModelSet.Models.size()) return 0;
    return ModelSet.Models[static_cast<uint32_t>(index)];
}

// Ties the class identifier to the class in the class factory, so props can be created from the
// identifier alone.
TW_REGISTER_CLASS(EGL::CEntityProps, CEntityProps::kClassId);

}  // namespace EGL
