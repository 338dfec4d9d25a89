#pragma once
// Where armies stand.
//
// EAI::CFactListOfOwnUnitCluster (FLUC): the player's own military units
// grouped by proximity: a unit joins a cluster when it stands closer than
// 5000 world units to some unit of it.  Each cluster is named after its
// first unit (its seed).
//
// EAI::CFactListOfOminousArmies (OARM): the other AI players' clusters,
// followed from one evaluation to the next as armies with stable numbers
// (their units vote for the number they had), rated by strength and by the
// owner's diplomacy towards their player; hostile armies in or next to the
// owner's land that attack the owner's entities there are threatening.
//
// Both expire after 12 turns.

#include <cstdint>
#include <vector>

#include "AI/Facts/Fact.h"
#include "AI/Military/MilitaryUnitManager.h"
#include "EGameLogic/Core/2DVector.h"

namespace EAI {

struct SUnitCluster {
    EGL::C2DVector Position;        // of the seed
    EGL::C2DVector TargetPosition;  // where the seed (or what it guards) is heading
    std::vector<int32_t> NeighbourIDList;  // every unit of the cluster, the seed first
    int32_t EntityID = 0;                  // the seed

    bool operator==(const SUnitCluster&) const = default;
};

class CFactListOfOwnUnitCluster final : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0xDD511505;
    static constexpr int32_t kMaxAge = 12;
    // Units closer than this (squared world units) are linked.
    static constexpr float kLinkDistanceSquared = 5000.0f * 5000.0f;

    CFactListOfOwnUnitCluster() { MaxValueAge = kMaxAge; }

    std::vector<SUnitCluster> Clusters;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base, then the collection "Clusters".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // Nothing changes for a player without AI.
    void Recompute() override;

    const std::vector<SUnitCluster>& GetClusters() {
        EnsureValid();
        return Clusters;
    }
};

struct SOminousArmy {
    enum : int32_t { FlagThreatening = 1 };

    int32_t PlayerID = 0;
    int32_t ArmyID = 0;
    float Ranking = 0.0f;
    EGL::C2DVector Position;
    EGL::C2DVector TargetPosition;
    int32_t Flags = 0;

    bool operator==(const SOminousArmy&) const = default;
};

class CFactListOfOminousArmies final : public FS::CFact {
public:
    static constexpr uint32_t kClassId = 0x4ACB2C35;
    static constexpr int32_t kMaxAge = 12;
    // The strength of an army without counted units, before diplomacy.
    static constexpr float kMinimumRanking = 0.01f;
    // The kinds whose strength makes an army's ranking.
    static constexpr uint32_t kRankedKinds = 0x103;
    // The kinds whose attacks on the owner make a neighbouring army
    // threatening.
    static constexpr uint32_t kAttackingKinds = 0x57;

    CFactListOfOminousArmies() : UnitManager(0x7FFFFFFF) { MaxValueAge = kMaxAge; }

    uint32_t LastArmyID = 0;
    // The other players' units and the army number each was given.
    CMilitaryUnitManager UnitManager;
    std::vector<SOminousArmy> RankedArmyList;  // by ascending ArmyID

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The base, "LastArmyID", the block "UnitManager", then the collection
    // "RankedArmyList".
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    void Recompute() override;

    // Appends the threatening armies, in list order.
    void GetThreateningArmies(std::vector<SOminousArmy>& out);
    void GetAllArmies(std::vector<SOminousArmy>& out);

private:
    // The number of the cluster's army; the members are recorded with it.
    int32_t TrackArmy(const SUnitCluster& cluster, std::vector<int32_t>& taken);
    float RankArmy(const SOminousArmy& army, float fear, float trust);
    bool IsThreatening(const SOminousArmy& army);
};

}  // namespace EAI
