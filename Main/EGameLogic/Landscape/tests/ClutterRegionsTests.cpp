// The clutter regions: geometry, adding and removing with undo, covering,
// and the map file with its checks.

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Landscape/ClutterRegions.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/Random16.h"

namespace {

using EGL::C2DVector;
using EGL::CClutterRegionArray;

// The manager is looked up by its key first, so one already registered there is reused; otherwise
// one is created here and stays alive until the process ends. The static initialiser runs once, so
// the two names are registered here once, however many tests ask for them.
Tw::CIDManager& ClutterTypeNames() {
    static Tw::CIDManager* names = [] {
        Tw::CIDManager* found = Tw::GetIDManagerByKey(EGL::kClutterIDManagerKey);
        if (found == nullptr) found = new Tw::CIDManager(EGL::kClutterIDManagerKey, "Clutter");
        found->RegisterID("Grass");
        found->RegisterID("Flowers");
        return found;
    }();
    return *names;
}

// A region is 32 squares of 100 units wide, so the sides give (129 - 1) / 32 = 4 and (97 - 1) / 32
// = 3 regions. They are numbered row by row: index 6 is 1 * 4 + 2, so column 2 of row 1, with its
// corner at (2 * 3200, 1 * 3200).
TEST(ClutterRegionsTest, GeometryOfTheRegions) {
    CClutterRegionArray array(129, 97);  // 4 x 3 regions
    EXPECT_EQ(array.GetEntityRegionCountX(), 4u);
    EXPECT_EQ(array.GetEntityRegionCountY(), 3u);
    ASSERT_EQ(array.GetRegionCount(), 12u);
    const EGL::CClutterRegion* region = array.GetRegion(6);
    EXPECT_EQ(region->GetMinCorner(), C2DVector(6400, 3200));
    EXPECT_EQ(region->GetMaxCorner(), C2DVector(9600, 6400));
    EXPECT_EQ(region->GetCenter(), C2DVector(8000, 4800));
    EXPECT_EQ(array.GetRegionAt(2, 1), region);
    // A column past the last one gives null instead of running on into the next row: 0 * 4 + 4
    // would be index 4, the first region of row 1.
    EXPECT_EQ(array.GetRegionAt(4, 0), nullptr);
    EXPECT_EQ(array.GetRegion(12), nullptr);
    uint32_t column = 0, row = 0;
    // Positions off the map are clamped to the nearest region: x 99999 gives the last column and y
    // -5 the first row.
    array.GetRegionCoordsAt(C2DVector(99999, -5), column, row);
    EXPECT_EQ(column, 3u);
    EXPECT_EQ(row, 0u);
}

// The number of attempts is 100 times the density, with the density capped at 1: 0.004 gives 0.4,
// cut down to none, and 2.0 gives 100. The number of draws matters because the seed carries over
// into whatever uses the same generator next.
TEST(ClutterRegionsTest, AddingDrawsTwicePerAttemptAndUndoRestores) {
    CClutterRegionArray array(65, 65);
    EGL::CClutterRegion& region = *array.GetRegion(0);
    Tw::CRandom16 random;
    const uint32_t seed = random.Seed;
    region.AddClutter(1, C2DVector(1600, 1600), 5000, 0.004f, 0xFF102030, random);
    EXPECT_EQ(random.Seed, seed);  // no attempt, no draw
    EXPECT_TRUE(region.Empty());

    // Both generators start from the same default seed and the call above drew nothing, so 200
    // steps here stand for 100 attempts of two draws.
    Tw::CRandom16 expected;
    for (int i = 0; i < 200; ++i) expected.Step();
    region.AddClutter(1, C2DVector(1600, 1600), 5000, 2.0f, 0xFF102030, random);
    EXPECT_EQ(random.Seed, expected.Seed);
    ASSERT_NE(region.GetItems(1), nullptr);
    EXPECT_EQ(region.GetItems(1)->size(), 100u);  // the whole region lies within the radius
    // Red sits in bits 16 to 23 of the packed colour and blue in the lowest byte, so 0xFF102030
    // splits into 0x10 and 0x30.
    EXPECT_EQ((*region.GetItems(1))[0].Red, 0x10);
    EXPECT_EQ((*region.GetItems(1))[0].Blue, 0x30);
    EXPECT_EQ(region.GetChangeCounter(), 1u);

    // Both removals below are recorded in this one step, which is why a single undo brings the
    // step count back to 0.
    array.BeginUndoStep();
    array.RemoveClutter(C2DVector(0, 0), C2DVector(3200, 3200), 0);
    EXPECT_LT(region.GetItems(1)->size(), 100u);
    // Kind 2 with a small circle empties every region outside it.
    array.GetRegion(1)->AddClutter(2, C2DVector(4800, 1600), 5000, 0.5f, 0, random);
    array.RemoveClutter(C2DVector(0, 0), C2DVector(10, 10), 2);
    EXPECT_TRUE(array.GetRegion(1)->GetItems(2)->empty());
    // Counter and size are read after the second removal, because that is the state the redo has
    // to bring back.
    const uint32_t counter = region.GetChangeCounter();
    const size_t removed = region.GetItems(1)->size();
    CClutterRegionArray::CStep redo;
    // The step handed out holds the regions as they were just before the undo, keyed by region
    // index. The change counter is not rolled back with the contents but goes up by one, so code
    // that compares counters notices an undo as well.
    array.UndoLastStep(&redo);
    EXPECT_EQ(region.GetItems(1)->size(), 100u);
    EXPECT_EQ(region.GetChangeCounter(), counter + 1);
    EXPECT_EQ(array.GetUndoStepCount(), 0u);
    array.UndoLastStep();  // empty stack: nothing
    // The regions the undo replaced come back, saved again for an undo.
    ASSERT_EQ(redo.count(0), 1u);
    // The redo also records a new undo step, hence the count of 1 and the second undo that returns
    // to 100 items.
    array.RedoStep(redo);
    EXPECT_EQ(region.GetItems(1)->size(), removed);
    EXPECT_TRUE(array.GetRegion(1)->GetItems(2)->empty());
    EXPECT_EQ(region.GetChangeCounter(), counter + 2);
    EXPECT_EQ(array.GetUndoStepCount(), 1u);
    array.UndoLastStep();
    EXPECT_EQ(region.GetItems(1)->size(), 100u);
}

// A new item has a cover count of 1, which means visible. Each hide adds one and each show takes
// one away, so the three calls below go 1, 2, 3, 2, and an item hidden twice needs two shows to
// reappear.
TEST(ClutterRegionsTest, CoverCountsOfBoxesAndSegments) {
    CClutterRegionArray array(65, 65);
    Tw::CRandom16 random;
    array.GetRegion(0)->AddClutter(1, C2DVector(1600, 1600), 5000, 1.0f, 0, random);
    const EGL::SClutterItem first = (*array.GetRegion(0)->GetItems(1))[0];
    // Region 0 has its corner at the origin, so item offsets can serve as world positions here;
    // for another region its minimum corner would have to be added.
    const C2DVector at(first.X, first.Y);
    array.HideUnderBox(at, 10, 10, 0.3f);
    array.HideUnderBox(at, 10, 10, 0.3f);
    array.ShowUnderBox(at, 10, 10, 0.3f);
    EXPECT_EQ((*array.GetRegion(0)->GetItems(1))[0].Cover, 2);
    array.ShowAllClutter();
    EXPECT_EQ((*array.GetRegion(0)->GetItems(1))[0].Cover, 1);
    array.ShowAlongSegment(at, C2DVector(at.X + 50, at.Y), 20);  // a visible item stays visible
    EXPECT_EQ((*array.GetRegion(0)->GetItems(1))[0].Cover, 1);
    array.HideAlongSegment(C2DVector(at.X - 50, at.Y), C2DVector(at.X + 50, at.Y), 20);
    EXPECT_EQ((*array.GetRegion(0)->GetItems(1))[0].Cover, 2);
}

// Builds the document as plain text; ReadFromStream takes this form as well as the gzip data that
// WriteToStream produces.
std::string ClutterXml(const std::string& regions) {
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\r\n<ClutterRegionArray><Regions>" + regions +
           "</Regions></ClutterRegionArray>";
}

TEST(ClutterRegionsTest, TheFileRoundTripsAndBadCountsAreRefused) {
    Tw::CIDManager& names = ClutterTypeNames();
    const uint32_t grass = names.GetIDByName("Grass");
    CClutterRegionArray array(65, 65);
    Tw::CRandom16 random;
    array.GetRegion(3)->AddClutter(grass, C2DVector(4800, 4800), 800, 1.0f, 0xFFAABBCC, random);
    Tw::CMemoryStream file;
    array.WriteToStream(file);
    ASSERT_GT(file.GetSize(), 2u);
    EXPECT_EQ(file.GetData()[0], 0x1f);  // gzip
    EXPECT_EQ(file.GetData()[1], 0x8b);

    CClutterRegionArray read(65, 65);
    // Writing leaves the position at the end of the stream, so it must be rewound before the read.
    file.SetPosition(0);
    read.ReadFromStream(file);
    ASSERT_NE(read.GetRegion(3)->GetItems(grass), nullptr);
    const auto& written = *array.GetRegion(3)->GetItems(grass);
    // Items come back ordered by x and then y, while the written list is in the order drawn, so
    // the comparison needs a sorted copy. Equal sizes also depend on the fixed seed drawing no
    // position twice, since reading keeps one item for each position.
    auto sorted = written;
    std::sort(sorted.begin(), sorted.end(), [](const auto& a, const auto& b) { return a.X != b.X ? a.X < b.X : a.Y < b.Y; });
    ASSERT_EQ(read.GetRegion(3)->GetItems(grass)->size(), sorted.size());
    EXPECT_EQ((*read.GetRegion(3)->GetItems(grass))[0].X, sorted[0].X);
    EXPECT_EQ(read.GetRegion(3)->GetMinCorner(), C2DVector(3200, 3200));

    // A file of another map size: the regions are reset, not read past.
    CClutterRegionArray larger(129, 129);
    file.SetPosition(0);
    // The file holds 4 regions and this map has 16. Region 3 had clutter in the file, so finding
    // it empty shows that nothing was taken over. Region 15 keeps the corner of its own place,
    // column 3 and row 3: 3 * 3200 = 9600.
    larger.ReadFromStream(file);
    EXPECT_EQ(larger.GetRegionCount(), 16u);
    EXPECT_TRUE(larger.GetRegion(3)->Empty());
    EXPECT_EQ(larger.GetRegion(15)->GetMinCorner(), C2DVector(9600, 9600));

    // The same (x, y) twice keeps one item; an unknown type reads as 0;
    // a second entry of a type is ignored.
    const std::string item = "0A 00 0B 00 01 02 03 01 0A 00 0B 00 04 05 06 01";  // two items at (10, 11)
    auto region = [&](const std::string& entries) {
        return "<Region><MinCorner><X>0</X><Y>0</Y></MinCorner><MaxCorner><X>3200</X><Y>3200</Y></MaxCorner>"
               "<Center><X>1600</X><Y>1600</Y></Center><InfoMap>" + entries + "</InfoMap></Region>";
    };
    const std::string entry = "<MapEntry><Type>Nonesuch</Type><Infos><NumClutterInfos>2</NumClutterInfos>"
                              "<ClutterInfos>" + item + "</ClutterInfos></Infos></MapEntry>";
    const std::string empty = region("");
    // A 65 x 65 map has 2 x 2 regions, so three empty ones fill the document up to four; a count
    // that does not match would reset the regions, as above.
    const std::string text = ClutterXml(region(entry + entry) + empty + empty + empty);
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    CClutterRegionArray fromXml(65, 65);
    fromXml.ReadFromStream(*stream);
    ASSERT_NE(fromXml.GetRegion(0)->GetItems(0), nullptr);
    EXPECT_EQ(fromXml.GetRegion(0)->GetItems(0)->size(), 1u);

    // An item count the raw bytes cannot hold throws, and the regions are
    // reset.
    const std::string lying = ClutterXml(region("<MapEntry><Type>Grass</Type><Infos><NumClutterInfos>99999999"
                                                "</NumClutterInfos><ClutterInfos>" + item +
                                                "</ClutterInfos></Infos></MapEntry>") + empty + empty + empty);
    auto lyingStream = std::make_unique<Tw::CMemoryStream>();
    lyingStream->Write(lying.data(), static_cast<uint32_t>(lying.size()));
    lyingStream->SetPosition(0);
    // The data holds 16 bytes, eight for each item, far short of the count claimed. The read
    // before this one left an item in region 0, so an empty region afterwards shows that old
    // contents are dropped too.
    EXPECT_THROW(fromXml.ReadFromStream(*lyingStream), Tw::CException);
    EXPECT_TRUE(fromXml.GetRegion(0)->Empty());
    EXPECT_EQ(fromXml.GetRegionCount(), 4u);
}

}  // namespace
