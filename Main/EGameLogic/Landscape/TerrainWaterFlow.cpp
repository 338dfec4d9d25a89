/*
 * Holds one flow vector per map square and moves the whole grid as raw bytes once the side has
 * been matched.
 */
#include "EGameLogic/Landscape/TerrainWaterFlow.h"

#include <algorithm>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

CTerrainWaterFlow::CTerrainWaterFlow(int32_t side)
    : m_Side(std::max(side, 0)), m_Records(static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side)) {}

CTerrainWaterFlow::SFlow* CTerrainWaterFlow::GetAt(int32_t x, int32_t y) {
    // As unsigned values negative coordinates become huge, so one comparison per axis covers both
    // ends.
    if (static_cast<uint32_t>(x) >= static_cast<uint32_t>(m_Side) ||
        static_cast<uint32_t>(y) >= static_cast<uint32_t>(m_Side)) {
        return nullptr;
    }
    return &m_Records[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_Side)];
}

const CTerrainWaterFlow::SFlow* CTerrainWaterFlow::GetAt(int32_t x, int32_t y) const {
    // Casting const away is harmless here, as the other overload only computes an address.
    return const_cast<CTerrainWaterFlow*>(this)->GetAt(x, y);
}

void CTerrainWaterFlow::Serialize(Tw::ISerializer* serializer) {
    uint32_t size = static_cast<uint32_t>(m_Side);
    serializer->SerializeUInt32(size, "Size", 0);
    // The grid is never resized to fit the data: the records are read at the length set by the
    // constructor, so another side would misplace every row.
    if (serializer->IsReading() && size != static_cast<uint32_t>(m_Side)) {
        Tw::ThrowFormattedError("WaterFlow: size %u does not match the map's %d", size, m_Side);
    }
    serializer->SerializeBytes(m_Records.data(), static_cast<uint32_t>(m_Records.size() * sizeof(SFlow)), "Element", 0);
}

}  // namespace EGL
