#pragma once
// Animation sets: for one kind of settler or building, named animation
// categories ("Walk", "Work", "Idle" ...), each with a fixed animation and
// optionally a weighted random choice among several animations, some of
// them open only to players whose city reputation is high enough.  The
// game logic reads every set once, from "Config\AnimSets\<name>.xml", when
// it is made.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/GameLogic/LogicNeighbours.h"

namespace Tw {
class CIDManager;
class IFileSystem;
class ISerializer;
}  // namespace Tw

namespace EGL {

struct SRandomAnim {
    uint32_t Animation = 0;
    uint32_t Rank = 1;
    uint32_t MinCityReputationIndex = 0;
};

class CAnimCategory {
public:
    static constexpr uint32_t kAnimCategoriesKey = 0xE2E1812Du;
    static constexpr uint32_t kAnimationsKey = 0xA0773D5Du;

    // Reads Name, Animation and the collection RandomAnims, then works out
    // HasRandomAnims, UsesCityReputation and TotalRank.
    void Serialize(Tw::ISerializer* serializer);

    // One animation chosen by rank for a player (the reputation choice when
    // any animation is gated by reputation).  Draws exactly one random
    // number, whatever the category holds.
    uint32_t GetRandomAnim(int32_t player) const;
    uint32_t GetRandomAnimWithCityReputation(int32_t player) const;
    // The choice for a drawn value r among the animations open to a
    // reputation index; the first animation when the walk finds none.
    uint32_t PickAnimation(uint32_t r, uint32_t reputationIndex, bool gated) const;

    uint32_t Name = 0;
    uint32_t Animation = 0;
    bool HasRandomAnims = false;
    bool UsesCityReputation = false;
    uint32_t TotalRank = 0;
    std::vector<SRandomAnim> RandomAnims;
};

struct SAnimSet {
    int32_t ID = 0;  // 0 for an empty slot
    std::vector<CAnimCategory> Categories;
};

// The number of thresholds (ascending) at or below rep, stopping at the
// first that is above it or not comparable with it.
uint32_t GetCityReputationIndex(const std::vector<float>& thresholds, float rep);

// Where the reputation of a player comes from: true and the reputation for
// a player that exists and has a status.  The default asks the game logic's
// players; tests install their own.
using CityReputationSource = bool (*)(int32_t player, float& reputation);
CityReputationSource SetCityReputationSource(CityReputationSource source);

class CAnimationSets final : public ILogicPart {
public:
    static constexpr uint32_t kAnimSetsKey = 0x56AF6ECDu;

    // Reads every set the animation-set ID manager names (ID 1 on); a set
    // file that is missing or bad throws Tw::CException.
    void LoadAll(const Tw::CIDManager* setNames, Tw::IFileSystem& fileSystem);

    // None for 0, IDs beyond the table and empty slots.
    const SAnimSet* GetAnimSet(uint32_t id) const;
    static const CAnimCategory* FindCategory(const SAnimSet& set, uint32_t categoryId);
    static const CAnimCategory* GetFirstCategory(const SAnimSet& set);
    // Appends the category's animation (when not 0), then every random one.
    static void CollectAnimations(const CAnimCategory& category, std::vector<uint32_t>& animations);

private:
    std::vector<SAnimSet> m_Sets;
};

}  // namespace EGL
