/*
 * Turns a map's sound-point document into a list of points. The path variant opens a size-limited
 * reader and hands it to the serializer variant, which walks the blocks in a fixed order and
 * throws at a bad count or coordinate. The path variant catches Tw::CException and returns an
 * empty list, so a file counts either whole or not at all.
 */
#include "Sound/Ambience/MapSoundPoints.h"

#include <cmath>
#include <memory>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace ESnd {

namespace {
// A sound-point file of this size holds far more points than the limit.
constexpr uint64_t kMaxSoundPointBytes = 32u << 20;

// NaN and infinities are refused here, before they can become part of a point's position; the
// throw abandons the whole document.
float Coordinate(Tw::ISerializer* serializer, const char* name) {
    float value = 0.0f;
    serializer->SerializeFloat(value, name, 0);
    if (!std::isfinite(value)) Tw::ThrowFormattedError("SoundPoints: %s is no coordinate", name);
    return value;
}
}  // namespace

std::vector<SMapSoundPoint> ReadMapSoundPoints(Tw::ISerializer* serializer) {
    std::vector<SMapSoundPoint> points;
    serializer->BeginOfBlock("root", 1, 1, 0);
    const uint32_t count = serializer->BeginOfCollection("SoundPoints", 0, 0);
    // Tested before the loop, so an excessive count is refused before a point is built; 65535
    // itself still passes.
    if (count > kMaxMapSoundPoints) Tw::ThrowFormattedError("SoundPoints: %u points", count);
    for (uint32_t i = 0; i < count; ++i) {
        SMapSoundPoint point;
        Tw::CStr name, tag;
        serializer->BeginOfBlock("SoundPoint", 1, 1, 0);
        serializer->SerializeStr(name, "Name", 0);
        serializer->SerializeStr(tag, "Tag", 0);
        point.X = Coordinate(serializer, "X");
        point.Y = Coordinate(serializer, "Y");
        point.Z = Coordinate(serializer, "Z");
        serializer->EndOfBlock();
        point.Name = name.c_str();
        point.Tag = tag.c_str();
        points.push_back(std::move(point));
    }
    serializer->EndOfCollection();
    serializer->EndOfBlock();
    return points;
}

std::vector<SMapSoundPoint> ReadMapSoundPointFile(const std::string& path) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
            *Tw::GetFileSystemMgr(), Tw::CStr(path.c_str()), true, false, kMaxSoundPointBytes));
        // No reader means an empty list without a log line; the log is kept for thrown errors.
        if (!reader) return {};
        return ReadMapSoundPoints(reader.get());
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("Sound: the sound points of \"%s\" are not read: %s\n", path.c_str(), e.GetMessage().c_str());
        return {};
    }
}

}  // namespace ESnd
