// Feeds arbitrary bytes to the readers of the AI's saved build orders and
// task lists: a "root" block holding the collection "Orders" of class-factory
// objects "BuildOrder" and then a task pool ("Tasks").  Whatever orders are
// read are written in the XML and the binary form and must read back, the
// binary form to the same bytes (the text form keeps a gate's angle in
// degrees, which need not come back to the same bits).  Bad input must end in Tw::CException, never in a crash, a
// hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "AI/BuildOrders/BuildOrder.h"
#include "AI/Tasks/TaskPool.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"

namespace {

struct SAIBuildOrdersFuzzState {
    std::vector<std::unique_ptr<EAI::CBuildOrder>> Orders;
    EAI::TS::CTaskPool Tasks;

    void Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
        if (serializer->IsReading()) {
            Orders.clear();
            const uint32_t count = serializer->BeginOfCollection("Orders", 0, 0);
            for (uint32_t i = 0; i < count; ++i) {
                std::unique_ptr<EAI::CBuildOrder> order = EAI::ReadBuildOrder(*serializer, "BuildOrder");
                if (order != nullptr) Orders.push_back(std::move(order));
            }
        } else {
            serializer->BeginOfCollection("Orders", static_cast<uint32_t>(Orders.size()), 0);
            for (const auto& order : Orders) serializer->WriteObject(order.get(), "BuildOrder", 0);
        }
        serializer->EndOfCollection();
        serializer->BeginOfBlock("Tasks", 1, 1, 0);
        Tasks.Serialize(serializer, 1);
        serializer->EndOfBlock();
    }
};

// With TW_FUZZ_WRITE_SEEDS set, writes one order of each kind in every form,
// and ends.
void AIBuildOrdersFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SAIBuildOrdersFuzzState state;
    auto building = std::make_unique<EAI::CBuildOrderBuilding>();
    building->BuildingType = 1;
    building->TargetPosition = EGL::C2DVector(1200, 3400);
    building->m_UpgradeLevel = 2;
    building->BuildPhase = 3;
    state.Orders.push_back(std::move(building));
    auto wall = std::make_unique<EAI::CBuildOrderWallSegment>();
    wall->m_Plan.PlayerId = 1;
    wall->m_Plan.SegmentType = 1;
    wall->m_Plan.TurretType = 2;
    wall->m_Plan.Points = {EGL::C2DVector(100, 100), EGL::C2DVector(900, 100)};
    state.Orders.push_back(std::move(wall));
    auto gate = std::make_unique<EAI::CBuildOrderWallGate>();
    gate->m_Plan.PlayerId = 1;
    gate->m_Plan.GateType = 2;
    state.Orders.push_back(std::move(gate));
    auto upgrade = std::make_unique<EAI::CBuildOrderUpgrade>();
    upgrade->UpgradedBuildingID = 65537;
    state.Orders.push_back(std::move(upgrade));
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        TwFuzz::WriteSeed(folder, "ai-build-orders-" + std::to_string(mode), TwFuzz::WriteRootBlock(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const uint32_t keys[] = {EGL::kEntityTypesIDManagerKey};
    TwFuzz::RegisterTwoNameIDManagers(keys, "AIBuildOrdersFuzz");
    AIBuildOrdersFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SAIBuildOrdersFuzzState state;
    if (!TwFuzz::ReadRootBlock(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = TwFuzz::WriteRootBlock(state, mode);
        SAIBuildOrdersFuzzState again;
        if (!TwFuzz::ReadRootBlock(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            (mode == Tw::SerializationModeBinary && TwFuzz::WriteRootBlock(again, mode) != written)) {
            abort();
        }
    }
    return 0;
}
