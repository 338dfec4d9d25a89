// Feeds arbitrary bytes to the display's configuration readers: the first
// byte picks Config\Display.xml, Config\BuildingEffects.xml,
// Config\AnimSoundProps.xml, a model-properties record of Config\Models.xml,
// a float colour of the building props, the out-stock props of an entity
// type's display behaviours, or the display props of a wall, a
// replace-upgrade or an outer-rim building type; the rest is the file (any
// serialized form).  Bad input
// must end in Tw::CException, never in a crash, a hang or unbounded memory;
// what reads is written again and, read back, writes the same.  Seeds: the sample data's
// files.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/BuildingEffectsProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/FloatColorRGBA.h"
#include "EDisplay/Props/OuterRimBuildingProps.h"
#include "EDisplay/Props/OutStockBehaviorProps.h"
#include "EDisplay/Props/RallyPointBehaviorProps.h"
#include "EDisplay/Props/ReplaceUpgradeBuildingProps.h"
#include "EDisplay/Props/WallProps.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

struct SDisplayConfigKind {
    const char* File;  // below the shared data folder ("" for none)
    const char* Root;
    const char* Seed;  // without a file
};

constexpr SDisplayConfigKind kDisplayConfigKinds[] = {
    {"config/display.xml", ED::kDisplayPropsRoot, nullptr},
    {"config/buildingeffects.xml", ED::kBuildingEffectsRoot, nullptr},
    {"config/animsoundprops.xml", ED::kAnimSoundPropsRoot, nullptr},
    {"", "Model",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Model><CastShadow>false</CastShadow><Preload>true</Preload>"
     "<DefaultAnimID>Walk</DefaultAnimID><SeasonVisibility>Summer</SeasonVisibility></Model>\n"},
    {"", "DirtColor",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<DirtColor><Red>0.5</Red><Green>0.25</Green><Blue>1</Blue>"
     "<Alpha>0.75</Alpha></DirtColor>\n"},
    {"", "Display",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display><StockModel>G_Wood_Pile01</StockModel>"
     "<MaxOutStockDisplayed>8</MaxOutStockDisplayed><FloorValue>false</FloorValue><ClimateZones>"
     "<OutStock classname=\"ED::CStockModel\"><ClimateZone>North</ClimateZone>"
     "<StockModel>G_Snow_Pile01</StockModel></OutStock></ClimateZones></Display>\n"},
    {"", "Display",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display><Model>B_WallSegment_ME</Model>"
     "<Model3>B_WallSegment_Long_ME</Model3><DoorModel>B_WallDoor_ME</DoorModel><Model6Width>2300</Model6Width>"
     "<TurretRadius>200</TurretRadius><ShowDoorsForLengthGreaterThan>900</ShowDoorsForLengthGreaterThan>"
     "<ConstructionSite3>B_WallConstructionSite</ConstructionSite3></Display>\n"},
    {"", "Display",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display><Model>B_Post</Model><Upgrade_2>B_Post2</Upgrade_2>"
     "<Destroyed>B_Ruin</Destroyed><ShowDestroyedModelAt>0.2</ShowDestroyedModelAt><DirtColor><Red>0.5</Red>"
     "</DirtColor><BannersPerUpgrade><Banner classname=\"ED::CBannerProps\"><Model>Flag</Model>"
     "<AnimationNormalWind>Wave</AnimationNormalWind></Banner></BannersPerUpgrade><KnightModels>"
     "<Mapping classname=\"ED::CKnightModelProps\"><Model>B_PostRed</Model><KnightEntity>H_Red</KnightEntity>"
     "</Mapping></KnightModels></Display>\n"},
    {"", "Display",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display><Model>B_Hut</Model><Upgrade1>B_Hut1</Upgrade1>"
     "<Upgrade2_Site>B_Site2</Upgrade2_Site><FireCountUpgrade1>2</FireCountUpgrade1>"
     "<MaxDarknessFactor>0.3</MaxDarknessFactor></Display>\n"},
    {"", "Display",
     "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display><Class>ED::CRallyPointBehavior</Class>"
     "<RallyPointModel>B_RallyPointFlag</RallyPointModel></Display>\n"},
};

void DisplayConfigFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    for (size_t kind = 0; kind < std::size(kDisplayConfigKinds); ++kind) {
        std::string bytes(1, static_cast<char>(kind));
        bytes += kDisplayConfigKinds[kind].File[0] != '\0'
                     ? TwFuzz::ReadDiskFile(TwFuzz::SampleSharedFolder() / kDisplayConfigKinds[kind].File)
                     : std::string(kDisplayConfigKinds[kind].Seed);
        TwFuzz::WriteSeed(folder, "kind" + std::to_string(kind) + ".xml", bytes);
    }
    std::exit(0);
}

template <class T>
void ReadFrom(T& object, const uint8_t* data, size_t size, const char* root) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(data, static_cast<uint32_t>(size));
    stream->SetPosition(0);
    stream->SetName("fuzz.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    const uint32_t version = reader->BeginOfBlock(root, 1, object.GetSerializationVersion(), 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

template <class T>
std::string WriteOut(T& object, const char* root) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
    writer->BeginOfBlock(root, 1, object.GetSerializationVersion(), 0);
    object.Serialize(writer.get(), 1);
    writer->EndOfBlock();
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Reads, writes, reads the written text back and writes it again: the two
// texts must agree.
template <class T>
void RoundTrip(const uint8_t* data, size_t size, const char* root) {
    T object;
    try {
        ReadFrom(object, data, size, root);
    } catch (const Tw::CException&) {
        return;
    }
    std::string first;
    T back;
    try {
        first = WriteOut(object, root);
        ReadFrom(back, reinterpret_cast<const uint8_t*>(first.data()), first.size(), root);
    } catch (const Tw::CException&) {
        // A value the text form cannot carry: a non-finite float, or an ID
        // the manager does not hold (a record's default season mask).
        return;
    }
    if (WriteOut(back, root) != first) __builtin_trap();
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    DisplayConfigFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size < 1 || size > (1u << 20)) return 0;
    // Fresh names for every input, so unknown names registered by one input
    // do not pile up.
    Tw::CIDManager textures{ED::kEffectTexturesIDManagerKey};
    Tw::CIDManager models{ED::kModelsIDManagerKey};
    Tw::CIDManager effects{ED::kEffectTypesIDManagerKey};
    Tw::CIDManager sounds{ED::kSoundsIDManagerKey};
    Tw::CIDManager animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager seasons{ED::kSeasonVisibilityIDManagerKey};
    Tw::CIDManager zones{0x8D9985CDu};  // the climate zones
    Tw::CIDManager trees{ED::kTreeModelsIDManagerKey};
    Tw::CIDManager colorSets{ED::kSeasonColorSetsIDManagerKey};
    Tw::CIDManager types{0x68D5322Du};  // the entity types (the knights')
    for (const char* name : {"FX_ChimneySmoke", "FXFire", "FXCrushBuildingFloor"}) effects.RegisterID(name);
    for (const char* name : {"Winter", "Spring", "Summer", "Fall"}) seasons.RegisterID(name);
    const uint8_t kind = data[0] % std::size(kDisplayConfigKinds);
    const char* root = kDisplayConfigKinds[kind].Root;
    switch (kind) {
        case 0: RoundTrip<ED::CDisplayProps>(data + 1, size - 1, root); break;
        case 1: RoundTrip<ED::CBuildingEffectsProps>(data + 1, size - 1, root); break;
        case 2: RoundTrip<ED::CAnimationSoundProps>(data + 1, size - 1, root); break;
        case 3: RoundTrip<ED::CModelProperties>(data + 1, size - 1, root); break;
        case 5: RoundTrip<ED::COutStockBehaviorProps>(data + 1, size - 1, root); break;
        case 6: RoundTrip<ED::CWallProps>(data + 1, size - 1, root); break;
        case 7: RoundTrip<ED::CReplaceUpgradeBuildingProps>(data + 1, size - 1, root); break;
        case 8: RoundTrip<ED::COuterRimBuildingProps>(data + 1, size - 1, root); break;
        case 9: RoundTrip<ED::CRallyPointBehaviorProps>(data + 1, size - 1, root); break;
        default: RoundTrip<ED::CFloatColorRGBA>(data + 1, size - 1, root); break;
    }
    return 0;
}
