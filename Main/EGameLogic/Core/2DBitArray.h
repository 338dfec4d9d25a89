#pragma once
// EGL::C2DBitArray<N>: a serializable two-dimensional array of N-bit
// elements (N = 1, 4, 8 or 32) stored row by row; every row starts on a
// 32-bit word (the row stride SizeXEx is the width rounded up to that), and
// the buffer is a whole, even number of 32-bit words.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CMemberTable;
}

namespace EGL {

template <uint32_t Bits>
class C2DBitArray : public Tw::IObject {
    static_assert(Bits == 1 || Bits == 4 || Bits == 8 || Bits == 32);

public:
    // The largest buffer a file may give (64 MiB).
    static constexpr uint32_t kMaxBufferSize = 64u << 20;

    // Width, height, stride and buffer size for the sizes; a zeroed array.
    void SetSize(int32_t width, int32_t height);

    int32_t GetSizeX() const { return m_SizeX; }
    int32_t GetSizeY() const { return m_SizeY; }
    int32_t GetSizeXEx() const { return m_SizeXEx; }
    uint32_t GetBufferSize() const { return m_BufferSize; }
    const std::vector<uint8_t>& GetArray() const { return m_Array; }

    // "SizeX", "SizeY", "SizeXEx", "BufferSize", then the bytes "Array".
    // Reading checks the sizes (the buffer at most 64 MiB and large enough
    // for the stride and height) before replacing the array with a zeroed
    // one of BufferSize bytes; bad sizes throw CException.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

protected:
    static Tw::CMemberTable& BitArrayMemberTable();

    int32_t m_SizeX = 0;
    int32_t m_SizeY = 0;
    int32_t m_SizeXEx = 0;
    uint32_t m_BufferSize = 0;
    std::vector<uint8_t> m_Array;
};

extern template class C2DBitArray<1>;
extern template class C2DBitArray<4>;
extern template class C2DBitArray<8>;
extern template class C2DBitArray<32>;

}  // namespace EGL
