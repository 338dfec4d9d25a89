#pragma once
// The landscape-region cells one frame pass found visible.  Cells carry the
// stamp of the frame that last marked them, so a new frame clears nothing
// but the list.

#include <cstdint>
#include <vector>

namespace ED {

class CVisibleCellSet {
public:
    static constexpr int CELLS = 32;
    struct SCell {
        uint32_t Column, Row, Reserved, Value;
    };
    struct SSquareRect {
        int MinX, MinY, MaxX, MaxY;
    };

    CVisibleCellSet() { m_List.reserve(CELLS); }

    void BeginFrame();
    // Column and row outside 0..31 are ignored.
    void Mark(int column, int row, const SSquareRect& squares, uint32_t value);
    void Merge(const CVisibleCellSet& other);

    uint32_t GetStamp() const { return m_Stamp; }
    uint32_t GetCellStamp(int column, int row) const;
    bool IsVisible(int column, int row) const { return GetCellStamp(column, row) == m_Stamp; }
    const std::vector<SCell>& GetList() const { return m_List; }
    int MinColumn() const { return m_MinColumn; }
    int MaxColumn() const { return m_MaxColumn; }
    int MinRow() const { return m_MinRow; }
    int MaxRow() const { return m_MaxRow; }
    const SSquareRect& GetSquareBounds() const { return m_Squares; }

private:
    void ResetBounds();

    uint32_t m_Stamp = 1;
    uint32_t m_CellStamps[CELLS][CELLS]{};  // [row][column]
    int m_MinColumn = CELLS, m_MaxColumn = -1, m_MinRow = CELLS, m_MaxRow = -1;
    SSquareRect m_Squares{1025, 1025, -1, -1};
    std::vector<SCell> m_List;
};

}  // namespace ED
