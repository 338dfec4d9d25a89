/*
 * Builds the surroundings for tests of building economy and fire, and puts them into the global
 * entity services and logic pointers. SetUp extends the base world and ends by loading default
 * rules; a test may call LoadRules again to change single values. Rules travel as text: default
 * properties are serialized, chosen elements replaced, and the result is read into a new object
 * for the global pointer.
 */
#include "EGameLogic/Buildings/tests/BuildingLifeWorld.h"

#include <regex>

#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace BuildingTest {

void CBuildingLifeWorld::SetUp() {
    CBuildingWorld::SetUp();
    m_PlayersWithStatus.Statuses[1] = std::make_unique<CPlayerStatus>();
    for (uint32_t key : {CLogicProperties::kEntityTypesKey, kGoodsIDManagerKey, CLogicProperties::kEntityCategoriesKey,
                         CLogicProperties::kUpgradeCategoriesKey, CLogicProperties::kTaskListsKey,
                         CLogicProperties::kAnimationsKey, CLogicProperties::kNeedsKey}) {
        // Only missing managers are created, so one already registered under a key stays in use.
        if (Tw::GetIDManagerByKey(key) == nullptr) m_RuleIDManagers.push_back(std::make_unique<Tw::CIDManager>(key, "RulesTest"));
    }
    SEntityServices services = GetEntityServices();
    services.Players = &m_PlayersWithStatus;
    services.Sound = &m_Sound;
    services.CommandQueue = &m_Commands;
    SetEntityServices(services);

    Tw::CIDManager* goods = Tw::GetIDManagerByKey(kGoodsIDManagerKey);
    for (const auto& [name, id] : {std::pair{"G_Gold", GoodGold}, {"G_Wood", GoodWood}, {"G_Stone", GoodStone}}) {
        if (goods->GetIDByName(name) == 0) goods->RegisterID(name, id);
    }
    // Good 0 gets an entry too, so that list position equals good ID: GoodWood, 2, comes third
    // with a worth of 3.0.
    for (uint32_t good = 0; good <= GoodStone; ++good) {
        m_GoodProps.push_back(std::make_unique<CGoodProps>());
        m_GoodProps.back()->Worth = 1.5f * static_cast<float>(good);
        m_Goods.AppendGoodProps(m_GoodProps.back().get());
    }
    m_Seasons.MonthDuration = 120;

    // Copied before the first change, including the one in LoadRules, because TearDown puts this
    // copy back.
    m_SavedPointers = GetLogicPointers();
    SLogicPointers& pointers = GetMutableLogicPointers();
    pointers.SeasonsProps = &m_Seasons;
    pointers.GoodsProps = &m_Goods;
    LoadRules({});
}

void CBuildingLifeWorld::TearDown() {
    GetMutableLogicPointers() = m_SavedPointers;
    CBuildingWorld::TearDown();
}

std::string CBuildingLifeWorld::DefaultRulesText() {
    CLogicProperties defaults;
    Tw::CMemoryStream stream;
    {
        // The inner scope destroys the writer before the stream's bytes are copied.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        defaults.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

void CBuildingLifeWorld::LoadRules(const std::map<std::string, std::string>& values) {
    std::string text = DefaultRulesText();
    for (const auto& [name, value] : values) {
        // The pattern crosses line breaks and stops at the first closing tag; the second
        // alternative covers an empty element.
        const std::regex element("<" + name + ">[^]*?</" + name + ">|<" + name + "/>");
        // An unknown name fails the test and leaves this method early, with the previous rules
        // still in place.
        ASSERT_TRUE(std::regex_search(text, element)) << name;
        text = std::regex_replace(text, element, "<" + name + ">" + value + "</" + name + ">",
                                  std::regex_constants::format_first_only);
    }
    // Read after the members, never written.
    if (text.find("<TaxCollectionFrequencyInMinutes>") == std::string::npos) {
        text.insert(text.rfind("</root>"), "<TaxCollectionFrequencyInMinutes>5</TaxCollectionFrequencyInMinutes>");
    }
    auto rules = std::make_unique<CLogicProperties>();
    rules->SetFileSystem(&m_NoFiles);  // no upgrade extension
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing left the position at the end, and reading must start at the first byte.
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    rules->Serialize(reader.get(), 1);
    reader->EndOfBlock();
    // Replaced only once reading is complete. This frees the former rules, so the global pointer
    // must follow at once.
    m_Rules = std::move(rules);
    GetMutableLogicPointers().LogicProperties = m_Rules.get();
}

}  // namespace BuildingTest
