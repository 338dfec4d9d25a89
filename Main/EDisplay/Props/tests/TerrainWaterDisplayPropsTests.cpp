/*
 * Checks how water and terrain display props are read from XML and written back, above all the
 * collections whose records are stored at the number given in the file. ReadBlock and WriteBlock
 * run a value's Serialize against an in-memory stream inside a Display block, and chaining them
 * gives the round trips. The names in the records need their ID managers, so the tests that read
 * create an SNames before the props. CWaterProps also brings two managers of its own, which can be
 * found by key only while the props live.
 */
#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "EDisplay/Props/TerrainDisplayProps.h"
#include "EDisplay/Props/WaterDisplayProps.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Puts the body between Display tags, so callers pass the inner elements only. An exception from
// Serialize passes through to the caller, which the EXPECT_THROW tests rely on, and the unique_ptr
// still frees the reader.
template <class T>
void ReadBlock(T& value, const std::string& body) {
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<Display>" + body + "</Display>";
    auto* stream = new Tw::CMemoryStream();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    // Writing leaves the position at the end of the text; without going back to 0 the reader would
    // find nothing to parse.
    stream->SetPosition(0);
    stream->SetName("test.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    // The block name must match the root tag built above, because Serialize reads only the members
    // inside the block that is already open.
    reader->BeginOfBlock("Display", 1, 1, 0);
    value.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

// Counterpart of ReadBlock: the result is the whole text including the Display tags, so a caller
// that feeds it back must cut them off first.
template <class T>
std::string WriteBlock(T& value) {
    Tw::CMemoryStream out;
    {
        // The inner scope ends the writer's life before the bytes are copied out, so the writer is
        // completely done with the stream by then.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &out, false));
        writer->BeginOfBlock("Display", 1, 1, 0);
        value.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    // The length is passed explicitly, so the copy does not depend on a terminating zero in the
    // buffer.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// The name tables the records refer to.
struct SNames {
    Tw::CIDManager textures{ED::kTerrainTexturesIDManagerKey};
    Tw::CIDManager waterTypes{0xA24F7C94u};
    Tw::CIDManager colorSets{ED::kSeasonColorSetIDManagerKey};
};

TEST(WaterDisplayPropsTest, ShoreWavesAreStoredAtTheirNumbersWithDefaultsBetween) {
    SNames names;
    ED::CWaterProps props;
    // Two records share the name Sea and the number 5, and a third has neither. The first Sea
    // record sets a water type and a texture that the second leaves out, which is what tells
    // replacing apart from merging.
    ReadBlock(props,
              "<WaterFlowSpeed>1.5</WaterFlowSpeed>"
              "<ShoreWaves>"
              "<ShoreWave id=\"Sea\" value=\"5\"><MeshScale>10</MeshScale><WaterType>Lake</WaterType>"
              "<ShoreWaveTex>Foam</ShoreWaveTex></ShoreWave>"
              "<ShoreWave id=\"Sea\" value=\"5\"><MeshScale>20</MeshScale>"
              "<ShoreWaveKeyFrames><ShoreWaveKeyFrame><Pos>0.5</Pos><Alpha>0.25</Alpha><Scale>2</Scale>"
              "</ShoreWaveKeyFrame><ShoreWaveKeyFrame><Pos>1</Pos></ShoreWaveKeyFrame></ShoreWaveKeyFrames>"
              "</ShoreWave>"
              "<ShoreWave><MeshScale>99</MeshScale></ShoreWave>"
              "</ShoreWaves>"
              "<AnimPropsCollection><AnimProps id=\"Ripple\" value=\"2\"><BumpTexName>Bump</BumpTexName>"
              "<BumpTexNum>16</BumpTexNum><AnimDuration>3</AnimDuration></AnimProps></AnimPropsCollection>");
    EXPECT_FLOAT_EQ(props.WaterFlowSpeed, 1.5f);
    const auto& waves = props.GetShoreWaves();
    // The number is the index: a single record at 5 makes the list 6 long, and entries 0 to 4 are
    // filled with defaults.
    ASSERT_EQ(waves.size(), 6u);
    for (uint32_t i = 0; i < 5; ++i) {
        EXPECT_FLOAT_EQ(waves[i].MeshScale, 300.0f);
        EXPECT_FLOAT_EQ(waves[i].TexScale2, 300.0f);
        EXPECT_EQ(waves[i].WaveMinLength, 15);
        EXPECT_EQ(waves[i].WaveRandomAdditionalLength, 20);
        EXPECT_FLOAT_EQ(waves[i].WaveRandomScaleFactor, 0.9f);
        EXPECT_EQ(waves[i].WaveRandomIgnoreCount, 5);
        EXPECT_TRUE(waves[i].KeyFrames.empty());
    }
    // The second element with the same name and number replaces the first
    // as a whole; the unnamed third is dropped.
    EXPECT_FLOAT_EQ(waves[5].MeshScale, 20.0f);
    // Merging the two Sea records would have kept the IDs of Lake and Foam here; 0 shows that the
    // second record started from defaults.
    EXPECT_EQ(waves[5].WaterType, 0u);
    EXPECT_EQ(waves[5].ShoreWaveTex, 0u);
    ASSERT_EQ(waves[5].KeyFrames.size(), 2u);
    EXPECT_FLOAT_EQ(waves[5].KeyFrames[0].Pos, 0.5f);
    EXPECT_FLOAT_EQ(waves[5].KeyFrames[0].Alpha, 0.25f);
    EXPECT_FLOAT_EQ(waves[5].KeyFrames[0].Scale, 2.0f);
    EXPECT_FLOAT_EQ(waves[5].KeyFrames[1].Pos, 1.0f);
    // The ID registered for the name equals the index into the list, so an ID from this manager
    // can be used directly to pick the record.
    EXPECT_EQ(props.GetShoreWaveIDManager()->GetIDByName("Sea"), 5u);
    EXPECT_NE(names.waterTypes.GetIDByName("Lake"), 0u);  // the first record's names stay known
    // The same rule with number 2: three entries, of which entry 1 is a filler with a BumpTexNum
    // of 0.
    ASSERT_EQ(props.GetAnimProps().size(), 3u);
    EXPECT_EQ(props.GetAnimProps()[2].BumpTexName, "Bump");
    EXPECT_EQ(props.GetAnimProps()[2].BumpTexNum, 16);
    EXPECT_FLOAT_EQ(props.GetAnimProps()[2].AnimDuration, 3.0f);
    EXPECT_EQ(props.GetAnimProps()[1].BumpTexNum, 0);
}

TEST(WaterDisplayPropsTest, ANumberBeyondTheManagersLimitIsRefusedBeforeAnythingGrows) {
    SNames names;
    ED::CWaterProps props;
    // 4000000000 still fits into 32 unsigned bits, so the size of the type alone does not stop it.
    // The refusal has to come before the list is resized to hold that index.
    EXPECT_THROW(ReadBlock(props, "<ShoreWaves><ShoreWave id=\"Big\" value=\"4000000000\"/></ShoreWaves>"),
                 Tw::CException);
    EXPECT_TRUE(props.GetShoreWaves().empty());
    // The same props object is used again after the first exception. The number is far smaller
    // this time but still over the limit, and the other collection must refuse it in the same way.
    EXPECT_THROW(ReadBlock(props, "<AnimPropsCollection><AnimProps id=\"Big\" value=\"2000000\"/></AnimPropsCollection>"),
                 Tw::CException);
    EXPECT_TRUE(props.GetAnimProps().empty());
}

TEST(WaterDisplayPropsTest, WritingStoresTheMembersAloneAndKeyFramesRoundTrip) {
    SNames names;
    ED::CWaterProps props;
    ReadBlock(props, "<SkyTexName>Sky</SkyTexName><ShoreWaves><ShoreWave id=\"A\"/></ShoreWaves>");
    const std::string written = WriteBlock(props);
    EXPECT_NE(written.find("SkyTexName"), std::string::npos);
    // The wave was read, yet its collection is not in the output: CWaterProps writes its plain
    // members only.
    EXPECT_EQ(written.find("ShoreWaves"), std::string::npos);

    ED::CShoreWave wave;
    // The values stand in the order Pos, Alpha, Scale.
    wave.KeyFrames = {{0.5f, 0.25f, 2.0f}, {0.75f, 1.0f, 0.5f}};
    wave.MeshScale = 12.0f;
    const std::string text = WriteBlock(wave);
    EXPECT_NE(text.find("<ShoreWaveKeyFrames"), std::string::npos);
    ED::CShoreWave back;
    // ReadBlock adds the Display tags itself, so only the text between them is passed on. The 9 is
    // the length of the opening tag, which has to be written without attributes for the search to
    // find it.
    ReadBlock(back, text.substr(text.find("<Display>") + 9, text.rfind("</Display>") - text.find("<Display>") - 9));
    EXPECT_FLOAT_EQ(back.MeshScale, 12.0f);
    ASSERT_EQ(back.KeyFrames.size(), 2u);
    EXPECT_FLOAT_EQ(back.KeyFrames[1].Pos, 0.75f);
    EXPECT_FLOAT_EQ(back.KeyFrames[1].Scale, 0.5f);

    ED::CWaterAnimProps anim;
    anim.BumpTexName = "Bump";
    anim.BumpTexNum = 4;
    const std::string animText = WriteBlock(anim);
    ED::CWaterAnimProps animBack;
    ReadBlock(animBack,
              animText.substr(animText.find("<Display>") + 9, animText.rfind("</Display>") - animText.find("<Display>") - 9));
    EXPECT_EQ(animBack.BumpTexName, "Bump");
    EXPECT_EQ(animBack.BumpTexNum, 4);
}

TEST(WaterDisplayPropsTest, TheOwnedManagersLeaveTheProcessWideTable) {
    {
        ED::CWaterProps props;
        // Constructing the props is enough to make both managers available by key; nothing has
        // been read yet.
        EXPECT_EQ(Tw::GetIDManagerByKey(ED::kShoreWaveTypesIDManagerKey), props.GetShoreWaveIDManager());
        EXPECT_EQ(Tw::GetIDManagerByKey(ED::kWaterAnimationsIDManagerKey), props.GetWaterAnimationIDManager());
    }
    // Destroying the props must take the managers out of the table, or a later lookup would return
    // a pointer to freed memory.
    EXPECT_EQ(Tw::GetIDManagerByKey(ED::kShoreWaveTypesIDManagerKey), nullptr);
    EXPECT_EQ(Tw::GetIDManagerByKey(ED::kWaterAnimationsIDManagerKey), nullptr);
}

TEST(TerrainDisplayPropsTest, SeasonColorSetsAreReadByNameAndColoursAsByteBlocks) {
    SNames names;
    // Meadow is given the fixed ID 3 before the read, so finding 3 afterwards shows that the name
    // was looked up and not registered anew.
    names.colorSets.RegisterID("Meadow", 3);
    ED::CTerrainTypeProps type;
    ReadBlock(type,
              "<Priority>5</Priority><BaseTexture>Grass</BaseTexture><SeasonColorSet>Meadow</SeasonColorSet>"
              "<SeasonColorSet2>Dry</SeasonColorSet2><Quads>2</Quads>"
              "<Color><R>1</R><G>2</G><B>3</B><A>4</A></Color>");
    EXPECT_EQ(type.SeasonColorSet, 3u);
    EXPECT_EQ(type.SeasonColorSet2, names.colorSets.GetIDByName("Dry"));
    // Dry was not registered beforehand; the read must have added it. The comparison above would
    // also hold if both sides were 0, so this check is needed as well.
    EXPECT_NE(type.SeasonColorSet2, 0u);
    EXPECT_EQ(type.Quads, 2);
    EXPECT_EQ(type.Color.R, 1);
    EXPECT_EQ(type.Color.A, 4);
    const std::string written = WriteBlock(type);
    // The ID 3 is written as its name, so the text does not depend on how the IDs were numbered.
    EXPECT_NE(written.find("<SeasonColorSet>Meadow</SeasonColorSet>"), std::string::npos);
    // The order of the elements is part of the layout: the colour sets belong after
    // TransitionsTexture and before TransitionsColorModulate.
    EXPECT_LT(written.find("TransitionsTexture"), written.find("SeasonColorSet"));
    EXPECT_LT(written.find("SeasonColorSet2"), written.find("TransitionsColorModulate"));
}

}  // namespace
