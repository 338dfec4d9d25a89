/*
 * Maps the four season values to named elements through a single table that serves both reading
 * and writing.
 */
#include "EGameLogic/Props/SeasonsHandlerProps.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

void CSeasonsHandlerProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    // The table is a function-local static: the first call builds it and later calls reuse it for
    // whichever object is passed. It holds member offsets, so a renamed or added member needs its
    // entry here, and flag 0 makes an entry required.
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonsHandlerProps, MonthDuration), "MonthDuration", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CSeasonsHandlerProps, InterpolationMonthFraction),
                                "InterpolationMonthFraction", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonsHandlerProps, WeatherUpdateSeconds),
                                "WeatherUpdateSeconds", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CSeasonsHandlerProps, MaxTemperatureModulation),
                                "MaxTemperatureModulation", 0);
    });
    table.Serialize(serializer, this);
}

}  // namespace EGL
