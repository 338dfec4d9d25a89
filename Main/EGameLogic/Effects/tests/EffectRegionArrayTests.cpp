/*
 * Checks the array that sorts effects into square map regions: how a position becomes a region
 * index, how effects enter, change and leave regions, and how regions are stored and read back.
 * The fixture installs its own array as the effect region index, so creating, moving or deleting
 * an effect updates it without further calls. Rebuild sets the map size and must come before any
 * position has a region. The expected lists also fix the order within a region.
 */
#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectRegionArray.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace LogicTest;
using namespace EGL;

class EffectRegions : public CLogicWorld {
protected:
    void SetUp() override {
        CLogicWorld::SetUp();
        m_Previous = SetEffectRegionIndex(&m_Array);
    }
    void TearDown() override {
        // The effects go while the array is still installed, so that they leave it and not the
        // restored index. The restore must follow before the fixture dies, or the index would
        // point at a dead member.
        m_Effects->RemoveAll();
        SetEffectRegionIndex(m_Previous);
        CLogicWorld::TearDown();
    }

    CEffect* Make(const C2DVector& position) {
        return m_Effects->LookupEntityByID(m_Effects->CreateEffect(0, position, 1));
    }

    CEffectRegionArray m_Array;
    IEffectRegionIndex* m_Previous = nullptr;
};

// A 256 x 256 map has 8 x 8 regions; positions off the map's first row
// and column have none.
TEST_F(EffectRegions, RegionsAreSquaresOf3200WorldUnits) {
    EXPECT_EQ(m_Array.GetRegionIndex(C2DVector(3250, 6500)), CEffectRegionArray::kNoRegion);  // no map yet
    m_Array.Rebuild(256, 256);
    EXPECT_EQ(m_Array.GetRegionCount(), 64u);
    // Column 3250 / 3200 = 1, row 6500 / 3200 = 2, and 2 * 8 + 1 = 17.
    EXPECT_EQ(m_Array.GetRegionIndex(C2DVector(3250, 6500)), 17u);
    EXPECT_EQ(m_Array.GetRegionIndex(C2DVector(0, 0)), 0u);
    EXPECT_EQ(m_Array.GetRegionIndex(C2DVector(25599, 25599)), 63u);
    // Truncated division would put -10 into column 0, and 1e30 and NaN have no defined conversion
    // to an integer, so all of these need rejecting by range.
    for (const C2DVector& off : {C2DVector(-10, 100), C2DVector(100, -10), C2DVector(100, 25600),
                                 C2DVector(1e30f, 0), C2DVector(NAN, 0)}) {
        EXPECT_EQ(m_Array.GetRegionIndex(off), CEffectRegionArray::kNoRegion) << off.X << " " << off.Y;
    }
}

// Effects made before the map are taken in by the rebuild; made, moved and
// destroyed afterwards they keep their region current.
TEST_F(EffectRegions, EffectsKeepTheirRegionCurrent) {
    CEffect* early = Make(C2DVector(3250, 6500));
    m_Array.Rebuild(256, 256);
    EXPECT_EQ(m_Array.GetRegion(17), std::vector<CEffect*>{early});

    CEffect* late = Make(C2DVector(3300, 6600));
    CEffect* outside = Make(C2DVector(-10, 100));
    EXPECT_EQ(m_Array.GetRegion(17), (std::vector<CEffect*>{early, late}));
    late->SetPosition(C2DVector(6399, 9599));  // within region 17
    EXPECT_EQ(m_Array.GetRegion(17), (std::vector<CEffect*>{early, late}));
    early->SetPosition(C2DVector(100, 100));  // to region 0: the last takes its place
    EXPECT_EQ(m_Array.GetRegion(17), std::vector<CEffect*>{late});
    EXPECT_EQ(m_Array.GetRegion(0), std::vector<CEffect*>{early});
    outside->SetPosition(C2DVector(200, 200));
    EXPECT_EQ(m_Array.GetRegion(0), (std::vector<CEffect*>{early, outside}));

    delete early;
    EXPECT_EQ(m_Array.GetRegion(0), std::vector<CEffect*>{outside});
    CEffect stray;  // not held by any region: removing it changes nothing
    m_Array.RemoveEffect(stray);
    EXPECT_EQ(m_Array.GetRegion(17), std::vector<CEffect*>{late});
}

// Stored as identifiers per region; identifiers of effects gone are not read.
TEST_F(EffectRegions, StoredRegionsKeepOnlyLiveEffects) {
    // 64 x 64 is 6400 units a side, so 2 x 2 regions; (3300, 3300) is column 1, row 1: 1 * 2 + 1 =
    // 3.
    m_Array.Rebuild(64, 64);
    CEffect* a = Make(C2DVector(100, 100));
    CEffect* b = Make(C2DVector(3300, 3300));
    CEffect* gone = Make(C2DVector(150, 150));
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        Tw::CMemoryStream stream;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            m_Array.Serialize(writer.get(), 1);
            writer->EndOfBlock();
            writer->Finish();
        }
        // Deleted between writing and reading, so the XML stream names an effect that can no
        // longer be looked up. The null keeps the binary pass from deleting it again.
        if (gone != nullptr) {
            delete gone;
            gone = nullptr;
        }
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        CEffectRegionArray read;
        read.Rebuild(64, 64);
        reader->BeginOfBlock("root", 1, 1, 0);
        read.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        ASSERT_EQ(read.GetRegionCount(), 4u);
        EXPECT_EQ(read.GetRegion(0), std::vector<CEffect*>{a});
        EXPECT_EQ(read.GetRegion(3), std::vector<CEffect*>{b});
    }
}

}  // namespace
