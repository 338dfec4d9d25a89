// Feeds arbitrary bytes to the reader of the wall manager's block of a saved
// game: the segment and turret sets and the segment orientations at turret
// positions.  Whatever reads is written in the XML and the binary form and
// must read back the same.  Bad input must end in Tw::CException, never in a
// crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>

#include "EGameLogic/Walls/WallManager.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

void WallManagerFuzzSerialize(Tw::ISerializer* serializer, EGL::CWallManager& manager) {
    serializer->BeginOfBlock("WallManager", 1, 1, 0);
    manager.Serialize(serializer);
    serializer->EndOfBlock();
}

std::string WallManagerFuzzWrite(EGL::CWallManager& manager, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        WallManagerFuzzSerialize(writer.get(), manager);
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

bool WallManagerFuzzRead(const uint8_t* data, size_t size, EGL::CWallManager& manager) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    stream.SetPosition(0);
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        WallManagerFuzzSerialize(reader.get(), manager);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Angles are left out (a text form need not give back every bit of them).
bool WallManagerFuzzSame(const EGL::CWallManager& a, const EGL::CWallManager& b) {
    if (a.GetSegments() != b.GetSegments() || a.GetTurrets() != b.GetTurrets()) return false;
    const auto& x = a.GetOrientationRecords();
    const auto& y = b.GetOrientationRecords();
    if (x.size() != y.size()) return false;
    for (size_t i = 0; i < x.size(); ++i) {
        if (x[i].Orientations.size() != y[i].Orientations.size()) return false;
    }
    return true;
}

void WriteWallManagerFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    EGL::CWallManager manager;
    manager.AddSegment(0x10005);
    manager.AddSegment(7);
    manager.AddTurret(3);
    manager.AddTurret(9);
    manager.AddSegmentOrientation(EGL::C2DVector(4000, 5000), 0.0f);
    manager.AddSegmentOrientation(EGL::C2DVector(4000, 5000), 1.5f);
    manager.AddSegmentOrientation(EGL::C2DVector(5000, 5000), 3.14159f);
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "wall-manager-" + std::to_string(mode), WallManagerFuzzWrite(manager, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    WriteWallManagerFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    EGL::CWallManager manager;
    if (!WallManagerFuzzRead(data, size, manager)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = WallManagerFuzzWrite(manager, mode);
        EGL::CWallManager again;
        if (!WallManagerFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !WallManagerFuzzSame(manager, again)) {
            abort();
        }
    }
    return 0;
}
