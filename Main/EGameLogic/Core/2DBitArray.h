#pragma once
// EGL::C2DBitArray<N>: a serializable two-dimensional array of N-bit
// elements (N = 1, 4, 8 or 32) stored row by row; every row starts on a
// 32-bit word (the row stride SizeXEx is the width rounded up to that), and
// the buffer is a whole, even number of 32-bit words.

#include <algorithm>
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

    // Element (x, y) lies at element index y * SizeXEx + x, packed least
    // significant first.  Cells outside the array read 0 and are not
    // written.
    uint32_t Get(int32_t x, int32_t y) const;
    void Set(int32_t x, int32_t y, uint32_t value);
    // Every element 0; the sizes stay.
    void Clear() { std::fill(m_Array.begin(), m_Array.end(), uint8_t{0}); }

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

// The concrete arrays stored through the class factory; each serializes
// one base-class block.
class C2DArray8Bit : public C2DBitArray<8> {
public:
    static constexpr uint32_t kClassId = 0x0F998B0Du;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class C2DArray4Bit : public C2DBitArray<4> {
public:
    static constexpr uint32_t kClassId = 0xB745CEC3u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
};

class C2DArray1Bit : public C2DBitArray<1> {
public:
    static constexpr uint32_t kClassId = 0xEE435293u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    // Sets bits x to x + length of row y (both ends), clamped to the row;
    // a row outside the array or a run wholly outside it changes nothing.
    void SetRun(int32_t x, int32_t y, int32_t length);
    // Sets the filled disc (midpoint circle, as horizontal runs).
    void FillCircle(int32_t centreX, int32_t centreY, int32_t radius);
    // Sets every bit that is set in other; false (and nothing changed)
    // when the sizes differ.
    bool MergeFrom(const C2DArray1Bit& other);
};

extern template class C2DBitArray<1>;
extern template class C2DBitArray<4>;
extern template class C2DBitArray<8>;
extern template class C2DBitArray<32>;

}  // namespace EGL
