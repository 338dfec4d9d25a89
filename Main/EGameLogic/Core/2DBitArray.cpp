#include "EGameLogic/Core/2DBitArray.h"

#include <algorithm>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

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

template class C2DBitArray<1>;
template class C2DBitArray<4>;
template class C2DBitArray<8>;
template class C2DBitArray<32>;

}  // namespace EGL
