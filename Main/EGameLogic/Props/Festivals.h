#pragma once
// Festival type data (Config\Festivals.xml): the festivals held at a
// marketplace with their bachelorettes, tables, effects and decoration, and
// the values shared by all festivals.

#include <cstdint>
#include <vector>

#include "EGameLogic/Core/2DVector.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Core/Object.h"

namespace EGL {

// A guest type of a festival who may become a spouse.
class CBachlorette : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x8E9B07B5u;

    uint32_t EntityType = 0;
    float Probability = 0.0f;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CFestivalTable : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x86501965u;

    CGoodAmounts OfferedGoods;
    uint32_t EntityType = 0;
    uint32_t EffectOnCreation = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CFestivalEffect : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x23D3EAC5u;

    uint32_t EffectType = 0;
    uint32_t Offset = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

class CFestivalDecor : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x47FA5925u;

    uint32_t EffectOnCreation = 0;
    uint32_t EffectOnDestruction = 0;
    uint32_t EntityType = 0;
    float Orientation = 0.0f;
    C2DVector Position;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }
};

// One kind of festival.
class CFestivalProperties : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x95F8AF45u;
    // Participant limit of a festival that names none.
    static constexpr uint32_t kDefaultParticipantLimit = 10;

    std::vector<CBachlorette> Bachlorettes;
    std::vector<CFestivalTable> Tables;
    std::vector<CFestivalEffect> Effects;
    std::vector<CFestivalDecor> Decors;
    std::vector<uint32_t> ParticipantLimits;  // one per upgrade level
    std::vector<CGoodAmounts> Costs;          // one per upgrade level
    float BachloretteToBachlorRatio = 1.0f;
    float TurnBachloretteIntoSpouseProbability = 0.5f;
    uint32_t DurationInSeconds = 120;
    bool IgnoresFestivalInterval = false;
    bool CostDependsOnCitySettlers = true;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the optional collections "Bachlorettes",
    // "Tables", "Effects", "Decors", "ParticipantLimits" and "Costs";
    // reading empties each list first.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // The element at index, or a shared default object beyond the list.
    const CBachlorette& GetBachlorette(uint32_t index) const;
    const CFestivalTable& GetTable(uint32_t index) const;
    const CFestivalEffect& GetEffect(uint32_t index) const;
    const CFestivalDecor& GetDecor(uint32_t index) const;

    // The costs of an upgrade level: the last entry for higher levels, a
    // shared empty list when the festival has no costs.
    const CGoodAmounts& GetCostsForUpgradeLevel(uint32_t level) const;
    // The participant limit of an upgrade level: the last entry for higher
    // levels, 10 when the festival has none.
    uint32_t GetParticipantLimit(uint32_t level) const;
};

// All festivals and their shared values.
class CFestivalsProperties : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xD3425445u;

    std::vector<CFestivalProperties> Festivals;
    uint32_t FestivalIntervalInMonths = 12;
    float MinimalBachloretteDistance = 300.0f;
    float BachloretteWobbleDistance = 0.0f;
    uint32_t MinNumberOfSpectatorsPerEntertainer = 4;
    uint32_t MaxNumberOfSpectatorsPerEntertainer = 6;
    float EntertainerKeepOutRange = 300.0f;
    float DancingCoupleKeepOutRange = 150.0f;
    float TableKeepOutRange = 300.0f;
    float FestivalRadius = 1000.0f;
    float SpeakerKeepOutRange = 300.0f;
    float FestivalAlmostOverFactor = 0.9f;
    int32_t GoldPerCitySettler = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The member table, then the optional collection "Festivals" of
    // "Festival" blocks (reading empties the list first).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    uint32_t GetFestivalCount() const { return static_cast<uint32_t>(Festivals.size()); }
    // The festival at index, or a shared default festival beyond the list.
    const CFestivalProperties& GetFestival(uint32_t index) const;
};

}  // namespace EGL
