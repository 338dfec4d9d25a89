/*
 * Checks numbering, lookup, the hash index, the process-wide table, saving and loading, named ID
 * lists and groups, with streams and files held in memory. Keys stay in the process-wide table
 * until the process ends, so tests that register managers use keys of their own, and the one that
 * fills the table does so in a child process. Error messages are compared in full, which means
 * that rewording one in the library requires the same change here.
 */
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <functional>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDGroups.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/IDManager/IDManagerFiles.h"
#include "TwLib/IDManager/NamedIDList.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Serialization/tests/InMemoryFileSystem.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace Tw;

// Returns text for each outcome, so an exception of the wrong type or none at all shows up in the
// failed comparison. The handler for E stands first because handlers are tried in order and the
// general one could otherwise take it.
template <class E>
std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const E& e) {
        return e.GetMessage().c_str();
    } catch (const std::exception& e) {
        return std::string("<other exception> ") + e.what();
    }
    return "<no exception>";
}

CMemoryStream& StreamOf(CMemoryStream& stream, const std::string& text) {
    stream.Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the position at the end, so it is moved back for the reader.
    stream.SetPosition(0);
    return stream;
}

TEST(IDManager, NumbersFromOneAndCaseInsensitiveLookup) {
    CIDManager manager;
    // A new manager already counts the reserved number 0.
    EXPECT_EQ(manager.GetNumberOfIDs(), 1u);
    EXPECT_EQ(manager.RegisterID("Wood"), 1u);
    EXPECT_EQ(manager.RegisterID("Stone"), 2u);
    EXPECT_EQ(manager.GetNumberOfIDs(), 3u);
    EXPECT_EQ(manager.GetIDByName("WOOD"), 1u);
    EXPECT_EQ(manager.GetIDByName(CStr("sTONE")), 2u);
    EXPECT_EQ(manager.RegisterID("wood"), 1u);  // known names keep their number
    EXPECT_EQ(manager.GetIDByName("Iron"), 0u);
    EXPECT_EQ(manager.GetIDByName(""), 0u);
    EXPECT_EQ(manager.RegisterID(""), 0u);
    EXPECT_STREQ(manager.GetName(2).c_str(), "Stone");
    EXPECT_STREQ(manager.GetName(99).c_str(), "");
    EXPECT_TRUE(manager.IsValidID(1));
    EXPECT_FALSE(manager.IsValidID(0));
    // 3 is the first number past the two names, and also what GetNumberOfIDs returns.
    EXPECT_FALSE(manager.IsValidID(3));
}

TEST(IDManager, RequestedNumbers) {
    CIDManager manager(0, "Weapons");
    EXPECT_EQ(manager.RegisterID("Axe", 7), 7u);
    // Requesting 7 creates entries 0 to 7, of which 1 to 6 remain free.
    EXPECT_EQ(manager.GetNumberOfIDs(), 8u);
    EXPECT_EQ(manager.RegisterID("Bow"), 1u);  // the free numbers below stay in use
    EXPECT_EQ(manager.RegisterID("Axe", 7), 7u);
    EXPECT_EQ(manager.RegisterID("Axe", 0), 7u);
    // The name is found first, so asking for a different number is a conflict even though 3 is
    // free.
    EXPECT_EQ(MessageOf<CInvalidIDException>([&] { manager.RegisterID("Axe", 3); }),
              "ID \"Axe\" already registered (ID manager: \"Weapons\", 0x00000000)!");
    // Here the name is new, and it is entry 7 that is occupied.
    EXPECT_EQ(MessageOf<CInvalidIDException>([&] { manager.RegisterID("Club", 7); }),
              "Requested number 7 for ID \"Club\" already used (ID manager: \"Weapons\", 0x00000000)!");
    // A requested number never sizes the table beyond the limit.
    EXPECT_EQ(MessageOf<CInvalidIDException>([&] { manager.RegisterID("Club", 4000000000u); }),
              "Requested number 4000000000 for ID \"Club\" is out of range (ID manager: \"Weapons\", 0x00000000)!");
    // The three refused calls neither grew the table nor used up a number, so "Club" still gets 2.
    EXPECT_EQ(manager.GetNumberOfIDs(), 8u);
    EXPECT_EQ(manager.RegisterID("Club"), 2u);

    CIDManager nameless;
    nameless.RegisterID("X");
    EXPECT_EQ(MessageOf<CInvalidIDException>([&] { nameless.RegisterID("X", 5); }),
              "ID \"X\" already registered (ID manager: \"<nameless>\", 0x00000000)!");
}

TEST(IDManager, IndexIsRebuiltWith128SlotsAtThe33rdName) {
    CIDManager manager;
    for (int i = 1; i <= 32; ++i) manager.RegisterID(("Name" + std::to_string(i)).c_str());
    EXPECT_EQ(manager.GetHashIndex().GetSlotCount(), 64u);
    manager.RegisterID("Name33");
    EXPECT_EQ(manager.GetHashIndex().GetSlotCount(), 128u);
    EXPECT_EQ(manager.GetHashIndex().GetUsedCount(), 33u);
    // Looking up all names in another case shows that the move to the larger index kept each hash
    // with its name and number.
    for (int i = 1; i <= 33; ++i) {
        EXPECT_EQ(manager.GetIDByName(("NAME" + std::to_string(i)).c_str()), static_cast<uint32_t>(i));
    }
}

TEST(IDManager, LookupsIgnoreAsciiCaseOnlyAtEveryLength) {
    // Lengths below, at and past the eight bytes the index hash takes a step,
    // with the last bytes overlapping; the case differs in the last byte.
    CIDManager manager;
    std::vector<std::string> names;
    for (int length = 1; length <= 25; ++length) {
        std::string name;
        // The first letter depends on the length alone: length 1 starts with 'b', length 2 with
        // 'c', up to 'z' for 25. No two names can match by accident.
        for (int i = 0; i < length; ++i) name += static_cast<char>('a' + (i * 7 + length) % 26);
        names.push_back(name);
        // Names are registered in order of length, so a name's number equals its length.
        ASSERT_EQ(manager.RegisterID(name.c_str()), static_cast<uint32_t>(length));
    }
    for (size_t i = 0; i < names.size(); ++i) {
        std::string other = names[i];
        // Subtracting 32 turns the last lowercase letter into its capital, which must still be
        // found.
        other.back() = static_cast<char>(other.back() - 32);
        EXPECT_EQ(manager.GetIDByName(other.c_str()), i + 1) << other;
        EXPECT_EQ(manager.GetIDByName(CStr(other.c_str())), i + 1) << other;
        // From the capital, 33 leads to the character after the original one: 'b' became 'B' and
        // now becomes 'c'. Length 4 ends in 'z' and gets '{', which is no letter but must miss as
        // well.
        other.back() = static_cast<char>(other.back() + 33);  // another letter
        EXPECT_EQ(manager.GetIDByName(other.c_str()), 0u) << other;
    }
    // Only ASCII letters fold; "/" and "\\" stay apart, so do bytes past 0x7F.
    const uint32_t slash = manager.RegisterID("Path/To_Model");
    const uint32_t back = manager.RegisterID("Path\\To_Model");
    EXPECT_NE(slash, back);
    EXPECT_EQ(manager.GetIDByName("PATH/to_model"), slash);
    EXPECT_EQ(manager.GetIDByName("path\\TO_MODEL"), back);
    // The bytes 0x9F and 0xBF differ by 0x20, just as ASCII cases do, so folding that ignored the
    // letter range would merge the two names. The literal is split because the 'e' would otherwise
    // be read as part of the hex escape.
    const uint32_t upper = manager.RegisterID("Stra\xC3\x9F""e");
    EXPECT_NE(manager.RegisterID("STRA\xC3\xBF""E"), upper);
    EXPECT_EQ(manager.GetIDByName("STRA\xC3\x9F""E"), upper);
}

TEST(IDManager, IndexRebuildsFindNamesAcrossUnwrittenStretches) {
    // Numbers far apart leave long stretches never written; the index is
    // rebuilt twice below and must still hold every name.
    CIDManager manager;
    // The last number is 131075, still within kMaxIDNumber.
    const uint32_t high[] = {31, 32, 63, 64, 1000, 40000, 0x20003};
    for (uint32_t number : high) manager.RegisterID(("High" + std::to_string(number)).c_str(), number);
    // Automatic numbers step around 31, 32, 63 and 64, so "Name31" gets 33 and "Name70" gets 74.
    // That is why the loop below checks through GetName and does not expect i.
    for (int i = 1; i <= 70; ++i) manager.RegisterID(("Name" + std::to_string(i)).c_str());
    // 77 names pass both growth points: the 33rd insert makes 128 slots and the 65th makes 256.
    EXPECT_EQ(manager.GetHashIndex().GetSlotCount(), 256u);
    EXPECT_EQ(manager.GetHashIndex().GetUsedCount(), 77u);
    for (uint32_t number : high) EXPECT_EQ(manager.GetIDByName(("HIGH" + std::to_string(number)).c_str()), number);
    for (int i = 1; i <= 70; ++i) {
        const uint32_t number = manager.GetIDByName(("name" + std::to_string(i)).c_str());
        ASSERT_NE(number, 0u) << i;
        EXPECT_EQ(manager.GetName(number), CStr(("Name" + std::to_string(i)).c_str()));
    }
}

TEST(IDManager, LockedManagerRefusesNewNames) {
    CIDManager manager(0, "Types");
    manager.RegisterID("Known");
    manager.Lock();
    // Locking stops new names only; a known one keeps its answer, in any case.
    EXPECT_EQ(manager.RegisterID("KNOWN"), 1u);
    EXPECT_EQ(MessageOf<CIDManagerLockedException>([&] { manager.RegisterID("New"); }),
              "ID \"New\" can't be registered, because the ID manager is locked (ID manager: \"Types\", 0x00000000)!");
    // The refused name must not have reached the index.
    EXPECT_EQ(manager.GetIDByName("New"), 0u);
}

TEST(IDManager, GlobalTableHoldsAtMost63Managers) {
    // The statement runs in a child process, so a full table cannot affect the other tests. Exit
    // code 2 means a filler manager was refused before the table was full, 1 that one of the final
    // checks failed.
    EXPECT_EXIT(
        {
            std::vector<std::unique_ptr<CIDManager>> managers;
            uint32_t key = 0x7E5A0000;
            while (GetIDManagerTableCount() <= kMaxIDManagers) {
                // The loop watches the table's count, not the number of managers made, so entries
                // already present do no harm.
                managers.push_back(std::make_unique<CIDManager>(++key, "Filler"));
                if (managers.back()->GetGlobalIndex() == 0) std::exit(2);
            }
            const uint32_t lastIndex = managers.back()->GetGlobalIndex();
            CIDManager extra(++key, "Extra");
            // Index 63 was the last; a 64th manager is not entered, while a
            // destroyed manager's key gets its index back.
            const uint32_t reusedKey = GetIDManagerKeyByIndex(5);
            managers.clear();
            CIDManager again(reusedKey, "Again");
            std::exit(lastIndex == 63 && extra.GetGlobalIndex() == 0 && FindIDManagerIndex(key) == 0 &&
                              again.GetGlobalIndex() == 5 && GetIDManagerByIndex(5) == &again
                          ? 0
                          : 1);
        },
        ::testing::ExitedWithCode(0), "");
}

TEST(IDManager, SameKeyWhileTheFirstManagerLivesIsNotEntered) {
    CIDManager first(0x7E5B0001, "First");
    CIDManager second(0x7E5B0001, "Second");
    EXPECT_NE(first.GetGlobalIndex(), 0u);
    // The refused manager works without an index, and its destruction must not clear the slot of
    // the first.
    EXPECT_EQ(second.GetGlobalIndex(), 0u);
    EXPECT_EQ(GetIDManagerByIndex(FindIDManagerIndex(0x7E5B0001)), &first);
}

TEST(IDManager, AManagerMadeWithoutAKeyCanBeEnteredLaterAndLeavesOnDestruction) {
    const uint32_t key = 0x7E5B0002;
    {
        CIDManager groups;  // made without a key, as the ID groups make theirs
        EXPECT_EQ(groups.GetGlobalIndex(), 0u);
        const uint32_t index = groups.RegisterGlobally(key);
        ASSERT_NE(index, 0u);
        // The index is already set, so the call returns it without going to the table, where this
        // live key would be refused.
        EXPECT_EQ(groups.RegisterGlobally(key), index);  // already entered
        EXPECT_EQ(GetIDManagerByIndex(FindIDManagerIndex(key)), &groups);
        CIDManager other;
        EXPECT_EQ(other.RegisterGlobally(key), 0u);  // the slot is taken
    }
    // The key still has its index after the scope ends; the null comes from the slot that the
    // destructor cleared.
    EXPECT_EQ(GetIDManagerByIndex(FindIDManagerIndex(key)), nullptr);
}

TEST(IDManager, SerializeRoundTripKeepsNumbers) {
    CIDManager source(0, "Src");
    // "A" asks for 3, so the next name takes 1 and number 2 stays unused.
    source.RegisterID("A", 3);
    source.RegisterID("B & <C>");
    CMemoryStream stream;
    {
        std::unique_ptr<ISerializationWriter> writer(CreateSerializationWriter(SerializationModeXml, &stream, false));
        source.Serialize(writer.get(), "root", "ID");
        writer->Finish();
    }
    const std::string text(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
    // Names are written in order of number, so the one registered second comes first and the
    // unused 2 leaves no item. The markup characters in the name must appear escaped.
    EXPECT_NE(text.find("<root>\r\n <ID Value=\"1\">B &#x26; &#x3c;C&#x3e;</ID>\r\n <ID Value=\"3\">A</ID>\r\n</root>"),
              std::string::npos)
        << text;
    CIDManager copy;
    std::unique_ptr<ISerializationReader> reader(CreateSerializationReader(&stream, false, false));
    copy.Serialize(reader.get(), "root", "ID");
    // The saved "Value" attributes restore both numbers, including the gap at 2.
    EXPECT_EQ(copy.GetIDByName("A"), 3u);
    EXPECT_EQ(copy.GetIDByName("b & <c>"), 1u);
}

TEST(IDManager, LoadIDManagerFileReadsNamesAndRequestedNumbers) {
    TwTest::CInMemoryFileSystem files;
    // The two items without "Value" take the lowest free numbers, 1 and 2, on either side of the
    // requested 10.
    files.files["config\\tllist.xml"] =
        "<?xml version=\"1.0\" encoding=\"utf-8\"?>\r\n<root>\r\n<TaskList>TL_Walk</TaskList>\r\n"
        "<TaskList Value=\"10\">TL_Run</TaskList>\r\n<TaskList>TL_Idle</TaskList>\r\n</root>\r\n";
    // 99999999 lies above kMaxIDNumber, which is 1048575.
    files.files["bad.xml"] = "<?xml version=\"1.0\"?><root><TaskList Value=\"99999999\">TL_Far</TaskList></root>";
    CIDManager manager(0, "TaskLists");
    LoadIDManagerFile(&manager, files, "config\\tllist.xml", "TaskList");
    EXPECT_EQ(manager.GetIDByName("TL_Walk"), 1u);
    EXPECT_EQ(manager.GetIDByName("TL_Run"), 10u);
    EXPECT_EQ(manager.GetIDByName("TL_Idle"), 2u);
    LoadIDManagerFile(nullptr, files, "config\\tllist.xml", "TaskList");  // nothing happens
    LoadIDManagerFile(&manager, files, "", "TaskList");
    EXPECT_THROW(LoadIDManagerFile(&manager, files, "missing.xml", "TaskList"), CException);
    EXPECT_THROW(LoadIDManagerFile(&manager, files, "bad.xml", "TaskList"), CInvalidIDException);
    // Entries 0 to 10 make 11, so the failed loads after the first one did not grow the table.
    EXPECT_EQ(manager.GetNumberOfIDs(), 11u);
}

TEST(IDManager, SaveAndLoadAllManagersBuildRemapTables) {
    constexpr uint32_t kGoodsKey = 0x7E5C0001;
    constexpr uint32_t kGoneKey = 0x7E5C0002;
    CMemoryStream saved;
    {
        // Both managers end with this scope. Their keys keep their indices, which lets the second
        // goods manager below take up the same key.
        CIDManager goods(kGoodsKey, "Goods");
        goods.RegisterID("Wood", 5);
        goods.RegisterID("Gold", 6);
        goods.RegisterID("Stone", 2);
        CIDManager gone(kGoneKey, "Gone");
        gone.RegisterID("Old");
        SaveAllIDManagers(saved, false);
    }
    const std::string text(reinterpret_cast<const char*>(saved.GetData()), saved.GetSize());
    // The key is written in decimal: 0x7E5C0001 is 2119958529. "Stone" leads the list because 2 is
    // the lowest number in use.
    EXPECT_NE(text.find("<IDManagers>\r\n <AllIDManagers>\r\n  <Manager>\r\n   <ManagerID>2119958529</ManagerID>\r\n"
                        "   <IDs>\r\n    <ID Value=\"2\">Stone</ID>\r\n"),
              std::string::npos)
        << text;

    // The same names now have other numbers; "Gold" is gone; the second
    // manager no longer exists.
    CIDManager goods(kGoodsKey, "Goods");
    // "Wood" was saved as 5 and is now 9, so the two numbers can be told apart in the table.
    goods.RegisterID("Wood", 9);
    goods.RegisterID("Stone", 2);
    // The file stores nothing under number 1, so a table that was not emptied would still give 42
    // in the check of remap[1].
    goods.GetRemapTable().assign(3, 42);  // a stale table is emptied first
    // Saving left the position at the end of the stream.
    saved.SetPosition(0);
    LoadAllIDManagers(saved);
    const std::vector<uint32_t>& remap = goods.GetRemapTable();
    // The manager now has entries 0 to 9, so its table starts with 10 cells and the stored numbers
    // up to 6 fit without growth.
    ASSERT_GE(remap.size(), 7u);
    EXPECT_EQ(remap[5], 9u);
    EXPECT_EQ(remap[2], 2u);
    // "Gold" was stored as 6 but has no number now.
    EXPECT_EQ(remap[6], 0u);
    EXPECT_EQ(remap[1], 0u);
    EXPECT_EQ(goods.TranslateStoredID(5), 9u);
    // A number past the end of the table translates to 0, like an unknown name.
    EXPECT_EQ(goods.TranslateStoredID(1000), 0u);
    EXPECT_EQ(goods.GetIDByName("Gold"), 0u);  // loading never registers names
}

TEST(IDManager, LoadAllRefusesStoredNumbersBeyondTheLimit) {
    constexpr uint32_t kKey = 0x7E5C0010;
    CIDManager manager(kKey, "Limit");
    CMemoryStream stream;
    StreamOf(stream, "<?xml version=\"1.0\"?><IDManagers><AllIDManagers><Manager><ManagerID>" + std::to_string(kKey) +
                         "</ManagerID><IDs><ID Value=\"4000000000\">X</ID></IDs></Manager></AllIDManagers></IDManagers>");
    EXPECT_EQ(MessageOf<CException>([&] { LoadAllIDManagers(stream); }),
              "Invalid ID number 4000000000 for \"X\" in the saved ID managers!");
    // The number is refused before the table grows; at most the single cell for the reserved
    // number 0 is there.
    EXPECT_LE(manager.GetRemapTable().size(), 1u);
}

TEST(IDManager, NamedIDListsResolveAgainstAManager) {
    SNamedIDList list;
    SNamedID first{};
    SNamedID second{};
    InitStaticNamedID(&list, &first, "Wood");
    InitStaticNamedID(&list, &second, "Iron");
    EXPECT_EQ(list.first, &second);  // pushed at the front
    EXPECT_EQ(second.next, &first);

    CIDManager manager;
    manager.RegisterID("Wood");
    // Without the register flag "Iron" is merely looked up, so its record stays at 0 and the
    // manager gains no name.
    ResolveNamedIDs(&list, &manager, 0);
    EXPECT_EQ(first.number, 1u);
    EXPECT_EQ(second.number, 0u);  // looked up only
    ResolveNamedIDs(&list, &manager, ResolveNamedIDRegister);
    // With the flag "Iron" is registered and gets the next number, while "Wood" keeps 1.
    EXPECT_EQ(second.number, 2u);
    // Without a manager the call only resets the numbers; the records stay linked.
    ResolveNamedIDs(&list, nullptr, 0);
    EXPECT_EQ(first.number, 0u);
    EXPECT_EQ(second.number, 0u);
    UnlinkAll(&list);
    EXPECT_EQ(list.first, nullptr);
    // The records themselves are detached too, not just the list head.
    EXPECT_EQ(second.next, nullptr);
}

TEST(IDManager, IDGroupsMapIndexNamesToValueNames) {
    // "Built" is 1 and "Burning" is 2, which makes the stride 3. Both must be registered before
    // the load, because the stride is read when the groups object is built.
    CIDManager states(0, "States");
    states.RegisterID("Built");
    states.RegisterID("Burning");
    CIDManager models(0, "Models");
    TwTest::CInMemoryFileSystem files;
    // The data covers a second item for the same cell, an unknown index name, a repeated group
    // name and an empty value followed by a real one.
    files.files["config\\buildingbanners.xml"] =
        "<?xml version=\"1.0\"?>\r\n<root>\r\n"
        " <group id=\"Farm\"><Index id=\"Built\" value=\"M_Farm\"/><Index id=\"Built\" value=\"M_Other\"/>"
        "<Index id=\"Unknown\" value=\"M_X\"/><Index id=\"Burning\" value=\"M_Fire\"/></group>\r\n"
        " <group id=\"Farm\"><Index id=\"Burning\" value=\"M_Dup\"/></group>\r\n"
        " <group id=\"Mill\"><Index id=\"Built\" value=\"M_Mill\"/></group>\r\n"
        " <group id=\"Well\"><Index id=\"Built\" value=\"\"/><Index id=\"Built\" value=\"M_Well\"/></group>\r\n"
        "</root>\r\n";
    // The loader returns an owning raw pointer, which is taken over here.
    std::unique_ptr<CIDGroupsEx> groups(LoadIDGroups(&states, &models, files, "config\\buildingbanners.xml"));
    ASSERT_NE(groups, nullptr);
    const uint32_t farm = groups->GetGroupManager().GetIDByName("Farm");
    const uint32_t mill = groups->GetGroupManager().GetIDByName("Mill");
    EXPECT_EQ(farm, 1u);
    EXPECT_EQ(mill, 2u);
    // Group 1 and index 1 address cell 1 * 3 + 1 = 4.
    EXPECT_EQ(groups->GetValue(farm, 1), models.GetIDByName("M_Farm"));  // a later item for the slot is ignored
    EXPECT_EQ(groups->GetValue(farm, 2), models.GetIDByName("M_Fire"));
    EXPECT_EQ(groups->GetValue(mill, 1), models.GetIDByName("M_Mill"));
    // An empty value leaves the cell free for a later item.
    EXPECT_EQ(groups->GetValue(groups->GetGroupManager().GetIDByName("Well"), 1), models.GetIDByName("M_Well"));
    // If "M_Well" had never been registered, the comparison above would hold as 0 equals 0; this
    // line rules that out.
    EXPECT_NE(models.GetIDByName("M_Well"), 0u);
    EXPECT_EQ(groups->GetValue(0, 2), models.GetIDByName("M_Dup"));  // a known group name files under group 0
    // Ignored items must not register their value names either: "M_Other" met a filled cell and
    // "M_X" an unknown index name.
    EXPECT_EQ(models.GetIDByName("M_Other"), 0u);
    EXPECT_EQ(models.GetIDByName("M_X"), 0u);
    // Row 0 and three groups fill 12 cells; group 7 would need cell 22, so the answer is 0.
    EXPECT_EQ(groups->GetValue(7, 1), 0u);
}

TEST(IDManager, NamesDifferingOnlyAtTheEndSpreadOverTheIndex) {
    // "Banner_000001", "Banner_000002", ...: the name hash's low bits come
    // from the first characters only, yet the home slots must spread.
    constexpr uint32_t kNames = 4096;
    // Four times as many slots as names, so a good spread leaves most names a home slot of their
    // own, while clustering would show at once in the size of the sets.
    constexpr uint32_t kMask = 16384 - 1;
    std::set<uint32_t> homes;
    std::set<uint32_t> textHomes;
    char name[32];
    for (uint32_t i = 1; i <= kNames; ++i) {
        snprintf(name, sizeof name, "Banner_%06u", i);
        // The general string hash is measured beside TextHash, since HomeSlot has to spread both.
        homes.insert(CIDHashIndex::HomeSlot(ComputeStringHash(name), kMask));
        // "Banner_" and six digits make 13 characters; the differing digits lie in the last eight
        // bytes.
        textHomes.insert(CIDHashIndex::HomeSlot(CIDManager::TextHash(name, 13), kMask));
    }
    // A random spread fills about 3,600 of them.
    EXPECT_GT(homes.size(), 3000u);
    EXPECT_GT(textHomes.size(), 3000u);

    CIDManager manager;
    // 20000 names take the index from 64 slots through ten doublings to 65536, and the numbers
    // must still run on without a gap.
    for (uint32_t i = 1; i <= 20000; ++i) {
        snprintf(name, sizeof name, "Banner_%06u", i);
        ASSERT_EQ(manager.RegisterID(name), i);
    }
    // The step of 997 samples 21 names across the whole range, here in capitals.
    for (uint32_t i = 1; i <= 20000; i += 997) {
        snprintf(name, sizeof name, "BANNER_%06u", i);
        EXPECT_EQ(manager.GetIDByName(name), i);
    }
    // A miss in a well-filled index must end at an empty slot and answer 0.
    EXPECT_EQ(manager.GetIDByName("Banner_020001"), 0u);
}

}  // namespace
