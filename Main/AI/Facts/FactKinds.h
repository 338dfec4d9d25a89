#pragma once
// The simple fact kinds: numbers that the map script or the AI sets, the
// decision factors, the goods in own buildings, the resources of the
// storehouse (read live), the AI-player marker and the buildings with a
// behaviour.

#include <cstdint>
#include <vector>

#include "AI/Facts/Fact.h"

namespace EGL {
class CStock;
}

namespace EAI {

class IIntValueGetter {
public:
    virtual ~IIntValueGetter() = default;
    virtual int32_t GetValue() = 0;
};

class IFloatValueGetter {
public:
    virtual ~IFloatValueGetter() = default;
    virtual float GetValue() = 0;
};

class IFuzzyValue {
public:
    virtual ~IFuzzyValue() = default;
    virtual void SetValue(int32_t value) = 0;
    virtual int32_t GetValue() = 0;
};

// The numbers: a recomputation adds the pending updates to the current
// value (the list is kept), SetValue replaces the list by "minus the
// current value, then the new one".
template <class T>
class TFactSimpleNumeric : public FS::CFact {
public:
    std::vector<T> PendingUpdates;
    T CurrentValue = T();

    void SetValue(T value) {
        PendingUpdates.clear();
        PendingUpdates.push_back(-CurrentValue);
        PendingUpdates.push_back(value);
        MarkDirty();
    }
    void AddValue(T delta) {
        PendingUpdates.push_back(delta);
        MarkDirty();
    }
    void Recompute() override {
        for (T update : PendingUpdates) CurrentValue += update;
    }

protected:
    T ReadValue() {
        EnsureValid();
        return CurrentValue;
    }
};

class CFactSimpleNumericInt final : public TFactSimpleNumeric<int32_t>, public IIntValueGetter {
public:
    static constexpr uint32_t kClassId = 0xD1378135;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    int32_t GetValue() override { return ReadValue(); }
};

class CFactSimpleNumericFloat final : public TFactSimpleNumeric<float>, public IFloatValueGetter {
public:
    static constexpr uint32_t kClassId = 0x6DD3F905;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    float GetValue() override { return ReadValue(); }
};

// A decision factor: a negative next value is a forced one, which locks
// SetValue until the factor is forced again.
class CFactDecisionFactor final : public FS::CFact, public IFuzzyValue {
public:
    static constexpr uint32_t kClassId = 0xBBB510B5;
    int32_t NextValue = 0;
    int32_t CurrentValue = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override { CurrentValue = NextValue < 0 ? -NextValue : NextValue; }
    void SetValue(int32_t value) override;
    int32_t GetValue() override {
        EnsureValid();
        return CurrentValue;
    }
    void ForceValue(int32_t value) {
        MarkDirty();
        NextValue = -value;
    }
};

// The amount of a good in the out-stocks of the player's member buildings.
class CFactGood final : public FS::CFact, public IIntValueGetter {
public:
    static constexpr uint32_t kClassId = 0x8F6A79E5;
    CFactGood() { MaxValueAge = 24; }

    uint32_t GoodType = 0;
    std::vector<uint32_t> Members;
    std::vector<uint32_t> PendingBuildings;
    std::vector<int32_t> MemberAmounts;
    int32_t TotalAmount = 0;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void OnDefined(uint32_t code) override;
    void Recompute() override;
    int32_t GetValue() override {
        EnsureValid();
        return TotalAmount;
    }
    void SetGoodType(uint32_t good) { GoodType = good; }
    void AddBuilding(uint32_t entityId) {
        PendingBuildings.push_back(entityId);
        Invalidate();
    }
    // The members holding at least the minimum, in member order; false when
    // there is none.
    bool CollectBuildings(std::vector<uint32_t>& out, int32_t minimum);
};

// The amount of a raw resource available in the player's first storehouse
// (or headquarters).  Volatile: every read asks the stock again.
class CFactResource final : public FS::CFact, public IIntValueGetter {
public:
    static constexpr uint32_t kClassId = 0x4E025605;
    CFactResource() {
        MaxValueAge = 1;
        FactFlags |= FlagVolatile;
    }

    int32_t SourceBuilding = 0;  // 0 the storehouse, 1 the headquarters
    uint32_t ResourceType = 0;   // the good

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void OnDefined(uint32_t code) override;
    int32_t GetValue() override;

private:
    // The building whose stock is read, kept by identifier so that a
    // destroyed one is looked for again.
    uint32_t m_SourceEntity = 0;
};

// Marks that the player has AI facts.
class CFactAiPlayer final : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0x5A202C85;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

// Own buildings that carry a behaviour (BHTA: the ammunition fillers).
class CFactBehavior final : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0x9F97DD85;
    CFactBehavior() { MaxValueAge = 24; }

    std::vector<uint32_t> Entities;
    std::vector<uint32_t> PendingEntities;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override;
    void AddEntity(uint32_t entityId) {
        PendingEntities.push_back(entityId);
        Invalidate();
    }
    const std::vector<uint32_t>& GetEntities() {
        EnsureValid();
        return Entities;
    }
};

}  // namespace EAI
