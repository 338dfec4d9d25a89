// Feeds arbitrary bytes to the readers of the military buildings' behaviors:
// the first byte chooses the weapon-slot props of a building type (0), a
// building's saved slots (1), the trap slots (2), the trap props (3), the
// barrack props (4) and saved state (5), the foundry props (6) and saved
// state (7), or the ammunition filler props (8) and saved state (9) and the
// ammunition cart props (10) and saved state (11); the rest is the "root"
// block in any serialized form.  Whatever reads is written in the XML
// and the binary form and must read back the same.  Bad input must end in
// Tw::CException, never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "EGameLogic/Military/AmmunitionCartBehavior.h"
#include "EGameLogic/Military/AmmunitionFillerBehavior.h"
#include "EGameLogic/Military/BarrackBehavior.h"
#include "EGameLogic/Military/FoundryBehavior.h"
#include "EGameLogic/Military/TrapBehavior.h"
#include "EGameLogic/Military/WeaponSlotBehavior.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "FuzzSupport.h"
#include "SampleTypeData.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// The overloads of this name are what decides whether an object survived being written and read
// again. They compare members one by one, and some also demand a valid range, so false can mean
// either a changed value or one the reader had to refuse.
bool WeaponSlotsFuzzSame(const EGL::CWeaponSlotBehaviorProps& a, const EGL::CWeaponSlotBehaviorProps& b) {
    // The sizes must agree before the loop, which indexes both lists by the length of the first.
    if (a.WeaponSlots.size() != b.WeaponSlots.size()) return false;
    for (size_t i = 0; i < a.WeaponSlots.size(); ++i) {
        const auto& x = a.WeaponSlots[i];
        const auto& y = b.WeaponSlots[i];
        // A NaN is unequal to itself, so x != x is true just for NaN. Without that second arm, a
        // NaN offset that reads back as NaN would count as a difference. Two NaNs match whatever
        // their bits, and so do 0.0 and -0.0.
        const bool sameFloats = (x.OffsetX == y.OffsetX || (x.OffsetX != x.OffsetX && y.OffsetX != y.OffsetX)) &&
                                (x.OffsetY == y.OffsetY || (x.OffsetY != x.OffsetY && y.OffsetY != y.OffsetY)) &&
                                (x.OffsetHeight == y.OffsetHeight ||
                                 (x.OffsetHeight != x.OffsetHeight && y.OffsetHeight != y.OffsetHeight));
        // The type lists are compared in order, so the same types in another sequence count as a
        // change.
        if (!sameFloats || x.CreateOnCompletionWeaponType != y.CreateOnCompletionWeaponType ||
            x.DeliverWorkerType != y.DeliverWorkerType || x.DeliverTL != y.DeliverTL ||
            x.WeaponTypes != y.WeaponTypes || x.ConstructionTypes != y.ConstructionTypes) {
            return false;
        }
    }
    return true;
}

bool WeaponSlotsFuzzSame(const EGL::CWeaponSlotBehavior& a, const EGL::CWeaponSlotBehavior& b) {
    return a.WeaponTypes == b.WeaponTypes && a.Weapons == b.Weapons;
}

bool WeaponSlotsFuzzSame(const EGL::CTrapBehaviorProps& a, const EGL::CTrapBehaviorProps& b) {
    // Equal values or two NaNs pass; a NaN against a number fails. The target position comes from
    // the input, so both coordinates need this.
    const auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    return a.IsInvulnerable == b.IsInvulnerable && same(a.TargetPosition.X, b.TargetPosition.X) &&
           same(a.TargetPosition.Y, b.TargetPosition.Y) && a.TrapEffectType == b.TrapEffectType &&
           a.DefaultModeIsAutomatic == b.DefaultModeIsAutomatic;
}

// Task lists must match exactly and in order; the training time alone is given the NaN exception.
bool WeaponSlotsFuzzSame(const EGL::CBarrackBehaviorProperties& a, const EGL::CBarrackBehaviorProperties& b) {
    return a.TrainingTaskLists == b.TrainingTaskLists && a.LeaveTaskList == b.LeaveTaskList &&
           (a.TrainingTime == b.TrainingTime || (a.TrainingTime != a.TrainingTime && b.TrainingTime != b.TrainingTime));
}

bool WeaponSlotsFuzzSame(const EGL::CBarrackBehavior& a, const EGL::CBarrackBehavior& b) {
    return a.IsAutoFillActive == b.IsAutoFillActive;
}

bool WeaponSlotsFuzzSame(const EGL::CFoundryBehaviorProperties& a, const EGL::CFoundryBehaviorProperties& b) {
    // As with the weapon slots, equal lengths are required first so that the index stays inside
    // both lists.
    if (a.CannonInfos.size() != b.CannonInfos.size()) return false;
    for (size_t i = 0; i < a.CannonInfos.size(); ++i) {
        if (a.CannonInfos[i].Cannon != b.CannonInfos[i].Cannon || a.CannonInfos[i].TaskList != b.CannonInfos[i].TaskList) {
            return false;
        }
    }
    return true;
}

bool WeaponSlotsFuzzSame(const EGL::CFoundryBehavior& a, const EGL::CFoundryBehavior& b) {
    // Equality alone would accept a bad value that is stored faithfully: a progress of 101 reads
    // back as 101. The range test makes that fail too, so the reader must keep progress within 0
    // to 100. Testing b is enough, as a has just been found equal to it.
    return a.OrderedType == b.OrderedType && a.Progress == b.Progress && b.Progress >= 0 && b.Progress <= 100;
}

// The range gets no NaN exception here: a NaN is neither equal to itself nor >= 0, so it fails
// this comparison, as does a negative range. The reader has to keep both out.
bool WeaponSlotsFuzzSame(const EGL::CAmmunitionFillerBehaviorProps& a, const EGL::CAmmunitionFillerBehaviorProps& b) {
    // The cooldown is held in whole turns: once read it reads back the same.
    return a.TargetCategory == b.TargetCategory && a.AmmunitionType == b.AmmunitionType &&
           a.AmmunitionAmount == b.AmmunitionAmount && a.CooldownTurns == b.CooldownTurns &&
           a.RefillingRange == b.RefillingRange && b.RefillingRange >= 0.0f;
}

bool WeaponSlotsFuzzSame(const EGL::CAmmunitionFillerBehavior& a, const EGL::CAmmunitionFillerBehavior& b) {
    const EGL::CAdaptiveSearchRange& x = a.TargetSearchRange;
    const EGL::CAdaptiveSearchRange& y = b.TargetSearchRange;
    // An amount of -1 is the lowest one accepted; -2 fails even when it reads back as -2. The
    // search ranges are compared by their number, not by their values, so a changed range of the
    // same count goes unnoticed here.
    return a.TargetID == b.TargetID && a.AmmunitionAmount == b.AmmunitionAmount && b.AmmunitionAmount >= -1 &&
           x.LastSearchTurn == y.LastSearchTurn && x.RangeIndex == y.RangeIndex &&
           x.GetRanges().size() == y.GetRanges().size();
}

bool WeaponSlotsFuzzSame(const EGL::CAmmunitionCartBehavior& a, const EGL::CAmmunitionCartBehavior& b) {
    const auto same = [](float x, float y) { return x == y || (x != x && y != y); };
    // The casts pick the filler overload for the shared members. Without them the call would
    // choose this very overload again and recurse without end.
    return WeaponSlotsFuzzSame(static_cast<const EGL::CAmmunitionFillerBehavior&>(a),
                               static_cast<const EGL::CAmmunitionFillerBehavior&>(b)) &&
           same(a.TargetPos.X, b.TargetPos.X) && same(a.TargetPos.Y, b.TargetPos.Y);
}

// Every comparison overload must be declared above this template. The compared types live in
// another namespace, so argument-dependent lookup would not find an overload added further down.
template <class T>
void WeaponSlotsFuzzRead(const uint8_t* data, size_t size) {
    // A refused block ends the run here, before any comparison. The second object starts from its
    // defaults, so a member that is not stored shows up as a difference if the comparison covers
    // it.
    T object;
    if (!TwFuzz::ReadRootBlock(data, size, object)) return;
    T again;
    TwFuzz::RootBlockRoundTrip(object, again, [](const T& a, const T& b) { return WeaponSlotsFuzzSame(a, b); });
}

// The kind goes in as a one-character string, since '\0' is a valid kind and would end a C string
// at once. The resulting layout, kind byte and then block, is the one the test entry takes apart.
void WeaponSlotsFuzzSeed(const char* folder, const std::string& name, char kind, const std::string& block) {
    TwFuzz::WriteSeed(folder, name, std::string(1, kind) + block);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The sample types give the names the readers look up.
    static GGlue::CGluePropsMgr* typeData = new GGlue::CGluePropsMgr();
    // Static like the type data, so both outlive this call and remain in place for the inputs that
    // follow.
    static EGL::SGameLogicInit init{};
    // This has to come before the seeds, whose lambdas turn names into IDs through the registered
    // ID managers.
    TwFuzz::LoadSampleTypeData(*typeData, init);
    if (const char* folder = TwFuzz::SeedFolder()) {
        const auto type = [](const char* name) { return Tw::GetIDManagerByKey(0x68D5322Du)->GetIDByName(name); };
        EGL::CWeaponSlotBehaviorProps props;
        EGL::CWeaponSlotBehaviorProps::SSlot slot;
        slot.OffsetX = -150.0f;
        slot.OffsetHeight = 600.0f;
        slot.CreateOnCompletionWeaponType = type("U_TowerBallista");
        slot.DeliverWorkerType = type("U_SiegeEngineBuilder");
        slot.DeliverTL = Tw::GetIDManagerByKey(0x044356DDu)->GetIDByName("TL_DELIVER_WEAPON");
        slot.WeaponTypes = {type("U_TowerBallista"), type("U_MilitaryBallista")};
        slot.ConstructionTypes = {type("U_TowerBallistaKit")};
        // Two equal slots and one left at its defaults cover repeated entries as well as empty
        // type lists.
        props.WeaponSlots = {slot, slot, EGL::CWeaponSlotBehaviorProps::SSlot()};
        EGL::CWeaponSlotBehavior slots;
        // The middle slot is empty in both lists, while the last holds weapon 23 with type 0, so
        // the seed includes uneven pairs.
        slots.WeaponTypes = {type("U_TowerBallista"), 0, 0};
        slots.Weapons = {17, 0, 23};
        EGL::CTrapSlotBehavior traps;
        traps.WeaponTypes = {type("U_MilitaryTrap")};
        traps.Weapons = {5};
        EGL::CTrapBehaviorProps trap;
        trap.TargetPosition = EGL::C2DVector(0.0f, -600.0f);
        trap.DefaultModeIsAutomatic = true;
        trap.IsInvulnerable = true;
        const auto list = [](const char* name) { return Tw::GetIDManagerByKey(0x044356DDu)->GetIDByName(name); };
        EGL::CBarrackBehaviorProperties barrack;
        barrack.TrainingTaskLists = {list("TL_BARRACKS_TRAINING_1"), list("TL_BARRACKS_TRAINING_2"),
                                     list("TL_BARRACKS_TRAINING_3")};
        barrack.LeaveTaskList = list("TL_LEAVE_BUILDING");
        barrack.TrainingTime = 12.5f;
        EGL::CBarrackBehavior training;
        training.IsAutoFillActive = false;
        EGL::CFoundryBehaviorProperties foundryProps;
        // The second cannon has task list 0, so an entry without a named task list is stored too.
        foundryProps.CannonInfos = {{type("U_MilitaryCatapult"), list("TL_LEAVE_FOUNDRY")}, {type("U_MilitaryBallista"), 0}};
        EGL::CFoundryBehavior foundry;
        foundry.OrderedType = type("U_MilitaryCatapult");
        foundry.Progress = 42;
        EGL::CAmmunitionFillerBehaviorProps fillerProps;
        // The comparison of the props sets no lower limit on this amount; the limit of -1 applies
        // to the saved state.
        fillerProps.AmmunitionAmount = -1;
        fillerProps.CooldownTurns = 3;
        fillerProps.RefillingRange = 2500.0f;
        EGL::CAmmunitionFillerBehavior filler;
        filler.TargetSearchRange.SetMinSearchFrequency(1);
        filler.TargetSearchRange.SetMinRange(125.0f);
        EGL::CAmmunitionCartBehaviorProps ammunitionProps;
        ammunitionProps.TargetCategory = Tw::GetIDManagerByKey(EGL::kEntityCategoriesIDManagerKey)->GetIDByName("Military");
        ammunitionProps.AmmunitionType = Tw::GetIDManagerByKey(EGL::kGoodsIDManagerKey)->GetIDByName("G_TorchAmmunition");
        ammunitionProps.AmmunitionAmount = 20;
        ammunitionProps.CooldownTurns = 50;
        ammunitionProps.RefillingRange = 1000.0f;
        EGL::CAmmunitionCartBehavior cart;
        cart.TargetID = 31;
        cart.AmmunitionAmount = 7;
        cart.TargetSearchRange.SetMinSearchFrequency(1);
        cart.TargetSearchRange.SetMinRange(100.0f);
        cart.TargetSearchRange.LastSearchTurn = 120;
        cart.TargetPos = EGL::C2DVector(4200.0f, 3900.0f);
        // Each form gets one seed for each of the twelve kinds, with the mode in the name so that
        // the forms do not overwrite each other. The kind characters must stay in step with the
        // branches of the test entry.
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            WeaponSlotsFuzzSeed(folder, "barrackprops" + m, '\4', TwFuzz::WriteRootBlock(barrack, mode));
            WeaponSlotsFuzzSeed(folder, "barrack" + m, '\5', TwFuzz::WriteRootBlock(training, mode));
            WeaponSlotsFuzzSeed(folder, "foundryprops" + m, '\6', TwFuzz::WriteRootBlock(foundryProps, mode));
            WeaponSlotsFuzzSeed(folder, "foundry" + m, '\7', TwFuzz::WriteRootBlock(foundry, mode));
            // Kinds from 8 on are written in hexadecimal, because 8 and 9 are not octal digits.
            WeaponSlotsFuzzSeed(folder, "fillerprops" + m, '\x08',
                                TwFuzz::WriteRootBlock(fillerProps, mode));
            WeaponSlotsFuzzSeed(folder, "filler" + m, '\x09',
                                TwFuzz::WriteRootBlock(filler, mode));
            WeaponSlotsFuzzSeed(folder, "cartprops" + m, '\x0A', TwFuzz::WriteRootBlock(ammunitionProps, mode));
            WeaponSlotsFuzzSeed(folder, "cart" + m, '\x0B', TwFuzz::WriteRootBlock(cart, mode));
            WeaponSlotsFuzzSeed(folder, "props" + m, '\0', TwFuzz::WriteRootBlock(props, mode));
            WeaponSlotsFuzzSeed(folder, "slots" + m, '\1', TwFuzz::WriteRootBlock(slots, mode));
            WeaponSlotsFuzzSeed(folder, "traps" + m, '\2', TwFuzz::WriteRootBlock(traps, mode));
            WeaponSlotsFuzzSeed(folder, "trap" + m, '\3', TwFuzz::WriteRootBlock(trap, mode));
        }
        // Seed writing is a run of its own: the process ends before any input is tried.
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // At least one byte is needed for the kind; the upper limit is 262,144 bytes, the kind
    // included.
    if (size < 1 || size > (1u << 18)) return 0;
    // Any byte gives a kind: 4 and 52 both choose the barrack props, as 52 = 4 * 12 + 4. A new
    // kind needs a larger divisor, a branch below and a seed.
    const uint8_t kind = data[0] % 12;
    ++data;
    // The size may now be 0, so an input of one byte hands an empty block to the reader.
    --size;
    if (kind == 0) {
        WeaponSlotsFuzzRead<EGL::CWeaponSlotBehaviorProps>(data, size);
    } else if (kind == 1) {
        WeaponSlotsFuzzRead<EGL::CWeaponSlotBehavior>(data, size);
    } else if (kind == 2) {
        EGL::CTrapSlotBehavior object;
        if (!TwFuzz::ReadRootBlock(data, size, object)) return 0;
        EGL::CTrapSlotBehavior again;
        // The parameters take both trap objects as weapon slot behaviors, so the comparison covers
        // the two lists of that type and nothing the trap type may add.
        TwFuzz::RootBlockRoundTrip(object, again, [](const EGL::CWeaponSlotBehavior& a, const EGL::CWeaponSlotBehavior& b) {
            return WeaponSlotsFuzzSame(a, b);
        });
    } else if (kind == 3) {
        WeaponSlotsFuzzRead<EGL::CTrapBehaviorProps>(data, size);
    } else if (kind == 4) {
        WeaponSlotsFuzzRead<EGL::CBarrackBehaviorProperties>(data, size);
    } else if (kind == 5) {
        WeaponSlotsFuzzRead<EGL::CBarrackBehavior>(data, size);
    } else if (kind == 6) {
        WeaponSlotsFuzzRead<EGL::CFoundryBehaviorProperties>(data, size);
    } else if (kind == 7) {
        WeaponSlotsFuzzRead<EGL::CFoundryBehavior>(data, size);
    } else if (kind == 8) {
        WeaponSlotsFuzzRead<EGL::CAmmunitionFillerBehaviorProps>(data, size);
    } else if (kind == 9) {
        WeaponSlotsFuzzRead<EGL::CAmmunitionFillerBehavior>(data, size);
    } else if (kind == 10) {
        // The cart props have no overload of their own and are compared as filler props, including
        // the demand for a range that is not negative.
        WeaponSlotsFuzzRead<EGL::CAmmunitionCartBehaviorProps>(data, size);
    } else {
        // Only kind 11 is left here, given the remainder taken above.
        WeaponSlotsFuzzRead<EGL::CAmmunitionCartBehavior>(data, size);
    }
    return 0;
}
