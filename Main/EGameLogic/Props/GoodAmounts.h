#pragma once
// EGL::CGoodAmount and EGL::CGoodAmounts: a good type with an amount, and an
// ordered list of such pairs (costs, required resources, offered goods).
//
// A list is serialized as a collection without an element of its own (its
// items are the children of the enclosing block) of blocks "GoodAmount",
// each holding `GoodType` (a name of the goods ID manager, key 0xD9EDD2FD)
// and `Amount`; reading empties the list first.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

constexpr uint32_t kGoodsIDManagerKey = 0xD9EDD2FDu;

class CGoodAmount {
public:
    uint32_t GoodType = 0;
    uint32_t Amount = 0;

    CGoodAmount() = default;
    CGoodAmount(uint32_t goodType, uint32_t amount) : GoodType(goodType), Amount(amount) {}
    bool operator==(const CGoodAmount& other) const {
        return GoodType == other.GoodType && Amount == other.Amount;
    }

    // The member loop (GoodType and Amount, both required).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CGoodAmounts {
public:
    std::vector<CGoodAmount> Amounts;

    bool IsEmpty() const { return Amounts.empty(); }
    uint32_t GetCount() const { return static_cast<uint32_t>(Amounts.size()); }
    // The pair at index, or an empty pair (good 0, amount 0) beyond the list.
    const CGoodAmount& GetAt(uint32_t index) const;
    // The amount of the first entry of the good; 0 when it is absent.
    uint32_t GetAmount(uint32_t goodType) const;
    // Adds to the first entry of the same good, or appends a new entry.
    void Add(const CGoodAmount& amount);
    // Add for every entry of the other list, in its order.
    void AddAll(const CGoodAmounts& other);
    // The amounts summed (64 bits: no wrap-around).
    uint64_t GetTotal() const;

    // The nameless collection; call it right after the enclosing block began.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
