// The map templates and the template painter on the sample map: the
// templates of each climate from "mapeditor\Templates.xml" (and none from a
// broken one), and strokes that lay a template's relief once per stroke on
// the ground as the stroke found it, its entities in place of those that
// stood there (but for the resistant ones, whose ground stays theirs) and
// together as they stand in the template, and that leave no undo.

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Editing/EntitiesEditing.h"
#include "EGameLogic/Entities/EntityCreator.h"
#include "EGameLogic/Props/ClimateZoneModels.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "MapEditor/Tools/Editing/EditingAccess.h"
#include "MapEditor/Tools/Editing/EditingForwards.h"
#include "MapEditor/Tools/Editing/EntityPlacement.h"
#include "MapEditor/Tools/Editing/MapSurfaceData.h"
#include "MapEditor/Tools/EntityTypeEditorData.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/TemplatePainter/TemplateConfig.h"
#include "MapEditor/Tools/TemplatePainter/ToolTemplatePainter.h"
#include "MapEditor/Tools/tests/PatternFixtures.h"
#include "MapEditor/Tools/tests/SurfaceToolFixture.h"
#include "Platform/Win/Drive/Drive.h"
#include "Platform/Win/Ui/Controls.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace {

namespace W = Platform::Win;
using PatternFixtures::BytesOf;
using PatternFixtures::CMemoryFiles;
using PatternFixtures::SPatternFile;

// Two climates, three templates, one default (the Nordic hills).
constexpr const char* kTemplatesXml = R"(<?xml version="1.0" encoding="UTF-8"?>
<TemplateConfig>
 <DefaultTemplates>
  <Template>
   <Climate>Nordic</Climate>
   <Properties><Name>Hills</Name><Filename>hills.bin</Filename><Description>Low hills</Description></Properties>
  </Template>
 </DefaultTemplates>
 <ClimateTemplateList>
  <ClimateTemplates>
   <Climate>Asia</Climate>
   <Templates>
    <Template><Name>Ridge</Name><Filename>ridge.bin</Filename><Description></Description></Template>
   </Templates>
  </ClimateTemplates>
  <ClimateTemplates>
   <Climate>Nordic</Climate>
   <Templates>
    <Template><Name>Hills</Name><Filename>hills.bin</Filename><Description>Low hills</Description></Template>
    <Template><Name></Name><Filename>rocks.bin</Filename><Description>Rocks</Description></Template>
   </Templates>
  </ClimateTemplates>
 </ClimateTemplateList>
</TemplateConfig>
)";

uint32_t Climate(const char* name) { return Tw::GetIDManagerByKey(EGL::kClimateZonesIDManagerKey)->GetIDByName(name); }

// The hills: 16 x 16 squares whose height rises by 10 a column.
int32_t HillHeight(int32_t x) { return 1000 + 10 * (x % 16); }

class TemplatePainterTest : public SurfaceToolTest::CSurfaceToolTest {
protected:
    void SetUp() override {
        CSurfaceToolTest::SetUp();
        if (HasFatalFailure()) return;
        PatternFixtures::DeleteAllEntities();
        Idle();
        m_Files.Add("mapeditor\\Templates.xml", kTemplatesXml);
        SPatternFile hills = SPatternFile::Of(16, 16, 0, 0);
        for (int32_t y = 0; y < 16; ++y) {
            for (int32_t x = 0; x < 16; ++x) hills.Heights[size_t(y) * 16 + x] = HillHeight(x);
        }
        m_Files.Add("mapeditor\\hills.bin", hills.Bytes());
        DestroyTemplateConfig();
        CreateTemplateConfig(&m_Files);
        m_Climate = Climate("Nordic");
        SetMapClimateSource([this] { return m_Climate; });
        m_Session = std::make_unique<W::Drive::Session>();
        m_Owner = W::CreateWindowEx(0, "TwWindow", u"view", W::WS_POPUP | W::WS_VISIBLE, 0, 0, 800, 600, nullptr);
    }
    void TearDown() override {
        m_Tool.reset();
        if (m_Owner != nullptr) W::DestroyWindow(m_Owner);
        m_Session.reset();
        SetMapClimateSource(nullptr);
        DestroyTemplateConfig();
        CSurfaceToolTest::TearDown();
    }
    // The tool with its dialog, made current.
    CTool_TemplatePainter& Tool() {
        if (m_Tool == nullptr) {
            m_Tool = std::make_unique<CTool_TemplatePainter>(&m_Brush, &m_Files);
            EXPECT_TRUE(m_Tool->GetDialog()->CreateWindowFor(m_Owner));
            m_Tool->GetDialog()->Show(true);
            m_Tool->Activate();
        }
        return *m_Tool;
    }
    W::CListBox List() {
        return W::CListBox(static_cast<CToolDialogWindow*>(Tool().GetDialog())->GetDlgItem(CTool_TemplatePainterDialog::kListControl));
    }
    void Select(const std::u16string& text) { W::Drive::SelectListBox(W::Drive::Control(static_cast<CToolDialogWindow*>(Tool().GetDialog())->m_hWnd, CTool_TemplatePainterDialog::kListControl), text); }
    // A stroke through world points.
    void StrokeThrough(int32_t buttons, const std::vector<std::pair<float, float>>& points) {
        OverPoint(points.front().first, points.front().second);
        Send(Tool(), Tw::EventMouseButtonDown, buttons);
        for (size_t i = 1; i < points.size(); ++i) {
            OverPoint(points[i].first, points[i].second);
            Send(Tool(), Tw::EventMouseMove, buttons);
        }
        Send(Tool(), Tw::EventMouseButtonUp, buttons);
    }
    // A slope: 2000 plus 5 a column.
    static void Slope() {
        CActionRecordingPause pause;
        const SGridSize grid = GetHiResGridSize();
        for (int32_t y = 0; y < grid.Y; ++y) {
            for (int32_t x = 0; x < grid.X; ++x) SetTerrainHeightWithUndo(x, y, 2000 + 5 * x);
        }
    }
    static uint32_t Place(const char* type, float x, float y) { return PatternFixtures::PlaceUnrecorded(type, x, y); }
    static size_t CountOf(const char* type) {
        size_t count = 0;
        for (const uint32_t id : MapEntityIDs()) count += GetEntitiesEditing()->GetEntityType(id) == Type(type) ? 1 : 0;
        return count;
    }

    CMemoryFiles m_Files;
    CSupport_TerrainBrush m_Brush;
    uint32_t m_Climate = 0;
    std::unique_ptr<CTool_TemplatePainter> m_Tool;

private:
    std::unique_ptr<W::Drive::Session> m_Session;
    W::HWND m_Owner = nullptr;
};

TEST_F(TemplatePainterTest, TheTemplatesOfEachClimateAndTheDefaults) {
    CTemplateConfig& config = GetTemplateConfig();
    const uint32_t asia = Climate("Asia");
    const uint32_t nordic = Climate("Nordic");
    ASSERT_LT(asia, nordic);
    std::vector<TemplateEntry> templates;
    // "Generic" is no zone of the file, yet it lists every zone's.
    config.GetTemplatesForClimate(templates, Climate("Generic"));
    ASSERT_EQ(templates.size(), 3u);
    EXPECT_EQ(templates[0].Name, Tw::CWStr("Ridge"));
    EXPECT_EQ(templates[2].Filename, Tw::CWStr("rocks.bin"));
    config.GetTemplatesForClimate(templates, nordic);
    EXPECT_EQ(templates.size(), 2u);
    config.GetTemplatesForClimate(templates, asia + 1000);
    EXPECT_TRUE(templates.empty());
    // A zone without a default takes the lowest zone's that has one.
    EXPECT_EQ(config.GetDefaultTemplateFilename(asia), Tw::CWStr("hills.bin"));
    EXPECT_EQ(config.FindTemplateByName(u"Ridge").Filename, Tw::CWStr("ridge.bin"));
    const TemplateEntry unknown = config.FindTemplateByName(u"Atlantis");
    EXPECT_TRUE(unknown.Name.empty() && unknown.Filename.empty() && unknown.Description.empty());

    // The dialog lists the map climate's, by name or else file name.
    ASSERT_EQ(List().GetCount(), 2);
    EXPECT_EQ(List().GetCurSel(), 0);

    // A broken or missing file: no templates, no exception.
    for (const char* broken : {"<TemplateConfig><DefaultTemplates><Template><Climate>Atlantis</Climate>"
                               "<Properties/></Template></DefaultTemplates></TemplateConfig>",
                               "<TemplateConfig><DefaultTemplates>", "\x01\x02"}) {
        m_Files.Add("mapeditor\\Templates.xml", broken);
        CTemplateConfig read;
        EXPECT_FALSE(read.Read(m_Files)) << broken;
        EXPECT_TRUE(read.GetTemplates().empty() && read.GetDefaults().empty());
    }
    m_Files.Remove("mapeditor\\Templates.xml");
    CTemplateConfig none;
    EXPECT_FALSE(none.Read(m_Files));
}

// The build's data offers its own templates, each of which can be read.
TEST_F(TemplatePainterTest, TheSampleDataTemplatesCanBeRead) {
    CTemplateConfig config;
    ASSERT_TRUE(config.Read(*Tw::GetFileSystemMgr()));
    ASSERT_FALSE(config.GetTemplates().empty());
    for (const auto& [climate, list] : config.GetTemplates()) {
        for (const TemplateEntry& entry : list) {
            CCopyBuffer pattern;
            std::string error;
            EXPECT_TRUE(pattern.Load(*Tw::GetFileSystemMgr(), std::string(kTemplateFolder) + entry.Filename.ToUtf8().c_str(),
                                     &error))
                << error;
            EXPECT_GE(pattern.GetSizeX(), 16u);
        }
    }
    EXPECT_FALSE(config.GetDefaults().empty());
}

TEST_F(TemplatePainterTest, ABrushWiderThanTheTemplateIsRefused) {
    Tool();
    Select(u"Hills");
    m_Brush.SetSize(20);  // 2000 across, the template 1600
    const int32_t before = GetTerrainHeight(20, 20);
    W::Drive::ExpectMessageBox(u"You selected a brush bigger than the template", W::IDOK);
    OverCell(5, 5);
    Send(Tool(), Tw::EventMouseButtonDown, kLeft);
    EXPECT_FALSE(Tool().IsPainting());
    Send(Tool(), Tw::EventMouseButtonUp, kLeft);
    EXPECT_EQ(GetTerrainHeight(20, 20), before);
    EXPECT_TRUE(IsActionRecordingEnabled());
}

TEST_F(TemplatePainterTest, TheReliefIsLaidOncePerStrokeOnTheGroundAsTheStrokeFoundIt) {
    Slope();
    Tool();
    Select(u"Hills");
    m_Brush.SetSize(6);
    // An earlier group that the stroke makes forgettable.
    BeginUndoGroup();
    SetTerrainHeightWithUndo(60, 60, 2500);

    // Over (20, 20) and away and back again.
    StrokeThrough(kLeft, {{2000.0f, 2000.0f}, {2200.0f, 2000.0f}, {2000.0f, 2000.0f}});
    ASSERT_EQ(Tool().GetUserTemplate().GetSizeX(), 16u);
    const int32_t reference = Tool().GetUserTemplate().GetReferenceHeight();
    ASSERT_EQ(reference, 1075);
    const int32_t once = 2000 + 5 * 20 + HillHeight(20) - reference;
    EXPECT_EQ(GetTerrainHeight(20, 20), once);
    EXPECT_EQ(GetTerrainHeight(21, 20), 2000 + 5 * 21 + HillHeight(21) - reference);
    EXPECT_EQ(GetTerrainHeight(40, 40), 2000 + 5 * 40) << "beyond the stroke";
    // No undo, and the recording back on.
    EXPECT_TRUE(GetUndoHistory().GetUndoList().empty());
    EXPECT_TRUE(IsActionRecordingEnabled());
    EXPECT_FALSE(Tool().IsPainting());

    // While the tool stays current it keeps the ground as it first found
    // it: painting the same place again does not pile the relief up.
    StrokeThrough(kLeft, {{2000.0f, 2000.0f}});
    EXPECT_EQ(GetTerrainHeight(20, 20), once);
    // Once it was away, it reads the ground anew.
    Tool().Deactivate();
    Tool().Activate();
    StrokeThrough(kLeft, {{2000.0f, 2000.0f}});
    EXPECT_EQ(GetTerrainHeight(20, 20), once + HillHeight(20) - reference);

    // Without recording before the stroke, none after it either.
    SetActionRecordingEnabled(false);
    StrokeThrough(kLeft, {{2000.0f, 2000.0f}});
    EXPECT_FALSE(IsActionRecordingEnabled());
    SetActionRecordingEnabled(true);

    // The right button paints the climate's default, which is the hills
    // too; on a map of the climate "Generic" it paints nothing.
    const int32_t now = GetTerrainHeight(30, 30);
    StrokeThrough(kRight, {{3000.0f, 3000.0f}});
    EXPECT_EQ(GetTerrainHeight(30, 30), now + HillHeight(30) - reference);
    m_Climate = Climate("Generic");
    Tool().OnMapChanged();
    StrokeThrough(kRight, {{3000.0f, 3000.0f}});
    EXPECT_EQ(GetTerrainHeight(30, 30), now + HillHeight(30) - reference);
}

TEST_F(TemplatePainterTest, EntitiesOfTheTemplateReplaceThoseInTheBrushButTheResistant) {
    // A template of 32 x 32 squares with a rock in its middle.
    ASSERT_NE(Place("D_Rock", 1600.0f, 1600.0f), 0u);
    CCopyBuffer rocks;
    rocks.Copy(0, 0, 8, 8);
    ASSERT_EQ(rocks.GetEntities().size(), 1u);
    Tw::CMemoryStream written;
    rocks.Write(written);
    m_Files.Add("mapeditor\\rocks.bin", BytesOf(written));
    PatternFixtures::DeleteAllEntities();
    Idle();

    CreateEntityTypeEditorData();
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromFile(
        *Tw::GetFileSystemMgr(), Tw::CStr("Config\\Entities\\R_StoneMine.xml"), false, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    ReadEntityTypeEditorData(Type("R_StoneMine"), reader.get());
    reader->EndOfBlock();
    ASSERT_TRUE(GetEntityTypeEditorData(Type("R_StoneMine")).TemplateResistant);
    // The resistant mine stands in the brush, off the rock's ground; an
    // iron mine (not resistant) keeps the rock's ground free until the
    // stroke takes it away.
    const uint32_t mine = Place("R_StoneMine", 4950.0f, 4400.0f);
    const uint32_t fence = Place("D_Fence", 4600.0f, 4900.0f);
    const uint32_t iron = Place("R_IronMine", 4700.0f, 4900.0f);
    ASSERT_TRUE(mine && fence && iron);
    ASSERT_FALSE(CanPlaceEntity(Type("D_Rock"), 0, 4800.0f, 4800.0f, 0.0f, false));

    Tool();
    Select(u"rocks.bin");
    m_Brush.SetSize(10);
    // At (4800, 4800) the brush stands where the template's rock does in
    // its tile; the stroke goes on through squares that hold it still.
    StrokeThrough(kLeft, {{4800.0f, 4800.0f}, {4850.0f, 4830.0f}, {4900.0f, 4800.0f}});
    Idle();
    EXPECT_TRUE(IsValidEntity(mine));
    EXPECT_FALSE(IsValidEntity(fence));
    EXPECT_FALSE(IsValidEntity(iron));
    EXPECT_EQ(CountOf("D_Rock"), 1u) << "placed once, and not taken away by the stroke's later steps";
    bool atPlace = false;
    for (const uint32_t id : MapEntityIDs()) {
        EGL::C2DVector position;
        float orientation = 0.0f;
        if (GetEntitiesEditing()->GetEntityType(id) == Type("D_Rock") &&
            GetEntitiesEditing()->GetPlacement(id, position, orientation)) {
            atPlace = std::fabs(position.X - 4800.0f) < 1.0f && std::fabs(position.Y - 4800.0f) < 1.0f;
        }
    }
    EXPECT_TRUE(atPlace);
    DeleteEntityTypeEditorData();
}

TEST_F(TemplatePainterTest, TheTemplatesEntitiesStandTogetherWhateverStepPlacesThem) {
    // A template whose rock stands on the ground its stone mine keeps free
    // of other entities (the rock was there first).
    const uint32_t sourceRock = Place("D_Rock", 1600.0f, 1700.0f);
    ASSERT_NE(sourceRock, 0u);
    ASSERT_NE(Place("R_StoneMine", 1600.0f, 1600.0f), 0u);
    ASSERT_FALSE(CanPlaceEntity(Type("D_Rock"), 0, 1600.0f, 1700.0f, 0.0f, false));
    CCopyBuffer rocks;
    rocks.Copy(0, 0, 8, 8);
    ASSERT_EQ(rocks.GetEntities().size(), 2u);
    Tw::CMemoryStream written;
    rocks.Write(written);
    m_Files.Add("mapeditor\\rocks.bin", BytesOf(written));
    PatternFixtures::DeleteAllEntities();
    Idle();

    Tool();
    Select(u"rocks.bin");
    m_Brush.SetSize(10);
    // The first step reaches the mine only, the second the rock, whose
    // place the mine's ground covers by then.
    StrokeThrough(kLeft, {{4800.0f, 4350.0f}, {4800.0f, 4550.0f}});
    Idle();
    EXPECT_EQ(CountOf("R_StoneMine"), 1u);
    EXPECT_EQ(CountOf("D_Rock"), 1u);
    // Once the stroke is over the mine's ground is kept free again.
    EXPECT_FALSE(CanPlaceEntity(Type("D_Rock"), 0, 4800.0f, 4700.0f, 0.0f, false));
    EXPECT_TRUE(CanPlaceEntity(Type("D_Rock"), 0, 4800.0f, 5500.0f, 0.0f, false));
}

}  // namespace
