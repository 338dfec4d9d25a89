/*
 * Keeps one process-wide test function with its context pointer and forwards pass questions to it.
 * The two are replaced as a pair, and the context goes back to the test as its last argument.
 */
#include "Pathfinding/Tiling/PlayerSectorPassTest.h"

namespace EPath {
namespace {

PlayerSectorPassTest g_PlayerSectorPassTest = nullptr;
void* g_PlayerSectorPassTestContext = nullptr;

}  // namespace

void SetPlayerSectorPassTest(PlayerSectorPassTest test, void* context) {
    g_PlayerSectorPassTest = test;
    g_PlayerSectorPassTestContext = context;
}

PlayerSectorPassTest GetPlayerSectorPassTest() { return g_PlayerSectorPassTest; }

void* GetPlayerSectorPassTestContext() { return g_PlayerSectorPassTestContext; }

bool IsSectorElementPassable(const ISectorDividingElements* grid, int32_t sectorType, uint32_t element,
                             int32_t player) {
    // The null check must come first: without a test it settles the answer before the pointer is
    // called.
    return g_PlayerSectorPassTest == nullptr ||
           g_PlayerSectorPassTest(grid, sectorType, element, player, g_PlayerSectorPassTestContext);
}

}  // namespace EPath
