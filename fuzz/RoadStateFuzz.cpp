// Feeds arbitrary serialized road state through its readers, the way a
// saved game holds it: inside "root" the road manager's slot table, then
// the road regions of a 64 x 64-square map.  Whatever reads is then asked
// the road questions (snapping, the placement check, splitting for a new
// road, the connection search) and torn down.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Roads/Road.h"
#include "EGameLogic/Roads/RoadCreator.h"
#include "EGameLogic/Roads/RoadConnection.h"
#include "EGameLogic/Roads/RoadManager.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Each input is read into a fresh road manager by RoadFuzzRead, and RoadFuzzAsk then puts queries
// and splits to whatever road network came out. The answers are not checked: the target looks for
// crashes, hangs and runaway memory. Inputs and seeds use a map of the same size, so the manager
// is reset to it before anything is read or built. With a seed folder set, the process saves a
// small two-road network in both forms and exits.
constexpr int32_t kRoadFuzzSquares = 64;

// Lets Tw::CException through to LLVMFuzzerTestOneInput, which drops the input. The slot table is
// read before the regions, the order in which RoadFuzzSeed writes them.
void RoadFuzzRead(const uint8_t* data, size_t size, EGL::CRoadManager& manager) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    manager.SerializeState(reader.get());
    manager.GetRegions().Serialize(reader.get());
    reader->EndOfBlock();
}

void RoadFuzzAsk(EGL::CRoadManager& manager) {
    EGL::CRoadRegionArray& regions = manager.GetRegions();
    std::vector<EGL::CRoad*> roads = manager.GetRoads();
    // At most eight roads are asked about, which bounds the work when an input holds many. Only
    // this local list is shortened; the manager keeps all its roads.
    if (roads.size() > 8) roads.resize(8);
    // The end points are copied out first, so the loop below does not depend on road pointers
    // staying valid once SplitRoadsAt has changed the network.
    std::vector<std::pair<EGL::C2DVector, EGL::C2DVector>> ends;
    for (const EGL::CRoad* road : roads) ends.emplace_back(road->GetStartPoint(), road->GetEndPoint());
    for (const auto& [a, b] : ends) {
        EGL::C2DVector out;
        int32_t value = 0;
        regions.SnapToRoad(1, false, b, out, -1.0f, a, value);
        float x = 0;
        float y = 0;
        regions.CheckRoadPlacement(1, false, b.X, b.Y, x, y, a.X, a.Y, -1.0f, value);
        regions.CheckRoadPoint(1, a.X, a.Y, value);
        EGL::SRoadConnectionQuery query;
        query.Start = a;
        query.End = b;
        EGL::DoesRoadConnectionExist(query);
        // For a road from (300, 300) to (3000, 300) this is (1650, 300).
        const EGL::C2DVector middle = (a + b) * 0.5f;
        // Splitting comes last in the pass: this road's queries run before its own split, while
        // later roads are asked about the network as already changed.
        regions.SplitRoadsAt(middle.X, middle.Y);
    }
}

// A small table (the writer of a saved game always writes every slot).
std::string RoadFuzzSeed(uint32_t mode) {
    auto manager = EGL::CRoadManager::Create();
    manager->Reset(kRoadFuzzSquares, kRoadFuzzSquares);
    EGL::CRoadCreator creator;
    creator.Start = EGL::C2DVector(300, 300);
    creator.End = EGL::C2DVector(3000, 300);
    manager->CreateRoad(creator);
    // Starts where the first road ends, so the seed holds two roads that meet at a corner. The
    // creator is reused, so fields not set again keep their values from the first road.
    creator.Start = EGL::C2DVector(3000, 300);
    creator.End = EGL::C2DVector(3000, 5000);
    creator.Trail = true;
    manager->CreateRoad(creator);
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        int32_t highest = manager->GetHighestUsedSlot();
        int32_t free = manager->GetFreeSlot();
        int32_t number = manager->GetNumberOfItems();
        // The table is written by hand here, so these names and their order must stay in step with
        // what SerializeState reads.
        writer->SerializeInt32(highest, "HighestUsedSlot", 0);
        writer->SerializeInt32(free, "FreeSlot", 0);
        writer->SerializeInt32(number, "NumberOfItems", 0);
        // Slots count from 0, so a highest used slot of 2 means three entries. The loop below
        // includes the highest slot to match the count announced here.
        writer->BeginOfCollection("ItemSlots", static_cast<uint32_t>(highest + 1), 0);
        for (int32_t i = 0; i <= highest; ++i) {
            writer->BeginOfBlock("ItemSlot", 1, 1, 0);
            uint32_t id = manager->GetSlot(i).ID;
            writer->SerializeUInt32(id, "ID", 0);
            writer->WriteObject(manager->GetSlot(i).Item, "Item", 0);
            writer->EndOfBlock();
        }
        writer->EndOfCollection();
        manager->GetRegions().Serialize(writer.get());
        writer->EndOfBlock();
        // Completes the output before the writer is destroyed and the stream is copied.
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

void WriteRoadFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "roads-" + std::to_string(mode), RoadFuzzSeed(mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteRoadFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    auto manager = EGL::CRoadManager::Create();
    if (manager == nullptr) abort();
    manager->Reset(kRoadFuzzSquares, kRoadFuzzSquares);
    // A refused input returns from the catch, so RoadFuzzAsk never sees a manager that was only
    // partly read.
    try {
        RoadFuzzRead(data, size, *manager);
    } catch (const Tw::CException&) {
        return 0;
    }
    RoadFuzzAsk(*manager);
    return 0;
}
