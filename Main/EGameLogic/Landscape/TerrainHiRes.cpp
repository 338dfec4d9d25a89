/*
 * Loads, saves and edits the node heights and flags, which lie in two arrays that share one index
 * and length. Both load paths, Serialize and ReadFromStream, take the sizes first, check them, let
 * Resize allocate, and then fill the arrays as raw bytes; bad sizes empty the grid before the
 * throw. Edits go through SetHeight and SetFlags, which end in NodeChanged, so the change marks
 * and the listener hear of the same nodes. Resize itself only clears the marks and tells the
 * listener nothing.
 */
#include "EGameLogic/Landscape/TerrainHiRes.h"

#include <bit>

#include "EGameLogic/Landscape/TerrainGridSizes.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/StateReader.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
namespace {

// Serialize and ReadFromStream move the 16-bit heights as plain bytes without swapping, so a
// big-endian build would read 0x07D0 as 0xD007.
static_assert(std::endian::native == std::endian::little, "heights are stored little-endian as they lie in memory");

TW_REGISTER_CLASS(CTerrainHiResDisplay, CTerrainHiResDisplay::kClassId);
TW_REGISTER_CLASS(CTerrainHiRes, CTerrainHiRes::kClassId);

const Tw::SStateSectionTag& TerrainHiResSectionTag() {
    static const Tw::SStateSectionTag tag{Tw::ComputeStringHash("CTerrainHiResDisplay"), 2, "CTerrainHiResDisplay"};
    return tag;
}

}  // namespace

// Only the four sizes are described here. The arrays stay out of the table because their byte
// counts follow from the sizes, which must be read and checked first.
Tw::CMemberTable& CTerrainHiResDisplay::DisplayMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainHiResDisplay, m_SizeX), "SizeX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainHiResDisplay, m_SizeY), "SizeY", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainHiResDisplay, m_TotalSizeX), "TotalSizeX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainHiResDisplay, m_TotalSizeY), "TotalSizeY", 0);
    });
    return table;
}

void CTerrainHiResDisplay::Resize(int32_t sizeX, int32_t sizeY, uint16_t height, uint8_t flags) {
    m_SizeX = sizeX;
    m_SizeY = sizeY;
    m_TotalSizeX = sizeX + 2;
    m_TotalSizeY = sizeY + 2;
    // The factors are widened before the multiplication. The border is counted in: a 4 x 3 grid
    // has 6 x 5 = 30 entries in each array.
    const size_t count = static_cast<size_t>(m_TotalSizeX) * static_cast<size_t>(m_TotalSizeY);
    m_Nodes.assign(count, height);
    m_NodesFlags.assign(count, flags);
    // Old marks belong to the previous contents, and perhaps to other sizes, so a fresh grid
    // starts with none.
    m_Changes.Clear();
}

void CTerrainHiResDisplay::ResetToEmpty() {
    m_SizeX = m_SizeY = m_TotalSizeX = m_TotalSizeY = 0;
    m_Nodes.clear();
    m_NodesFlags.clear();
    m_Changes.Clear();
}

void CTerrainHiResDisplay::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DisplayMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        const int32_t sizeX = m_SizeX;
        const int32_t sizeY = m_SizeY;
        // The table has already overwritten the size members while the arrays still have their old
        // length. The two agree again only after ResetToEmpty or Resize.
        if (!AreTerrainGridSizesValid(sizeX, sizeY, m_TotalSizeX, m_TotalSizeY, kMaxNodes)) {
            const int32_t totalX = m_TotalSizeX;
            const int32_t totalY = m_TotalSizeY;
            ResetToEmpty();
            Tw::ThrowFormattedError("TerrainHiRes: invalid size %d x %d (total %d x %d)", sizeX, sizeY, totalX,
                                    totalY);
        }
        // Must come before SerializeBytes, which fills the buffers at their present length. When
        // writing, this branch is skipped and the arrays go out as they are.
        Resize(sizeX, sizeY, 0, 0);
    }
    serializer->SerializeBytes(m_Nodes.data(), static_cast<uint32_t>(m_Nodes.size() * 2), "Nodes", 0);
    serializer->SerializeBytes(m_NodesFlags.data(), static_cast<uint32_t>(m_NodesFlags.size()), "NodesFlags", 0);
}

void CTerrainHiResDisplay::ReadFromStream(Tw::IStateReader& reader) {
    m_Changes.Clear();
    const uint32_t version = reader.BeginSection(TerrainHiResSectionTag(), TerrainHiResSectionTag().Version);
    const int32_t sizeX = reader.ReadInt32();
    const int32_t sizeY = reader.ReadInt32();
    const int32_t totalX = reader.ReadInt32();
    const int32_t totalY = reader.ReadInt32();
    if (!AreTerrainGridSizesValid(sizeX, sizeY, totalX, totalY, kMaxNodes)) {
        ResetToEmpty();
        Tw::ThrowFormattedError("TerrainHiRes: invalid size %d x %d (total %d x %d)", sizeX, sizeY, totalX, totalY);
    }
    Resize(sizeX, sizeY, 0, 0);
    reader.ReadBytes(m_Nodes.data(), static_cast<uint32_t>(m_Nodes.size() * 2));
    // A version 1 section holds no flags, so its nodes keep the 0 that Resize gave them.
    if (version > 1) reader.ReadBytes(m_NodesFlags.data(), static_cast<uint32_t>(m_NodesFlags.size()));
    reader.EndSection();
}

CTerrainHiRes::CTerrainHiRes(int32_t sizeX, int32_t sizeY) { Resize(sizeX, sizeY, kNewHeight, 0); }

void CTerrainHiRes::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTerrainHiRes, CTerrainHiResDisplay>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

void CTerrainHiRes::SetHeight(int32_t x, int32_t y, uint16_t height) {
    if (!IsNodeInside(x, y)) return;
    const size_t index = GetIndex(x, y);
    // The fixed-height bit is tested before anything is stored, so a refused call leaves no change
    // mark and no notification. SetFlags has no such test and can therefore lift the bit again.
    if (m_NodesFlags[index] & TerrainNodeFixedHeight) return;
    m_Nodes[index] = height;
    NodeChanged(x, y);
}

void CTerrainHiRes::SetFlags(int32_t x, int32_t y, uint8_t flags) {
    if (!IsNodeInside(x, y)) return;
    m_NodesFlags[GetIndex(x, y)] = flags;
    NodeChanged(x, y);
}

void CTerrainHiRes::NodeChanged(int32_t x, int32_t y) {
    m_Changes.MarkNode(x, y);
    // Division truncates toward 0, so border node -1 falls in region 0 together with nodes 0 to
    // 31, and node 32 opens region 1.
    if (m_Listener != nullptr) m_Listener->OnTerrainRegionChanged(x / 32, y / 32);
}

}  // namespace EGL
