// Feeds arbitrary bytes to the readers of the behavior props that entity
// type files hold: the places of a multiple-slot behavior, the props of a
// knight's good ability, the props of a stock, a worker's carts, a well, a
// death sequence with its corpse models, a theatre with its plays, an
// entertainer cart with its effects, a knight's ranged effect ability, the
// props of a knight's plunder, convert, tribute or torch ability with the
// saved state of that ability and of a heal ability, a guardable entity, and an entity discovered in the fog of war with its
// stored state, each in its own block.  Whatever reads is
// written in the XML and the binary form and must read back the same.
// Bad input must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Buildings/WellBehavior.h"
#include "EGameLogic/Civil/DiscoveredInFogOfWarBehavior.h"
#include "EGameLogic/Civil/EntertainerBehaviorProps.h"
#include "EGameLogic/Civil/GoodMerchantBehavior.h"
#include "EGameLogic/Civil/GuardableBehavior.h"
#include "EGameLogic/Civil/ReplaceableBuildingBehavior.h"
#include "EGameLogic/Civil/StockBehaviorProps.h"
#include "EGameLogic/Entities/BehaviorDying.h"
#include "EGameLogic/Entities/WorkerVariableCart.h"
#include "EGameLogic/Knights/KnightGoodAbility.h"
#include "EGameLogic/Knights/KnightMiscAbility.h"
#include "EGameLogic/Knights/RangedEffectAbility.h"
#include "EGameLogic/Military/AttachableWarMachineBehavior.h"
#include "EGameLogic/Props/AbilityAndSlotBehaviorProps.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/Props/MilitaryFormation.h"
#include "EGameLogic/Props/ModelSet.h"
#include "EGameLogic/Settlers/TheatreBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// This key and the next stand here as plain numbers because LLVMFuzzerInitialize lists them beside
// the keys it takes from EGL. An ID manager must exist under each of them before the first input
// is read or the first seed is written.
constexpr uint32_t kAnimationsKey = 0xA0773D5Du;
constexpr uint32_t kHeroAbilitiesKey = 0xC8B72CBDu;

// Holds one object for each block inside "root", declared in the order in which
// BehaviorPropsFuzzSerialize visits them. Each read starts with a newly built state, so a member
// that the input doesn't set keeps the value its constructor gave it and nothing carries over from
// an earlier run.
struct SBehaviorPropsFuzzState {
    EGL::CMultipleSlotBehaviorProps Slots;
    EGL::CKnightGoodAbilityProps Ability;
    EGL::CStockBehaviorProps Stock;
    EGL::CWorkerVariableCartBehaviorProps Carts;
    EGL::CWellBehaviorProps Well;
    EGL::CBehaviorPropsDying Dying;
    EGL::CTheatreBehaviorProps Theatre;
    EGL::CEntertainerBehaviorProperties Entertainer;
    EGL::CGuardableBehaviorProps Guardable;
    EGL::CAttachableWarMachineBehaviorProps WarMachine;
    EGL::CDiscoveredInFogOfWarBehaviorProperties DiscoveryProps;
    EGL::CDiscoveredInFogOfWarBehavior Discovery;
    EGL::CGoodMerchantBehaviorProps MerchantProps;
    EGL::CGoodMerchantBehavior Merchant;
    EGL::CReplaceableBuildingBehaviorProps Replaceable;
    EGL::CRangedEffectAbilityProps Ranged;
    EGL::CKnightMiscAbilityProps MiscProps;
    EGL::CKnightMiscAbility Misc;
    EGL::CKnightHealAbility Heal;
};

// Serves both directions: with a reader it fills the state, with a writer it stores it, which is
// why the state isn't const. Sharing one function keeps block names, order and versions the same
// on both sides. A new member of the state needs its own block here and a test in
// BehaviorPropsFuzzSame, or it is neither read nor compared.
void BehaviorPropsFuzzSerialize(Tw::ISerializer* serializer, SBehaviorPropsFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Slots", 1, 1, 0);
    state.Slots.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Ability", 1, 1, 0);
    state.Ability.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Stock", 1, 1, 0);
    state.Stock.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Carts", 1, 1, 0);
    state.Carts.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Well", 1, 1, 0);
    state.Well.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Dying", 1, 1, 0);
    state.Dying.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Theatre", 1, 1, 0);
    state.Theatre.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Entertainer", 1, 1, 0);
    state.Entertainer.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Guardable", 1, 1, 0);
    state.Guardable.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("WarMachine", 1, 1, 0);
    state.WarMachine.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("DiscoveryProps", 1, 1, 0);
    state.DiscoveryProps.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Discovery", 1, 1, 0);
    state.Discovery.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("MerchantProps", 1, 1, 0);
    state.MerchantProps.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Merchant", 1, 1, 0);
    state.Merchant.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Replaceable", 1, 1, 0);
    state.Replaceable.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Ranged", 1, 1, 0);
    state.Ranged.Serialize(serializer, 1);
    serializer->EndOfBlock();
    // The tribute bounds come with the second version (and always in XML).
    const uint32_t miscVersion = serializer->BeginOfBlock("MiscProps", 1, 2, 0);
    // The version that BeginOfBlock answered is passed on, where the other blocks pass a fixed 1.
    // This is the one block opened with 1, 2, so Serialize has to be told which layout it is
    // dealing with.
    state.MiscProps.Serialize(serializer, miscVersion);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Misc", 1, 1, 0);
    state.Misc.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Heal", 1, 1, 0);
    state.Heal.Serialize(serializer, 1);
    serializer->EndOfBlock();
    // Closes "root". Each BeginOfBlock above is closed before the next block starts, so only
    // "root" is still open here.
    serializer->EndOfBlock();
}

// Stores the state in the form that mode selects and answers the bytes. No exception is caught
// here: a state that was read but can't be written makes the run fail, unlike bad input, which
// BehaviorPropsFuzzRead turns into false.
std::string BehaviorPropsFuzzWrite(SBehaviorPropsFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        // The writer works on a pointer to out, so it lives in an inner scope and is gone before
        // the bytes are taken from the stream.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        BehaviorPropsFuzzSerialize(writer.get(), state);
        // Must come after the last block and before out is copied, so that the writer can complete
        // its output.
        writer->Finish();
    }
    // The size is given explicitly because the binary form may hold zero bytes, at which a plain C
    // string would end.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Answers false when the bytes are refused with a CException; other exceptions pass through and
// end the run. After false the state may be partly filled, since blocks before the bad one have
// been read already, so callers must not use it.
bool BehaviorPropsFuzzRead(const uint8_t* data, size_t size, SBehaviorPropsFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    // Goes back to the first byte, because the reader takes its input from the current position
    // and the bytes have just been written to the same stream.
    stream.SetPosition(0);
    try {
        // No mode is passed, so the form has to be told from the stream itself, and one function
        // reads fuzz input, XML and binary alike. Creating the reader inside the try block makes a
        // refusal at this early point count as bad input too.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        BehaviorPropsFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// Floats are left out (a text form need not give back every bit of them),
// and so is the base's class: a number no class has reads from the binary
// form but has no name to be written by.
bool BehaviorPropsFuzzSameCarts(const SBehaviorPropsFuzzState& a, const SBehaviorPropsFuzzState& b) {
    // The sizes are compared first, so that the index in the loop is valid for both lists.
    if (a.Carts.Carts.size() != b.Carts.Carts.size()) return false;
    for (size_t i = 0; i < a.Carts.Carts.size(); ++i) {
        const EGL::CWorkerCartProps& x = a.Carts.Carts[i];
        const EGL::CWorkerCartProps& y = b.Carts.Carts[i];
        // Only the models and the clump flag are compared. Speed, which the seed also sets, is one
        // of the floats left out.
        if (x.PrimaryModel != y.PrimaryModel || x.UsesSlaveClump != y.UsesSlaveClump || x.SlaveModel != y.SlaveModel ||
            x.SlaveModel2 != y.SlaveModel2) {
            return false;
        }
    }
    // The well is compared here along with the carts; BehaviorPropsFuzzSame has no separate test
    // for it.
    return a.Well.WaterType == b.Well.WaterType && a.Well.WarnIfWaterLow == b.Well.WarnIfWaterLow;
}

// Covers two blocks at once: p and q are the merchant's props, x and y its stored state.
// HomePositon is not compared, as it consists of floats.
bool BehaviorPropsFuzzSameMerchant(const SBehaviorPropsFuzzState& a, const SBehaviorPropsFuzzState& b) {
    const EGL::CGoodMerchantBehaviorProps& p = a.MerchantProps;
    const EGL::CGoodMerchantBehaviorProps& q = b.MerchantProps;
    const EGL::CGoodMerchantBehavior& x = a.Merchant;
    const EGL::CGoodMerchantBehavior& y = b.Merchant;
    return p.PerformanceDurationInSeconds == q.PerformanceDurationInSeconds && p.TaskListDeliver == q.TaskListDeliver &&
           p.TaskListDeliverNoMarketplace == q.TaskListDeliverNoMarketplace &&
           p.TaskListLeaveMarket == q.TaskListLeaveMarket && p.MarketShopIsOpenedModel == q.MarketShopIsOpenedModel &&
           p.MarketShopIsClosedModel == q.MarketShopIsClosedModel && p.TaskListDefended == q.TaskListDefended &&
           p.TaskListWaitForFreeSlot == q.TaskListWaitForFreeSlot && x.GoodAmount == y.GoodAmount &&
           x.HirerPlayerID == y.HirerPlayerID && x.SendingPlayerID == y.SendingPlayerID &&
           x.OwnerPlayerID == y.OwnerPlayerID && x.IsDefended == y.IsDefended && x.WasSentBack == y.WasSentBack &&
           x.PerformanceStartTurn == y.PerformanceStartTurn;
}

// Corpse models are compared position by position, so their order counts too: the pairs {1, 2},
// {2, 1} read back as {2, 1}, {1, 2} would be taken as different.
bool BehaviorPropsFuzzSameDying(const EGL::CBehaviorPropsDying& a, const EGL::CBehaviorPropsDying& b) {
    if (a.DyingTaskList != b.DyingTaskList || a.DeadEntity != b.DeadEntity ||
        a.ModelToCorpseModelMap.size() != b.ModelToCorpseModelMap.size()) {
        return false;
    }
    for (size_t i = 0; i < a.ModelToCorpseModelMap.size(); ++i) {
        if (a.ModelToCorpseModelMap[i].Model != b.ModelToCorpseModelMap[i].Model ||
            a.ModelToCorpseModelMap[i].CorpseModel != b.ModelToCorpseModelMap[i].CorpseModel) {
            return false;
        }
    }
    return true;
}

// Compares the plays in order, and the actors within each play in order. Stage coordinates are
// floats and are left out, both those in Positions and those an actor carries.
bool BehaviorPropsFuzzSameTheatre(const EGL::CTheatreBehaviorProps& a, const EGL::CTheatreBehaviorProps& b) {
    if (a.PlayDurationInSeconds != b.PlayDurationInSeconds || a.LeaveTL != b.LeaveTL || a.Plays.size() != b.Plays.size()) {
        return false;
    }
    for (size_t i = 0; i < a.Plays.size(); ++i) {
        const EGL::CTheatreBehaviorProps::SPlay& x = a.Plays[i];
        const EGL::CTheatreBehaviorProps::SPlay& y = b.Plays[i];
        // Actors and positions are counted separately because their numbers need not agree: the
        // first play of the seed has one actor and two positions. For the positions this count is
        // the whole test, so a lost one shows up only here.
        if (x.Actors.size() != y.Actors.size() || x.Positions.size() != y.Positions.size()) return false;
        for (size_t k = 0; k < x.Actors.size(); ++k) {
            const EGL::CTheatreBehaviorProps::SActor& p = x.Actors[k];
            const EGL::CTheatreBehaviorProps::SActor& q = y.Actors[k];
            if (p.Type != q.Type || p.BeginPlayTL != q.BeginPlayTL || p.EndPlayTL != q.EndPlayTL ||
                p.EndAnim != q.EndAnim) {
                return false;
            }
        }
    }
    return true;
}

bool BehaviorPropsFuzzSameEntertainer(const EGL::CEntertainerBehaviorProperties& a,
                                      const EGL::CEntertainerBehaviorProperties& b) {
    if (a.FrameworkTaskList != b.FrameworkTaskList || a.PostFrameworkTL != b.PostFrameworkTL ||
        a.GoodType != b.GoodType || a.PerformanceDurationInSeconds != b.PerformanceDurationInSeconds ||
        a.GoodAmount != b.GoodAmount || a.PerformingEntertainerType != b.PerformingEntertainerType ||
        a.EntertainerCartAtMarketSlot != b.EntertainerCartAtMarketSlot ||
        a.PreventsOtherEntertainers != b.PreventsOtherEntertainers || a.Effects.size() != b.Effects.size()) {
        return false;
    }
    // An effect is compared by its type alone; its Position is a float vector and is left out. The
    // sizes are known to be equal at this point.
    for (size_t i = 0; i < a.Effects.size(); ++i) {
        if (a.Effects[i].EffectType != b.Effects[i].EffectType) return false;
    }
    return true;
}

bool BehaviorPropsFuzzSameRanged(const EGL::CRangedEffectAbilityProps& a, const EGL::CRangedEffectAbilityProps& b) {
    return a.RechargeTimeSeconds == b.RechargeTimeSeconds && a.AffectsOwn == b.AffectsOwn &&
           a.AffectsFriends == b.AffectsFriends && a.AffectsNeutrals == b.AffectsNeutrals &&
           a.AffectsHostiles == b.AffectsHostiles && a.AffectsMilitaryOnly == b.AffectsMilitaryOnly &&
           a.AffectsLongRangeOnly == b.AffectsLongRangeOnly && a.DurationInSeconds == b.DurationInSeconds &&
           a.Effect == b.Effect && a.HealEffect == b.HealEffect;
}

// Joins three blocks: the ability's props, its saved state in Misc, and the saved state of the
// heal ability. SearchRadius is a float and is left out.
bool BehaviorPropsFuzzSameMisc(const SBehaviorPropsFuzzState& a, const SBehaviorPropsFuzzState& b) {
    const EGL::CKnightMiscAbilityProps& p = a.MiscProps;
    const EGL::CKnightMiscAbilityProps& q = b.MiscProps;
    return p.RechargeTimeSeconds == q.RechargeTimeSeconds && p.TaskList == q.TaskList && p.Ability == q.Ability &&
           p.Amount == q.Amount && p.Effect == q.Effect && p.TributeGoodAmountMin == q.TributeGoodAmountMin &&
           p.TributeGoodAmountMax == q.TributeGoodAmountMax && p.TributeGoldAmountMin == q.TributeGoldAmountMin &&
           p.TributeGoldAmountMax == q.TributeGoldAmountMax && a.Misc.Enabled == b.Misc.Enabled &&
           a.Misc.EffectID == b.Misc.EffectID && a.Misc.SecondsCharged == b.Misc.SecondsCharged &&
           a.Heal.EffectID == b.Heal.EffectID && a.Heal.SecondsCharged == b.Heal.SecondsCharged;
}

// Decides whether a state survived writing and reading. Slots are compared by number only, as the
// position and orientation that the seed sets in them are floats. The guard and discovery radii
// are left out for the same reason; LLVMFuzzerTestOneInput checks their range instead. An integer,
// flag or ID added to one of these classes goes unchecked until it is compared here or in a
// helper.
bool BehaviorPropsFuzzSame(const SBehaviorPropsFuzzState& a, const SBehaviorPropsFuzzState& b) {
    const EGL::CKnightGoodAbilityProps& x = a.Ability;
    const EGL::CKnightGoodAbilityProps& y = b.Ability;
    return BehaviorPropsFuzzSameCarts(a, b) && BehaviorPropsFuzzSameDying(a.Dying, b.Dying) &&
           BehaviorPropsFuzzSameTheatre(a.Theatre, b.Theatre) &&
           BehaviorPropsFuzzSameEntertainer(a.Entertainer, b.Entertainer) &&
           a.Guardable.GuardFormationID == b.Guardable.GuardFormationID &&
           a.WarMachine.GuardFormationID == b.WarMachine.GuardFormationID &&
           a.Discovery.DiscoveredByAllPlayers == b.Discovery.DiscoveredByAllPlayers &&
           a.Discovery.DiscoveredMap == b.Discovery.DiscoveredMap && BehaviorPropsFuzzSameMerchant(a, b) &&
           a.Replaceable.ReplacementType == b.Replaceable.ReplacementType &&
           BehaviorPropsFuzzSameRanged(a.Ranged, b.Ranged) && BehaviorPropsFuzzSameMisc(a, b) &&
           a.Slots.Slots.size() == b.Slots.Slots.size() &&
           x.RechargeTimeSeconds == y.RechargeTimeSeconds && x.TaskList == y.TaskList &&
           x.Animation == y.Animation && x.Effect == y.Effect && x.AnimationGood == y.AnimationGood &&
           x.AnimationGoodAmount == y.AnimationGoodAmount && a.Stock.MaxAmountOnStock == b.Stock.MaxAmountOnStock &&
           a.Stock.MaxAmountOnStockGold == b.Stock.MaxAmountOnStockGold &&
           a.Stock.AddsToGlobalPlayerStock == b.Stock.AddsToGlobalPlayerStock && a.Stock.GoodTypes == b.Stock.GoodTypes;
}

// Owns the ID managers made by LLVMFuzzerInitialize. The list is static inside the function, so it
// is created on first use and keeps the managers until the process ends, as every later run needs
// their names for writing.
std::vector<std::unique_ptr<Tw::CIDManager>>& BehaviorPropsFuzzNames() {
    static std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    return managers;
}

// Does nothing when no seed folder is set; otherwise it writes the seeds and ends the process, so
// no fuzzing follows. It must run after the ID managers exist, because ID members are written by
// name. The type, model and task list numbers used below go no higher than 2, in keeping with the
// two names registered in each manager made there.
void WriteBehaviorPropsFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SBehaviorPropsFuzzState state;
    // The first slot keeps its defaults, the second gets only a position and the third only an
    // orientation, so the seed shows each member both set and unset.
    state.Slots.Slots.resize(3);
    state.Slots.Slots[1].Position = EGL::C2DVector(120.0f, -40.0f);
    state.Slots.Slots[2].Orientation = 1.5f;
    state.Ability.RechargeTimeSeconds = 90;
    state.Ability.TaskList = 1;
    state.Ability.Animation = 1;
    state.Ability.Effect = 1;
    state.Ability.AnimationGood = 1;
    state.Ability.AnimationGoodAmount = 4;
    state.Ranged.RechargeTimeSeconds = 60;
    state.Ranged.AffectsHostiles = true;
    state.Ranged.DurationInSeconds = 20;
    state.Ranged.HealEffect = 1;
    state.MiscProps.RechargeTimeSeconds = 180;
    state.MiscProps.TaskList = 1;
    state.MiscProps.SearchRadius = 3000.0f;
    state.MiscProps.Ability = 2;
    state.MiscProps.Effect = 1;
    state.MiscProps.TributeGoodAmountMin = 4;
    state.MiscProps.TributeGoldAmountMax = 80;
    state.Misc.Enabled = true;
    state.Misc.EffectID = 7;
    state.Misc.SecondsCharged = 12;
    state.Heal.EffectID = 3;
    state.Stock.MaxAmountOnStock = 9;
    state.Stock.AddsToGlobalPlayerStock = false;
    state.Stock.GoodTypes = {1, 2};
    state.Carts.Carts.resize(2);
    state.Carts.Carts[0].PrimaryModel = 1;
    state.Carts.Carts[0].UsesSlaveClump = true;
    state.Carts.Carts[0].SlaveModel = 2;
    state.Carts.Carts[1].Speed = 220.0f;
    state.Well.WaterType = 1;
    state.Well.WarnIfWaterLow = true;
    state.Dying.DyingTaskList = 1;
    state.Dying.DeadEntity = 2;
    state.Dying.ModelToCorpseModelMap = {{1, 2}, {2, 1}};
    state.Theatre.PlayDurationInSeconds = 60;
    state.Theatre.LeaveTL = 2;
    state.Theatre.Plays.resize(2);
    // The first play has one actor and two positions, the second one actor and no positions, which
    // gives mutation both a filled and an empty list to start from.
    state.Theatre.Plays[0].Actors.push_back({1, 1, 2, 1, {-100.0f, 100.0f, 40.0f}});
    state.Theatre.Plays[0].Positions = {{-150.0f, -100.0f, 0.0f}, {-50.0f, -100.0f, 0.0f}};
    state.Theatre.Plays[1].Actors.push_back({2, 2, 0, 0, {}});
    state.Entertainer.FrameworkTaskList = 1;
    state.Entertainer.PostFrameworkTL = 2;
    state.Entertainer.GoodType = 1;
    state.Entertainer.GoodAmount = 6;
    state.Entertainer.PerformingEntertainerType = 2;
    state.Entertainer.PreventsOtherEntertainers = false;
    state.Entertainer.Effects.resize(2);
    state.Entertainer.Effects[0].EffectType = 1;
    state.Entertainer.Effects[1].Position = EGL::C2DVector(0.0f, 150.0f);
    state.Guardable.GuardRadius = 600.0f;
    state.Guardable.GuardFormationID = 1;
    state.WarMachine.GuardRadius = 300.0f;
    state.DiscoveryProps.DiscoverRadius = 500.0f;
    // Entry 0 has to stay 0 and the others may be 0 or 1; LLVMFuzzerTestOneInput aborts on
    // anything else, so a seed that broke this rule could stop the fuzzer at once.
    state.Discovery.DiscoveredMap[2] = 1;
    state.Replaceable.ReplacementType = 2;
    state.MerchantProps.PerformanceDurationInSeconds = 45;
    state.MerchantProps.TaskListDeliver = 1;
    state.MerchantProps.TaskListLeaveMarket = 2;
    state.MerchantProps.MarketShopIsOpenedModel = 1;
    state.Merchant.GoodAmount = EGL::CGoodAmount(1, 6);
    state.Merchant.HomePositon = EGL::C2DVector(2000.0f, 6600.0f);
    state.Merchant.HirerPlayerID = 1;
    state.Merchant.SendingPlayerID = 2;
    state.Merchant.OwnerPlayerID = 1;
    state.Merchant.IsDefended = true;
    state.Merchant.PerformanceStartTurn = 1000;
    // Writes the same state once in each form, with the mode number in the file name to keep the
    // two apart. Mutation can then start from valid XML as well as from valid binary data.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "behavior-props-" + std::to_string(mode), BehaviorPropsFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The names the ID members are written by.
    for (uint32_t key : {EGL::kTaskListsIDManagerKey, kAnimationsKey, EGL::kEffectTypesIDManagerKey,
                         EGL::kGoodsIDManagerKey, EGL::kModelsIDManagerKey, EGL::kEntityTypesIDManagerKey,
                         EGL::kFormationTypeIDManagerKey, kHeroAbilitiesKey}) {
        // A key that already has a manager keeps it, so no second one is made for the same key.
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        auto manager = std::make_unique<Tw::CIDManager>(key, "BehaviorPropsFuzz");
        manager->RegisterID("First");
        manager->RegisterID("Second");
        // Without this move the manager would be destroyed at the end of the loop pass, and its
        // names would be gone before the first input.
        BehaviorPropsFuzzNames().push_back(std::move(manager));
    }
    WriteBehaviorPropsFuzzSeeds();
    return 0;
}

// Reads the input once, checks the limits the readers promise, then sends the result through both
// forms. Inputs above 1048576 bytes are skipped to bound time and memory. An empty input is not
// skipped and goes to the reader like any other.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    SBehaviorPropsFuzzState state;
    if (!BehaviorPropsFuzzRead(data, size, state)) return 0;
    // What a reader lets through: a radius of 0 or more, flags only, and
    // nobody as player 0.
    if (!(state.DiscoveryProps.DiscoverRadius >= 0.0f) || state.Discovery.DiscoveredMap[0] != 0) abort();
    // The negated form also catches NaN: NaN < 0 is false and would slip through, while !(NaN >=
    // 0) is true and aborts.
    if (!(state.Guardable.GuardRadius >= 0.0f) || !(state.WarMachine.GuardRadius >= 0.0f)) abort();
    // Tribute bounds read with a minimum above their maximum are lowered.
    if (state.MiscProps.TributeGoodAmountMin > state.MiscProps.TributeGoodAmountMax ||
        state.MiscProps.TributeGoldAmountMin > state.MiscProps.TributeGoldAmountMax) {
        abort();
    }
    for (const uint8_t flag : state.Discovery.DiscoveredMap) {
        if (flag > 1) abort();
    }
    // Both forms are tried whatever form the input had. The comparison is with the state as first
    // read, not with the input bytes, so corrections made while reading do no harm: a tribute
    // minimum of 9 with a maximum of 5 is already lowered when it is written here.
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = BehaviorPropsFuzzWrite(state, mode);
        // A fresh state for each form; reusing one would let values left from the XML pass hide a
        // member that the binary form lost.
        SBehaviorPropsFuzzState again;
        // Here a refusal is a failure, unlike for the fuzz input above: what the writer produced
        // must be readable.
        if (!BehaviorPropsFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !BehaviorPropsFuzzSame(state, again)) {
            abort();
        }
    }
    return 0;
}
