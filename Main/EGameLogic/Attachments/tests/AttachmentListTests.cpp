/*
 * Pins down from outside how an attachment list orders its entries by use, removes pairs and comes
 * through a save and a load. Looking up or counting a type is itself a use that can reorder the
 * entries, so the tests read the order through GetEntries, which counts nothing. Stored forms pass
 * through WriteList and ReadList, which have to open the same root block and use the same name.
 */
#include <gtest/gtest.h>

#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/AttachmentList.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace {

using EGL::CAttachmentList;

std::vector<int32_t> TypesOf(const CAttachmentList& list) {
    std::vector<int32_t> types;
    for (const auto& entry : list.GetEntries()) types.push_back(entry.AttachmentType);
    return types;
}

// The list is not const because saving changes it: Serialize leaves the entries sorted by type
// with their counters at 0. The stream is declared before the writer that points to it, so it is
// destroyed after it.
std::string WriteList(CAttachmentList& list, uint32_t mode) {
    Tw::CMemoryStream stream;
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
    writer->BeginOfBlock("root", 1, 1, 0);
    list.Serialize(writer.get(), "ObservedEntities");
    writer->EndOfBlock();
    writer->Finish();
    return Tw::Testing::StreamText(stream);
}

// No mode is passed: the reader finds out from the stream whether it holds XML or binary, so one
// helper serves both.
void ReadList(CAttachmentList& list, const std::string& bytes) {
    auto stream = Tw::Testing::StreamWith(bytes);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    list.Serialize(reader.get(), "ObservedEntities");
    reader->EndOfBlock();
}

TEST(AttachmentList, LookupsMoveTheMostUsedTypesToTheFront) {
    CAttachmentList list;
    list.Add(9, 100, 0);
    list.Add(7, 200, 0);
    // Adding counted one use of each type's entry only when it existed.
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{9, 7}));
    // Both counters start at 0, so three lookups against one make 3 and 1, and 7 passes 9 although
    // 9 was added first.
    for (int i = 0; i < 3; ++i) ASSERT_NE(list.FindEntry(7), nullptr);
    ASSERT_NE(list.FindEntry(9), nullptr);
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{7, 9}));
    EXPECT_EQ(list.GetEntries()[0].UseCounter, 3u);
    EXPECT_EQ(list.GetEntries()[1].UseCounter, 1u);
}

// Counting without a use (a map being written) leaves the order and the
// counters as they were; counting with one moves the type forward.
TEST(AttachmentList, CountingWithoutUseChangesNothing) {
    CAttachmentList list;
    list.Add(9, 100, 0);
    list.Add(7, 200, 0);
    // This second Add of 7 finds an entry and counts a use, 1 against 0, which puts 7 ahead of 9.
    list.Add(7, 201, 0);
    const std::vector<int32_t> order = TypesOf(list);
    ASSERT_EQ(order, (std::vector<int32_t>{7, 9}));
    const std::vector<SAttachmentEntry> before = list.GetEntries();
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.CountWithoutUse(9), 1u);
    EXPECT_EQ(list.CountWithoutUse(7), 2u);
    EXPECT_EQ(list.CountWithoutUse(3), 0u);
    EXPECT_EQ(TypesOf(list), order);
    for (size_t i = 0; i < before.size(); ++i) EXPECT_EQ(list.GetEntries()[i].UseCounter, before[i].UseCounter);
    // The same counts with a use move the type forward.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(list.Count(9), 1u);
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{9, 7}));
}

TEST(AttachmentList, ACounterReachingTheSignBitHalvesEveryCounter) {
    CAttachmentList list;
    list.Add(1, 10, 0);
    list.Add(2, 20, 0);
    // The lookup counts its use before the assignment overwrites the counter, so the counters
    // start at exactly 0x7FFFFFFF and 6. Halving both gives 0x40000000 and 3, which keeps their
    // order.
    list.FindEntry(2)->UseCounter = 0x7FFFFFFFu;
    list.FindEntry(1)->UseCounter = 6;
    ASSERT_NE(list.FindEntry(2), nullptr);  // 0x80000000: halved
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{2, 1}));
    EXPECT_EQ(list.GetEntries()[0].UseCounter, 0x40000000u);
    EXPECT_EQ(list.GetEntries()[1].UseCounter, 3u);
}

TEST(AttachmentList, CountingAnAbsentTypeMakesNoEntry) {
    CAttachmentList list;
    EXPECT_EQ(list.Count(5), 0u);
    EXPECT_TRUE(list.IsEmpty());
    list.Add(3, 1, 0);
    EXPECT_EQ(list.Count(5), 0u);
    EXPECT_EQ(list.GetEntries().size(), 1u);
    EXPECT_EQ(list.GetLast(5), 0);
    EXPECT_FALSE(list.Remove(5, 1));
}

TEST(AttachmentList, RemovalSwapsInTheLastPairAndDropsEmptyEntries) {
    CAttachmentList list;
    list.Add(4, 1, 11);
    list.Add(4, 2, 12);
    list.Add(4, 3, 13);
    list.Add(4, 2, 14);  // the same identifier twice
    list.Add(6, 9, 0);
    list.Add(8, 7, 0);
    EXPECT_EQ(list.GetTotal(), 6);

    EGL::SAttachmentPair removed{0, 0};
    // The pairs are 1, 2, 3, 2 here. The second 2 is taken, leaving 1, 2, 3; removing 1 then moves
    // the last pair, 3, into its place. The result is 3, 2, so the order of adding does not
    // survive a removal.
    ASSERT_TRUE(list.Remove(4, 2, &removed));
    EXPECT_EQ(removed.EventID, 14);  // the last pair with the identifier
    ASSERT_TRUE(list.Remove(4, 1, &removed));
    EXPECT_EQ(removed.EventID, 11);
    const auto& pairs = list.FindEntry(4)->Pairs;
    ASSERT_EQ(pairs.size(), 2u);
    EXPECT_EQ(pairs[0].ID, 3);  // the last pair took the gap
    EXPECT_EQ(pairs[1].ID, 2);
    EXPECT_EQ(list.GetTotal(), 4);
    EXPECT_FALSE(list.Remove(4, 99));

    // Entry 6 goes; the last entry takes its place and the rest is sorted
    // by use again.
    ASSERT_TRUE(list.Remove(6, 9));
    EXPECT_EQ(list.Count(6), 0u);
    EXPECT_EQ(list.GetEntries().size(), 2u);
    EXPECT_EQ(list.GetTotal(), 3);
    for (const auto& entry : list.GetEntries()) EXPECT_FALSE(entry.Pairs.empty());
}

TEST(AttachmentList, ASavedListIsNormalisedAndSortedByType) {
    CAttachmentList list;
    list.Add(12, 5, 50);
    list.Add(12, 6, 60);
    list.Add(3, 7, 70);
    // Makes 12 the most used type, so it stands before 3 and the order after saving must come from
    // the sort by type.
    for (int i = 0; i < 4; ++i) list.FindEntry(12);
    const std::string xml = WriteList(list, Tw::SerializationModeXml);
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{3, 12}));
    for (const auto& entry : list.GetEntries()) EXPECT_EQ(entry.UseCounter, 0u);
    EXPECT_LT(xml.find("<AttachmentType>3<"), xml.find("<AttachmentType>12<")) << xml;
    // Size counts pairs over the whole list, two under 12 and one under 3, not the two entries.
    EXPECT_NE(xml.find("<Size>3</Size>"), std::string::npos) << xml;

    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        CAttachmentList back;
        ReadList(back, WriteList(list, mode));
        // Checked before the FindEntry below, since that lookup counts a use for 12 and would move
        // it ahead of 3.
        EXPECT_EQ(TypesOf(back), (std::vector<int32_t>{3, 12}));
        EXPECT_EQ(back.GetTotal(), 3);
        EXPECT_EQ(back.GetLast(12), 6);
        EXPECT_EQ(back.FindEntry(12)->Pairs[0].EventID, 50);
    }
}

// The stored size is not trusted: the total is the number of pairs read;
// entries of one type are merged, empty ones dropped.
TEST(AttachmentList, ReadingRecountsTheTotalFromThePairs) {
    const std::string xml =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n <ObservedEntities>\r\n  <Size>40</Size>\r\n"
        "  <Items>\r\n"
        "   <Item><AttachmentType>5</AttachmentType>\r\n"
        "    <Infos><Info><ID>1</ID><EventID>2</EventID></Info></Infos></Item>\r\n"
        "   <Item><AttachmentType>2</AttachmentType><Infos></Infos></Item>\r\n"
        "   <Item><AttachmentType>5</AttachmentType>\r\n"
        "    <Infos><Info><ID>3</ID><EventID>4</EventID></Info></Infos></Item>\r\n"
        "  </Items>\r\n </ObservedEntities>\r\n</root>\r\n";
    CAttachmentList list;
    ReadList(list, xml);
    // The stored 40 gives way to the two pairs found. Both belong to type 5, whose two items
    // become one entry.
    EXPECT_EQ(list.GetTotal(), 2);
    EXPECT_EQ(TypesOf(list), (std::vector<int32_t>{5}));
    EXPECT_EQ(list.Count(5), 2u);
    EXPECT_EQ(list.Count(2), 0u);
}

TEST(AttachmentList, StoredCountsBeyondTheInputAreRefused) {
    CAttachmentList list;
    list.Add(1, 2, 3);
    list.Add(1, 4, 5);
    std::string bytes = WriteList(list, Tw::SerializationModeBinary);
    // The last collection header is that of the pairs; its count follows
    // the chunk size.
    const size_t infos = bytes.rfind("Coll");
    ASSERT_NE(infos, std::string::npos);
    const uint32_t huge = 0x7FFFFFF0u;
    // The count lies 8 bytes past the start of the header: four for the tag, four for the chunk
    // size.
    std::memcpy(&bytes[infos + 8], &huge, 4);
    CAttachmentList back;
    EXPECT_THROW(ReadList(back, bytes), Tw::CException);

    // The same for the entries.
    bytes = WriteList(list, Tw::SerializationModeBinary);
    // The bytes were written afresh because the first copy is already altered. Searching from the
    // front now gives the outer header, that of the entries.
    const size_t items = bytes.find("Coll");
    std::memcpy(&bytes[items + 8], &huge, 4);
    EXPECT_THROW(ReadList(back, bytes), Tw::CException);
}

}  // namespace
