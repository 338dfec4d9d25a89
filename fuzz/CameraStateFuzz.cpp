// Feeds arbitrary stored camera states (the camera manager's block with its
// four behaviour blocks, in any serialized form) to the camera manager, then
// runs the behaviours once.  Bad input must end in Tw::CException, never in
// a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "Camera/Behaviours/BehaviourRTS.h"
#include "Camera/Manager/CameraManager.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Events/Event.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

std::string CameraStateFuzzWrite(uint32_t mode) {
    Tw::CMemoryStream out;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
    writer->WriteObject(ECam::GetCameraManager(), "CameraManager", 0);
    writer->Finish();
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// With TW_FUZZ_WRITE_SEEDS set, writes the start-up state and a changed
// one in both forms, and ends.
void CameraStateFuzzWriteSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    ECam::CCameraManager* manager = ECam::GetCameraManager();
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "camera-start-" + std::to_string(mode), CameraStateFuzzWrite(mode));
    }
    ECam::GetStrategyCamera().State().ZoomFactor = 0.3f;
    ECam::GetStrategyCamera().State().RotationAngle = 170;
    manager->SwitchBehaviour(2, 0);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "camera-free-view-" + std::to_string(mode), CameraStateFuzzWrite(mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    CameraStateFuzzWriteSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    ECam::CCameraManager* manager = ECam::GetCameraManager();
    manager->RestoreDefaults();
    try {
        Tw::CMemoryStream stream;
        stream.Write(data, static_cast<uint32_t>(size));
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->ReadIntoObject(manager, "CameraManager", 0);
    } catch (const Tw::CException&) {
        return 0;
    }
    // Whatever was read drives the camera without a host.
    manager->Update(0, 1.0f, 1.0);
    manager->HandleInput(Tw::CEvent(0x1001));
    return 0;
}
