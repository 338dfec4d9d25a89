#pragma once
// EGL::CEntityProps: the logic half of an entity type, read from the `Logic`
// block of the type's file (class name "EGL::CEntityProps" or a derived
// props class) and shared, read-only, by every entity of the type.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Props/BlockingRect.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "TwLib/Core/Object.h"

namespace EGL {

class CBehaviorProps;
struct SPreloadResourceIDs;

constexpr uint32_t kOnScreenIconsIDManagerKey = 0x0A959AE5u;
constexpr uint32_t kLogicSoundsIDManagerKey = 0xDBC9684Du;
constexpr uint32_t kSoundImpactTypesIDManagerKey = 0xFDEE1D25u;
constexpr uint32_t kSoundProjectileTypesIDManagerKey = 0x039528E5u;
constexpr uint32_t kEffectTypesIDManagerKey = 0x94849E7Du;

// Index of the per-region list an entity is kept in; its mask is 1 << index.
enum EAccessCategory : uint32_t {
    AccessCategoryNone = 0,
    AccessCategorySoldier,
    AccessCategoryAttackableSettler,
    AccessCategorySettler,
    AccessCategoryAnimal,
    AccessCategoryHerbivore,
    AccessCategoryCarnivore,
    AccessCategoryBuilding,
    AccessCategoryResourceDoodad,
    AccessCategoryStatic,
    AccessCategoryOrnamental,
    AccessCategoryCliff,
    AccessCategoryBatched,
    AccessCategoryBatchedTree,
    AccessCategorySpeedTree,
    AccessCategoryResourceSpawnPoint,
    AccessCategorySound,
    AccessCategoryAnimalTerritory,
    AccessCategoryShallowWater,
    AccessCategoryAI,
    AccessCategoryCount
};

enum EMilMetaFormationMemberType : uint32_t {
    MilMetaFormationMemberTypeMelee = 0,
    MilMetaFormationMemberTypeRanged,
    MilMetaFormationMemberTypeNone,
    MilMetaFormationMemberTypeCart,
    MilMetaFormationMemberTypeEngine,
    MilMetaFormationMemberTypeCount
};

enum EPlayerSectorType : uint32_t {
    PlayerSectorTypeNone = 0,
    PlayerSectorTypeCivil,
    PlayerSectorTypeMilitary,
    PlayerSectorTypeMilitaryFairToNonHostiles,
    PlayerSectorTypeThief,
    PlayerSectorTypeCount
};

// The names of the type files; null beyond the table.
const char* GetAccessCategoryName(uint32_t index);
const char* GetMilMetaFormationMemberTypeName(uint32_t index);
const char* GetPlayerSectorTypeName(uint32_t index);

// An effect placed with the entity, relative to it.
struct SDecorationalEffect {
    uint32_t Type = 0;  // effect type
    C2DVector Position;
    float Orientation = 0.0f;

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CEntityProps : public Tw::IObject, public ECore::ICheckData {
public:
    static constexpr uint32_t kClassId = 0x23962D3Du;
    static constexpr int32_t kMaxBlockSize = 4;
    static constexpr float kMaxBlockRadius = 424.26407f;  // 300 * sqrt(2)

    CEntityProps() = default;
    CEntityProps(const CEntityProps&) = delete;
    CEntityProps& operator=(const CEntityProps&) = delete;
    // Frees its own lists; the behavior props belong to the type's record.
    ~CEntityProps() override = default;

    // Tw::IObject
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }
    // Adds the models (of the record's climate zone too), the looping sound,
    // the behaviors' resources and the decorational effect.
    virtual void CollectResourceIDs(SPreloadResourceIDs& lists);
    // Sets the blocking radius (from NumBlockedPoints, else from the
    // blocking areas).
    virtual void ComputeDerivedValues();
    virtual const std::vector<CBlockingRect>& GetBlockingAreas() const { return BlockingAreas; }

    // ECore::ICheckData: checks every behavior props (null context) and
    // answers true.
    bool CheckData(const char* context) override;

    bool HasCategory(uint32_t category) const {
        return category < 64 && (CategoryMask & (uint64_t{1} << category)) != 0;
    }
    // Component-wise bounds over both corners of every blocking area; (0, 0)
    // and (0, 0) without areas.
    void GetBlockingAreaBounds(C2DVector& lower, C2DVector& upper) const;
    bool HasBlocking() const;
    // The model at index of the model set, 0 outside the list.
    uint32_t GetModelAt(int32_t index) const;
    uint32_t ChooseModelForClimateZone(uint32_t zone) const {
        return ClimateZoneDependentModels.ChooseModelForClimateZone(zone);
    }
    bool HasModelsForClimateZone(uint32_t zone) const {
        return ClimateZoneDependentModels.HasModelsForClimateZone(zone);
    }
    // The logic behavior props at index, or null beyond the list.
    CBehaviorProps* GetBehavior(uint32_t index) const {
        return index < Behaviors.size() ? Behaviors[index] : nullptr;
    }

    uint32_t Class = 0;
    C2DVector ApproachPos;
    float ApproachR = 0.0f;
    bool CanFloat = false;
    bool CanDrown = true;
    bool MapFileDontSave = false;
    bool NeedsPlayer = false;
    bool ForceNoPlayer = true;
    bool AdjustWalkAnimSpeed = false;
    bool Visible = true;
    bool AffectsFoW = true;
    bool DoNotExecute = false;
    bool IsSelectable = false;
    bool DbgStackable = false;
    int32_t MaxHealth = 100;
    CModelSet ModelSet;
    float Exploration = 0.0f;
    bool CostsCanBeModified = false;
    uint32_t AccessCategory = AccessCategoryNone;
    uint32_t MilMetaFormationMemberType = MilMetaFormationMemberTypeNone;
    int32_t NumBlockedPoints = 0;
    float SnapTolerance = 0.0f;
    bool RemovableBlocking = false;
    bool MayRemoveEntities = false;
    bool DeleteWhenBuiltOn = true;
    bool DividesTwoSectors = false;
    float ShowInMiniMap = 0.0f;
    uint32_t OnScreenIcon = 0;
    uint32_t ResourceIcon = 0;
    uint32_t GoodIcon = 0;
    uint32_t ResourceIconNonCritical = 0;
    uint32_t SoundLoopID = 0;
    float BlockingRadius = -1.0f;  // derived; -1 until ComputeDerivedValues
    bool IsHeightLocking = false;
    bool UseTerrainBlocking = false;
    uint32_t PlayerSectorType = PlayerSectorTypeNone;
    SDecorationalEffect DecorationalEffect;
    CGoodAmounts Cost;
    bool IsAttackable = true;
    std::vector<CBehaviorProps*> Behaviors;  // filled by the loader, not owned
    int32_t BehaviorCount = 0;               // entries of the type file, set by the loader
    std::vector<CBlockingRect> BlockingAreas;
    std::vector<C2DVector> AttackPoints;
    int32_t BlockSize = 1;  // 1 .. 4 after reading
    float BlockRadius = 0.0f;  // at most kMaxBlockRadius after reading
    bool ResistsSplashDamage = false;
    uint32_t SoundImpactType = 0;
    uint32_t SoundProjectileType = 0;
    std::vector<uint32_t> EntityCategories;
    uint64_t CategoryMask = 0;  // bit n for every listed category n below 64
    CClimateZoneDependentModels ClimateZoneDependentModels;
    // Number of per-entity values the display reads by index (type slot
    // values); not part of the type file.
    uint32_t TypeSlotCount = 0;
};

}  // namespace EGL
