#pragma once
// EAI::CFactListOfClaimableTerritories (CTER): the territories an AI player
// could claim next, ranked by the goods they hold and how near they lie to
// the player's home, lowest rank first.  Only free territories next to the
// player's land whose claim position shares the home's player sector rank
// above 0.  Recomputed every 240 turns and after every owner change.

#include <cstdint>
#include <map>

#include "AI/Facts/Fact.h"

namespace EAI {

class CTerritory;

class CFactListOfClaimableTerritories final : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0x65751D85;
    static constexpr int32_t kMaxAge = 240;
    CFactListOfClaimableTerritories() { MaxValueAge = kMaxAge; }

    // Rank to territory, ascending.
    std::multimap<float, int32_t> ClaimableTerritories;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override;

    // The first listed territory (with reachableOnly, the first that passes
    // the reachability test); false when there is none.
    bool GetFirstClaimable(int32_t& territory, bool reachableOnly);
    // Territory 0: whether any listed territory is reachable; any other:
    // whether it is listed.
    bool HasClaimable(int32_t territory);

    // The territory's rank for the owner: 0 unless it can be claimed; else
    // its goods and the walk from home, at most 1.
    float RankTerritory(const CTerritory& territory) const;
    // The owner's primary knight finds a way to the territory's outpost
    // placement.
    bool IsReachable(int32_t territory) const;
};

}  // namespace EAI
