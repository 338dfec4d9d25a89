// The fixed vocabularies of the settlers' reports enter their ID managers
// with their own numbers.

#include <gtest/gtest.h>

#include <cctype>
#include <map>
#include <string>
#include <vector>

#include "EGameLogic/StaticIDs/TaskHistoryIDs.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace EGL;

// One row of the table below: the key its manager is constructed with, the function returning the
// entry list, the expected number of entries and a few names with their numbers. List is a
// function pointer, so one loop can handle kinds that are different classes.
struct SVocabulary {
    const char* Name;
    uint32_t Key;
    CStaticListEx& (*List)();
    uint32_t Count;
    std::map<std::string, uint32_t> Samples;
};

TEST(TaskHistoryIDs, EveryVocabularyHoldsItsFixedNumbers) {
    const SVocabulary vocabularies[] = {
        {"log types", 0x5D3FBE55u, &CStaticLoggerTaskID::GetList, 16,
         {{"LogTypeUnknown", 1}, {"LogTypeWork", 12}, {"LogTypeWaitForSpace", 15}}},
        {"history task types", 0xA7159DFDu, &CStaticHistoryTaskTypeID::GetList, 63,
         {{"TaskTypeInvalid", 1}, {"TaskTypeArrive", 2}, {"TaskTypeWealthSucceeded", 60},
          {"TaskTypeGeologistRefillObject", 63}}},
        {"task failures", 0xFBDD050Du, &CStaticHistoryTaskFailureID::GetList, 2,
         {{"TaskFailureNone", 1}, {"TaskFailureNoPath", 2}}},
        {"flee reasons", 0x477FA88Du, &CStaticHistoryFleeReasonID::GetList, 3,
         {{"FleeReasonNone", 1}, {"FleeReasonBees", 3}}},
        {"idle reasons", 0x603B81CDu, &CStaticHistoryIdleReasonID::GetList, 16,
         {{"IdleReasonNone", 1}, {"IdleReasonNoSpaceInStoreHouse", 16}}},
        {"placement states", 0x5BC5E255u, &CStaticPlacementStateID::GetList, 20,
         {{"PlacementStateBlocked", 1}, {"PlacementStateMiddleTurretInvalid", 19}}},
    };
    for (const SVocabulary& vocabulary : vocabularies) {
        SCOPED_TRACE(vocabulary.Name);
        // Lives for one round, so each list resolves against an empty manager under its own key.
        Tw::CIDManager manager(vocabulary.Key);
        vocabulary.List().ResolveAll();
        uint32_t count = 0;
        std::map<std::string, uint32_t> numbers;
        for (CStaticEntry* entry = vocabulary.List().GetHead(); entry != nullptr; entry = entry->GetNext()) {
            ++count;
            numbers[entry->GetName().c_str()] = entry->GetID();
            // Number 0 has no name in an ID manager: the entry keeps reading 0.
            if (entry->GetID() != 0) EXPECT_EQ(manager.GetIDByName(entry->GetName()), entry->GetID()) << entry->GetName().c_str();
        }
        // Entries numbered 0 count as well: the 20 placement states include PlacementStateOK,
        // which the manager does not hold.
        EXPECT_EQ(count, vocabulary.Count);
        // A name missing from the list reads as 0 through operator[], which fails the check
        // because every sample number is above 0.
        for (const auto& [name, number] : vocabulary.Samples) EXPECT_EQ(numbers[name], number) << name;
    }
    EXPECT_EQ(LogTypeInvalid.GetID(), 0u);
    EXPECT_EQ(PlacementStateOK.GetID(), 0u);
}

// History task types 2 to 60 follow the alphabetical order of their names
// (letter case aside).
TEST(TaskHistoryIDs, HistoryTaskTypesTwoToSixtyAreAlphabetical) {
    // No manager is made here; the test compares the numbers the entries already hold.
    std::map<uint32_t, std::string> byNumber;
    for (CStaticEntry* entry = CStaticHistoryTaskTypeID::GetList().GetHead(); entry != nullptr; entry = entry->GetNext()) {
        std::string name = entry->GetName().c_str();
        // The cast matters because tolower is undefined for negative char values.
        for (char& c : name) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
        byNumber[entry->GetID()] = name;
    }
    // Starts at 3 because each step compares with the number before, so the first pair is 2 and 3.
    // A number without an entry reads as an empty string, and nothing sorts before that, so a gap
    // fails too.
    for (uint32_t number = 3; number <= 60; ++number) {
        EXPECT_LT(byNumber[number - 1], byNumber[number]) << number;
    }
}

}  // namespace
