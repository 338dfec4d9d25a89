#pragma once
// The map's sound points: the sound-point entities (EGL::CSoundPointEntity),
// each playing a sound named by its entity type.  Besides the map data
// they are kept in the map's "SoundPoints.xml":
//
//   <root>
//    <SoundPoints>
//     <SoundPoint><Name>XS_Wind</Name><Tag></Tag><X>1200.5</X><Y>800</Y><Z>3400</Z></SoundPoint>
//    ...
//
// Floats are written in the C runtime's general form with 20 significant
// digits.  Reading a file makes a sound point for every record that the map
// does not hold yet: a map's data already holds its sound points, so a
// record matching one of the map's sound points (same type, same position)
// is taken by it and not made a second time.  Records whose type name the
// entity types do not know are skipped.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {
class CMemoryStream;
class ISerializer;
class IStream;
}  // namespace Tw

constexpr const char* kSoundPointsFileName = "SoundPoints.xml";

struct SoundPointRecord {
    Tw::CStr Name;  // the entity type's name
    Tw::CStr Tag;   // the tag of the type's sound-point props ("" when none)
    float X = 0.0f;
    float Y = 0.0f;
    float Z = 0.0f;  // the landscape height there; not used when reading

    // A record of the entity; an empty record (no texts, position 0) when
    // the id names no sound point.
    static SoundPointRecord FromEntity(uint32_t entityId);
    // The block "SoundPoint" (either direction).
    void Serialize(Tw::ISerializer* serializer);
};

class SoundPointList {
public:
    // Clears the list and adds a record of every sound point of the game
    // logic's map, in entity order.
    void CollectFromMap();
    // The collection "SoundPoints" (either direction).  Reading makes the
    // sound points (see above); a bad document throws Tw::CException.
    void Serialize(Tw::ISerializer* serializer);
    // Collects, then writes the whole file into the stream.
    void WriteXml(Tw::CMemoryStream& target);
    // Reads the whole file from the stream.
    void ReadXml(Tw::IStream& source);

    std::vector<SoundPointRecord> Records;
    // Of the last reading: the sound points made, the records the map held
    // already, and the records skipped (unknown type, none made).
    uint32_t Created = 0;
    uint32_t Matched = 0;
    uint32_t Skipped = 0;
};

// Reads folder + "\SoundPoints.xml" through the map file system when it is
// there (nothing happens otherwise); throws Tw::CException for a bad file.
bool ReadSoundPoints(const Tw::CStr& folder);
// Writes folder + "/SoundPoints.xml" on the disk (the old file stays when
// the write fails); throws Tw::CException.
void SaveSoundPointsToFolder(const Tw::CStr& folder);
