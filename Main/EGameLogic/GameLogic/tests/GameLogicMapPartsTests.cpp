// The logic's map parts: its stored members, the effect regions it owns,
// the map loader over the logic, the map signals and the AI entity class.

#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/EffectRegionArray.h"
#include "EGameLogic/Entities/AIEntity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/GameLogic/GameLogicSignals.h"
#include "EGameLogic/GameLogic/tests/GameLogicTestSupport.h"
#include "EGameLogic/MapLoader/Loader.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace GameLogicTest {

namespace {

using CGameLogicMapParts = CGameLogicTest;

// The members are written as XML text inside a "GameLogic" block, so a test can search the text
// for their order and hand the same text to ReadMembers.
std::string WriteMembers(EGL::CGameLogic& logic) {
    Tw::CMemoryStream stream;
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
    writer->BeginOfBlock("GameLogic", 1, 1, 0);
    logic.SerializePersistentMembers(writer.get());
    writer->EndOfBlock();
    // The document is completed before its text is taken from the stream.
    writer->Finish();
    return Tw::Testing::StreamText(stream);
}

// This is the counterpart of WriteMembers: the same SerializePersistentMembers call reads here,
// because it is given a reader. The block name and its numbers match those used for writing.
void ReadMembers(EGL::CGameLogic& logic, const std::string& xml) {
    auto stream = Tw::Testing::StreamWith(xml);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(*stream, false));
    reader->BeginOfBlock("GameLogic", 1, 1, 0);
    logic.SerializePersistentMembers(reader.get());
    reader->EndOfBlock();
}

// In their order; a fresh logic reads back the flags and the random
// source's state; missing members leave what the logic has.
TEST_F(CGameLogicMapParts, StoredMembersComeBackInAFreshLogic) {
    EGL::CGameLogic* logic = Create();
    // Both flags are set to the opposite of what a fresh logic has, so a read that did nothing
    // could not pass.
    logic->GlobalInvulnerability = true;
    logic->IsFoWActive = false;
    // One draw moves the random source away from its starting state before that state is stored.
    logic->GetRandom16("test").Random(1000);
    const std::string xml = WriteMembers(*logic);
    const size_t invulnerability = xml.find("<GlobalInvulnerability>true<");
    const size_t fogOfWar = xml.find("<IsFoWActive>false<");
    const size_t rng = xml.find("<RNG>");
    const size_t regions = xml.find("<EffectRegionArray>");
    ASSERT_NE(regions, std::string::npos) << xml;
    // A tag that was not found has the largest possible position, so it fails the comparison with
    // the tag after it. The last one has none after it and is therefore checked on its own above.
    EXPECT_TRUE(invulnerability < fogOfWar && fogOfWar < rng && rng < regions) << xml;
    // This draw comes after the text was written, so it is the first number a restored source must
    // give.
    const uint32_t next = logic->GetRandom16("test").Random(1u << 15);
    Destroy();

    logic = Create();
    ReadMembers(*logic, xml);
    EXPECT_TRUE(logic->GlobalInvulnerability);
    EXPECT_FALSE(logic->IsFoWActive);
    EXPECT_EQ(logic->GetRandom16("test").Random(1u << 15), next);
    // The block is empty, and the flag read a moment ago must keep its value and not fall back to
    // the default.
    ReadMembers(*logic, "<?xml version=\"1.0\"?><GameLogic></GameLogic>");
    EXPECT_TRUE(logic->GlobalInvulnerability);
}

TEST_F(CGameLogicMapParts, TheLogicOwnsTheEffectRegionIndex) {
    EGL::CGameLogic* logic = Create();
    // The addresses are compared: the published index is the logic's own array and not a copy,
    // which is why it must be null once the logic has gone.
    EXPECT_EQ(EGL::GetEffectRegionIndex(), &logic->GetEffectRegionArray());
    EXPECT_EQ(logic->GetEffectRegionArray().GetRegionCount(), 0u);
    Destroy();
    EXPECT_EQ(EGL::GetEffectRegionIndex(), nullptr);
}

// The loader over the logic makes entities in the logic's entity manager;
// the logic has no wall manager yet, so walls cannot be built; fog of war
// is as it was afterwards.
TEST_F(CGameLogicMapParts, TheLoaderMakesEntitiesInTheLogic) {
    EGL::CGameLogic* logic = Create();
    // The data holds one entity of player 1 and one wall, so the part that must succeed and the
    // part that must fail come from the same text.
    const std::string xml =
        "<?xml version=\"1.0\"?><root><MapProps classname=\"EGL::CMapProps\" NumberOfPlayer=\"2\"/>"
        "<Entities><EntityCollection><E T=\"PU_Other\" Pl=\"1\" O=\"90\"><P X=\"300\" Y=\"400\"/></E>"
        "</EntityCollection></Entities><Roads><RoadsCollection/></Roads><Walls><WallGateCollection/>"
        "<WallCollection><Wall PlayerId=\"1\" TurretType=\"PU_Other\" SegmentType=\"PU_Other\" IgnoreCost=\"false\" "
        "ForceFliped=\"false\" BuildImmediately=\"true\"><Segmentation/></Wall></WallCollection></Walls></root>";
    EGL::CLoader loader(2);
    auto stream = Tw::Testing::StreamWith(xml);
    EGL::ReadMapData(loader, *stream, "MapData.xml");
    EXPECT_TRUE(loader.GetEntitiesSucceeded());
    const EGL::CEntityManager* entities = EGL::GetEntityManager();
    ASSERT_EQ(entities->GetNumberOfItems(), 1);
    // With a single entity in the manager, the highest used slot is the one it sits in.
    const EGL::CEntity* entity = entities->GetSlot(entities->GetHighestUsedSlot()).Item;
    EXPECT_EQ(entity->EntityType, kOtherType);
    EXPECT_EQ(entity->PlayerID, 1);
    // The loader hands over the map properties it has read, and the logic holds them from here on.
    logic->SetMapProps(loader.TakeReadMapProps());
    ASSERT_NE(logic->GetMapProps(), nullptr);
    EXPECT_EQ(logic->GetMapProps()->CityLevels.size(), 2u);

    // Reading the data and building the walls are separate steps, so the entities count as a
    // success although the walls fail afterwards.
    loader.BuildWalls();
    EXPECT_FALSE(loader.GetWallsSucceeded());
    EXPECT_TRUE(logic->IsFoWActive);
}

TEST_F(CGameLogicMapParts, MapSignalsReachTheirSlots) {
    struct CListener {
        // Both numbers are packed into one so that a swap would show: 256 and 128 give 256128,
        // while the reverse would give 128256.
        void OnSize(const EGL::SMapSquareSize& size) { Sizes.push_back(size.X * 1000 + size.Y); }
        void OnLoaded() { ++Loaded; }
        std::vector<int32_t> Sizes;
        int32_t Loaded = 0;
    } listener;
    EGL::GetMapSizeSignal().Append(
        std::make_unique<Tw::TSlotEx1<CListener, const EGL::SMapSquareSize&>>(&listener, &CListener::OnSize));
    EGL::GetMapLoadedSignal().Append(std::make_unique<Tw::TSlotEx0<CListener>>(&listener, &CListener::OnLoaded));
    EGL::EmitMapSize(256, 128);
    EGL::EmitMapLoaded();
    // The signals outlive this local listener, so its slots must be removed before it goes out of
    // scope. The listener's address is the key for that.
    EGL::GetMapSizeSignal().DisconnectOwner(&listener);
    EGL::GetMapLoadedSignal().DisconnectOwner(&listener);
    // This second signal has no slot left to reach, so Loaded stays at 1.
    EGL::EmitMapLoaded();
    EXPECT_EQ(listener.Sizes, std::vector<int32_t>{256128});
    EXPECT_EQ(listener.Loaded, 1);
}

TEST_F(CGameLogicMapParts, AIEntitiesAreMadeByTheirClass) {
    Create();
    // The smart pointer owns the object only until it is queued, so a failed check before that
    // point does not leak it.
    std::unique_ptr<Tw::IObject> made(Tw::GetClassFactory()->CreateObject(EGL::CAIEntity::kClassId));
    auto* entity = dynamic_cast<EGL::CAIEntity*>(made.get());
    ASSERT_NE(entity, nullptr);
    EXPECT_STREQ(Tw::GetClassFactory()->GetClassName(EGL::CAIEntity::kClassId), "EGL::CAIEntity");
    entity->Delete(false);
    made.release();  // queued for deletion by the logic
    // The queue is emptied while the logic still lives. The entity is destroyed through it, which
    // is why the pointer had to let go first.
    EGL::GetGameLogic()->DeleteQueuedObjects();
}

}  // namespace

}  // namespace GameLogicTest
