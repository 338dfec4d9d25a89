/*
 * Keeps the coarse grid in which terrain type, water type and water height share one 32-bit node,
 * beside a parallel array of bridge heights. Loading reads the sizes, checks them, lets Resize
 * allocate both arrays and then fills the nodes as raw bytes. Each setter replaces its own bit
 * field and marks its own change set, so a reader can follow one kind of change without the
 * others. Only a terrain type change can also emit the signal, and loading emits none.
 */
#include "EGameLogic/Landscape/TerrainLowRes.h"

#include <algorithm>

#include "EGameLogic/Landscape/TerrainGridSizes.h"
#include "EGameLogic/Props/TerrainTypeProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/StateReader.h"
#include "TwLib/Strings/Str.h"

namespace EGL {
namespace {

TW_REGISTER_CLASS(CTerrainLowResDisplay, CTerrainLowResDisplay::kClassId);
TW_REGISTER_CLASS(CTerrainLowRes, CTerrainLowRes::kClassId);

const Tw::SStateSectionTag& TerrainLowResSectionTag() {
    static const Tw::SStateSectionTag tag{Tw::ComputeStringHash("CTerrainLowResDisplay"), 1, "CTerrainLowResDisplay"};
    return tag;
}

// Bits 30 and 31, which SetWaterHeight has to name in its mask because they lie above the height
// field.
constexpr uint32_t kCarriedBits = 0xC0000000u;

}  // namespace

Tw::CMemberTable& CTerrainLowResDisplay::DisplayMemberTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainLowResDisplay, m_SizeX), "SizeX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainLowResDisplay, m_SizeY), "SizeY", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainLowResDisplay, m_TotalSizeX), "TotalSizeX", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CTerrainLowResDisplay, m_TotalSizeY), "TotalSizeY", 0);
    });
    return table;
}

void CTerrainLowResDisplay::ClearChanges() {
    m_TerrainTypeChanges.Clear();
    m_WaterHeightChanges.Clear();
    m_WaterTypeChanges.Clear();
}

// Both arrays get the same length, since GetIndex serves both. All three change sets are cleared,
// as their marks refer to the old contents.
void CTerrainLowResDisplay::Resize(int32_t sizeX, int32_t sizeY, uint32_t node) {
    m_SizeX = sizeX;
    m_SizeY = sizeY;
    m_TotalSizeX = sizeX + 2;
    m_TotalSizeY = sizeY + 2;
    const size_t count = static_cast<size_t>(m_TotalSizeX) * static_cast<size_t>(m_TotalSizeY);
    m_Nodes.assign(count, node);
    m_BridgeHeights.assign(count, 0);
    ClearChanges();
}

void CTerrainLowResDisplay::ResetToEmpty() {
    m_SizeX = m_SizeY = m_TotalSizeX = m_TotalSizeY = 0;
    m_Nodes.clear();
    m_BridgeHeights.clear();
    ClearChanges();
}

void CTerrainLowResDisplay::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    DisplayMemberTable().Serialize(serializer, this);
    if (serializer->IsReading()) {
        const int32_t sizeX = m_SizeX;
        const int32_t sizeY = m_SizeY;
        const int32_t totalX = m_TotalSizeX;
        const int32_t totalY = m_TotalSizeY;
        // These copies are taken before ResetToEmpty sets the members to 0, so the error still
        // reports the sizes that were read.
        if (!AreTerrainGridSizesValid(sizeX, sizeY, totalX, totalY, kMaxNodes)) {
            ResetToEmpty();
            Tw::ThrowFormattedError("TerrainLowRes: invalid size %d x %d (total %d x %d)", sizeX, sizeY, totalX,
                                    totalY);
        }
        // Gives the node buffer its final length before the raw read. At the limit of 257 nodes
        // per axis that is 259 x 259 = 67081 nodes, or 268324 bytes, well within the 32-bit byte
        // count.
        Resize(sizeX, sizeY, 0);
    }
    serializer->SerializeBytes(m_Nodes.data(), static_cast<uint32_t>(m_Nodes.size() * 4), "Nodes", 0);
    if (serializer->IsReading()) std::fill(m_BridgeHeights.begin(), m_BridgeHeights.end(), 0);
}

void CTerrainLowResDisplay::ReadFromStream(Tw::IStateReader& reader) {
    ClearChanges();
    reader.BeginSection(TerrainLowResSectionTag(), TerrainLowResSectionTag().Version);
    const int32_t sizeX = reader.ReadInt32();
    const int32_t sizeY = reader.ReadInt32();
    const int32_t totalX = reader.ReadInt32();
    const int32_t totalY = reader.ReadInt32();
    if (!AreTerrainGridSizesValid(sizeX, sizeY, totalX, totalY, kMaxNodes)) {
        ResetToEmpty();
        Tw::ThrowFormattedError("TerrainLowRes: invalid size %d x %d (total %d x %d)", sizeX, sizeY, totalX, totalY);
    }
    // Also zeroes the bridge heights, which the section does not contain; they have to be set
    // again after a load.
    Resize(sizeX, sizeY, 0);
    reader.ReadBytes(m_Nodes.data(), static_cast<uint32_t>(m_Nodes.size() * 4));
    reader.EndSection();
}

CTerrainLowRes::CTerrainLowRes(int32_t sizeX, int32_t sizeY) { Resize(sizeX, sizeY, kNewNode); }

void CTerrainLowRes::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CTerrainLowRes, CTerrainLowResDisplay>(b.Next(), nullptr, 0);
    });
    table.Serialize(serializer, this);
}

// Without props both calls in SetTerrainType give false, so the type still changes but no signal
// goes out.
bool CTerrainLowRes::IsTypeBlocked(uint32_t type) const {
    return m_TerrainProps != nullptr && m_TerrainProps->GetTerrainTypeProps(type).Blocked;
}

void CTerrainLowRes::SetTerrainType(const CTerrainCursorLowRes& cell, uint32_t type) {
    if (!IsNodeInside(cell.X, cell.Y)) return;
    uint32_t& node = m_Nodes[GetIndex(cell.X, cell.Y)];
    // The old type has to be taken now, because node is a reference and the store below overwrites
    // it.
    const uint32_t oldType = GetTerrainTypeOf(node);
    // Cutting to 8 bits comes before the comparison, so type 257 counts as type 1 and is no change
    // on a node of type 1.
    const uint32_t newType = type & 0xFF;
    if (oldType == newType) return;
    // Clears bits 0 to 7 and keeps the rest: a new node 0x01770101 given type 5 becomes
    // 0x01770105.
    node = (node & ~0xFFu) | newType;
    // Change marks are in hi-res nodes, four per cell and axis, so cell (5, 2) marks node (20, 8).
    m_TerrainTypeChanges.MarkNode(cell.X * 4, cell.Y * 4);
    const bool blocked = IsTypeBlocked(newType);
    // Sent after the store, so a receiver that reads the cell finds the new type. A change between
    // two blocked or two open types stays silent.
    if (blocked != IsTypeBlocked(oldType)) Tw::EmitSignal2<const CTerrainCursorLowRes&, bool>(m_ChangeSignal, cell, blocked);
}

void CTerrainLowRes::SetWaterHeight(const CTerrainCursorLowRes& cell, uint32_t height) {
    if (!IsNodeInside(cell.X, cell.Y)) return;
    uint32_t& node = m_Nodes[GetIndex(cell.X, cell.Y)];
    // The mask keeps bits 30 and 31 and the two type fields. Height 1600 turns 0x01770101 into
    // 0x01900101; a height above 0xFFFF loses its upper bits here instead of spilling into the
    // carried ones. An equal height is still marked as a change.
    node = (node & (kCarriedBits | 0x3FFFu)) | ((height & 0xFFFFu) << 14);
    m_WaterHeightChanges.MarkNode(cell.X * 4, cell.Y * 4);
}

void CTerrainLowRes::SetWaterType(const CTerrainCursorLowRes& cell, uint32_t type) {
    if (!IsNodeInside(cell.X, cell.Y)) return;
    uint32_t& node = m_Nodes[GetIndex(cell.X, cell.Y)];
    // Replaces bits 8 to 13 only: water type 3 turns 0x01770101 into 0x01770301, and type 64 wraps
    // to 0.
    node = (node & ~0x3F00u) | ((type & 0x3Fu) << 8);
    m_WaterTypeChanges.MarkNode(cell.X * 4, cell.Y * 4);
}

}  // namespace EGL
