#pragma once
// EGL::CSeasonsHandlerProps: the seasons' logic values of Config\Seasons.xml
// (the Logic member of the seasons props manager), handed to the logic's
// seasons handler through its init record.

#include <cstdint>

namespace Tw {
class ISerializer;
}

namespace EGL {

class CSeasonsHandlerProps {
public:
    int32_t MonthDuration = 0;
    float InterpolationMonthFraction = 0.0f;
    int32_t WeatherUpdateSeconds = 0;
    int32_t MaxTemperatureModulation = 0;

    // The member table; every member is required.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);
};

}  // namespace EGL
