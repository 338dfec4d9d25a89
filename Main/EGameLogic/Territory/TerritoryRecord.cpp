/*
 * Moves one territory record between memory and a serializer, using the same code for reading and
 * writing. The plain members go through a static member table, the border pins follow as a
 * collection and the per-player claims as raw bytes, so a stream has to hold the three parts in
 * that order. RegionCover and Presence take no part, and a read leaves them as they were. The
 * colour helpers convert between the four channels and one packed number.
 */
#include "EGameLogic/Territory/TerritoryRecord.h"

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {
namespace {

// The table is a function-local static: the first call builds it and later calls share it for
// every record.
Tw::CMemberTable& TerritoryRecordTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using T = STerritoryRecord;
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, AcquiringBuildingID), "AcquiringBuildingID", 0);
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(T, Name), "Name", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, SizeInGridPoints), "SizeInGridPoints", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, MinX), "MinX", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, MinY), "MinY", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, MaxX), "MaxX", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, MaxY), "MaxY", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, Dirty), "Dirty", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, IsTerrainBlocking), "IsTerrainBlocking", 0);
        Tw::InitMemberDescBool(b.Next(), TW_MEMBER_OFFSET(T, IsClaimable), "IsClaimable", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(T, Price), "Price", 0);
        Tw::InitMemberDescMemberObject<Tw::CARGB>(b.Next(), TW_MEMBER_OFFSET(T, Color), "Color", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(T, m_ID), "m_ID", 0);
    });
    return table;
}

}  // namespace

uint32_t STerritoryRecord::GetColorValue() const {
    // The channels are widened before the shift because a uint8_t promotes to int, where 255 << 24
    // does not fit. Alpha 255, red 3, green 2 and blue 1 give 0xFF030201.
    return (static_cast<uint32_t>(Color.Alpha) << 24) | (static_cast<uint32_t>(Color.Red) << 16) |
           (static_cast<uint32_t>(Color.Green) << 8) | Color.Blue;
}

void STerritoryRecord::SetColorValue(uint32_t argb) {
    Color.Alpha = static_cast<uint8_t>(argb >> 24);
    Color.Red = static_cast<uint8_t>(argb >> 16);
    Color.Green = static_cast<uint8_t>(argb >> 8);
    Color.Blue = static_cast<uint8_t>(argb);
}

void STerritoryRecord::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    TerritoryRecordTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("BorderPins", static_cast<uint32_t>(BorderPins.size()), 0);
    // When reading, count comes from the stream, so the vector must get its size here before the
    // loop can fill the pins in place.
    if (serializer->IsReading()) BorderPins.assign(count, C2DVector());
    for (C2DVector& pin : BorderPins) SerializeC2DVector(serializer, pin, "BorderPin");
    serializer->EndOfCollection();
    // The claims as 9 little-endian 32-bit numbers.
    uint8_t bytes[kTerritoryPlayerCount * 4];
    if (!serializer->IsReading()) {
        for (uint32_t i = 0; i < kTerritoryPlayerCount; ++i) {
            const uint32_t value = static_cast<uint32_t>(AcquiringBuildingsInConstruction[i]);
            // Shifting fixes the byte order whatever the platform: -77 is 0xFFFFFFB3 and is stored
            // as B3 FF FF FF.
            for (uint32_t b = 0; b < 4; ++b) bytes[i * 4 + b] = static_cast<uint8_t>(value >> (8 * b));
        }
    }
    serializer->SerializeBytes(bytes, sizeof bytes, "TerritoryAccquiringBuildingsInConstruction", 0);
    if (serializer->IsReading()) {
        for (uint32_t i = 0; i < kTerritoryPlayerCount; ++i) {
            uint32_t value = 0;
            for (uint32_t b = 0; b < 4; ++b) value |= static_cast<uint32_t>(bytes[i * 4 + b]) << (8 * b);
            AcquiringBuildingsInConstruction[i] = static_cast<int32_t>(value);
        }
    }
}

}  // namespace EGL
