#include "EGameLogic/Players/PlayerEntityGrids.h"

namespace EGL {
namespace {

RegionEntityListsFactory g_RegionEntityListsFactory = nullptr;

}  // namespace

RegionEntityListsFactory SetRegionEntityListsFactory(RegionEntityListsFactory factory) {
    const RegionEntityListsFactory previous = g_RegionEntityListsFactory;
    g_RegionEntityListsFactory = factory;
    return previous;
}

std::unique_ptr<IRegionEntityLists> CreateRegionEntityLists() {
    return g_RegionEntityListsFactory != nullptr ? g_RegionEntityListsFactory() : nullptr;
}

void CCoarseEntityGrid::Resize(int32_t blockingGridSide) {
    m_Side = blockingGridSide > 0 ? blockingGridSide / 4 : 0;
    m_Cells.assign(static_cast<size_t>(m_Side) * static_cast<size_t>(m_Side), 0u);
}

uint32_t CCoarseEntityGrid::GetCell(int32_t column, int32_t row) const {
    if (column < 0 || row < 0 || column >= m_Side || row >= m_Side) return 0;
    return m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_Side) + static_cast<size_t>(column)];
}

uint32_t* CCoarseEntityGrid::GetCellForWriting(int32_t column, int32_t row) {
    if (column < 0 || row < 0 || column >= m_Side || row >= m_Side) return nullptr;
    return &m_Cells[static_cast<size_t>(row) * static_cast<size_t>(m_Side) + static_cast<size_t>(column)];
}

}  // namespace EGL
