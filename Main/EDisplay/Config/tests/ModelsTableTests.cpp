// The models table of Config\Models.xml and Config\ModelsEx.xml, and the
// stock models with their numbered variants.

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "EDisplay/Config/ModelsTable.h"
#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Log/LogWriter.h"

namespace {

using EDConfigTest::kXmlHead;

// Wraps the given entries in one Models block without checking them, so a test can also pass an
// entry that is deliberately malformed.
std::string ModelsFile(const std::string& entries) {
    return std::string(kXmlHead) + "<root><Models>" + entries + "</Models></root>\n";
}

class ModelsTable : public ::testing::Test {
protected:
    // The mount check is an ASSERT because a failure in SetUp skips the test body, which could not
    // write or load anything without the folder. The seasons get explicit numbers, since a loaded
    // SeasonVisibility is compared with the number of its name: "Winter" must come back as 8.
    void SetUp() override {
        ASSERT_TRUE(m_Data.IsMounted());
        m_Seasons.RegisterID("Winter", 8);
        m_Seasons.RegisterID("WinterSpringSummerFall", 15);
    }
    EDConfigTest::CDataFolder m_Data;
    // The loader is handed only the models manager, yet season names must resolve to the numbers
    // set here. This manager therefore has to exist under its key before a test loads a table.
    Tw::CIDManager m_Seasons{ED::kSeasonVisibilityIDManagerKey};
    Tw::CIDManager m_Animations{ED::kAnimationsIDManagerKey};
    Tw::CIDManager m_Models{ED::kModelsIDManagerKey};
};

TEST_F(ModelsTable, RequestedNumbersGrowTheTableAndTheExtensionReplacesEntries) {
    // Registering the name first covers an entry whose model already has a number: it keeps that
    // number, and its record is looked up by it below.
    m_Models.RegisterID("Known");
    m_Data.Write("Config/Models.xml",
                 ModelsFile("<Model id=\"Rock\" value=\"500\"><CastShadow>false</CastShadow></Model>"
                            "<Model id=\"Known\"><SelectionRadius>-1.5</SelectionRadius></Model>"
                            "<Model id=\"Tree\"><SeasonVisibility>Winter</SeasonVisibility></Model>"));
    m_Data.Write("Config/ModelsEx.xml",
                 ModelsFile("<Model id=\"Known\"><UseAlphaBlending>true</UseAlphaBlending></Model>"));
    const auto table = ED::LoadModelsTable(m_Data.Files(), &m_Models);
    EXPECT_EQ(m_Models.GetIDByName("Rock"), 500u);
    // The table is indexed by model number and also has a slot for 0, so its size is the highest
    // number plus one: 500 gives 501.
    EXPECT_EQ(table->GetSize(), 501u);
    ASSERT_NE(table->GetModel(500), nullptr);
    EXPECT_FALSE(table->GetModel(500)->CastShadow);
    const ED::CModelProperties* known = table->GetModel(m_Models.GetIDByName("Known"));
    ASSERT_NE(known, nullptr);
    EXPECT_TRUE(known->UseAlphaBlending);
    EXPECT_EQ(known->SelectionRadius, 0.0f);  // the later entry replaced the whole record
    EXPECT_EQ(table->GetModel(m_Models.GetIDByName("Tree"))->SeasonVisibility, 8u);
    // Number 0 stands for no model, and 5000 lies past the 501 entries. Both must give a null
    // pointer instead of reading outside the table.
    EXPECT_EQ(table->GetModel(0), nullptr);
    EXPECT_EQ(table->GetModel(5000), nullptr);
}

TEST_F(ModelsTable, UnregistrableNamesAreDroppedAndBadFilesThrow) {
    m_Models.RegisterID("Taken", 7);
    // Three ways to fail: number 7 already belongs to "Taken", the second name is empty, and the
    // third number is far too large to index a table.
    m_Data.Write("Config/Models.xml", ModelsFile("<Model id=\"Other\" value=\"7\"/><Model id=\"\"/>"
                                                 "<Model id=\"Huge\" value=\"4000000000\"/>"));
    const auto table = ED::LoadModelsTable(m_Data.Files(), &m_Models);
    EXPECT_EQ(m_Models.GetIDByName("Other"), 0u);
    EXPECT_EQ(m_Models.GetIDByName("Huge"), 0u);
    // Had "Huge" been accepted, the table would need four billion entries; the loose bound only
    // shows that a refused number does not affect the size.
    EXPECT_LT(table->GetSize(), 1000u);

    // The value is no boolean and the Model element is also left open. The test pins only that
    // loading throws, not which of the two is reported.
    m_Data.Write("Config/Models.xml", ModelsFile("<Model id=\"Bad\"><CastShadow>maybe</CastShadow>"));
    EXPECT_THROW(ED::LoadModelsTable(m_Data.Files(), &m_Models), Tw::CException);
}

TEST_F(ModelsTable, RequestedNumbersFromTheLimitOnAreRefusedAndLogged) {
    const std::string logPath = m_Data.Path() + "/run.log";
    // The log is opened before the load, because a refused entry leaves its message only there. It
    // is closed again before the file is read back, so that all output has reached it.
    ASSERT_TRUE(Tw::OpenLogFile(logPath.c_str(), 0));
    // These numbers straddle the limit: 65535 is the last one accepted and 65536 the first
    // refused. 4294967295 is the largest 32-bit value, and adding one to it for a table size would
    // wrap to 0.
    m_Data.Write("Config/Models.xml", ModelsFile("<Model id=\"Edge\" value=\"65535\"/><Model id=\"Over\" value=\"65536\"/>"
                                                 "<Model id=\"Wrap\" value=\"4294967295\"/><Model id=\"After\"/>"));
    const auto table = ED::LoadModelsTable(m_Data.Files(), &m_Models);
    Tw::CloseLog();
    EXPECT_EQ(m_Models.GetIDByName("Edge"), 65535u);
    EXPECT_EQ(table->GetSize(), 65536u);
    EXPECT_EQ(m_Models.GetIDByName("Over"), 0u);
    EXPECT_EQ(m_Models.GetIDByName("Wrap"), 0u);
    EXPECT_NE(table->GetModel(m_Models.GetIDByName("After")), nullptr);  // reading goes on
    std::stringstream log;
    log << std::ifstream(logPath).rdbuf();
    EXPECT_NE(log.str().find("model \"Over\" is left out"), std::string::npos) << log.str();
    EXPECT_NE(log.str().find("model \"Wrap\" is left out"), std::string::npos) << log.str();
}

TEST_F(ModelsTable, StockVariantsNeedAModelFileOrAName) {
    // "Pile01" ends in two digits and so has the stem "Pile" for its variants, while "X" is too
    // short to have one. Both still count as base models.
    m_Data.Write("Config/Models.xml",
                 ModelsFile("<Model id=\"Pile01\"><SelectionRadius>33</SelectionRadius></Model>"
                            "<Model id=\"X\"/>"));
    m_Data.Write("Config/Stocks.xml", std::string(kXmlHead) +
                                          "<root><Stocks><BaseModel>Pile01</BaseModel><BaseModel>X</BaseModel>"
                                          "</Stocks></root>\n");
    // The model file alone is enough here: neither "Pile02" nor "Pile10" has an entry or a number
    // before the stocks are loaded.
    m_Data.Write("Graphics/Models/Pile02.dff", "model");
    m_Data.Write("Graphics/Models/Pile10.dff", "model");
    m_Models.RegisterID("Pile05");  // known without a file
    // Not const, because LoadStocks adds the records of the variants to this table.
    auto table = ED::LoadModelsTable(m_Data.Files(), &m_Models);
    const auto stocks = ED::LoadStocks(m_Data.Files(), *table);
    ASSERT_EQ(stocks->GetBaseModels().size(), 2u);
    for (const char* name : {"Pile02", "Pile05", "Pile10"}) {
        const uint32_t id = m_Models.GetIDByName(name);
        ASSERT_NE(id, 0u) << name;
        ASSERT_NE(table->GetModel(id), nullptr) << name;
        // No variant has an entry of its own, so the radius of 33 can only come from the base
        // model "Pile01".
        EXPECT_EQ(table->GetModel(id)->SelectionRadius, 33.0f) << name;
    }
    // With neither a file nor a registered name, "Pile03" must not be given a number; looking up
    // an unknown name returns 0.
    EXPECT_EQ(m_Models.GetIDByName("Pile03"), 0u);
    EXPECT_EQ(m_Models.GetIDByName("Pile1"), 0u);  // "Pile01"'s stem with a digit is no variant name
}

TEST_F(ModelsTable, VariantsRegisteredFarBeyondTheTableGrowItAndShortNamesHaveNone) {
    m_Data.Write("Config/Models.xml", ModelsFile("<Model id=\"Heap01\"><SelectionRadius>7</SelectionRadius></Model>"
                                                 "<Model id=\"01\"/><Model id=\"X\"/>"));
    m_Data.Write("Config/Stocks.xml", std::string(kXmlHead) +
                                          "<root><Stocks><BaseModel>Heap01</BaseModel><BaseModel>01</BaseModel>"
                                          "<BaseModel>X</BaseModel></Stocks></root>\n");
    // "02" and "10" would be variants of "01" if an empty stem were allowed, so their files are
    // present to prove that it is not.
    for (const char* file : {"Heap02", "Heap03", "02", "10"}) m_Data.Write(std::string("Graphics/Models/") + file + ".dff", "m");
    auto table = ED::LoadModelsTable(m_Data.Files(), &m_Models);
    const uint32_t size = table->GetSize();
    // Names registered after the table was sized (LOD and banner names)
    // push the next free numbers past its end.
    for (const char* name : {"Late_lo", "Banner_A", "Banner_B"}) m_Models.RegisterID(name);
    // Asking for a number 200 past the end forces a large jump, so growing by one entry per
    // variant would not be enough.
    ASSERT_EQ(m_Models.RegisterID("Heap02", size + 200), size + 200);
    const auto stocks = ED::LoadStocks(m_Data.Files(), *table);
    const uint32_t third = m_Models.GetIDByName("Heap03");
    // "Heap03" gets its number only inside LoadStocks, after the three late names have taken
    // theirs, which puts it beyond the old end of the table.
    ASSERT_GT(third, size + 1);
    ASSERT_NE(table->GetModel(third), nullptr);
    EXPECT_EQ(table->GetModel(third)->SelectionRadius, 7.0f);
    ASSERT_NE(table->GetModel(size + 200), nullptr);
    // "Heap02" holds the highest variant number, size + 200, so the table must end exactly one
    // past it.
    EXPECT_EQ(table->GetSize(), size + 201);
    // "01" has no stem: "02" and "10" stay unnamed though their files exist.
    EXPECT_EQ(m_Models.GetIDByName("02"), 0u);
    EXPECT_EQ(m_Models.GetIDByName("10"), 0u);
}

// Number 4 is set twice, as Model and as SpeedTree, but may appear only once in the result, and
// fields left unset add nothing. The animations vector starts with 1 to show that hints are
// appended to what the caller already collected.
TEST(EntityDisplayProps, ModelIDsAndPreloadHints) {
    ED::CEntityProps props;
    props.Model = 4;
    props.Model3 = 9;
    props.SpeedTree = 4;
    props.LodModel = 12;
    props.Anims = {7, 8};
    std::vector<uint32_t> models, animations{1};
    props.CollectPreloadHints(models, animations);
    EXPECT_EQ(models, (std::vector<uint32_t>{4, 9, 12}));
    EXPECT_EQ(animations, (std::vector<uint32_t>{1, 7, 8}));
}

}  // namespace
