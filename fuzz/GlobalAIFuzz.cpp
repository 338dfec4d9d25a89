// Feeds arbitrary bytes to the AI's save file reader as "GlobalAI.bin" (any
// serialized form): the core's facts, the AI players with their facts and
// sections, the territory nodes and the neighbour matrix.  What reads runs
// an AI turn and is written again in both forms, which must read back.
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AI/Core/Core.h"
#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Facts/BuildingFacts.h"
#include "AI/Facts/ClaimableTerritories.h"
#include "AI/Facts/FactDefinitions.h"
#include "AI/Facts/FactKinds.h"
#include "AI/Facts/UnitClusterFacts.h"
#include "AI/Goals/ClaimTerritoryGoal.h"
#include "AI/Tasks/ClaimTask.h"
#include "AI/Tasks/AttackTask.h"
#include "AI/Goals/ArmyGather.h"
#include "AI/Tasks/MilitaryTasks.h"
#include "AI/Territory/AITerritory.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

class CGlobalAIFuzzContainer final : public EGL::IAISaveContainer {
public:
    void AddFile(const char* name, const Tw::CMemoryStream& stream) override {
        Files.Set(name, std::string_view(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize()));
    }
    TwFuzz::CFuzzFileSystem Files;
};

void GlobalAIFuzzSetUp() {
    static const bool done = [] {
        // The goods the territory nodes name; stored numbers read as they
        // are, as after a host read its saved ID managers.
        if (Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey) == nullptr) {
            auto* goods = new Tw::CIDManager(EGL::kGoodsIDManagerKey, "GlobalAIFuzz");
            const uint32_t stone = goods->RegisterID("G_Stone");
            const uint32_t iron = goods->RegisterID("G_Iron");
            std::vector<uint32_t>& remap = goods->GetRemapTable();
            remap.resize(std::max(stone, iron) + 1);
            for (uint32_t id = 0; id < remap.size(); ++id) remap[id] = id;
        }
        // The building types of stored build orders, stored by name.
        if (Tw::GetIDManagerByKey(EGL::kEntityTypesIDManagerKey) == nullptr) {
            auto* types = new Tw::CIDManager(EGL::kEntityTypesIDManagerKey, "GlobalAIFuzz");
            const uint32_t outpost = types->RegisterID("B_Outpost_ME");
            std::vector<uint32_t>& remap = types->GetRemapTable();
            remap.resize(outpost + 1);
            for (uint32_t id = 0; id < remap.size(); ++id) remap[id] = id;
        }
        return true;
    }();
    (void)done;
}

// A state worth saving: an active and a created player, facts with pending
// updates, a territory node with goods and outposts, a few neighbours.
void WriteGlobalAISeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    GlobalAIFuzzSetUp();
    EAI::CCore* core = EAI::GetAICore();
    core->CreateAIPlayer(2);
    core->CreateAIPlayer(5);
    EAI::CAIPlayer* ai = core->GetPlayerHandler().GetAIPlayer(2, false);
    ai->Flags |= EAI::CAIPlayer::FlagActive;
    EAI::FS::AddDefinedFacts(ai->Facts, 2);
    EAI::FS::AddDefinedFacts(ai->DecisionFactors, 3);
    ai->GetFactAs<EAI::CFactSimpleNumericInt>(EAI::FS::MakeFactCode("FMSM"))->SetValue(99);
    ai->GetFactAs<EAI::CFactSimpleNumericFloat>(EAI::FS::MakeFactCode("FEAR"))->SetValue(1.2f);
    ai->GetFactAs<EAI::CFactDecisionFactor>(EAI::FS::MakeFactCode("DFMI"))->ForceValue(6);
    // Ranked and queued lists with entries in both of their parts.
    auto* damaged = ai->GetFactAs<EAI::CFactListOfRankedEntities>(EAI::FS::MakeFactCode("DMSS"));
    damaged->Ranked = {{0.25f, 7}, {0.5f, 9}};
    damaged->AddPending(12);
    auto* rebuild = ai->GetFactAs<EAI::CFactListOfOwnDestroyedBuildings>(EAI::FS::MakeFactCode("DEBL"));
    for (uint32_t phase : {2u, 1u}) {
        auto order = std::make_unique<EAI::CBuildOrderUpgrade>();
        order->BuildPhase = phase;
        order->UpgradedBuildingID = 40 + static_cast<int32_t>(phase);
        rebuild->Destroyed.push_back({std::move(order), 5});
    }
    auto pending = std::make_unique<EAI::CBuildOrderUpgrade>();
    pending->BuildPhase = 1;
    pending->UpgradedBuildingID = 44;
    rebuild->AddOrder(std::move(pending));
    ai->GetFactAs<EAI::CFactListOfClaimableTerritories>(EAI::FS::MakeFactCode("CTER"))
        ->ClaimableTerritories.emplace(0.3f, 3);
    // A cluster and an army, its unit recorded under a number beyond 31.
    ai->GetFactAs<EAI::CFactListOfOwnUnitCluster>(EAI::FS::MakeFactCode("FLUC"))
        ->Clusters.push_back({EGL::C2DVector(100.0f, 200.0f), EGL::C2DVector(300.0f, 400.0f), {7, 9}, 7});
    auto* armies = ai->GetFactAs<EAI::CFactListOfOminousArmies>(EAI::FS::MakeFactCode("OARM"));
    armies->LastArmyID = 40;
    armies->UnitManager.AddUnit(9);
    armies->UnitManager.SetArmy(9, 40);
    armies->RankedArmyList.push_back({5, 40, 0.5f, EGL::C2DVector(1.0f, 2.0f), EGL::C2DVector(3.0f, 4.0f), 1});
    // The attack task with its 24 slots and plans.
    ai->CEO.GetTasks().AddTask(std::make_unique<EAI::CTaskAttackFSM>(2));
    // The military tasks, two of them holding a gathering.
    auto idle = std::make_unique<EAI::CTaskIdleTroops>(2);
    idle->GetDefendGoalSlot().SetGoal(std::make_unique<EAI::CGoalArmyGather>(2, 2, EGL::C2DVector(500.0f, 600.0f)));
    auto defend = std::make_unique<EAI::CTaskDefend>(2);
    defend->GetDefendGoalSlot().SetGoal(std::make_unique<EAI::CGoalArmyGather>(2, 7, EGL::C2DVector(50.0f, 60.0f)));
    ai->General.GetTasks().AddTask(std::make_unique<EAI::CTaskThreatAnalysis>(2, 1));
    ai->General.GetTasks().AddTask(std::move(idle));
    ai->CEO.GetTasks().AddTask(std::move(defend));
    EAI::CTerritory& node = EAI::GetAITerritoryManager().GetOrCreateTerritory(3);
    node.GoodsMap[Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_Stone")] = 300;
    node.HasFoundValidOutpost = true;
    node.PlayerOutpostPos[2] = {EGL::C2DVector(100.0f, 200.0f), 1.0f, 2};
    EAI::GetAITerritoryManager().SetNeighbor(3, 4, 1);
    EAI::GetAITerritoryManager().SetNeighbor(4, 3, 1);
    // The sections' tasks; the claim task holds a claim goal that has not
    // started, the build phases an order.
    ai->CEO.CreateTasks(2);
    ai->General.CreateTasks(2);
    ai->Director.CreateTasks(2);
    if (auto* claim = dynamic_cast<EAI::CTaskClaim*>(ai->Director.GetTasks().GetTask("CTaskClaim"))) {
        EAI::SClaimData data;
        data.TerritoryID = 3;
        data.OutpostPosition = EGL::C2DVector(100.0f, 200.0f);
        claim->GetGoalSlot().SetGoal(std::make_unique<EAI::CGoalClaimTerritory>(2, 5, data));
    }
    for (bool binary : {false, true}) {
        CGlobalAIFuzzContainer container;
        core->SaveAI(container, binary);
        TwFuzz::WriteSeed(folder, binary ? "globalai-binary" : "globalai-xml", container.Files.At("GlobalAI.bin"));
    }
    EAI::DestroyAICore();
    EAI::GetAITerritoryManager().Clear();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteGlobalAISeeds();
    GlobalAIFuzzSetUp();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (4u << 20)) return 0;
    TwFuzz::CFuzzFileSystem files;
    files.Set("GlobalAI.bin", std::string_view(reinterpret_cast<const char*>(data), size));
    EAI::CCore* core = EAI::GetAICore();
    try {
        core->LoadAIFrom(files);
    } catch (const Tw::CException&) {
        EAI::DestroyAICore();
        EAI::GetAITerritoryManager().Clear();
        return 0;
    }
    for (uint32_t turn = 1; turn <= 6; ++turn) core->ExecuteTurn(turn);
    for (bool binary : {false, true}) {
        CGlobalAIFuzzContainer container;
        core->SaveAI(container, binary);
        try {
            EAI::GetAICore()->LoadAIFrom(container.Files);
        } catch (const Tw::CException&) {
            abort();
        }
    }
    EAI::DestroyAICore();
    EAI::GetAITerritoryManager().Clear();
    return 0;
}
