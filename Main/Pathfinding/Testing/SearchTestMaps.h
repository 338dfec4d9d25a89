#pragma once
// Maps for the search tests: ASCII fixtures and seeded random maps.
// ASCII: '#' hard block, '.' land, 'r' road, '1' to '8' land owned by that
// player; row 0 of the text is y = 0 of the grid and the cells the text
// leaves out stay land.  Every map keeps the blocked outer ring.

#include <random>
#include <string>
#include <vector>

#include "Pathfinding/Grid/CellTests.h"
#include "Pathfinding/System/System.h"

namespace EPathTest {

inline uint32_t AsciiCell(char c) {
    switch (c) {
        case '#': return EPath::CellBlocked;
        case 'r': return EPath::CellRoad;
        default: return c >= '1' && c <= '8' ? static_cast<uint32_t>(c - '0') : 0u;
    }
}

inline void MakeAsciiSystem(EPath::CSystem& system, int32_t side, const std::vector<std::string>& rows) {
    system.Create(side);
    system.ResetGrid(true);
    EPath::CGrid& grid = system.GetGrid();
    for (size_t y = 0; y < rows.size(); ++y) {
        for (size_t x = 0; x < rows[y].size(); ++x) {
            const int32_t cx = static_cast<int32_t>(x);
            const int32_t cy = static_cast<int32_t>(y);
            if (cx > 0 && cy > 0 && cx < side - 1 && cy < side - 1) grid.SetCellRaw(cx, cy, AsciiCell(rows[y][x]));
        }
    }
    system.Rebuild();
}

enum class EMapKind { Open, Rooms, Maze };

// Seeded maps: open fields with scattered rocks, rooms with doors in a wall
// lattice, or a maze of corridors three cells wide.
inline void MakeRandomSystem(EPath::CSystem& system, int32_t side, EMapKind kind, uint32_t seed) {
    system.Create(side);
    system.ResetGrid(true);
    EPath::CGrid& grid = system.GetGrid();
    std::mt19937 random(seed);
    auto block = [&](int32_t x, int32_t y) {
        if (x > 0 && y > 0 && x < side - 1 && y < side - 1) grid.SetCellRaw(x, y, EPath::CellBlocked);
    };
    auto free = [&](int32_t x, int32_t y) {
        if (x > 0 && y > 0 && x < side - 1 && y < side - 1) grid.SetCellRaw(x, y, 0);
    };
    switch (kind) {
        case EMapKind::Open:
            for (int32_t i = 0; i < side * side / 6; ++i) {
                block(static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side));
            }
            break;
        case EMapKind::Rooms: {
            const int32_t room = 12;
            for (int32_t y = 0; y < side; ++y) {
                for (int32_t x = 0; x < side; ++x) {
                    if (x % room == 0 || y % room == 0) block(x, y);
                }
            }
            for (int32_t y = 0; y < side; y += room) {
                for (int32_t x = 0; x < side; x += room) {
                    // Doors (most rooms get some; a few stay closed).
                    if (random() % 4 != 0) free(x + 1 + static_cast<int32_t>(random() % (room - 2)), y);
                    if (random() % 4 != 0) free(x, y + 1 + static_cast<int32_t>(random() % (room - 2)));
                }
            }
            for (int32_t i = 0; i < side * side / 40; ++i) {
                block(static_cast<int32_t>(random() % side), static_cast<int32_t>(random() % side));
            }
            break;
        }
        case EMapKind::Maze: {
            // A spanning tree over 4 x 4 cells (corridors of 3, walls of 1).
            const int32_t n = (side - 1) / 4;
            for (int32_t y = 0; y < side; ++y) {
                for (int32_t x = 0; x < side; ++x) block(x, y);
            }
            std::vector<char> visited(static_cast<size_t>(n * n), 0);
            std::vector<std::pair<int32_t, int32_t>> stack = {{0, 0}};
            visited[0] = 1;
            auto carve = [&](int32_t cx, int32_t cy) {
                for (int32_t y = 0; y < 3; ++y) {
                    for (int32_t x = 0; x < 3; ++x) free(cx * 4 + 1 + x, cy * 4 + 1 + y);
                }
            };
            carve(0, 0);
            while (!stack.empty()) {
                const auto [cx, cy] = stack.back();
                int32_t options[4];
                int32_t count = 0;
                for (int32_t d = 0; d < 4; ++d) {
                    const int32_t nx = cx + (d == 0) - (d == 1);
                    const int32_t ny = cy + (d == 2) - (d == 3);
                    if (nx >= 0 && ny >= 0 && nx < n && ny < n && !visited[static_cast<size_t>(nx + ny * n)]) {
                        options[count++] = d;
                    }
                }
                if (count == 0) {
                    stack.pop_back();
                    continue;
                }
                const int32_t d = options[random() % static_cast<uint32_t>(count)];
                const int32_t nx = cx + (d == 0) - (d == 1);
                const int32_t ny = cy + (d == 2) - (d == 3);
                visited[static_cast<size_t>(nx + ny * n)] = 1;
                carve(nx, ny);
                // The wall between the two cells.
                for (int32_t k = 0; k < 3; ++k) {
                    if (nx != cx) {
                        free((cx < nx ? nx : cx) * 4, cy * 4 + 1 + k);
                    } else {
                        free(cx * 4 + 1 + k, (cy < ny ? ny : cy) * 4);
                    }
                }
                stack.emplace_back(nx, ny);
            }
            break;
        }
    }
    system.Rebuild();
}

}  // namespace EPathTest
