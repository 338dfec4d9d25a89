/*
 * Packs small unsigned elements into a byte vector and moves them through a serializer. SetSize or
 * a reading Serialize fixes stride and buffer length; cell access then derives bit positions from
 * those fields, so they must change together with the array. The concrete classes reach this
 * shared code through one base-class entry. For 1-bit masks, FillCircle splits a disc into rows
 * that SetRun writes bytewise.
 */
#include "EGameLogic/Core/2DBitArray.h"

#include <algorithm>
#include <cstring>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

// Negative sizes count as 0. A 1-bit array of 5 x 3 gets a stride of 32, hence 3 words, rounded up
// to 4: 16 bytes. Earlier contents are lost even if the sizes stay the same.
template <uint32_t Bits>
void C2DBitArray<Bits>::SetSize(int32_t width, int32_t height) {
    constexpr int64_t perWord = 32 / Bits;
    m_SizeX = std::max(width, 0);
    m_SizeY = std::max(height, 0);
    m_SizeXEx = static_cast<int32_t>((m_SizeX + perWord - 1) / perWord * perWord);
    const int64_t words = (static_cast<int64_t>(m_SizeXEx) * m_SizeY + perWord - 1) / perWord;
    m_BufferSize = static_cast<uint32_t>((words + 1) / 2 * 2 * 4);
    m_Array.assign(m_BufferSize, 0);
}

// Lists just the sizes; the element bytes go separately, since their count is known only once
// BufferSize has been read.
template <uint32_t Bits>
Tw::CMemberTable& C2DBitArray<Bits>::BitArrayMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C2DBitArray, m_SizeX), "SizeX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C2DBitArray, m_SizeY), "SizeY", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(C2DBitArray, m_SizeXEx), "SizeXEx", 0);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(C2DBitArray, m_BufferSize), "BufferSize", 0);
    });
    return table;
}

template <uint32_t Bits>
void C2DBitArray<Bits>::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    BitArrayMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        const int64_t neededBits = static_cast<int64_t>(m_SizeXEx) * m_SizeY * Bits;
        const bool valid = m_SizeX >= 0 && m_SizeY >= 0 && m_SizeXEx >= m_SizeX && m_BufferSize <= kMaxBufferSize &&
                           neededBits <= static_cast<int64_t>(m_BufferSize) * 8;
        if (!valid) {
            // Copied first because SetSize(0, 0) overwrites them and the message needs the
            // rejected values. The reset leaves an empty, consistent array behind the exception.
            const int32_t x = m_SizeX;
            const int32_t y = m_SizeY;
            const uint32_t bytes = m_BufferSize;
            SetSize(0, 0);
            Tw::ThrowFormattedError("Bit array: invalid size %d x %d with %u bytes", x, y, bytes);
        }
        m_Array.assign(m_BufferSize, 0);
    }
    serializer->SerializeBytes(m_Array.data(), m_BufferSize, "Array", 0);
}

template <uint32_t Bits>
uint32_t C2DBitArray<Bits>::Get(int32_t x, int32_t y) const {
    if (x < 0 || y < 0 || x >= m_SizeX || y >= m_SizeY) return 0;
    const uint64_t bit = (static_cast<uint64_t>(y) * static_cast<uint64_t>(m_SizeXEx) + static_cast<uint64_t>(x)) * Bits;
    // Four bytes, lowest first, keep the layout independent of the host's byte order. The mask
    // below would need 1u << 32, which is undefined.
    if constexpr (Bits == 32) {
        uint32_t value = 0;
        for (uint32_t i = 0; i < 4; ++i) value |= static_cast<uint32_t>(m_Array[bit / 8 + i]) << (8 * i);
        return value;
    } else {
        // Widths 1, 4 and 8 divide a byte evenly, so no element crosses a byte boundary. With 4
        // bits, x = 3 in row 0 is bit 12: byte 1, shifted by 4.
        return (m_Array[bit / 8] >> (bit % 8)) & ((1u << Bits) - 1u);
    }
}

template <uint32_t Bits>
void C2DBitArray<Bits>::Set(int32_t x, int32_t y, uint32_t value) {
    if (x < 0 || y < 0 || x >= m_SizeX || y >= m_SizeY) return;
    const uint64_t bit = (static_cast<uint64_t>(y) * static_cast<uint64_t>(m_SizeXEx) + static_cast<uint64_t>(x)) * Bits;
    if constexpr (Bits == 32) {
        for (uint32_t i = 0; i < 4; ++i) m_Array[bit / 8 + i] = static_cast<uint8_t>(value >> (8 * i));
    } else {
        // Neighbours in the byte keep their bits and excess value bits are dropped: with 4 bits,
        // 0x1F stored at x = 1 of row 0 gives 0xF in the high half.
        const uint32_t mask = ((1u << Bits) - 1u) << (bit % 8);
        uint8_t& byte = m_Array[bit / 8];
        byte = static_cast<uint8_t>((byte & ~mask) | ((value << (bit % 8)) & mask));
    }
}

namespace {

template <class TArray, class TBase>
void SerializeConcreteArray(TArray* array, Tw::ISerializer* serializer) {
    static Tw::CMemberTable table(
        [](Tw::CMemberTable::CBuilder& b) { Tw::InitMemberDescBaseClass<TArray, TBase>(b.Next(), nullptr, 0); });
    table.Serialize(serializer, array);
}

TW_REGISTER_CLASS(C2DArray8Bit, C2DArray8Bit::kClassId);
TW_REGISTER_CLASS(C2DArray4Bit, C2DArray4Bit::kClassId);
TW_REGISTER_CLASS(C2DArray1Bit, C2DArray1Bit::kClassId);

}  // namespace

void C2DArray8Bit::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeConcreteArray<C2DArray8Bit, C2DBitArray<8>>(this, serializer);
}

void C2DArray4Bit::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeConcreteArray<C2DArray4Bit, C2DBitArray<4>>(this, serializer);
}

void C2DArray1Bit::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SerializeConcreteArray<C2DArray1Bit, C2DBitArray<1>>(this, serializer);
}

void C2DArray1Bit::SetRun(int32_t x, int32_t y, int32_t length) {
    if (y < 0 || y >= m_SizeY) return;
    const int64_t first = std::max<int64_t>(x, 0);
    // Inside the row, length 0 still sets one bit; a negative length sets none. The 64-bit sum
    // keeps x + length from overflowing.
    const int64_t last = std::min<int64_t>(static_cast<int64_t>(x) + length, m_SizeX - 1);
    if (first > last) return;
    // Bits are packed least significant first, row y from bit y * SizeXEx:
    // the partial bytes at the ends, whole bytes between.
    const uint64_t rowStart = static_cast<uint64_t>(y) * static_cast<uint64_t>(m_SizeXEx);
    const uint64_t begin = rowStart + static_cast<uint64_t>(first);
    const uint64_t end = rowStart + static_cast<uint64_t>(last) + 1;  // one past the last bit
    uint8_t* bytes = m_Array.data();
    const uint64_t firstByte = begin >> 3;
    const uint64_t lastByte = (end - 1) >> 3;
    // Bits 5 to 17 of row 0 give a head mask of 0xE0 in byte 0, a tail mask of 0x03 in byte 2, and
    // byte 1 filled whole.
    const uint8_t headMask = static_cast<uint8_t>(0xFFu << (begin & 7));
    const uint8_t tailMask = static_cast<uint8_t>(0xFFu >> (7 - ((end - 1) & 7)));
    if (firstByte == lastByte) {
        // Both limits fall in this byte, so the masks are intersected: bits 2 to 5 give 0xFC &
        // 0x3F = 0x3C.
        bytes[firstByte] |= static_cast<uint8_t>(headMask & tailMask);
        return;
    }
    bytes[firstByte] |= headMask;
    if (lastByte > firstByte + 1) std::memset(bytes + firstByte + 1, 0xFF, lastByte - firstByte - 1);
    bytes[lastByte] |= tailMask;
}

bool C2DArray1Bit::MergeFrom(const C2DArray1Bit& other) {
    // The merge pairs bytes by index, padding included, so the byte counts must match too. Two
    // empty arrays merge successfully.
    if (other.m_SizeX != m_SizeX || other.m_SizeY != m_SizeY || other.m_Array.size() != m_Array.size()) return false;
    uint8_t* target = m_Array.data();
    const uint8_t* source = other.m_Array.data();
    for (size_t i = 0; i < m_Array.size(); ++i) target[i] |= source[i];
    return true;
}

// Walks one eighth of the circle and mirrors it into four rows per step; rows drawn twice do no
// harm, as SetRun only sets bits. Radius 2 ends with five cells in rows 0 and +-1 and three in
// rows +-2. Radius 0 sets the centre alone. SetRun clips, so the centre may lie outside the array.
void C2DArray1Bit::FillCircle(int32_t centreX, int32_t centreY, int32_t radius) {
    if (radius < 0) return;
    int32_t x = radius;
    int32_t y = 0;
    int32_t error = 1 - radius;
    while (x >= y) {
        SetRun(centreX - x, centreY + y, 2 * x);  // the middle bands
        SetRun(centreX - x, centreY - y, 2 * x);
        SetRun(centreX - y, centreY + x, 2 * y);  // the caps
        SetRun(centreX - y, centreY - x, 2 * y);
        ++y;
        if (error < 0) {
            error += 2 * y + 1;
        } else {
            --x;
            error += 2 * (y - x) + 1;
        }
    }
}

// The member templates are defined in this source file, so another element width needs an
// instantiation here as well as the header's static_assert and extern declaration.
template class C2DBitArray<1>;
template class C2DBitArray<4>;
template class C2DBitArray<8>;
template class C2DBitArray<32>;

}  // namespace EGL
