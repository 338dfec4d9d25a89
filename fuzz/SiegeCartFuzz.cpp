// Feeds arbitrary bytes to the readers of a siege cart: the props of its
// behavior from an entity type file (ammunition, assembly delay and model,
// engine types) and the behavior's stored ammunition and assembly timer,
// each in its own block.  Whatever reads is written in the XML and the
// binary form and must read back the same.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Military/SiegeCartBehavior.h"
#include "EGameLogic/Military/SiegeCartBehaviorProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

struct SCartFuzzState {
    EGL::CSiegeCartBehaviorProps Props;
    EGL::CSiegeCartBehavior Cart;
};

void CartFuzzSerialize(Tw::ISerializer* serializer, SCartFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Props", 1, 1, 0);
    state.Props.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Cart", 1, 1, 0);
    state.Cart.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

std::string CartFuzzWrite(SCartFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        CartFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

bool CartFuzzRead(const uint8_t* data, size_t size, SCartFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        CartFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// A read delay is in turns already: written back and read again it is
// turned into turns once more, so it is left out.
bool CartFuzzSame(const SCartFuzzState& a, const SCartFuzzState& b) {
    return a.Props.AmmunitionType == b.Props.AmmunitionType && a.Props.AmmunitionAmount == b.Props.AmmunitionAmount &&
           a.Props.ConstructionModel == b.Props.ConstructionModel && a.Props.EngineList == b.Props.EngineList &&
           a.Cart.AmmunitionAmount == b.Cart.AmmunitionAmount &&
           a.Cart.ConstructionDelay.Duration == b.Cart.ConstructionDelay.Duration &&
           a.Cart.ConstructionDelay.Direction == b.Cart.ConstructionDelay.Direction &&
           a.Cart.ConstructionDelay.StartTurn == b.Cart.ConstructionDelay.StartTurn;
}

std::vector<std::unique_ptr<Tw::CIDManager>>& CartFuzzNames() {
    static std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    return managers;
}

void WriteCartFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SCartFuzzState state;
    state.Props.AmmunitionType = 1;
    state.Props.AmmunitionAmount = 5;
    state.Props.ConstructionDelay = 150;
    state.Props.ConstructionModel = 2;
    state.Props.EngineList = {1, 2};
    state.Cart.AmmunitionAmount = 3;
    state.Cart.ConstructionDelay.Set(2, 1);
    state.Cart.ConstructionDelay.StartTurn = 40;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "siege-cart-" + std::to_string(mode), CartFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The names the ID members are written by.
    for (uint32_t key : {EGL::kGoodsIDManagerKey, EGL::kModelsIDManagerKey, EGL::kEntityTypesIDManagerKey}) {
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        auto manager = std::make_unique<Tw::CIDManager>(key, "SiegeCartFuzz");
        manager->RegisterID("First");
        manager->RegisterID("Second");
        CartFuzzNames().push_back(std::move(manager));
    }
    WriteCartFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SCartFuzzState state;
    if (!CartFuzzRead(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = CartFuzzWrite(state, mode);
        SCartFuzzState again;
        if (!CartFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !CartFuzzSame(state, again)) {
            abort();
        }
    }
    return 0;
}
