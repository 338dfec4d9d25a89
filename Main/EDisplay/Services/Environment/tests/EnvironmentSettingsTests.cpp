// The environment value sets, sequences and the manager's blends, cache,
// sequence stack, explicit set, files and script functions.

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "EDisplay/Config/tests/ConfigXml.h"
#include "EDisplay/Services/Environment/EnvironmentSettingsMgr.h"
#include "EDisplay/Services/Environment/tests/EnvironmentTestFiles.h"
#include "EDisplay/Services/Testing/DisplayScriptTest.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using EDConfigTest::CDataFolder;
using EDConfigTest::kXmlHead;

using namespace EnvironmentTest;

// Looks a name up without registering it, ignoring case, and answers 0 for an unknown name.
uint32_t ID(const char* name) { return ED::FindEnvironmentSettingID(name); }
float Intensity(const ED::CEnvironmentSettings& set) { return set.FindFloatByID(ID("LightIntensity")); }

// A data folder with Sunny.xml (intensity 1, haze 0.5, sky colour black),
// sets "A".."D" and a manager over it.
class EnvironmentMgrTest : public ::testing::Test {
protected:
    void SetUp() override {
        // Handle numbers run on across managers, so without this reset a test that expects the
        // first handle to be 1 would depend on the tests run before it.
        ED::ResetEnvironmentSequenceHandlesForTests();
        ASSERT_TRUE(m_Data.IsMounted());
        // Sunny.xml and EmptySequence.xml must exist before a manager is made, since its
        // constructor loads them as set 0 and sequence 0.
        Write("Sunny.xml", SetFile(Scalar("LightIntensity", "1") + Scalar("AirHaze", "0.5"),
                                   Color("SkyColor", 0, 0, 0, 255)));
        Write("EmptySequence.xml", SequenceFile(""));
        Write("A.xml", SetFile(Scalar("LightIntensity", "2") + Scalar("AirHaze", "1"), Color("SkyColor", 0, 0, 0, 255)));
        // OnlyInB is absent from Sunny.xml, which lets a test tell the loaded set B from a blend
        // that merely has its values.
        Write("B.xml", SetFile(Scalar("LightIntensity", "4") + Scalar("AirHaze", "3") + Scalar("OnlyInB", "9"),
                               Color("SkyColor", 255, 255, 255, 255)));
        Write("C.xml", SetFile(Scalar("LightIntensity", "10")));
        Write("D.xml", SetFile(Scalar("LightIntensity", "20")));
    }
    void Write(const std::string& name, const std::string& text) { m_Data.Write(kFolder + name, text); }
    // Made on demand and not in SetUp, so that a test can write or replace files first.
    std::unique_ptr<ED::CEnvironmentSettingsMgr> MakeManager() {
        return std::make_unique<ED::CEnvironmentSettingsMgr>(m_Data.Files(), m_Data.Path());
    }
    // Answers the index of the new set, counted from 1 in load order, or 0 when the file cannot be
    // read.
    int32_t Load(ED::CEnvironmentSettingsMgr& mgr, const char* name) {
        return mgr.AddSettingsFromFile(Tw::CStr((std::string("config\\EnvironmentSettings\\") + name).c_str()));
    }

    CDataFolder m_Data;
};

TEST_F(EnvironmentMgrTest, WithoutLayersTheEffectiveSetIsSunny) {
    auto mgr = MakeManager();
    EXPECT_TRUE(mgr->GetEffectiveEnvironmentSettings() == *mgr->GetSettings(0));
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 1.0f);
    EXPECT_EQ(mgr->GetSequenceCount(), 1u);
}

TEST_F(EnvironmentMgrTest, LayersBlendThroughTheTransitionSequenceOnceDirty) {
    auto mgr = MakeManager();
    // Declarators in one statement are initialised from left to right, so the sets get the indices
    // 1 to 4 in this order.
    const int32_t a = Load(*mgr, "A.xml"), b = Load(*mgr, "B.xml"), c = Load(*mgr, "C.xml"), d = Load(*mgr, "D.xml");
    ASSERT_EQ(a, 1);
    ASSERT_EQ(d, 4);
    mgr->SetLayer(0, a, b, 0.5f);
    mgr->SetLayer(1, c, d, 0.0f);
    const ED::CEnvironmentSettings& mid = mgr->GetEffectiveEnvironmentSettings();
    // Layer 0 alone shows: half way from A's 2 to B's 4 is 3. Layer 1 stands on C, whose 10 would
    // move the result if it took part.
    EXPECT_FLOAT_EQ(Intensity(mid), 3.0f);
    EXPECT_FLOAT_EQ(mid.FindFloatByID(ID("AirHaze")), 2.0f);
    const TwRw::CRwRGBA sky = mid.FindColorByID(ID("SkyColor"));
    // Half of 255 is 127.5, and the blend cuts the fraction off instead of rounding to 128.
    EXPECT_EQ(sky.R, 127);
    EXPECT_EQ(sky.G, 127);
    EXPECT_EQ(sky.A, 255);
    EXPECT_FALSE(mid.HasFloat(ID("OnlyInB")));  // blends keep Sunny's IDs

    // A sequence keyed at 0.5 with intensity 100 only shows after a change.
    Write("Key.xml", SequenceFile(Entry("0.5", SetBody(Scalar("LightIntensity", "100")))));
    const int32_t k = mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Key.xml"));
    // Sequences are numbered apart from the sets; EmptySequence.xml holds 0, so the first one
    // added is 1.
    ASSERT_EQ(k, 1);
    // Naming another sequence for the pair does not mark the cached base as changed, so the next
    // reads still give 3.
    mgr->SetTransitionSequence(a, b, k);
    const uint32_t computed = mgr->GetBaseRecomputeCount();
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 3.0f);
    mgr->SetLayer(0, a, b, 0.5f);  // unchanged: the cache stays
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 3.0f);
    EXPECT_EQ(mgr->GetBaseRecomputeCount(), computed);
    // Sequence 0 has no keys and is stopped at once, so the pair changes no value itself. It only
    // marks the base as changed, and the next read goes through Key.xml, whose key at 0.5 gives
    // 100.
    const int32_t handle = mgr->StartSequence(0);
    mgr->StopSequence(handle);  // dirties
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 100.0f);
    EXPECT_EQ(mgr->GetBaseRecomputeCount(), computed + 1);
}

TEST_F(EnvironmentMgrTest, ExactFactorsReturnTheLoadedSetAndFactorsClamp) {
    auto mgr = MakeManager();
    const int32_t a = Load(*mgr, "A.xml"), b = Load(*mgr, "B.xml");
    mgr->SetLayer(0, a, b, 1.7f);  // stored as 1: the to set of layer 0 itself
    // Comparing addresses shows that no blend was made. That is also why OnlyInB is still present
    // here, although a blended set would drop it.
    EXPECT_EQ(&mgr->GetEffectiveEnvironmentSettings(), mgr->GetSettings(b));
    EXPECT_TRUE(mgr->GetEffectiveEnvironmentSettings().HasFloat(ID("OnlyInB")));
    mgr->SetLayer(0, a, b, -3.0f);
    EXPECT_EQ(&mgr->GetEffectiveEnvironmentSettings(), mgr->GetSettings(a));
    // A factor out of range given again is unchanged once clamped: the cache stays.
    mgr->SetLayer(0, a, b, 0.5f);
    mgr->SetLayer(1, a, b, 1.7f);
    // Fills the cache for these layers, so that the count taken next can only rise if the repeated
    // SetLayer marks something as changed.
    mgr->GetEffectiveEnvironmentSettings();
    const uint32_t computed = mgr->GetBaseRecomputeCount();
    mgr->SetLayer(1, a, b, 1.7f);
    mgr->GetEffectiveEnvironmentSettings();
    EXPECT_EQ(mgr->GetBaseRecomputeCount(), computed);
    // A layer naming a set not loaded yet uses Sunny until it is loaded.
    mgr->SetLayer(0, 3, 3, 0.0f);
    mgr->SetLayer(1, 3, 3, 0.0f);
    EXPECT_EQ(&mgr->GetEffectiveEnvironmentSettings(), mgr->GetSettings(0));
    ASSERT_EQ(Load(*mgr, "C.xml"), 3);
    EXPECT_EQ(&mgr->GetEffectiveEnvironmentSettings(), mgr->GetSettings(3));
}

TEST_F(EnvironmentMgrTest, SequenceKeysInheritAndEqualTimesTakeTheUpperKey) {
    Write("Half.xml", SequenceFile(Entry("0.5", SetBody(Scalar("LightIntensity", "3")))));
    // Two keys share time 0 and set different values, so the result tells which of them was used.
    Write("Zero.xml", SequenceFile(Entry("0", SetBody(Scalar("LightIntensity", "7"))) +
                                   Entry("0", SetBody(Scalar("AirHaze", "8")))));
    auto mgr = MakeManager();
    const auto& sunny = *mgr->GetSettings(0);
    const auto* half = mgr->GetSequence(mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Half.xml")));
    const auto* zero = mgr->GetSequence(mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Zero.xml")));
    ED::CEnvironmentSettings out;
    // The destination needs Sunny's IDs beforehand, because a blend writes only the IDs that its
    // destination already has.
    out.CopyFrom(sunny);
    ED::InterpolateSequence(*half, 0.25f, sunny, sunny, out);
    // The time 0.25 is half way to the key at 0.5, so the intensity is half way from Sunny's 1 to
    // 3. The key has no AirHaze and inherits Sunny's 0.5.
    EXPECT_FLOAT_EQ(Intensity(out), 2.0f);
    EXPECT_FLOAT_EQ(out.FindFloatByID(ID("AirHaze")), 0.5f);
    ED::InterpolateSequence(*half, 1.0f, sunny, sunny, out);
    EXPECT_TRUE(out == sunny);
    // Keys at equal times: no division by zero, the upper key's values.
    ED::InterpolateSequence(*zero, 0.0f, sunny, sunny, out);
    // The start set and the first key both stand at time 0, and the first key is the upper one of
    // that pair: intensity 7 with the haze inherited. The second key's haze of 8 does not come
    // into play.
    EXPECT_FLOAT_EQ(Intensity(out), 7.0f);
    EXPECT_FLOAT_EQ(out.FindFloatByID(ID("AirHaze")), 0.5f);
    // An empty sequence blends linearly.
    ED::CEnvironmentSettings a, b;
    a.SetFloat(ID("LightIntensity"), 0.0f);
    b.SetFloat(ID("LightIntensity"), 10.0f);
    out.CopyFrom(a);
    ED::InterpolateSequence(ED::CEnvironmentSettingsSequence{}, 0.3f, a, b, out);
    EXPECT_FLOAT_EQ(Intensity(out), 3.0f);
}

TEST_F(EnvironmentMgrTest, StackedSequencesApplyNewestOnTop) {
    // The two sequences touch different settings, so each value shows on its own whether its
    // sequence was applied.
    Write("Add.xml", SequenceFile(Entry("0.5", SetBody(Scalar("LightIntensity", "5")))));
    Write("Haze.xml", SequenceFile(Entry("0.5", SetBody(Scalar("AirHaze", "4")))));
    auto mgr = MakeManager();
    const int32_t s1 = mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Add.xml"));
    const int32_t s2 = mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Haze.xml"));
    const int32_t h1 = mgr->StartSequence(s1);
    const int32_t h2 = mgr->StartSequence(s2);
    EXPECT_EQ(h1, 1);
    EXPECT_EQ(h2, 2);
    // Both times are set to that of the key, where a sequence gives its key's value in full.
    mgr->SetSequenceTime(h1, 0.5f);
    mgr->SetSequenceTime(h2, 0.5f);
    const auto& both = mgr->GetEffectiveEnvironmentSettings();
    // The newer sequence has no intensity in its key, so it passes on the 5 that it gets from the
    // older one below.
    EXPECT_FLOAT_EQ(Intensity(both), 5.0f);
    EXPECT_FLOAT_EQ(both.FindFloatByID(ID("AirHaze")), 4.0f);
    mgr->StopSequence(h2);
    const auto& older = mgr->GetEffectiveEnvironmentSettings();
    EXPECT_FLOAT_EQ(Intensity(older), 5.0f);
    EXPECT_FLOAT_EQ(older.FindFloatByID(ID("AirHaze")), 0.5f);
    mgr->StopSequence(h1);
    // Both earlier handles are stopped by now, yet the numbering goes on, so an old handle cannot
    // reach a newer sequence.
    EXPECT_EQ(mgr->StartSequence(s1), 3);  // never reused
}

TEST_F(EnvironmentMgrTest, StackResultIsKeptUntilItsInputsChange) {
    Write("Add.xml", SequenceFile(Entry("0.5", SetBody(Scalar("LightIntensity", "5")))));
    Write("Haze.xml", SequenceFile(Entry("0.5", SetBody(Scalar("AirHaze", "4")))));
    auto mgr = MakeManager();
    const int32_t a = Load(*mgr, "A.xml"), b = Load(*mgr, "B.xml");
    const int32_t h1 = mgr->StartSequence(mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Add.xml")));
    const int32_t h2 = mgr->StartSequence(mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Haze.xml")));
    mgr->SetLayer(0, a, b, 0.5f);
    mgr->SetSequenceTime(h1, 0.25f);
    mgr->SetSequenceTime(h2, 0.25f);
    ED::CEnvironmentSettings first;
    // The getter answers a reference, so the values are copied out to compare them with the
    // results of later changes.
    first.CopyFrom(mgr->GetEffectiveEnvironmentSettings());
    EXPECT_FLOAT_EQ(Intensity(first), 4.0f);  // half way from 3 to 5
    // Nothing changed in between, so a second read must give the same values and not apply the
    // stack on top of its own result.
    EXPECT_TRUE(mgr->GetEffectiveEnvironmentSettings() == first);
    // Each input moves the result; back to the same inputs, the same values.
    mgr->SetSequenceTime(h1, 0.5f);
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 5.0f);
    mgr->SetSequenceTime(h1, 0.25f);
    EXPECT_TRUE(mgr->GetEffectiveEnvironmentSettings() == first);
    mgr->SetLayer(0, a, b, 0.0f);
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 3.5f);  // half way from 2 to 5
    mgr->SetLayer(0, a, b, 0.5f);
    EXPECT_TRUE(mgr->GetEffectiveEnvironmentSettings() == first);
    mgr->StopSequence(h2);
    // With its sequence gone, the haze is the plain layer blend again: half way from A's 1 to B's
    // 3.
    EXPECT_FLOAT_EQ(mgr->GetEffectiveEnvironmentSettings().FindFloatByID(ID("AirHaze")), 2.0f);
}

TEST_F(EnvironmentMgrTest, FilesKeepTheFirstNameIgnoreCaseAndWriteInIDOrder) {
    // The names are chosen so that the order of registration is the reverse of the alphabetical
    // one; otherwise the test of the written order would prove nothing.
    Write("Twice.xml", SetFile(Scalar("zzTwice", "1") + Scalar("ZZTWICE", "2") + Scalar("aaAfter", "3")));
    auto mgr = MakeManager();
    const auto* set = mgr->GetSettings(Load(*mgr, "Twice.xml"));
    ASSERT_NE(set, nullptr);
    EXPECT_EQ(set->Scalars().size(), 2u);
    // The two spellings share one ID and the first value stays, so the set has two scalars and the
    // later 2 is ignored.
    EXPECT_FLOAT_EQ(set->FindFloatByID(ID("ZzTwIcE")), 1.0f);
    ED::CEnvironmentSettings copy;
    copy.CopyFrom(*set);
    const std::string xml = EDConfigTest::WriteXml(copy, "root");
    EXPECT_LT(xml.find("zzTwice"), xml.find("aaAfter"));  // zzTwice was registered first
    ED::CEnvironmentSettings back;
    EDConfigTest::ReadXml(back, xml, "root");
    EXPECT_TRUE(back == copy);
}

TEST_F(EnvironmentMgrTest, MissingAndBrokenFilesAnswerZero) {
    // The text stops inside an open element, so the file exists but cannot be parsed.
    Write("Broken.xml", std::string(kXmlHead) + "<root><ScalarSettings><ScalarSetting>");
    auto mgr = MakeManager();
    // The failure value 0 is also Sunny's index, so a caller that uses the answer unchecked gets
    // the Sunny set.
    EXPECT_EQ(Load(*mgr, "Missing.xml"), 0);
    EXPECT_EQ(Load(*mgr, "Broken.xml"), 0);
    EXPECT_EQ(mgr->AddSequenceFromFile(Tw::CStr("config\\EnvironmentSettings\\Missing.xml")), 0);
    // A failed load leaves no entry behind: only Sunny is counted.
    EXPECT_EQ(mgr->GetSettingsCount(), 1u);
}

TEST(EnvironmentMgrRequiredFiles, MissingSunnyAndEmptySequenceGiveEmptyStandIns) {
    CDataFolder data;
    ED::CEnvironmentSettingsMgr mgr(data.Files(), data.Path());
    ASSERT_EQ(mgr.GetSettingsCount(), 1u);
    ASSERT_EQ(mgr.GetSequenceCount(), 1u);
    EXPECT_TRUE(mgr.GetSettings(0)->Scalars().empty());
    // A factor between the ends asks for a real blend, here of the empty set with itself, and the
    // result has to be empty too.
    mgr.SetLayer(0, 0, 0, 0.5f);
    EXPECT_TRUE(mgr.GetEffectiveEnvironmentSettings().Scalars().empty());
}

TEST_F(EnvironmentMgrTest, ExplicitSetAccessorsAndScriptNames) {
    auto mgr = MakeManager();
    // Factor 0 stands on the from set, so the effective set is A and the explicit copy made next
    // starts with its intensity of 2.
    mgr->SetLayer(0, Load(*mgr, "A.xml"), 0, 0.0f);
    mgr->UseExplicitSettings(true);  // copies the current set (A)
    EXPECT_FLOAT_EQ(mgr->GetExplicitFloat("lightintensity"), 2.0f);
    mgr->SetExplicitFloat("LightIntensity", 6.0f);
    mgr->SetExplicitFloat("NoSuchSettingName", 1.0f);  // ignored, nothing registered
    EXPECT_EQ(ID("NoSuchSettingName"), 0u);
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 6.0f);
    // An unknown name looks up as ID 0, so this shows that the ignored write did not end up under
    // that ID.
    EXPECT_FALSE(mgr->GetEffectiveEnvironmentSettings().HasFloat(0));
    mgr->StopUsingExplicitSettings();
    // The edit to 6 went into the explicit copy; the loaded set A still has its 2.
    EXPECT_FLOAT_EQ(Intensity(mgr->GetEffectiveEnvironmentSettings()), 2.0f);

    // Script names stay in the folder and load once.
    EXPECT_EQ(mgr->AddScriptSettings(Tw::CStr("..\\A.xml")), 0);
    EXPECT_EQ(mgr->AddScriptSettings(Tw::CStr("sub/A.xml")), 0);
    EXPECT_EQ(mgr->AddScriptSettings(Tw::CStr("c:A.xml")), 0);
    const int32_t b = mgr->AddScriptSettings(Tw::CStr("B.xml"));
    EXPECT_GT(b, 0);
    // The path compares without regard to case, and the set already loaded is answered instead of
    // a second copy.
    EXPECT_EQ(mgr->AddScriptSettings(Tw::CStr("b.XML")), b);
    EXPECT_FALSE(mgr->SaveScriptSettings(Tw::CStr("../escape.xml")));
}

TEST_F(EnvironmentMgrTest, SaveWritesBelowTheDataRootAndAFailedSaveKeepsTheFile) {
    // The old text is not XML, so reading the file back below works only if the save really
    // replaced it.
    m_Data.Write("base/shr/config/EnvironmentSettings/Saved.xml", "old");
    auto mgr = MakeManager();
    ASSERT_TRUE(mgr->SaveScriptSettings(Tw::CStr("Saved.xml")));
    const std::string saved = m_Data.Path() + "/base/shr/config/EnvironmentSettings/Saved.xml";
    std::ifstream in(saved);
    ASSERT_TRUE(in.good());
    std::stringstream text;
    text << in.rdbuf();
    ED::CEnvironmentSettings back;
    EDConfigTest::ReadXml(back, text.str(), "root");
    // No layer, sequence or explicit set is in use, so what was saved equals Sunny.
    EXPECT_TRUE(back == *mgr->GetSettings(0));
    // A folder stands where the file should go: the save fails, reported.
    EXPECT_FALSE(mgr->SaveEffectiveSettings(m_Data.Path() + "/no/such/folder/x.xml"));
}

// Without a data root a script's save is refused, not written below the
// working folder.
TEST_F(EnvironmentMgrTest, ScriptSavesNeedADataRoot) {
    const EnvironmentTest::CStrayFile stray("base/shr/config/EnvironmentSettings/Rootless.xml");
    ED::CEnvironmentSettingsMgr mgr(m_Data.Files(), "");
    EXPECT_FALSE(mgr.SaveScriptSettings(Tw::CStr("Rootless.xml")));
    EXPECT_FALSE(stray.Exists());
}

TEST_F(EnvironmentMgrTest, SeasonSettingsFallBackAndLoadEachTime) {
    auto mgr = MakeManager();
    ED::CSeasonEnvironmentSettings season;
    // Season records hold bare names; LoadSettings supplies the folder and the extension.
    season.Default = Tw::CStr("A");
    season.LoadSettings(*mgr);
    EXPECT_EQ(season.DefaultIndex, 1);
    EXPECT_EQ(season.RainIndex, 1);
    EXPECT_EQ(season.SnowIndex, 1);
    ED::CSeasonEnvironmentSettings other;
    other.Default = Tw::CStr("A");
    other.Rain = Tw::CStr("B");
    other.LoadSettings(*mgr);
    EXPECT_EQ(other.DefaultIndex, 2);  // the same file again
    EXPECT_EQ(other.RainIndex, 3);
    // The fallback is a chain: an empty snow name takes the rain's index, and an empty rain name
    // the default's. Here snow follows rain to 3, while above all three end at 1.
    EXPECT_EQ(other.SnowIndex, 3);
}

TEST(EnvironmentSettingsBlend, ColoursTruncateAndOnlyDestinationIDsAreWritten) {
    // Registered first, because the ID helper only looks names up and would answer 0 for both.
    ED::GetEnvironmentSettingNames().RegisterID("BlendOnlyDest");
    ED::GetEnvironmentSettingNames().RegisterID("BlendOnlySource");
    ED::CEnvironmentSettings a, b, dest;
    a.SetColor(ID("SkyColor"), {0, 0, 0, 255});
    b.SetColor(ID("SkyColor"), {255, 255, 255, 255});
    b.SetFloat(ID("BlendOnlySource"), 5.0f);
    // Start values that differ from every expected result, so a channel the blend left alone would
    // show.
    dest.SetColor(ID("SkyColor"), {1, 2, 3, 4});
    dest.SetFloat(ID("BlendOnlyDest"), 7.0f);
    dest.BlendFrom(0.5f, a, b);
    const TwRw::CRwRGBA c = dest.FindColorByID(ID("SkyColor"));
    EXPECT_EQ(c.R, 127);
    EXPECT_EQ(c.B, 127);
    EXPECT_EQ(c.A, 255);
    // An ID missing from both sources counts as 0 and is still written, so the 7 does not survive.
    EXPECT_FLOAT_EQ(dest.FindFloatByID(ID("BlendOnlyDest")), 0.0f);  // absent from both sources
    EXPECT_FALSE(dest.HasFloat(ID("BlendOnlySource")));
    // Factors outside 0..1 (unsorted sequence times) clamp the bytes.
    dest.BlendFrom(3.0f, a, b);
    // Factor 3 works out at 765 and factor -3 at -765; without the clamp the conversion to a byte
    // would not give 255 and 0.
    EXPECT_EQ(dest.FindColorByID(ID("SkyColor")).R, 255);
    dest.BlendFrom(-3.0f, a, b);
    EXPECT_EQ(dest.FindColorByID(ID("SkyColor")).G, 0);
}

class EnvironmentScriptTest : public EDTest::CDisplayScriptTest {};

TEST_F(EnvironmentScriptTest, FunctionsFollowTheTable) {
    CDataFolder data;
    data.Write(std::string(kFolder) + "Sunny.xml", SetFile(Scalar("LightIntensity", "1")));
    data.Write(std::string(kFolder) + "Tune.xml", SetFile(Scalar("LightIntensity", "9")));
    ED::CEnvironmentSettingsMgr mgr(data.Files(), data.Path());
    // The script functions reach the manager through the globals, so the local object has to stay
    // alive while the pointer is set.
    m_Globals.EnvironmentSettings = &mgr;
    Run("i = Display.AddEnvironmentSettings('Tune.xml') j = Display.AddEnvironmentSettings('../Tune.xml')");
    Run("assert(i == 1 and j == 0)");
    Run("Display.SetExplicitEnvironmentSettings('Missing.xml')");
    // A file that cannot be loaded leaves the explicit mode off, so a mistyped name does not
    // disturb the display.
    EXPECT_FALSE(mgr.IsUsingExplicitSettings());
    Run("Display.SetExplicitEnvironmentSettings('Tune.xml')");
    EXPECT_FLOAT_EQ(Intensity(mgr.GetEffectiveEnvironmentSettings()), 9.0f);
    // Sunny and Tune.xml only: the explicit call found the path that the first script line had
    // loaded.
    EXPECT_EQ(mgr.GetSettingsCount(), 2u);  // the loaded path is reused
    Run("Display.StopUsingExplicitEnvironmentSettings()");
    EXPECT_FLOAT_EQ(Intensity(mgr.GetEffectiveEnvironmentSettings()), 1.0f);

    // Refers to the live record, so each read below sees what the script call before it stored.
    const auto& range = ED::GetEnvironmentParameterRange();
    Run("Display.BeginEnvironmentParameterSet(-2, 0.8, 0.2)");
    // The index -2 is raised to 0, and a start above the end gives up both values for the full
    // range 0 to 1.
    EXPECT_EQ(range.SetIndex, 0);
    EXPECT_FLOAT_EQ(range.Start, 0.0f);
    EXPECT_FLOAT_EQ(range.End, 1.0f);
    EXPECT_TRUE(range.Active);
    Run("Display.BeginEnvironmentParameterSet(3, -1, 0.4)");
    EXPECT_EQ(range.SetIndex, 3);
    // The end of 0.4 is kept, so a negative start does not bring in the full range as a reversed
    // pair does.
    EXPECT_FLOAT_EQ(range.End, 0.4f);
    Run("Display.EndEnvironmentParameterSet()");
    // The index -1 marks that no set is open, since 0 is a valid index.
    EXPECT_EQ(range.SetIndex, -1);
    EXPECT_FALSE(range.Active);
    m_Globals.EnvironmentSettings = nullptr;
    // Without a manager the function still answers 0 and raises no script error.
    Run("assert(Display.AddEnvironmentSettings('Tune.xml') == 0)");
}

}  // namespace

namespace {

TEST(SampleEnvironmentSettings, SunnyHoldsEverySettingTheDisplayReads) {
    const char* root = std::getenv("TW_DATA_ROOT");
    const std::string data = root != nullptr && root[0] != '\0' ? root : std::string(TW_SOURCE_DIR) + "/Data";
    Tw::CFileSystemMgr files;
    ASSERT_TRUE(files.MountDirectory((data + "/base/shr").c_str(), false, {}));
    ED::CEnvironmentSettingsMgr mgr(files, data);
    const ED::CEnvironmentSettings& sunny = *mgr.GetSettings(0);
    // Names are tested one by one and printed on failure, so a single run lists every setting that
    // is missing.
    for (const char* name : {"LightIntensity", "ShadowLightIntensity", "LightsEnable", "WindStrength", "ParticleHaze",
                             "AirHaze", "DistanceFactor", "HenyeyGreenstein", "MonsunWater", "RainStrength",
                             "SnowStrength", "CloudCover0", "CloudSpeed1", "CloudTilingFactor2"})
        EXPECT_TRUE(sunny.HasFloat(ID(name))) << name;
    for (const char* name : {"LightDirection", "ShadowLightDirection", "ScatterLightDirection", "SunIntensity"})
        EXPECT_TRUE(sunny.HasVector(ID(name))) << name;
    for (const char* name : {"LightColor", "ShadowLightColor", "SkyColor", "GroundColor", "CloudColor0", "CloudColor2"})
        EXPECT_TRUE(sunny.HasColor(ID(name))) << name;
    // An exact count, higher than the 14 names above, so adding a scalar to or removing one from
    // the sample Sunny.xml means changing this number too.
    EXPECT_EQ(sunny.Scalars().size(), 20u);
    // Sequence 0 must have no keys, because an empty sequence is what makes a blend linear.
    EXPECT_TRUE(mgr.GetSequence(0)->m_Entries.empty());
}

}  // namespace
