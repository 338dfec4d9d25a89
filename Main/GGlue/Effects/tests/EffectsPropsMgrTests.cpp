/*
 * Exercises the effects manager from XML text to the finished logic and display tables. The
 * helpers build single elements, the fixture supplies a data folder and an ID manager for sound
 * names, and each test writes its files before calling LoadEffects. Covered are the conversion of
 * seconds to turns, defaults for missing parts, merging of the extension file, and the errors for
 * malformed or absent files.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Props/EffectProps.h"
#include "GGlue/Effects/EffectsPropsMgr.h"
#include "GGlue/Loading/tests/TypeDataTestSupport.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

using namespace GGlue;
using GGlue::Testing::CDataFolder;
using GGlue::Testing::MakeIDManager;
using GGlue::Testing::MessageOf;

// The key under which SoundID names are resolved, so Snd_Fire can be compared by number.
constexpr uint32_t kLogicSoundsKey = 0xDBC9684Du;

// The attributes go in as they are, so an empty string gives an element without an id, which the
// test of refused files relies on.
std::string Effect(const char* attributes, const std::string& parts) {
    return std::string("<Effect ") + attributes + ">" + parts + "</Effect>";
}
// The classname selects the props class that is made. Tests that need an unknown class write the
// element out by hand.
std::string Logic(const std::string& body) { return "<Logic classname=\"EGL::CEffectProps\">" + body + "</Logic>"; }

class EffectsTest : public ::testing::Test {
protected:
    const EGL::CEffectProps& LogicOf(uint32_t id) { return m_Manager->GetLogicEffectsProps()->GetEffectProps(id); }

    // Destroyed in reverse order: the effects manager goes before the sound names and the folder.
    CDataFolder m_Data;
    std::unique_ptr<Tw::CIDManager> m_Sounds = MakeIDManager(kLogicSoundsKey);
    std::unique_ptr<IEffectsPropsMgr> m_Manager{CreateEffectsPropsMgr()};
};

TEST_F(EffectsTest, DurationsBecomeTurnsAfterLoading) {
    struct SCase {
        const char* duration;
        float seconds;
        int32_t turns;
    };
    // A second has ten turns and fractions are cut off: 2.35 gives 23 and 0.05 gives 0. A negative
    // duration is raised to 0 in the seconds as well.
    const SCase cases[] = {{"-1.5", 0.0f, 0}, {"2.35", 2.35f, 23}, {"0", 0.0f, 0},
                           {"0.1", 0.1f, 1},   {"12", 12.0f, 120},  {"0.05", 0.05f, 0}};
    std::string effects;
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        // No value attribute is given, so IDs follow the file order from 1 and case i is read back
        // as ID i + 1.
        const std::string id = "id=\"E_" + std::to_string(i) + "\"";
        effects += Effect(id.c_str(), Logic(std::string("<Duration>") + cases[i].duration + "</Duration>"));
    }
    m_Data.WriteXml("Config\\Effects.xml", "<root><Effects>" + effects + "</Effects></root>");
    m_Manager->LoadEffects(g_EffectsFileName);
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        EXPECT_FLOAT_EQ(LogicOf(i + 1).Duration, cases[i].seconds) << cases[i].duration;
        EXPECT_EQ(LogicOf(i + 1).DurationInTurns, cases[i].turns) << cases[i].duration;
    }
}

TEST_F(EffectsTest, MissingPartsGetDefaultsAndTheExtensionMerges) {
    // E_Fire has both parts, E_Plain has none, and E_Odd asks for number 5 with a class that does
    // not exist. IDs 3 and 4 are left open for now.
    m_Data.WriteXml(
        "Config\\Effects.xml",
        "<root><Effects>" +
            Effect("id=\"E_Fire\"", Logic("<Class>EGL::CEffectProps</Class><Global>true</Global><Duration>1</Duration>"
                                          "<SoundID>Snd_Fire</SoundID><SoundVolume>80</SoundVolume>"
                                          "<SoundLooped>true</SoundLooped>") +
                                        "<Display classname=\"ED::CEffectProps\"><Class>ED::CEffectProps</Class>"
                                        "<Textures><Texture>fire01</Texture><Texture>fire02</Texture></Textures>"
                                        "</Display>") +
            Effect("id=\"E_Plain\"", "") + Effect("id=\"E_Odd\" value=\"5\"", "<Logic classname=\"EGL::CNoSuchClass\"/>") +
            "</Effects></root>");
    // One new effect and one that repeats E_Plain, to show both adding and replacing. LoadEffects
    // finds this file by itself.
    m_Data.WriteXml("Config\\EffectsEx1.xml",
                    "<root><Effects>" + Effect("id=\"E_Smoke\"", Logic("<Duration>3</Duration>")) +
                        Effect("id=\"E_Plain\"", Logic("<Duration>0.5</Duration>")) + "</Effects></root>");
    m_Manager->LoadEffects(g_EffectsFileName);

    Tw::CIDManager& ids = *m_Manager->GetEffectTypeIDManager();
    EXPECT_EQ(ids.GetIDByName("E_Fire"), 1u);
    EXPECT_EQ(ids.GetIDByName("E_Plain"), 2u);
    EXPECT_EQ(ids.GetIDByName("E_Odd"), 5u);
    // The new name takes the lowest free number, 3, and not the 6 that would follow E_Odd.
    EXPECT_EQ(ids.GetIDByName("E_Smoke"), 3u);
    EXPECT_EQ(GetEffectTypeIDManager(), &ids);
    EXPECT_EQ(GetEffectTextureIDManager(), m_Manager->GetEffectTextureIDManager());

    const EGL::CEffectsProps& logic = *m_Manager->GetLogicEffectsProps();
    const ED::CEffectsProps& display = *m_Manager->GetDisplayEffectsProps();
    // Six entries are index 0 and IDs 1 to 5. ID 4 belongs to no effect but has an entry in both
    // tables.
    ASSERT_EQ(logic.GetEffects().size(), 6u);
    ASSERT_EQ(display.GetEffectCount(), 6u);

    const EGL::CEffectProps& fire = LogicOf(1);
    EXPECT_EQ(fire.Class, EGL::CEffectProps::kClassId);
    EXPECT_TRUE(fire.Global);
    EXPECT_EQ(fire.DurationInTurns, 10);
    EXPECT_EQ(fire.SoundID, m_Sounds->GetIDByName("Snd_Fire"));
    EXPECT_EQ(fire.SoundVolume, 80);
    EXPECT_TRUE(fire.SoundLooped);
    const ED::CEffectProps* fireDisplay = display.GetEffectProps(1);
    ASSERT_NE(fireDisplay, nullptr);
    EXPECT_EQ(fireDisplay->Class, ED::CEffectProps::kClassId);
    ASSERT_EQ(fireDisplay->Textures.size(), 2u);
    // Texture names become numbers in the effects manager's own texture ID manager.
    EXPECT_EQ(fireDisplay->Textures[1], m_Manager->GetEffectTextureIDManager()->GetIDByName("fire02"));

    // Effects without Display get class 0 and no textures; so do the gaps.
    for (uint32_t id : {0u, 2u, 3u, 4u, 5u}) {
        ASSERT_NE(display.GetEffectProps(id), nullptr) << id;
        EXPECT_EQ(display.GetEffectProps(id)->Class, 0u) << id;
        EXPECT_TRUE(display.GetEffectProps(id)->Textures.empty()) << id;
        EXPECT_NE(logic.GetEffects()[id], nullptr) << id;
    }
    // Half a second is 5 turns. The base file's E_Plain had no Logic part, so the duration can
    // only come from the extension.
    EXPECT_EQ(LogicOf(2).DurationInTurns, 5);  // the extension's E_Plain
    EXPECT_EQ(LogicOf(3).DurationInTurns, 30);
    EXPECT_EQ(LogicOf(5).Class, 0u);  // unknown class name: defaults

    EGL::SPreloadResourceIDs lists;
    // The loop uses each pointer unchecked, which works because gaps have default objects too.
    for (EGL::CEffectProps* props : m_Manager->GetLogicEffectsProps()->GetEffects()) props->CollectResourceIDs(lists);
    // Just E_Fire names a sound, and the effects without one add no entry.
    EXPECT_EQ(lists.Sounds, (std::vector<uint32_t>{fire.SoundID}));

    EXPECT_TRUE(m_Manager->GetLogicEffectsProps()->CheckData(nullptr));
    EXPECT_TRUE(m_Manager->CheckData());
    // The check creates a data check manager and must not leave it behind.
    EXPECT_EQ(ECore::GetDataCheckMgr(), nullptr);
}

TEST_F(EffectsTest, BadEffectFilesAreRefused) {
    m_Data.WriteXml("Config\\Effects.xml", "<root><Effects>" + Effect("", "") + "</Effects></root>");
    EXPECT_NE(MessageOf([&] { m_Manager->LoadEffects(g_EffectsFileName); }).find("Attribute not found: id"),
              std::string::npos);
    // A well-formed file still needs the Effects list, even if it were empty.
    m_Data.WriteXml("Config\\Effects.xml", "<root/>");
    EXPECT_NE(MessageOf([&] { m_Manager->LoadEffects(g_EffectsFileName); }).find("Element not found: Effects"),
              std::string::npos);
    // The base file is required, unlike the extension. The wording comes from the file system, so
    // the test asks just for some exception.
    EXPECT_NE(MessageOf([&] { m_Manager->LoadEffects("Config\\Missing.xml"); }), "<no exception>");
}

}  // namespace
