/*
 * Exercises the effect manager over an effect's whole life: creation from a type, expiry by turn,
 * removal in two steps, sounds, and saving and loading. Time moves only when a test sets the
 * world's turn and runs the manager's pass, so turns can be skipped freely. A fake effect class
 * records what the manager calls on it, and a log put into the entity services turns sound events
 * into text lines. The manager deletes effects during its pass and when the table is emptied, so
 * tests keep identifiers and look the effects up again afterwards.
 */
#include <gtest/gtest.h>

#include <limits>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Effects/Effect.h"
#include "EGameLogic/Effects/EffectCreator.h"
#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Events/EffectEvents.h"
#include "EGameLogic/Events/EntityEvents.h"
#include "EGameLogic/Predicates/TypePredicates.h"
#include "EGameLogic/Testing/LogicTestWorld.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Testing/TestSupport.h"

namespace EffectTest {

using namespace EGL;
using LogicTest::CLogicWorld;

// An effect class that records its turns and the entity it was placed at,
// and may spawn an effect of its type as it leaves.
class CFakeEffect : public CEffect {
public:
    static constexpr uint32_t kClassId = 0x7E57EFF1u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
    void ExecuteTurn() override { ++Turns; }
    void OnPlacedAtEntity(uint32_t entityId) override { PlacedAt = entityId; }
    // Spawns before calling the base, while this effect still holds its slot and is not yet marked
    // as removed. The check for the mark keeps a repeated call from spawning again. The new
    // effect's own SpawnOnRemoval stays false, so there is no chain of spawns.
    void RemoveFromLogic(bool keep) override {
        if (SpawnOnRemoval && !IsRemovedFromLogic()) {
            Spawned = GetEffectManager()->LookupEntityByID(GetEffectManager()->CreateEffect(EffectType, Position, 0));
            Spawned->StartTurn = 0;  // long expired, but made during the pass
        }
        CEffect::RemoveFromLogic(keep);
    }

    int32_t Turns = 0;
    // Stays 0 unless the manager places the effect at an entity.
    uint32_t PlacedAt = 0;
    bool SpawnOnRemoval = false;
    CEffect* Spawned = nullptr;
};

// Not an effect at all.
class CNotAnEffect : public Tw::IObject {
public:
    // Known to the class factory but no CEffect, so creation has to fail on the kind of object and
    // not on an unknown identifier.
    static constexpr uint32_t kClassId = 0x7E57EFF2u;
    uint32_t GetClassIdentifier() const override { return kClassId; }
};

// Registration lets the manager make the class from the identifier in a type's props.
TW_REGISTER_CLASS(EffectTest::CFakeEffect, CFakeEffect::kClassId);
TW_REGISTER_CLASS(EffectTest::CNotAnEffect, CNotAnEffect::kClassId);

// Keeps events in the order they are posted, one line each, and ignores other kinds of event. A
// looped start reads "start 33 <handle> 100", an impact "impact 7 8".
class CSoundLog : public Tw::IPostEvent {
public:
    void PostEvent(Tw::CEvent& event) override {
        if (auto* sound = dynamic_cast<CEventSound3d*>(&event)) {
            // Z is cut to a whole number, which keeps the expected lines free of decimals.
            Lines.push_back(std::string(sound->Start ? "start " : "stop ") + std::to_string(sound->SoundID) + " " +
                            std::to_string(sound->EmitterID) + " " + std::to_string(static_cast<int>(sound->Z)));
        } else if (auto* impact = dynamic_cast<CEventSoundImpact*>(&event)) {
            Lines.push_back("impact " + std::to_string(impact->SourceClass) + " " +
                            std::to_string(impact->TargetClass));
        }
    }
    std::vector<std::string> Lines;
};

class Effects : public CLogicWorld {
protected:
    // Null both when the identifier is not in use and when the effect is of another class.
    CFakeEffect* Fake(uint32_t id) { return dynamic_cast<CFakeEffect*>(m_Effects->LookupEntityByID(id)); }
    // Jumps to the given turn and runs one pass; the turns in between are not made up for.
    void Turn(uint32_t turn) {
        m_Turn.Turn = turn;
        m_Effects->ExecuteTurn();
    }
    // Sounds go to the log; two effect types with sounds 33 (looped) and 44.
    std::pair<uint32_t, uint32_t> AddSoundingTypes(CSoundLog& sounds, float loopedDuration) {
        // Takes the current services and swaps only the sound receiver, so the others stay in
        // place. Call this before creating effects, or their start sounds miss the log.
        SEntityServices services = GetEntityServices();
        services.Sound = &sounds;
        SetEntityServices(services);
        const uint32_t looped = AddEffectType(0, loopedDuration);
        m_EffectsProps.GetEffects()[looped]->SoundID = 33;
        m_EffectsProps.GetEffects()[looped]->SoundLooped = true;
        const uint32_t once = AddEffectType(0, 0.0f);
        m_EffectsProps.GetEffects()[once]->SoundID = 44;
        return {looped, once};
    }
    // The table written in the mode, emptied and read back.
    void StoreAndReadBack(uint32_t mode) {
        Tw::CMemoryStream stream;
        {
            // The writer lives in its own scope, so it is finished and destroyed before the stream
            // is read.
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            m_Effects->Serialize(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        }
        // Emptying the table first proves that what is found later came from the stream. Pointers
        // to effects taken before this call are no longer valid.
        m_Effects->RemoveAll();
        EXPECT_EQ(m_Effects->GetNumberOfItems(), 0);
        // Writing left the position at the end of the data.
        stream.SetPosition(0);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        reader->BeginOfBlock("root", 1, 1, 0);
        m_Effects->Serialize(reader.get());
        reader->EndOfBlock();
        // Loading has two steps: the table is read, then the effects are initialised once the
        // block is closed.
        m_Effects->InitEffectsAfterLoad();
    }
};

// A lifetime of N turns: alive in the tick of StartTurn + N, gone in the
// first tick after.
TEST_F(Effects, ExpiringEffectsGoAfterTheirLifetime) {
    // Ten turns make a second, so 2.0 seconds are 20 turns: made in turn 100, the effect is last
    // alive in turn 120.
    const uint32_t twentyTurns = AddEffectType(CFakeEffect::kClassId, 2.0f);
    // A duration of 0 means the effect never expires.
    const uint32_t forever = AddEffectType(CFakeEffect::kClassId, 0.0f);
    m_Turn.Turn = 100;
    const uint32_t id = m_Effects->CreateEffect(twentyTurns, C2DVector(100, 100), 1);
    const uint32_t lasting = m_Effects->CreateEffect(forever, C2DVector(100, 100), 1);
    ASSERT_NE(Fake(id), nullptr);
    EXPECT_EQ(Fake(id)->StartTurn, 100);
    EXPECT_TRUE(Fake(id)->Expires());
    // Duration is in whole seconds, not turns.
    EXPECT_EQ(Fake(id)->Duration, 2);
    EXPECT_FALSE(Fake(lasting)->Expires());
    Turn(120);
    ASSERT_NE(Fake(id), nullptr);
    EXPECT_EQ(Fake(id)->Turns, 1);
    Turn(121);
    EXPECT_EQ(m_Effects->LookupEntityByID(id), nullptr);
    EXPECT_FALSE(m_Effects->IsUsedID(id));
    Turn(5000);
    // One turn for each pass, at 120, 121 and 5000, however many turns lie between them.
    EXPECT_EQ(Fake(lasting)->Turns, 3);
}

// An effect made during the expiry pass in a slot above the bound read at
// its start is not tested for expiry then, but gets its turn.
TEST_F(Effects, EffectsMadeDuringThePassWaitForTheNextExpiry) {
    const uint32_t brief = AddEffectType(CFakeEffect::kClassId, 0.5f);  // 5 turns
    m_Turn.Turn = 10;
    const uint32_t first = m_Effects->CreateEffect(brief, C2DVector(), 0);
    Fake(first)->SpawnOnRemoval = true;
    // Made in turn 10 with 5 turns to live, the first effect is last alive in turn 15, so turn 16
    // removes it.
    Turn(16);
    EXPECT_EQ(Fake(first), nullptr);
    // The spawn took slot 2 while the first still held slot 1.
    ASSERT_EQ(m_Effects->GetHighestUsedSlot(), 2);
    ASSERT_NE(m_Effects->GetSlot(2).Item, nullptr);
    CFakeEffect* spawned = Fake(m_Effects->GetSlot(2).Item->GetID());
    ASSERT_NE(spawned, nullptr);
    // The turns are run after the expiry pass and reach slot 2 as well.
    EXPECT_EQ(spawned->Turns, 1);
    // With a start of 0 and 5 turns to live it had expired long before turn 16; it survived only
    // because the expiry pass stopped at slot 1.
    EXPECT_EQ(spawned->StartTurn, 0);
    Turn(17);
    // The next pass covers slot 2 and removes the spawned effect, which leaves none behind.
    EXPECT_EQ(m_Effects->GetNumberOfItems(), 0);
}

TEST_F(Effects, RemovedEffectsAreDeletedInTheNextTick) {
    CEntity* host = Create(LogicTest::TypeBuilding);
    const uint32_t id = m_Effects->CreateEffect(0, C2DVector(300, 300), 2);
    CEffect* effect = m_Effects->LookupEntityByID(id);
    ASSERT_NE(effect, nullptr);
    EXPECT_EQ(effect->GetClassIdentifier(), CEffect::kClassId);  // a type without props: the base class
    // Attaching also enters the effect in the host's ObserverEffects, the side checked below.
    effect->AttachEntity(5, host->GetID(), 0, 0);
    // The first step of removal marks the effect and dissolves its links. The object stays in its
    // slot and can still be looked up until the next tick deletes it.
    m_Effects->RemoveEffect(id);
    EXPECT_TRUE(effect->IsRemovedFromLogic());
    EXPECT_TRUE(host->ObserverEffects.IsEmpty());
    EXPECT_EQ(m_Effects->LookupEntityByID(id), effect);
    // Only the first removal dissolves the links.
    effect->AttachEntity(6, host->GetID(), 0, 0);
    effect->RemoveFromLogic(false);
    EXPECT_FALSE(host->ObserverEffects.IsEmpty());
    // The repeated removal left this link in place, so it is taken off by hand before the effect
    // is deleted.
    effect->DetachEntity(6, host->GetID(), false);
    Turn(1);
    EXPECT_EQ(m_Effects->LookupEntityByID(id), nullptr);
    m_Effects->RemoveEffect(id);  // harmless now
}

TEST_F(Effects, CreationFollowsTheTypesClass) {
    // Two ways to fail: a registered class that is no effect, and an identifier no class is
    // registered for. Both give identifier 0 and leave no slot in use.
    const uint32_t notEffect = AddEffectType(CNotAnEffect::kClassId, 0.0f);
    const uint32_t unknown = AddEffectType(0x7E57EFFFu, 0.0f);
    EXPECT_EQ(m_Effects->CreateEffect(notEffect, C2DVector(), 0), 0u);
    EXPECT_EQ(m_Effects->CreateEffect(unknown, C2DVector(), 0), 0u);
    EXPECT_EQ(m_Effects->GetNumberOfItems(), 0);

    CEffectCreator creator;
    creator.Type = 0;
    creator.PlayerID = 4;
    creator.Position = C2DVector(10, 20);
    creator.ImpactSoundOnRemoval = true;
    const uint32_t id = m_Effects->CreateEffect(creator);
    CEffect* effect = m_Effects->LookupEntityByID(id);
    ASSERT_NE(effect, nullptr);
    int32_t start, duration;
    float x, y, orientation;
    effect->GetPlacement(start, duration, x, y, orientation);
    // An effect without a lifetime reports -1.
    EXPECT_EQ(duration, -1);
    EXPECT_EQ(orientation, -1.0f);  // no orientation given
    EXPECT_EQ(x, 10.0f);
    EXPECT_EQ(effect->GetPlayerID(), 4u);
    // Replaces position and orientation together.
    m_Effects->SetEffectPlacement(id, C2DVector(50, 60), 1.5f);
    effect->GetPlacement(start, duration, x, y, orientation);
    EXPECT_EQ(x, 50.0f);
    EXPECT_EQ(orientation, 1.5f);
}

TEST_F(Effects, SoundsStartWithTheEffectAndStopWithIt) {
    CSoundLog sounds;
    const auto [looped, once] = AddSoundingTypes(sounds, 2.5f);

    CEffectCreator creator;
    creator.Type = looped;
    creator.ImpactSoundOnRemoval = true;
    creator.ImpactSoundSourceClass = 7;
    creator.ImpactSoundTargetClass = 8;
    const uint32_t a = m_Effects->CreateEffect(creator);
    const uint32_t b = m_Effects->CreateEffect(once, C2DVector(), 0);
    // The 2.5 seconds of the type are kept as 2; the fraction is dropped.
    EXPECT_EQ(m_Effects->LookupEntityByID(a)->Duration, 2);
    // The handle is the effect's identifier with the top bit set: identifier 1 would give
    // 0x80000001. Sounds that do not loop have handle 0.
    EXPECT_EQ(m_Effects->LookupEntityByID(a)->GetLoopedSoundHandle(), static_cast<int32_t>(a | 0x80000000u));
    EXPECT_EQ(m_Effects->LookupEntityByID(b)->GetLoopedSoundHandle(), 0);
    m_Effects->RemoveEffect(a);
    m_Effects->RemoveEffect(b);
    Turn(1);
    // The impact comes before the stop. The stop names the sound by its handle alone, with sound
    // and Z at 0. The second effect adds no line on removal, as it neither loops nor asks for an
    // impact sound.
    const std::vector<std::string> expected = {
        "start 33 " + std::to_string(a | 0x80000000u) + " 100", "start 44 0 100", "impact 7 8",
        "stop 0 " + std::to_string(a | 0x80000000u) + " 0"};
    EXPECT_EQ(sounds.Lines, expected);
}

// A loaded game hears the looping sounds of its effects again, under the
// handles their removal stops; sounds that do not loop are not replayed.
TEST_F(Effects, LoopedSoundsPlayOnAfterALoad) {
    CSoundLog sounds;
    // With duration 0 the looping effect cannot expire, so each stop comes from emptying the table
    // or from the removal.
    const auto [looped, once] = AddSoundingTypes(sounds, 0.0f);
    const uint32_t a = m_Effects->CreateEffect(looped, C2DVector(), 0);
    const uint32_t b = m_Effects->CreateEffect(once, C2DVector(), 0);
    sounds.Lines.clear();
    StoreAndReadBack(Tw::SerializationModeBinary);
    // The table emptied before reading stops the sound; reading starts it.
    const std::string handle = std::to_string(a | 0x80000000u);
    // Both lines carry the same handle because the effect keeps its identifier through the load.
    EXPECT_EQ(sounds.Lines, (std::vector<std::string>{"stop 0 " + handle + " 0", "start 33 " + handle + " 100"}));
    ASSERT_NE(m_Effects->LookupEntityByID(b), nullptr);
    EXPECT_EQ(m_Effects->LookupEntityByID(b)->GetLoopedSoundHandle(), 0);
    sounds.Lines.clear();
    m_Effects->RemoveEffect(a);
    Turn(1);
    EXPECT_EQ(sounds.Lines, std::vector<std::string>{"stop 0 " + handle + " 0"});
}

TEST_F(Effects, EffectsAreMadeAtTheEntitiesAroundAPlace) {
    const uint32_t fire = AddEffectType(CFakeEffect::kClassId, 0.0f);
    const uint32_t classless = AddEffectType(0, 0.0f);
    CEntity* near = Create(LogicTest::TypeBuilding, C2DVector(1000, 1000));
    // Exactly 500 away, which still counts as inside; the next entity, at 501, does not.
    CEntity* edge = Create(LogicTest::TypeSettler, C2DVector(1000, 1500));
    CEntity* far = Create(LogicTest::TypeBuilding, C2DVector(1000, 1501));
    CEntity* unlisted =
        Create(LogicTest::TypeBuilding, C2DVector(1100, 1000), 1, CEntityCreator::kFlagNotInRegionLists);
    // CreateEffect accepts a type with class 0, but this call makes nothing for it and returns a
    // count of 0.
    EXPECT_EQ(m_Effects->CreateEffectsAtEntities(C2DVector(1000, 1000), 500.0f, nullptr, classless), 0u);
    // The null predicate takes entities of any type: those at distance 0, 500 and 100.
    EXPECT_EQ(m_Effects->CreateEffectsAtEntities(C2DVector(1000, 1000), 500.0f, nullptr, fire), 3u);
    std::vector<std::pair<uint32_t, C2DVector>> made;
    // Slots count from 1 and the highest used one is included.
    for (int32_t i = 1; i <= m_Effects->GetHighestUsedSlot(); ++i) {
        auto* fake = dynamic_cast<CFakeEffect*>(m_Effects->GetSlot(i).Item);
        ASSERT_NE(fake, nullptr);
        EXPECT_EQ(fake->EffectType, fire);
        made.emplace_back(fake->PlacedAt, fake->Position);
    }
    // In slot order of the entities; the walk over all entities finds the
    // unlisted one too.
    const std::vector<std::pair<uint32_t, C2DVector>> expected = {
        {near->GetID(), near->GetPosition()}, {edge->GetID(), edge->GetPosition()},
        {unlisted->GetID(), unlisted->GetPosition()}};
    EXPECT_EQ(made, expected);
    EXPECT_NE(far->GetID(), 0u);

    CEntityTypePredicate buildings(LogicTest::TypeBuilding);
    // The settler on the edge drops out, which leaves the near and the unlisted building.
    EXPECT_EQ(m_Effects->CreateEffectsAtEntities(C2DVector(1000, 1000), 500.0f, &buildings, fire), 2u);
}

TEST_F(Effects, TheTableIsStoredAndReadBackWithItsIdentifiers) {
    // Three seconds are 30 turns, so an effect made in turn 7 is still alive in turn 9, when the
    // table is stored.
    const uint32_t fire = AddEffectType(CFakeEffect::kClassId, 3.0f);
    m_Turn.Turn = 7;
    const uint32_t a = m_Effects->CreateEffect(fire, C2DVector(10, 20), 3);
    const uint32_t b = m_Effects->CreateEffect(0, C2DVector(30, 40), 1);
    const uint32_t c = m_Effects->CreateEffect(0, C2DVector(50, 60), 2);
    m_Effects->RemoveEffect(b);
    Turn(9);  // a free slot between used ones
    // The second round stores what the first one loaded, so the XML round also tests the result of
    // the binary one.
    for (uint32_t mode : {Tw::SerializationModeBinary, Tw::SerializationModeXml}) {
        StoreAndReadBack(mode);
        ASSERT_NE(Fake(a), nullptr) << mode;
        // The saved start turn, not the current turn 9, so the remaining lifetime is unchanged by
        // a load.
        EXPECT_EQ(Fake(a)->StartTurn, 7);
        EXPECT_EQ(Fake(a)->PlayerID, 3u);
        EXPECT_EQ(Fake(a)->Position, C2DVector(10, 20));
        EXPECT_TRUE(Fake(a)->Expires());
        EXPECT_EQ(m_Effects->LookupEntityByID(b), nullptr);
        ASSERT_NE(m_Effects->LookupEntityByID(c), nullptr);
        // The free slot before it does not shift the effect to another identifier.
        EXPECT_EQ(m_Effects->LookupEntityByID(c)->GetID(), c);
    }
}

// A saved effect whose position or orientation is no finite number is
// refused.
TEST_F(Effects, ReadingRefusesPlacementsThatAreNoFiniteNumber) {
    const uint32_t id = m_Effects->CreateEffect(0, C2DVector(10, 20), 1);
    CEffect* effect = m_Effects->LookupEntityByID(id);
    ASSERT_NE(effect, nullptr);
    // Six cases: each of the two values in X, in Y and in the orientation. Writing accepts them;
    // only reading refuses.
    for (const float value : {std::numeric_limits<float>::quiet_NaN(), std::numeric_limits<float>::infinity()}) {
        for (int field = 0; field < 3; ++field) {
            CEffect* saved = m_Effects->LookupEntityByID(id);
            const C2DVector position = saved->Position;
            const float orientation = saved->Orientation;
            if (field == 0) saved->Position.X = value;
            if (field == 1) saved->Position.Y = value;
            if (field == 2) saved->Orientation = value;
            Tw::CMemoryStream stream;
            {
                std::unique_ptr<Tw::ISerializationWriter> writer(
                    Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
                writer->BeginOfBlock("root", 1, 1, 0);
                saved->Serialize(writer.get(), 1);
                writer->EndOfBlock();
                writer->Finish();
            }
            // The good values go back before the read, so the bad one can only come from the
            // stream and the position check below means something.
            saved->Position = position;
            saved->Orientation = orientation;
            stream.SetPosition(0);
            std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
            reader->BeginOfBlock("root", 1, 1, 0);
            EXPECT_NE(Tw::Testing::MessageOf([&] { saved->Serialize(reader.get(), 1); }).find("no finite number"),
                      std::string::npos)
                << field << " " << value;
            // A refused read must leave the effect's position as it was.
            EXPECT_EQ(saved->Position, position);
        }
    }
}

}  // namespace EffectTest
