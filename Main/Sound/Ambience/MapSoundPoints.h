#pragma once
// The sound's reading of a map folder's "SoundPoints.xml" (any serialized
// form): the block "root" with the collection "SoundPoints" of "SoundPoint"
// blocks (Name, Tag, X, Y, Z).  Name is the sound point's resource, Tag the
// name it is added under ("Forest" and "Freezable" points are switched).

#include <string>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace ESnd {

struct SMapSoundPoint {
    std::string Name;
    std::string Tag;
    float X = 0.0f, Y = 0.0f, Z = 0.0f;
};

// Most points a file may hold.
constexpr uint32_t kMaxMapSoundPoints = 65535;

// Throws Tw::CException for a bad document.
std::vector<SMapSoundPoint> ReadMapSoundPoints(Tw::ISerializer* serializer);
// Through the program's file system; a missing or bad file gives no points
// (a bad one is logged).
std::vector<SMapSoundPoint> ReadMapSoundPointFile(const std::string& path);

}  // namespace ESnd
