/*
 * Exercises slot assignment, geometry, reshaping and XML storage of a military formation, a list
 * of prioritised slots that soldiers occupy. The plain tests build formations with two small
 * helpers and compare slots by address or index, so they depend on the list order that each
 * operation leaves behind. The XML tests share a fixture that owns the ID managers for type and
 * style names. It wraps a body in a root block, reads it, and can write the result so that it can
 * be read again. Names registered by a first read stay in the managers until the test ends, so a
 * second read can be compared by numeric ID.
 */
#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <memory>
#include <string>

#include "EGameLogic/Props/MilitaryFormation.h"
#include "EGameLogic/StaticIDs/StaticID.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using EGL::C2DVector;
using EGL::CMilitaryFormation;
using SSlot = CMilitaryFormation::SSlot;

// Soldier 0 stands for nobody, so a slot made without a soldier counts as free to AssignSlot.
// Occupants in these tests therefore need a nonzero number.
SSlot MakeSlot(int32_t priority, C2DVector offset, int32_t soldier = 0, float orientation = 0.0f) {
    SSlot slot;
    slot.Priority = priority;
    slot.Offset = offset;
    slot.SoldierID = soldier;
    slot.Orientation = orientation;
    return slot;
}

// Replaces just the slot list; type, pathing, speed-up and orientation style keep the defaults of
// a new formation.
CMilitaryFormation MakeFormation(std::initializer_list<SSlot> slots) {
    CMilitaryFormation formation;
    formation.Slots = slots;
    return formation;
}

TEST(MilitaryFormation, AssignSlotPicksTheFirstBestFreeSlot) {
    CMilitaryFormation f = MakeFormation({MakeSlot(5, {0, 0}), MakeSlot(9, {1, 0}), MakeSlot(9, {2, 0})});
    SSlot* slot = f.AssignSlot(101);
    // Priorities are 5, 9, 9, and the earlier of the two nines wins. The check is fatal because
    // the next line dereferences the pointer. Comparing addresses works as long as assigning does
    // not resize the list.
    ASSERT_EQ(slot, &f.Slots[1]);
    EXPECT_EQ(slot->SoldierID, 101);
    // Asking again keeps the slot: the other 9 is not strictly higher.
    EXPECT_EQ(f.AssignSlot(101), &f.Slots[1]);
    // Soldier 102 gets the remaining 9 and 103 falls back to the 5, which uses up all three slots.
    EXPECT_EQ(f.AssignSlot(102), &f.Slots[2]);
    EXPECT_EQ(f.AssignSlot(103), &f.Slots[0]);
    EXPECT_EQ(f.AssignSlot(104), nullptr);  // no free slot left
    EXPECT_EQ(f.FindSlot(103), &f.Slots[0]);
    EXPECT_EQ(f.FindSlot(104), nullptr);
}

TEST(MilitaryFormation, AssignSlotMovesToAStrictlyHigherFreeSlot) {
    CMilitaryFormation f = MakeFormation({MakeSlot(3, {0, 0}, 7), MakeSlot(7, {1, 0}), MakeSlot(5, {2, 0})});
    // Soldier 7 already holds the slot of priority 3 while 7 and 5 are free. The move goes
    // straight to the best one and clears the old slot, so the soldier never stands in two places.
    SSlot* slot = f.AssignSlot(7);
    ASSERT_EQ(slot, &f.Slots[1]);
    EXPECT_EQ(f.Slots[1].SoldierID, 7);
    EXPECT_EQ(f.Slots[0].SoldierID, 0);
    EXPECT_EQ(f.Slots[2].SoldierID, 0);
    // A held slot with nothing better free stays.
    EXPECT_EQ(f.AssignSlot(7), &f.Slots[1]);

    f.ReleaseSlot(7);
    EXPECT_EQ(f.FindSlot(7), nullptr);
    EXPECT_TRUE(f.Slots[1].IsFree());
    f.ReleaseSlot(12345);  // not on the formation: nothing happens
}

TEST(MilitaryFormation, MaxPrioritySortAndTypeFlags) {
    CMilitaryFormation empty;
    // With no slots the result is the lowest 32-bit value, so no real priority can compare below
    // it.
    EXPECT_EQ(empty.GetMaxPriority(), INT32_MIN);
    CMilitaryFormation f =
        MakeFormation({MakeSlot(-4, {0, 0}), MakeSlot(12, {0, 0}, 5), MakeSlot(2, {0, 0}), MakeSlot(1, {0, 0}, 6)});
    // Occupied slots count too: the 12 belongs to the slot held by soldier 5.
    EXPECT_EQ(f.GetMaxPriority(), 12);

    // The occupied slots start at indices 1 and 3 and must end up in front. The order inside each
    // half is left unchecked here.
    f.SortOccupiedFirst();
    ASSERT_EQ(f.Slots.size(), 4u);
    EXPECT_FALSE(f.Slots[0].IsFree());
    EXPECT_FALSE(f.Slots[1].IsFree());
    EXPECT_TRUE(f.Slots[2].IsFree());
    EXPECT_TRUE(f.Slots[3].IsFree());

    EXPECT_FALSE(f.HasFormationType());
    f.SetDynamic();
    EXPECT_EQ(f.FormationType, EGL::FORMATION_TYPE_DYNAMIC.GetID());
    // Pins the numeric value as well as the constant, so renumbering the dynamic type would fail
    // here.
    EXPECT_EQ(f.FormationType, 1u);
    EXPECT_TRUE(f.HasFormationType());
}

TEST(MilitaryFormation, CentreAndRadiusOfTheOffsetBox) {
    CMilitaryFormation f = MakeFormation({MakeSlot(0, {-100, -50}), MakeSlot(0, {-40, -10}), MakeSlot(0, {-70, -90})});
    const C2DVector centre = f.GetCentre();
    // The box runs from -100 to -40 in X and from -90 to -10 in Y, so its middle is (-70, -50).
    // All coordinates are negative, which would expose a maximum that wrongly started at 0.
    EXPECT_FLOAT_EQ(centre.X, -70.0f);
    EXPECT_FLOAT_EQ(centre.Y, -50.0f);
    C2DVector out;
    // The radius is half the diagonal of the box: sqrt(60² + 80²) / 2 = 50.
    EXPECT_FLOAT_EQ(f.GetCentreAndRadius(out), 50.0f);  // box 60 x 80
    EXPECT_EQ(out, centre);

    // Without slots: the origin and radius 0, not the running extremes.
    CMilitaryFormation empty;
    // Starts away from the origin so that the check below proves the output is overwritten even
    // when there are no slots.
    C2DVector emptyCentre(9, 9);
    EXPECT_EQ(empty.GetCentreAndRadius(emptyCentre), 0.0f);
    EXPECT_EQ(emptyCentre, C2DVector(0, 0));
    EXPECT_EQ(empty.GetCentre(), C2DVector(0, 0));
}

TEST(MilitaryFormation, ToWorldAndToLocalRoundTrip) {
    CMilitaryFormation f =
        MakeFormation({MakeSlot(0, {0, 0}), MakeSlot(0, {100, 0}), MakeSlot(0, {-250, 75.5f}), MakeSlot(0, {3, -400})});
    const CMilitaryFormation original = f;
    const C2DVector position(12000, 3400);
    const float angle = 1.1f;
    f.ToWorld(position, angle);
    // Exact equality is possible because a zero offset stays zero under rotation, and adding the
    // position then brings no rounding.
    EXPECT_EQ(f.Slots[0].Offset, position);  // the centre slot lands on the position
    // Offsets are rotated first and moved afterwards: (100, 0) becomes 100·cos and 100·sin of the
    // angle, plus the position. Floats near 12000 are about 0.001 apart, hence the tolerance of
    // 0.01.
    EXPECT_NEAR(f.Slots[1].Offset.X, 12000 + 100 * std::cos(1.1), 0.01);
    EXPECT_NEAR(f.Slots[1].Offset.Y, 3400 + 100 * std::sin(1.1), 0.01);
    // Undoes ToWorld only when given the same position and angle, since the move must be
    // subtracted before rotating back.
    f.ToLocal(position, angle);
    for (size_t i = 0; i < f.Slots.size(); ++i) {
        EXPECT_NEAR(f.Slots[i].Offset.X, original.Slots[i].Offset.X, 0.01f) << i;
        EXPECT_NEAR(f.Slots[i].Offset.Y, original.Slots[i].Offset.Y, 0.01f) << i;
    }
    EXPECT_EQ(f.Slots[0].Offset, C2DVector(0, 0));
}

TEST(MilitaryFormation, CopyFromGrowsButKeepsExtraSlots) {
    CMilitaryFormation source = MakeFormation({MakeSlot(4, {1, 1}, 9), MakeSlot(5, {2, 2})});
    source.FormationType = 7;
    source.UsePathing = true;
    source.OrientationStyle = 1;
    CMilitaryFormation shorter;
    // The empty formation grows to the two source slots, and the soldiers are copied along with
    // the geometry and the settings.
    shorter.CopyFrom(source);
    ASSERT_EQ(shorter.Slots.size(), 2u);
    EXPECT_EQ(shorter.Slots[0].SoldierID, 9);
    EXPECT_EQ(shorter.FormationType, 7u);
    EXPECT_TRUE(shorter.UsePathing);
    EXPECT_EQ(shorter.OrientationStyle, 1u);

    CMilitaryFormation longer = MakeFormation({MakeSlot(0, {0, 0}), MakeSlot(0, {0, 0}), MakeSlot(8, {3, 3}, 77)});
    longer.CopyFrom(source);
    // The first two slots are overwritten. The third lies beyond the source's two and keeps
    // soldier 77 and priority 8, so copying never shortens the list.
    ASSERT_EQ(longer.Slots.size(), 3u);
    EXPECT_EQ(longer.Slots[1].Priority, 5);
    EXPECT_EQ(longer.Slots[2].SoldierID, 77);
    EXPECT_EQ(longer.Slots[2].Priority, 8);
}

TEST(MilitaryFormation, ReshapePairsNearestSlotsAndKeepsSoldiers) {
    CMilitaryFormation target = MakeFormation({MakeSlot(1, {1, 0}, 0, 0.1f), MakeSlot(2, {100, 0}, 0, 0.2f)});
    target.FormationType = 3;
    target.UseSpeedUp = true;

    // Reference at the origin: the slot at 0 picks first and takes (1, 0).
    CMilitaryFormation f = MakeFormation({MakeSlot(9, {2, 0}, 22), MakeSlot(9, {0, 0}, 11)});
    // Slots choose in order of their distance to the reference, here 0 for soldier 11 and 2 for
    // soldier 22. Each takes the free target slot nearest to its own offset, so 22 is left with
    // (100, 0) although (1, 0) is closer to it. The list ends up in choosing order, which puts
    // soldier 11 at index 0.
    f.Reshape(target, C2DVector(0, 0));
    EXPECT_EQ(f.FormationType, 3u);
    EXPECT_TRUE(f.UseSpeedUp);
    ASSERT_EQ(f.Slots.size(), 2u);
    EXPECT_EQ(f.Slots[0].SoldierID, 11);
    EXPECT_EQ(f.Slots[0].Offset, C2DVector(1, 0));
    // Priority, offset and orientation come from the target; the soldier is what the old slot
    // contributes.
    EXPECT_EQ(f.Slots[0].Priority, 1);
    EXPECT_FLOAT_EQ(f.Slots[0].Orientation, 0.1f);
    EXPECT_EQ(f.Slots[1].SoldierID, 22);
    EXPECT_EQ(f.Slots[1].Offset, C2DVector(100, 0));

    // Reference at 2: the slot at 2 picks first and takes (1, 0) instead.
    CMilitaryFormation g = MakeFormation({MakeSlot(9, {2, 0}, 22), MakeSlot(9, {0, 0}, 11)});
    // The distances to the reference are now 0 for soldier 22 and 2 for soldier 11, so both the
    // choice and the resulting list order swap.
    g.Reshape(target, C2DVector(2, 0));
    EXPECT_EQ(g.Slots[0].SoldierID, 22);
    EXPECT_EQ(g.Slots[0].Offset, C2DVector(1, 0));
    EXPECT_EQ(g.Slots[1].SoldierID, 11);
    EXPECT_EQ(g.Slots[1].Offset, C2DVector(100, 0));
}

TEST(MilitaryFormation, ReshapeKeepsTheListOrderAmongEqualDistances) {
    // Forty slots on one spot meet forty on another: every distance ties,
    // so the slots choose in list order and take the new slots in theirs.
    CMilitaryFormation f;
    CMilitaryFormation target;
    // Common std::sort implementations handle short ranges with an insertion sort that happens to
    // keep ties in order. Forty entries are enough for an unstable sort to show itself.
    for (int32_t i = 1; i <= 40; ++i) {
        f.Slots.push_back(MakeSlot(0, {5, 5}, i));
        target.Slots.push_back(MakeSlot(i, {7, 7}));
    }
    f.Reshape(target, C2DVector(0, 0));
    ASSERT_EQ(f.Slots.size(), 40u);
    for (int32_t i = 0; i < 40; ++i) {
        EXPECT_EQ(f.Slots[static_cast<size_t>(i)].SoldierID, i + 1);
        EXPECT_EQ(f.Slots[static_cast<size_t>(i)].Priority, i + 1);
    }
}

TEST(MilitaryFormation, ReshapeWithUnequalSlotCountsPairsTheSmallerNumber) {
    CMilitaryFormation two = MakeFormation({MakeSlot(1, {10, 0}), MakeSlot(2, {20, 0})});
    CMilitaryFormation three =
        MakeFormation({MakeSlot(0, {50, 0}, 3), MakeSlot(0, {0, 0}, 1), MakeSlot(0, {11, 0}, 2)});
    // Distances to the origin are 50, 0 and 11, so soldiers 1, 2 and 3 choose in that order.
    // Soldier 1 takes 10; soldier 2 at 11 would prefer it too but must take 20; soldier 3 finds
    // nothing left and goes last.
    three.Reshape(two, C2DVector(0, 0));
    ASSERT_EQ(three.Slots.size(), 3u);
    EXPECT_EQ(three.Slots[0].SoldierID, 1);
    EXPECT_EQ(three.Slots[0].Offset, C2DVector(10, 0));
    EXPECT_EQ(three.Slots[1].SoldierID, 2);
    EXPECT_EQ(three.Slots[1].Offset, C2DVector(20, 0));
    EXPECT_EQ(three.Slots[2].SoldierID, 3);  // unpaired: keeps its geometry
    EXPECT_EQ(three.Slots[2].Offset, C2DVector(50, 0));

    CMilitaryFormation one = MakeFormation({MakeSlot(0, {19, 0}, 4)});
    // From 19 the target slots are 9 and 1 away, so the second is taken. The list stays at one
    // slot: surplus target slots are not added.
    one.Reshape(two, C2DVector(0, 0));
    ASSERT_EQ(one.Slots.size(), 1u);
    EXPECT_EQ(one.Slots[0].Offset, C2DVector(20, 0));
    EXPECT_EQ(one.Slots[0].Priority, 2);
    EXPECT_EQ(one.Slots[0].SoldierID, 4);

    CMilitaryFormation none;
    // An empty target offers no pairs, so the slot keeps its geometry.
    one.Reshape(none, C2DVector(0, 0));
    EXPECT_EQ(one.Slots[0].Offset, C2DVector(20, 0));
    one.Reshape(one, C2DVector(0, 0));  // with itself: unchanged
    EXPECT_EQ(one.Slots[0].Offset, C2DVector(20, 0));
}

// XML form.
class MilitaryFormationXml : public ::testing::Test {
protected:
    // GoogleTest builds a new fixture object for each test, so names registered in one test do not
    // reach the next. Serialization finds both managers through their keys.
    Tw::CIDManager m_Types{EGL::kFormationTypeIDManagerKey, "FormationTypes"};
    Tw::CIDManager m_Styles{EGL::kFormationOrientationStyleIDManagerKey, "FormationOrientationStyles"};

    // A parse error leaves as an exception, which the failure tests rely on. The stream is
    // declared before the reader so that it outlives it.
    EGL::CMilitaryFormations Read(const std::string& body) {
        const std::string xml = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + body + "</root>";
        Tw::CMemoryStream stream;
        stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        EGL::CMilitaryFormations formations;
        formations.Formations.resize(3);  // reading clears the list first
        reader->BeginOfBlock("root", 1, 1, 0);
        formations.Serialize(reader.get(), 1);
        reader->EndOfBlock();
        return formations;
    }

    // Returns just the text between the root tags, because Read adds its own header and root
    // block. The parameter is not const since the same Serialize call also serves reading.
    std::string Write(EGL::CMilitaryFormations& formations) {
        Tw::CMemoryStream stream;
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        formations.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
        std::string xml(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
        const size_t start = xml.find("<root>");
        const size_t end = xml.rfind("</root>");
        // The 6 is the length of "<root>", so this relies on the writer giving that tag no
        // attributes.
        return xml.substr(start + 6, end - start - 6);
    }
};

TEST_F(MilitaryFormationXml, ReadsRegistersNamesAndRoundTrips) {
    // Takes ID 0 before the read, so that a newly registered name such as "Wedge" gets a nonzero
    // ID.
    m_Types.RegisterID("__Null__", 0);
    const std::string body =
        "<FormationList>"
        " <Formation><FormationType>Wedge</FormationType><UsePathing>false</UsePathing>"
        "  <OrientationStyle>OrientationFree</OrientationStyle>"
        "  <SlotList>"
        "   <Slot><Priority>5</Priority><Offset><X>-100</X><Y>50.5</Y></Offset><Orientation>90</Orientation></Slot>"
        "   <Slot><Offset><X>3</X></Offset><SoldierID>17</SoldierID></Slot>"
        "  </SlotList></Formation>"
        " <Formation><FormationType>Line</FormationType><SlotList/></Formation>"
        "</FormationList>";
    EGL::CMilitaryFormations formations = Read(body);
    ASSERT_EQ(formations.Formations.size(), 2u);
    const CMilitaryFormation& wedge = formations.Formations[0];
    EXPECT_EQ(wedge.FormationType, m_Types.GetIDByName("Wedge"));
    EXPECT_NE(wedge.FormationType, 0u);
    EXPECT_FALSE(wedge.UsePathing);
    EXPECT_TRUE(wedge.UseSpeedUp);  // left out
    EXPECT_EQ(wedge.OrientationStyle, m_Styles.GetIDByName("OrientationFree"));
    ASSERT_EQ(wedge.Slots.size(), 2u);
    EXPECT_EQ(wedge.Slots[0].Priority, 5);
    EXPECT_EQ(wedge.Slots[0].Offset, C2DVector(-100, 50.5f));
    // The XML holds degrees and the slot holds radians: 90 becomes pi / 2, about 1.5708.
    EXPECT_NEAR(wedge.Slots[0].Orientation, 3.1415927f / 2, 1e-6f);
    // The second slot omits priority, orientation and the Y of its offset; each of them reads as
    // 0.
    EXPECT_EQ(wedge.Slots[1].Priority, 0);
    EXPECT_EQ(wedge.Slots[1].SoldierID, 17);
    EXPECT_EQ(wedge.Slots[1].Offset, C2DVector(3, 0));
    EXPECT_EQ(wedge.Slots[1].Orientation, 0.0f);
    EXPECT_TRUE(formations.Formations[1].Slots.empty());
    // A formation that names none of them walks with paths, catches up and
    // turns its soldiers with their slots.
    EXPECT_TRUE(formations.Formations[1].UsePathing);
    EXPECT_TRUE(formations.Formations[1].UseSpeedUp);
    EXPECT_EQ(formations.Formations[1].OrientationStyle, 1u);

    // Written and read again: the same formations, the angle in degrees.
    const std::string written = Write(formations);
    // The search text ends at "9.0" because the number is written in exponent form. An angle left
    // in radians would start with 1.5 instead.
    EXPECT_NE(written.find("<Orientation>9.0"), std::string::npos) << written;
    EGL::CMilitaryFormations again = Read(written);
    ASSERT_EQ(again.Formations.size(), 2u);
    EXPECT_EQ(again.Formations[0].FormationType, wedge.FormationType);
    ASSERT_EQ(again.Formations[0].Slots.size(), 2u);
    EXPECT_EQ(again.Formations[0].Slots[0].Offset, wedge.Slots[0].Offset);
    EXPECT_NEAR(again.Formations[0].Slots[0].Orientation, wedge.Slots[0].Orientation, 1e-6f);
    EXPECT_EQ(again.Formations[0].Slots[1].SoldierID, 17);
}

TEST_F(MilitaryFormationXml, MissingRequiredPartsFail) {
    const char* bad[] = {
        "",                                                                                        // no FormationList
        "<FormationList><Formation><SlotList/></Formation></FormationList>",                       // no FormationType
        "<FormationList><Formation><FormationType>A</FormationType></Formation></FormationList>",  // no SlotList
        "<FormationList><Formation><FormationType>A</FormationType><SlotList><Slot><Priority>1</Priority></Slot>"
        "</SlotList></Formation></FormationList>",  // slot without Offset
        "<FormationList><Formation><FormationType>A</FormationType><SlotList><Slot><Offset/>"
        "<Orientation>east</Orientation></Slot></SlotList></Formation></FormationList>",  // bad angle
    };
    // All bodies go through this one line, so the body is printed to tell which of them failed to
    // throw.
    for (const char* body : bad) EXPECT_THROW(Read(body), Tw::CException) << body;
}

// Known names still resolve after Lock, but reading can no longer add one. "Known" therefore has
// to be registered before the lock.
TEST_F(MilitaryFormationXml, LockedTypeManagerRefusesNewNames) {
    m_Types.RegisterID("Known");
    m_Types.Lock();
    EXPECT_NO_THROW(
        Read("<FormationList><Formation><FormationType>Known</FormationType><SlotList/></Formation>"
             "</FormationList>"));
    EXPECT_THROW(Read("<FormationList><Formation><FormationType>Unknown</FormationType><SlotList/></Formation>"
                      "</FormationList>"),
                 Tw::CException);
}

}  // namespace
