#pragma once
// The undo tests over the sample map: the map read as the editor reads it
// (territory claims off), saved into memory as the editor saves it, and the
// objects queued for deletion deleted between user operations, as the
// editor's idle pass does.

#include <gtest/gtest.h>

#include <cstdint>
#include <map>
#include <string>

#include "EGameLogic/Core/2DVector.h"
#include "MapEditor/Document/tests/MapWorldTestSupport.h"

namespace EGL {
class CMapInfo;
}

namespace UndoMapTest {

// A saved map: its files by name, the map information (which carries a new
// identity at every save) left out.
using SSavedMap = std::map<std::string, std::string>;

// The names of the files that differ, for a failure's message.
std::string DifferingFiles(const SSavedMap& a, const SSavedMap& b);

class CUndoMapTest : public MapWorldTest::CMapWorldTest {
protected:
    void SetUp() override;
    void TearDown() override;

    SSavedMap Save();
    // The logic's idle work between two user operations.
    void Idle();
    static uint32_t Type(const char* name);
    // A lake over the low-res rectangle whose water stands `depth` above
    // the highest ground of its cells, with the blocking rebuilt,
    // unrecorded.
    void MakeLake(int32_t minX, int32_t minY, int32_t maxX, int32_t maxY, int32_t depth);
};

}  // namespace UndoMapTest
