#pragma once
// The climate records of the seasons: a month of a climate zone's calendar
// (EGL::CClimateMonth), the twelve months of a zone (EGL::CClimateZoneProps,
// read from "config\Climate\<zone>_Logic.xml") and the weather of one
// update period (EGL::CWeather), drawn from a month.

#include <cstdint>
#include <vector>

namespace Tw {
class IFileSystem;
class ISerializer;
class CStr;
}  // namespace Tw

namespace EGL {

constexpr uint32_t kSeasonsIDManagerKey = 0x54670157u;
// The calendar has twelve months; a zone must describe each of them.
constexpr uint32_t kMonthsPerYear = 12;

class CClimateMonth {
public:
    uint32_t Season = 0;  // ID of the season manager
    int32_t Temperature = 20;
    float PrecipitationProbability = 0.0f;
    bool PrecipitationSnow = false;
    bool WaterFreeze = false;
    bool ShallowWaterFloods = false;
    float WaterRegenerationFactor = 1.0f;
    float PrecipitationHeaviness = 1.0f;
    std::vector<uint32_t> GoodTypesNotGrowing;

    // The member table ("Season" ... "PrecipitationHeaviness"), the goods
    // list, then "ShallowWaterFloods" (version 2 on, or from XML).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

class CClimateZoneProps {
public:
    // Index 0 is month 1.
    std::vector<CClimateMonth> Months;

    // The nameless collection of "Month" blocks (version 2); reading
    // replaces the months.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    // The block "Months" of the file; throws Tw::CException for a missing
    // or bad file and for a zone with fewer than twelve months.
    void LoadFromFile(Tw::IFileSystem& fileSystem, const Tw::CStr& path);
};

class CWeather {
public:
    int32_t Temperature = 20;
    bool PrecipitationFalling = false;
    bool PrecipitationSnow = false;
    bool WaterFreeze = false;
    bool ShallowWaterFloods = false;
    float WaterRegenerationFactor = 1.0f;
    float PrecipitationHeaviness = 1.0f;
    std::vector<uint32_t> GoodTypesNotGrowing;

    // 0 dry, 1 rain, 2 snow.
    int32_t GetPrecipitationState() const { return !PrecipitationFalling ? 0 : (PrecipitationSnow ? 2 : 1); }
    bool IsGoodTypeGrowing(uint32_t good) const;

    // As a month: the member table, the goods list, "ShallowWaterFloods".
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    bool operator==(const CWeather&) const = default;
};

// The list "GoodTypesNotGrowing" of "GoodType" values (good names); reading
// replaces the list and refuses a count the input cannot hold.
void SerializeGoodTypeList(Tw::ISerializer* serializer, std::vector<uint32_t>& goods);

}  // namespace EGL
