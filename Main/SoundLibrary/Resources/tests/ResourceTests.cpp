/*
 * Loads small XML texts through the sound library's resource managers and checks the records that
 * come out. A test puts a text into the host's memory under a file name, lets a manager load that
 * name, and then finds records by their upper-cased names. Values from the categories flow into
 * effects, sound points, groups and 2D effects, so the fixture loads the categories before each of
 * its tests. The speech, atmosphere set and play list managers are built without categories.
 * Messages collect in host.asserts and host.logs over a whole test, so their counts and order
 * depend on the loads made before.
 */
#include <gtest/gtest.h>

#include "SoundLibrary/Resources/SndResFxManagers.h"
#include "SoundLibrary/Resources/SndResPlayListManager.h"
#include "SoundLibrary/Testing/SndTestHost.h"

namespace {

// Weapons fills every field with its own value, so a wrong inheritance shows up as a wrong number.
// Default gives just a volume, a priority and an outer size.
const char* kCategories = R"(<Categories>
  <FXCategory><Name>Weapons</Name><Volume>80</Volume><Priority>200</Priority>
    <InnerSoundCircleSize>5</InnerSoundCircleSize><InnerSoundCircleVolume>100</InnerSoundCircleVolume>
    <OuterSoundCircleSize>40.5</OuterSoundCircleSize><OuterSoundCircleVolume>10</OuterSoundCircleVolume>
    <Loopable>true</Loopable><Repeatable>true</Repeatable><RepeatMin>3</RepeatMin><RepeatMax>7</RepeatMax>
  </FXCategory>
  <FXCategory><Name>Default</Name><Volume>33</Volume><Priority>9</Priority>
    <OuterSoundCircleSize>12</OuterSoundCircleSize></FXCategory>
</Categories>)";

// One entry per case: category defaults with two files, overriding keys, a repeated name in other
// case, an unknown category, no category, a reversed repeat range and a missing name. The tests
// below depend on this order, since the messages come in it.
const char* kEffects = R"(<Effects>
  <FX><Name>sword</Name><Category>weapons</Category><Group>metal</Group>
    <FileName>Sounds\Sword1.wav</FileName><FileName>Sounds\Sword2.wav</FileName></FX>
  <FX><Name>Hit</Name><Category>Weapons</Category><Volume>20</Volume><Priority>300</Priority><Loopable>false</Loopable>
    <OuterSoundCircleSize>7</OuterSoundCircleSize><FileName>a.wav</FileName></FX>
  <FX><Name>HIT</Name><Volume>99</Volume></FX>
  <FX><Name>Stray</Name><Category>NoSuchCategory</Category></FX>
  <FX><Name>Plain</Name><FileName>p.wav</FileName></FX>
  <FX><Name>Backwards</Name><RepeatMin>5</RepeatMin><RepeatMax>2</RepeatMax></FX>
  <FX><Category>weapons</Category></FX>
</Effects>)";

// The host is declared before the categories, so it is built first and destroyed last, and its
// file callbacks and message sinks are bound for the manager's whole life.
class SndResources : public ::testing::Test {
protected:
    CSndTestHost host;
    CSndResFxCategoryManager categories;

    void SetUp() override {
        // The text has to be in the host before the load, which asks for the file by name.
        host.Put("FxCategories.xml", kCategories);
        categories.LoadDescriptions("FxCategories.xml");
    }
};

TEST_F(SndResources, CategoriesAreUpperCasedAndGiveTheirDefaults) {
    ASSERT_EQ(categories.GetCount(), 2u);
    const CSndResFxCategory* weapons = categories.Find("WEAPONS");
    ASSERT_NE(weapons, nullptr);
    EXPECT_EQ(categories.Find("Weapons"), nullptr);  // lookups are exact

    host.Put("FxMisc.xml", kEffects);
    // The effect manager is given a pointer to the fixture's categories, which SetUp has already
    // filled by the time the effects are read.
    CSndResFxManager effects(&categories);
    effects.LoadDescriptions("FxMisc.xml");
    const CSndResFx* sword = effects.Find("SWORD");
    ASSERT_NE(sword, nullptr);
    EXPECT_EQ(sword->type, uint32_t(SND_RES_FX));
    EXPECT_EQ(sword->category, "WEAPONS");  // "weapons" finds "Weapons"
    EXPECT_EQ(sword->group, "METAL");
    EXPECT_EQ(sword->volume, 80);
    EXPECT_EQ(sword->priority, 200);
    EXPECT_FLOAT_EQ(sword->inner.size, 5.0f);
    EXPECT_EQ(sword->inner.volume, 100);
    EXPECT_FLOAT_EQ(sword->outer.size, 40.5f);
    EXPECT_EQ(sword->outer.volume, 10);
    EXPECT_EQ(sword->loopable, 1u);
    EXPECT_EQ(sword->repeatable, 1u);
    EXPECT_EQ(sword->repeatMin, 3);
    EXPECT_EQ(sword->repeatMax, 7);
    // File names keep their case and order.
    EXPECT_EQ(sword->files, (std::vector<std::string>{"Sounds\\Sword1.wav", "Sounds\\Sword2.wav"}));

    // Keys that are given override the category; integers are kept as 8 bits.
    const CSndResFx* hit = effects.Find("HIT");
    ASSERT_NE(hit, nullptr);
    EXPECT_EQ(hit->volume, 20);
    // 300 is 0x12C, so the low 8 bits leave 0x2C, which is 44.
    EXPECT_EQ(hit->priority, 300 & 0xFF);
    EXPECT_EQ(hit->loopable, 0u);
    // The effect's own outer size of 7 replaces the category's 40.5, while the inner size, which
    // it does not give, stays at the category's 5. Overriding works key by key, not circle by
    // circle.
    EXPECT_FLOAT_EQ(hit->outer.size, 7.0f);
    EXPECT_FLOAT_EQ(hit->inner.size, 5.0f);

    // An unknown category takes the defaults of "DEFAULT"; no category, none.
    const CSndResFx* stray = effects.Find("STRAY");
    ASSERT_NE(stray, nullptr);
    // The record keeps the category name it was given, upper-cased, even though its values come
    // from DEFAULT.
    EXPECT_EQ(stray->category, "NOSUCHCATEGORY");
    EXPECT_EQ(stray->volume, 33);
    EXPECT_EQ(stray->priority, 9);
    EXPECT_FLOAT_EQ(stray->outer.size, 12.0f);
    const CSndResFx* plain = effects.Find("PLAIN");
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->volume, 0);
    EXPECT_FLOAT_EQ(plain->outer.size, 0.0f);

    // Without a "DEFAULT" category an unknown one gives zeros.
    CSndResFxCategoryManager onlyWeapons;
    // The root element is C here and Categories above; both load, so the result does not hang on
    // the root's name.
    host.Put("w.xml", "<C><FXCategory><Name>Weapons</Name><Volume>80</Volume></FXCategory></C>");
    onlyWeapons.LoadDescriptions("w.xml");
    CSndResFxManager strays(&onlyWeapons);
    strays.LoadDescriptions("FxMisc.xml");
    EXPECT_EQ(strays.Find("STRAY")->volume, 0);
    // The control case: SWORD still gets 80 from Weapons, so the zero for STRAY comes from the
    // absent DEFAULT and not from a failed load.
    EXPECT_EQ(strays.Find("SWORD")->volume, 80);
}

TEST_F(SndResources, DuplicatesBackwardRepeatsAndUnnamedAreReported) {
    host.Put("FxMisc.xml", kEffects);
    CSndResFxManager effects(&categories);
    effects.LoadDescriptions("FxMisc.xml");
    // The text has seven FX elements. The second HIT and the one without a name are dropped, which
    // leaves SWORD, HIT, STRAY, PLAIN and BACKWARDS.
    EXPECT_EQ(effects.GetCount(), 5u);
    // The first "Hit" wins.
    EXPECT_EQ(effects.Find("HIT")->volume, 20);
    // RepeatMin 5 / RepeatMax 2 is kept as 5 / 5.
    EXPECT_EQ(effects.Find("BACKWARDS")->repeatMin, 5);
    EXPECT_EQ(effects.Find("BACKWARDS")->repeatMax, 5);
    // Compares the complete texts in file order: the duplicate is the third element, the reversed
    // range the sixth and the unnamed one the last. The number in brackets is part of the expected
    // text, so changing it in a manager breaks this test.
    EXPECT_EQ(host.asserts,
              (std::vector<std::string>{
                  ".\\SndResFxManagerBase\n[26]FindRes(_pSndFX->GetName()) == NULL\n: Assertment failed!\n"
                  "Message: FX already there (Name: HIT / Type: 2)",
                  ".\\SndResFxManager\n[79]RepeatMin <= RepeatMax\n: Assertment failed!\n"
                  "Message: RepeatMin > RepeatMax (Min: 5 / Max: 2)",
                  ".\\SndResFxManagerBase\n[25]!_pSndFX->GetName().empty()\n: Assertment failed!\n"
                  "Message: no name set!"}));
    // The duplicate is reported to both sinks; the reversed range and the missing name reach the
    // assert sink alone.
    EXPECT_EQ(host.logs, (std::vector<std::string>{"CSndFxCategoryManager::AddFx: fx already there (Name : HIT)"}));

    // Emptied so that index 0 below is the message of the null effect.
    host.asserts.clear();
    EXPECT_FALSE(effects.AddFx(nullptr));
    ASSERT_EQ(host.asserts.size(), 1u);
    EXPECT_NE(host.asserts[0].find("[24]"), std::string::npos);
    EXPECT_NE(host.asserts[0].find("Message: _pSndFX == NULL"), std::string::npos);

    // Files add to what is there; missing and broken files add nothing.
    host.Put("more.xml", "<X><FX><Name>More</Name></FX></X>");
    // The FX element is complete but the root is never closed. The count below shows that nothing
    // is taken from a text that fails to parse, not even its intact elements.
    host.Put("broken.xml", "<X><FX><Name>Broken</Name></FX>");
    effects.LoadDescriptions("more.xml");
    effects.LoadDescriptions("broken.xml");
    effects.LoadDescriptions("missing.xml");
    // Five from FxMisc.xml plus MORE; loading again does not clear the manager first.
    EXPECT_EQ(effects.GetCount(), 6u);
    effects.ClearResources();
    EXPECT_EQ(effects.GetCount(), 0u);
}

TEST_F(SndResources, SoundPointsGroupsTwoDSpeech) {
    host.Put("sp.xml", R"(<R>
      <FXSoundPoint><Name>Brook</Name><FileName>b1.wav</FileName><Category>Weapons</Category><Group>G</Group>
        <Resistance>true</Resistance><SwitchedOn>true</SwitchedOn><RepeatMin>9</RepeatMin><RepeatMax>1</RepeatMax>
      </FXSoundPoint>
      <FXSoundPoint><Name>Quiet</Name></FXSoundPoint>
    </R>)");
    CSndResFxSoundPointManager points(&categories);
    points.LoadDescriptions("sp.xml");
    const CSndResFxSoundPoint* brook = points.Find("BROOK");
    ASSERT_NE(brook, nullptr);
    EXPECT_EQ(brook->type, uint32_t(SND_RES_SOUNDPOINT));
    EXPECT_EQ(brook->resistance, 1u);
    EXPECT_EQ(brook->switchedOn, 1u);
    EXPECT_EQ(brook->loopable, 1u);  // the category's
    // The point's own range 9 to 1 replaces the category's 3 to 7, and the maximum is then raised
    // to the minimum, as for effects.
    EXPECT_EQ(brook->repeatMax, 9);
    EXPECT_EQ(points.Find("QUIET")->resistance, 0u);
    ASSERT_EQ(host.asserts.size(), 1u);
    // rfind with position 0 can match only at the start, so this checks the beginning of the
    // message and leaves the rest open.
    EXPECT_EQ(host.asserts[0].rfind(".\\SndResFxSoundPointManager\n[79]", 0), 0u);

    host.Put("g.xml", R"(<R><FXGroup><Name>Metal</Name><Category>weapons</Category><StopValue>4</StopValue>
        <FileName>m.wav</FileName></FXGroup></R>)");
    CSndResFxGroupManager groups(&categories);
    groups.LoadDescriptions("g.xml");
    const CSndResFxGroup* metal = groups.Find("METAL");
    ASSERT_NE(metal, nullptr);
    // The text gives no start value, so 255 is the default; the stop value of 4 is read from it.
    EXPECT_EQ(metal->startValue, 255u);
    EXPECT_EQ(metal->stopValue, 4u);
    EXPECT_EQ(metal->volume, 80);
    EXPECT_FLOAT_EQ(metal->outer.size, 40.5f);

    host.Put("2d.xml", R"(<R><FX2D><Name>Click</Name><Category>Weapons</Category><Priority>7</Priority>
        <FileName>c.wav</FileName></FX2D></R>)");
    CSndResFx2DManager twoD(&categories);
    twoD.LoadDescriptions("2d.xml");
    const CSndResFx2D* click = twoD.Find("CLICK");
    ASSERT_NE(click, nullptr);
    EXPECT_EQ(click->volume, 80);
    // The given priority of 7 beats the category's 200, while the volume of 80 above is inherited.
    EXPECT_EQ(click->priority, 7);
    EXPECT_EQ(click->files.size(), 1u);

    host.Put("speech.xml", R"(<R><FXSpeech><Name>Hello</Name><FileName>speech\hello.mp3</FileName>
        <Volume>90</Volume><OuterSoundCircleSize>50</OuterSoundCircleSize></FXSpeech></R>)");
    // Speech takes no category manager, so what the text leaves out comes from fixed defaults,
    // such as the priority of 255 below.
    CSndResFxSpeechManager speech;
    speech.LoadDescriptions("speech.xml");
    const CSndResFxSpeech* hello = speech.Find("HELLO");
    ASSERT_NE(hello, nullptr);
    // Speech file names are upper-cased, unlike those of effects, which stay as written.
    EXPECT_EQ(hello->fileName, "SPEECH\\HELLO.MP3");
    EXPECT_EQ(hello->priority, 255);
    EXPECT_EQ(hello->volume, 90);
    EXPECT_FLOAT_EQ(hello->outer.size, 50.0f);
}

TEST_F(SndResources, AtmosphereSetsKeepTheirSoundsInOrder) {
    host.Put("atmo.xml", R"(<R>
      <FXAtmoSet><Name>Forest</Name><FileName>ambient\forest.wav</FileName><Volume>60</Volume>
        <SoundDelayMin>40</SoundDelayMin><CameraVolumeScaling>0</CameraVolumeScaling>
        <FXAtmoSetSound><FileName>bird.wav</FileName><VolumeMin>10</VolumeMin><VolumeMax>50</VolumeMax></FXAtmoSetSound>
        <FXAtmoSetSound><FileName>owl.wav</FileName><Priority>3</Priority></FXAtmoSetSound>
        <FXAtmoSetSound><FileName>wind.wav</FileName></FXAtmoSetSound>
      </FXAtmoSet>
      <FXAtmoSet><Name>Empty</Name><SoundDelayMax>7</SoundDelayMax></FXAtmoSet>
    </R>)");
    CSndResFxAtmoSetManager sets;
    sets.LoadDescriptions("atmo.xml");
    const CSndResFxAtmoSet* forest = sets.Find("FOREST");
    ASSERT_NE(forest, nullptr);
    EXPECT_EQ(forest->fileName, "AMBIENT\\FOREST.WAV");
    EXPECT_EQ(forest->soundDelayMin, 40);
    EXPECT_EQ(forest->soundDelayMax, 41);  // Min + 1
    EXPECT_EQ(forest->cameraVolumeScaling, 0);
    ASSERT_EQ(forest->sounds.size(), 3u);
    EXPECT_EQ(forest->sounds[0]->fileName, "BIRD.WAV");
    // VolumeMin is read into volume and VolumeMax into maxVolume.
    EXPECT_EQ(forest->sounds[0]->volume, 10);
    EXPECT_EQ(forest->sounds[0]->maxVolume, 50);
    EXPECT_EQ(forest->sounds[1]->fileName, "OWL.WAV");
    EXPECT_EQ(forest->sounds[1]->priority, 3);
    EXPECT_EQ(forest->sounds[2]->fileName, "WIND.WAV");
    EXPECT_EQ(forest->sounds[2]->type, uint32_t(SND_RES_ATMOSETSOUND));
    const CSndResFxAtmoSet* empty = sets.Find("EMPTY");
    ASSERT_NE(empty, nullptr);
    EXPECT_TRUE(empty->sounds.empty());
    EXPECT_EQ(empty->soundDelayMin, 20);
    // A maximum that is given stays as it is, here 7 beside the default minimum of 20. Only a
    // missing one is derived from the minimum, as with 40 and 41 above.
    EXPECT_EQ(empty->soundDelayMax, 7);
    EXPECT_EQ(empty->cameraVolumeScaling, 1);

    SndDumpLines lines;
    forest->Dump(lines);
    EXPECT_EQ(lines.front(), "Name : FOREST");
    EXPECT_EQ(lines.back(), std::string(55, '-'));
    // Lines of 55 plus signs appear three times, matching the three sounds of the set, while a
    // line of minus signs ends the dump.
    EXPECT_EQ(std::count(lines.begin(), lines.end(), std::string(55, '+')), 3);
}

TEST(SndPlayLists, EntriesByTypeReplacedWholeAndCapped) {
    CSndTestHost host;
    host.Put("pl.xml", R"(<PlayList>
      <PlayListEntry><FileName>Music\Open.mp3</FileName><Chance>300</Chance><Type>Opener</Type></PlayListEntry>
      <PlayListEntry><FileName>a.mp3</FileName><Type>loop</Type></PlayListEntry>
      <PlayListEntry><FileName>b.mp3</FileName><Type>NORMAL</Type></PlayListEntry>
      <PlayListEntry><Type>LOOPED</Type></PlayListEntry>
    </PlayList>)");
    CSndResPlayListManager lists;
    // A type that was never loaded has no list at all, which differs from the empty list a failed
    // load leaves further down.
    EXPECT_EQ(lists.GetList(1), nullptr);
    lists.LoadPlayList("pl.xml", 1);
    const SndPlayList* list = lists.GetList(1);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 4u);
    EXPECT_EQ((*list)[0]->fileName, "Music\\Open.mp3");  // as written
    EXPECT_EQ((*list)[0]->chance, 300 & 0xFF);
    std::vector<uint32_t> types;
    for (const auto& entry : *list) types.push_back(entry->type);
    // Opener, loop and NORMAL give 1, 2 and 3 in whatever case they are written here. LOOPED is
    // not a known word and gives 0, but its entry is kept.
    EXPECT_EQ(types, (std::vector<uint32_t>{1, 2, 3, 0}));
    EXPECT_EQ((*list)[3]->fileName, "");

    host.Put("one.xml", "<P><PlayListEntry><FileName>c.mp3</FileName><Type>NORMAL</Type></PlayListEntry></P>");
    // The second load into type 1 replaces the four entries with one. The list is fetched again
    // afterwards instead of using the earlier pointer.
    lists.LoadPlayList("one.xml", 1);
    ASSERT_EQ(lists.GetList(1)->size(), 1u);
    lists.LoadPlayList("missing.xml", 2);
    ASSERT_NE(lists.GetList(2), nullptr);
    EXPECT_TRUE(lists.GetList(2)->empty());
    lists.ClearType(1);
    EXPECT_EQ(lists.GetList(1), nullptr);

    // Entries are numbered in 8 bits with 255 for none: longer lists are cut.
    std::string big = "<P>";
    // Builds f0 to f299. The first 255 are kept, so the last name is f254.
    for (int i = 0; i < 300; ++i) big += "<PlayListEntry><FileName>f" + std::to_string(i) + "</FileName></PlayListEntry>";
    host.Put("big.xml", big + "</P>");
    lists.LoadPlayList("big.xml", 3);
    ASSERT_EQ(lists.GetList(3)->size(), 255u);
    EXPECT_EQ(lists.GetList(3)->back()->fileName, "f254");
    // The 45 entries cut off cause one message together, and the loads before, including the
    // missing file, have logged nothing.
    ASSERT_EQ(host.logs.size(), 1u);
    EXPECT_NE(host.logs[0].find("more than 255 entries"), std::string::npos);
}

}  // namespace
