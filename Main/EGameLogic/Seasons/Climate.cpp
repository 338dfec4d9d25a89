/*
 * Reads and writes the climate months of a zone and the weather records. The same Serialize code
 * serves both directions: a member table handles the plain fields, a shared helper the list of
 * goods, and the flood flag comes last because it depends on the format version. A zone wraps each
 * month in a versioned block, and loading from a file fills a temporary zone before it replaces
 * the current months. While reading, collection counts are checked against the remaining input
 * before memory is allocated.
 */
#include "EGameLogic/Seasons/Climate.h"

#include <algorithm>
#include <memory>

#include "EGameLogic/Props/GoodAmounts.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Strings/Str.h"
#include "TwLib/Xml/XmlSerializationReader.h"

namespace EGL {
namespace {

constexpr uint32_t kClimateOptional = Tw::SerializationFlagOptional;
// A climate file is a few kilobytes; anything far larger is not one.
constexpr uint64_t kMaxClimateFileSize = 1u << 20;

// Input other than XML holds the flag from version 2 on, so asking for it in version 1 data would
// read past the record's layout. The XML reader is asked at any version.
bool ReadsClimateFloodFlag(Tw::ISerializer* serializer, uint32_t version) {
    return version > 1 || dynamic_cast<Tw::CXmlSerializationReader*>(serializer) != nullptr;
}

// Reading: a count the rest of the input cannot hold is refused before
// anything is allocated for it.
void CheckClimateCount(Tw::ISerializer* serializer, uint32_t count, const char* what) {
    // Counts at least one byte for each element: with 10 bytes left, a count of 11 throws and 10
    // passes. Writing is not checked.
    if (serializer->IsReading() && count > serializer->GetInputBytesLeft()) {
        Tw::ThrowFormattedError("The climate data holds %u %s, more than it can hold.", count, what);
    }
}

}  // namespace

// When reading, BeginOfCollection supplies the count, and the list is resized to it before the
// loop so that each slot can be filled in place. When writing, the same loop sends out the
// existing IDs. The ID manager of the goods is passed along for the names.
void SerializeGoodTypeList(Tw::ISerializer* serializer, std::vector<uint32_t>& goods) {
    Tw::CIDManager* names = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    const uint32_t count =
        serializer->BeginOfCollection("GoodTypesNotGrowing", static_cast<uint32_t>(goods.size()), kClimateOptional);
    if (serializer->IsReading()) {
        CheckClimateCount(serializer, count, "goods");
        goods.assign(count, 0u);
    }
    for (uint32_t& good : goods) serializer->SerializeID(good, names, "GoodType", 0);
    serializer->EndOfCollection();
}

void CClimateMonth::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    // The builder runs on the first call only; the table is then shared by all months, which works
    // because it holds member offsets and gets the object through Serialize.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, Season), kSeasonsIDManagerKey, "Season",
                                   kClimateOptional);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, Temperature), "Temperature",
                                kClimateOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, PrecipitationProbability),
                                "PrecipitationProbability", kClimateOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, PrecipitationSnow), "PrecipitationSnow",
                               kClimateOptional);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, WaterFreeze), "WaterFreeze", kClimateOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, WaterRegenerationFactor),
                                "WaterRegenerationFactor", kClimateOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CClimateMonth, PrecipitationHeaviness),
                                "PrecipitationHeaviness", kClimateOptional);
    });
    table.Serialize(serializer, this);
    SerializeGoodTypeList(serializer, GoodTypesNotGrowing);
    // Writing includes the flag whatever version is passed. When reading skips it, the field keeps
    // its value, which is false for the fresh months a zone creates.
    if (!serializer->IsReading() || ReadsClimateFloodFlag(serializer, version)) {
        serializer->SerializeBool(ShallowWaterFloods, "ShallowWaterFloods", kClimateOptional);
    }
}

void CClimateZoneProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    const uint32_t count = serializer->BeginOfCollection(nullptr, static_cast<uint32_t>(Months.size()),
                                                         Tw::SerializationFlagNamelessCollection);
    if (serializer->IsReading()) {
        CheckClimateCount(serializer, count, "months");
        // Clearing first gives every month its default values; resize alone would keep the old
        // records and the values in them.
        Months.clear();
        Months.resize(count);
    }
    for (CClimateMonth& month : Months) {
        // Each month has its own block version, and that one, not the zone's unused parameter,
        // decides whether the flood flag is read.
        const uint32_t version = serializer->BeginOfBlock("Month", 1, 2, 0);
        month.Serialize(serializer, version);
        serializer->EndOfBlock();
    }
    serializer->EndOfCollection();
}

// Everything is read into a local zone and moved over as the last step, so an exception on the way
// leaves the present months untouched. The reader is released by its unique_ptr in either case.
void CClimateZoneProps::LoadFromFile(Tw::IFileSystem& fileSystem, const Tw::CStr& path) {
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, false, false, kMaxClimateFileSize));
    CClimateZoneProps read;
    reader->BeginOfBlock("Months", 1, 1, 0);
    read.Serialize(reader.get(), 1);
    reader->EndOfBlock();
    // Every month of the calendar looks up its own record.
    if (read.Months.size() < kMonthsPerYear) {
        // Only a shortage is refused: 11 months throw, while 13 are accepted and all kept.
        Tw::ThrowFormattedError("The climate file \"%s\" describes %u months instead of %u.", path.c_str(),
                                static_cast<uint32_t>(read.Months.size()), kMonthsPerYear);
    }
    Months = std::move(read.Months);
}

// The list names the exceptions, so with an empty list every good grows.
bool CWeather::IsGoodTypeGrowing(uint32_t good) const {
    return std::find(GoodTypesNotGrowing.begin(), GoodTypesNotGrowing.end(), good) == GoodTypesNotGrowing.end();
}

// Unlike those of a month, the table members here are not flagged optional; the goods list and the
// flood flag still are. The order must stay the same for reading and writing.
void CWeather::Serialize(Tw::ISerializer* serializer, uint32_t version) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CWeather, Temperature), "Temperature", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWeather, PrecipitationFalling), "PrecipitationFalling", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWeather, PrecipitationSnow), "PrecipitationSnow", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(CWeather, WaterFreeze), "WaterFreeze", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWeather, WaterRegenerationFactor),
                                "WaterRegenerationFactor", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CWeather, PrecipitationHeaviness),
                                "PrecipitationHeaviness", 0);
    });
    table.Serialize(serializer, this);
    SerializeGoodTypeList(serializer, GoodTypesNotGrowing);
    // The same version rule as for a month; if the flag is not read, the weather keeps the value
    // it had before the call.
    if (!serializer->IsReading() || ReadsClimateFloodFlag(serializer, version)) {
        serializer->SerializeBool(ShallowWaterFloods, "ShallowWaterFloods", kClimateOptional);
    }
}

}  // namespace EGL
