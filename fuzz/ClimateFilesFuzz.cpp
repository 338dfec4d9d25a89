// Feeds arbitrary bytes to the readers of the seasons and the weather: the
// first byte picks a climate zone file ("Months"), a saved seasons handler or
// a saved weather plan ("WeatherHandlerEx"), the rest is the file (any
// serialized form).  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory; a handler that reads runs a few hundred
// turns (month ends, transitions, update periods, weather changes) without
// faults, and what reads is written again and, read back, writes the same.
// Seeds: the sample data's generic zone, and a saved handler of each kind.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Props/ClimateZoneModels.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/SeasonsHandlerProps.h"
#include "EGameLogic/Seasons/Climate.h"
#include "EGameLogic/Seasons/SeasonsHandler.h"
#include "EGameLogic/Seasons/SeasonsWorld.h"
#include "EGameLogic/Seasons/WeatherHandler.h"
#include "EGameLogic/Testing/SavedBlocks.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace {

class CFuzzWorld final : public EGL::ISeasonsWorld {
public:
    CFuzzWorld() { Props = EGL::CSeasonsHandlerProps{120, 0.5f, 10, 3}; }
    int32_t GetCurrentTurn() const override { return Turn; }
    Tw::CRandom16& GetRandom(const char*) override { return Random; }
    const EGL::CSeasonsHandlerProps* GetSeasonsProps() const override { return &Props; }
    Tw::IFileSystem& GetFileSystem() override { std::abort(); }
    bool HasLandscape() const override { return true; }
    bool IsWaterFrozen() const override { return Frozen; }
    void SetWaterFrozen(bool frozen) override { Frozen = frozen; }
    bool IsShallowWaterFlooded() const override { return Flooded; }
    void SetShallowWaterFlooded(bool flooded) override { Flooded = flooded; }
    void CallScript(const char*, int32_t, int32_t) override {}
    bool CallScriptForBool(const char*) override { return (Turn & 1) != 0; }
    void QueueScriptCall(const char*, int32_t, int32_t) override {}
    void PostScriptTriggerEvent(Tw::CEvent&) override {}
    void PostNetEvent(Tw::CEvent&) override {}
    void SetGlobalMoveSpeedModifier(float) override {}
    float GetRainMoveSpeedFactor() const override { return 0.8f; }
    float GetSnowMoveSpeedFactor() const override { return 0.6f; }

    int32_t Turn = 1190;
    Tw::CRandom16 Random;
    EGL::CSeasonsHandlerProps Props;
    bool Frozen = false;
    bool Flooded = false;
};

// The climate file as a state: the block "Months" holds the months.
struct SZoneFile {
    EGL::CClimateZoneProps Zone;
    void SerializeState(Tw::ISerializer* serializer) { Zone.Serialize(serializer, 1); }
    void Play() {}
};

template <class T>
struct SHandler {
    CFuzzWorld World;
    T Handler{World};
    void SerializeState(Tw::ISerializer* serializer) { Handler.SerializeState(serializer); }
    void Play() {
        for (int i = 0; i < 300; ++i) {
            ++World.Turn;
            Handler.ExecuteTurn();
        }
    }
};

constexpr const char* kBlocks[] = {"Months", "SeasonsHandler", "WeatherHandlerEx"};

template <class T>
void ReadFrom(T& object, const char* block, const uint8_t* data, size_t size) {
    EGL::Testing::ReadSavedBlock(object, std::string(reinterpret_cast<const char*>(data), size), block);
}

template <class T>
std::string WriteOut(T& object, const char* block) {
    return EGL::Testing::WriteSavedBlock(object, Tw::SerializationModeXml, block);
}

template <class T>
void RoundTrip(const char* block, const uint8_t* data, size_t size) {
    auto object = std::make_unique<T>();
    try {
        ReadFrom(*object, block, data, size);
    } catch (const Tw::CException&) {
        return;
    }
    object->Play();
    std::string second;
    auto back = std::make_unique<T>();
    auto again = std::make_unique<T>();
    try {
        const std::string first = WriteOut(*object, block);
        ReadFrom(*back, block, reinterpret_cast<const uint8_t*>(first.data()), first.size());
        second = WriteOut(*back, block);
        ReadFrom(*again, block, reinterpret_cast<const uint8_t*>(second.data()), second.size());
    } catch (const Tw::CException&) {
        return;  // a value the text form cannot carry (a non-finite float)
    }
    if (WriteOut(*again, block) != second) __builtin_trap();
}

// A saved seasons handler over the sample zone, and a saved weather plan.
std::string SeasonsSeed(const std::string& zoneFile) {
    SZoneFile zone;
    ReadFrom(zone, "Months", reinterpret_cast<const uint8_t*>(zoneFile.data()), zoneFile.size());
    SHandler<EGL::CSeasonsHandler> seasons;
    seasons.Handler.ClimateZone = zone.Zone;
    seasons.Handler.Valid = true;
    seasons.Play();
    return WriteOut(seasons, "SeasonsHandler");
}

std::string WeatherSeed() {
    SHandler<EGL::CWeatherHandler> weather;
    EGL::CWeatherElementContainer& plan = weather.Handler.WeatherElements;
    plan.PeriodDuration = 200;
    plan.Elements = {{1, EGL::Testing::MakeWeatherElement(1, 0, 200, 1, 0, true, 0, {1, 0})},
                     {2, EGL::Testing::MakeWeatherElement(2, 50, 40, 2, 2, true, 10, {2, 20})},
                     {3, EGL::Testing::MakeWeatherElement(3, 120, 40, 3, 2, false, 10, {3, 0})}};
    return WriteOut(weather, "WeatherHandlerEx");
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        Tw::CIDManager seasons{EGL::kSeasonsIDManagerKey};
        Tw::CIDManager goods{EGL::kGoodsIDManagerKey};
        Tw::CIDManager zones{EGL::kClimateZonesIDManagerKey};
        const std::string zone =
            TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / "config/climate/generic_logic.xml");
        const std::string seeds[] = {zone, SeasonsSeed(zone), WeatherSeed()};
        for (size_t kind = 0; kind < std::size(seeds); ++kind) {
            TwFuzz::WriteSeed(folder, "kind" + std::to_string(kind) + ".xml",
                              std::string(1, static_cast<char>(kind)) + seeds[kind]);
        }
        std::exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // Fresh names for every input, so names registered by one input do not
    // pile up.
    Tw::CIDManager seasons{EGL::kSeasonsIDManagerKey};
    Tw::CIDManager goods{EGL::kGoodsIDManagerKey};
    Tw::CIDManager zones{EGL::kClimateZonesIDManagerKey};
    for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) seasons.RegisterID(name);
    zones.RegisterID("Generic");
    const char* block = kBlocks[data[0] % 3];
    switch (data[0] % 3) {
        case 0: RoundTrip<SZoneFile>(block, data + 1, size - 1); break;
        case 1: RoundTrip<SHandler<EGL::CSeasonsHandler>>(block, data + 1, size - 1); break;
        default: RoundTrip<SHandler<EGL::CWeatherHandler>>(block, data + 1, size - 1); break;
    }
    return 0;
}
