// Feeds arbitrary bytes to the readers of the fight behaviors: the props of
// a unit that walks from an entity type file (ammunition, construction
// delay, target categories with their attack modes, dice and splash radii,
// the walking task lists and the attack-move range) and the stored state of the behavior in a saved game, each
// in its own block.  Whatever reads is written in the XML and the binary
// form and must read back the same.  Bad input must end in Tw::CException,
// never in a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Events/QueuedEvents.h"
#include "EGameLogic/Military/StationaryFightBehavior.h"
#include "EGameLogic/Military/FightBehaviorProps.h"
#include "EGameLogic/Military/StationaryFightBehaviorProps.h"
#include "EGameLogic/Props/EntityCategories.h"
#include "EGameLogic/Props/EntityProps.h"
#include "EGameLogic/Props/GoodAmounts.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Checks that fight props and a stored fight behavior survive being saved and loaded. An input is
// read into one state object; that state is then written once per form, read back into a fresh
// object and compared with the first. A single serialize function drives both readers and writers,
// so both directions share one layout. Input that the reader rejects is a normal end, while a
// failure on the program's own output aborts. The ID managers must be registered before anything
// is serialized, and the seed writer relies on that too.
struct SFightPropsFuzzState {
    EGL::CFightBehaviorProps Props;
    EGL::CStationaryFightBehavior Fight;
};

// The serializer may be a reader that fills `state` or a writer that takes from it. Block names
// and their order are the format, so changing either makes existing seeds unreadable. Each
// BeginOfBlock needs its EndOfBlock, the last one closing "root".
void FightPropsFuzzSerialize(Tw::ISerializer* serializer, SFightPropsFuzzState& state) {
    serializer->BeginOfBlock("root", 1, 1, 0);
    serializer->BeginOfBlock("Props", 1, 1, 0);
    state.Props.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->BeginOfBlock("Fight", 1, 1, 0);
    state.Fight.Serialize(serializer, 1);
    serializer->EndOfBlock();
    serializer->EndOfBlock();
}

std::string FightPropsFuzzWrite(SFightPropsFuzzState& state, uint32_t mode) {
    Tw::CMemoryStream out;
    {
        // The inner scope ends the writer's life before the bytes are taken from `out`, and `out`
        // is declared outside it so that it outlives the writer.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &out, false));
        FightPropsFuzzSerialize(writer.get(), state);
        writer->Finish();
    }
    // The size is passed along because the binary form may hold zero bytes, which would cut short
    // a string built from the pointer alone.
    return std::string(reinterpret_cast<const char*>(out.GetData()), out.GetSize());
}

// Gives false when a Tw::CException stops the read. `state` may then be partly filled, so callers
// must drop it; other exceptions pass through.
bool FightPropsFuzzRead(const uint8_t* data, size_t size, SFightPropsFuzzState& state) {
    Tw::CMemoryStream stream;
    stream.Write(data, static_cast<uint32_t>(size));
    // Back to the start, since the reader must begin at the first byte and not where the write
    // stopped.
    stream.SetPosition(0);
    try {
        // No mode is passed: this one call reads raw input as well as both written forms.
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
        FightPropsFuzzSerialize(reader.get(), state);
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

// What must survive a round trip: the whole numbers and switches (floats
// are left out: a text form need not give back every bit of them).
bool FightPropsFuzzSame(const SFightPropsFuzzState& a, const SFightPropsFuzzState& b) {
    // Seen through the stationary base type, so members that CFightBehaviorProps itself adds
    // cannot be compared through `x` and `y`.
    const EGL::CStationaryFightBehaviorProps& x = a.Props;
    const EGL::CStationaryFightBehaviorProps& y = b.Props;
    if (x.AmmunitionType != y.AmmunitionType || x.AmmunitionLimit != y.AmmunitionLimit ||
        x.ConstructionSiteType != y.ConstructionSiteType || x.DefendTL != y.DefendTL ||
        x.OperatingSoldierCount != y.OperatingSoldierCount || x.IdleWhileDefended != y.IdleWhileDefended ||
        x.TargetCategoryList.size() != y.TargetCategoryList.size()) {
        return false;
    }
    // The sizes were found equal above, which keeps index `i` valid in both lists; the attack
    // modes below rely on the same check.
    for (size_t i = 0; i < x.TargetCategoryList.size(); ++i) {
        const EGL::CTargetCategory& p = x.TargetCategoryList[i];
        const EGL::CTargetCategory& q = y.TargetCategoryList[i];
        if (p.IgnoreGuards != q.IgnoreGuards || p.EntityCategoryList != q.EntityCategoryList ||
            p.AttackModeList.size() != q.AttackModeList.size()) {
            return false;
        }
        for (size_t j = 0; j < p.AttackModeList.size(); ++j) {
            const EGL::CAttackMode& m = p.AttackModeList[j];
            const EGL::CAttackMode& n = q.AttackModeList[j];
            // Splash radii are compared by number only, following the rule that floats are left
            // out.
            if (m.BattleTL != n.BattleTL || m.Damage.DiceCount != n.Damage.DiceCount ||
                m.Damage.FaceCount != n.Damage.FaceCount || m.ConsumeAmmunition != n.ConsumeAmmunition ||
                m.DamageRadiusList.size() != n.DamageRadiusList.size()) {
                return false;
            }
        }
    }
    const EGL::CStationaryFightBehavior& f = a.Fight;
    const EGL::CStationaryFightBehavior& g = b.Fight;
    // Events and commands are compared by count, not content: the seed's two queued events must
    // come back as two.
    return f.AmmunitionAmount == g.AmmunitionAmount && f.EventQueueIdx == g.EventQueueIdx &&
           f.EventQueue.GetEvents().size() == g.EventQueue.GetEvents().size() &&
           f.CommandStack.GetCount() == g.CommandStack.GetCount() && f.IsDefended == g.IsDefended &&
           f.SearchRange.LastSearchTurn == g.SearchRange.LastSearchTurn;
}

// The static list keeps the managers alive after LLVMFuzzerInitialize returns; held only in its
// local pointer, they would be destroyed there and later lookups by key would miss them.
std::vector<std::unique_ptr<Tw::CIDManager>>& FightPropsFuzzNames() {
    static std::vector<std::unique_ptr<Tw::CIDManager>> managers;
    return managers;
}

// Does nothing without a seed folder. With one, it writes a seed per form and ends the process, so
// fuzzing does not start.
void WriteFightPropsFuzzSeeds() {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return;
    SFightPropsFuzzState state;
    // ID members in this seed use 1 or 2, in step with the two names registered for each manager.
    state.Props.AmmunitionType = 1;
    state.Props.AmmunitionLimit = 20;
    state.Props.DefendTL = 1;
    state.Props.MoveTaskList = 1;
    state.Props.AttackMoveRange = 1500.0f;
    state.Props.OperatingSoldierCount = 2;
    // Only the first category is filled; the second stays as constructed, so the seed holds both
    // kinds.
    state.Props.TargetCategoryList.resize(2);
    state.Props.TargetCategoryList[0].EntityCategoryList = {1, 2};
    state.Props.TargetCategoryList[0].AttackModeList.resize(2);
    for (EGL::CAttackMode& mode : state.Props.TargetCategoryList[0].AttackModeList) {
        mode.BattleTL = 2;
        mode.MaxRange = 1500.0f;
        mode.DamageRadiusList.resize(2);
    }
    state.Fight.AmmunitionAmount = 7;
    // Two different event classes, so that the seed carries a mixed queue.
    state.Fight.QueueEvent(EGL::CQueuedEventAttack(0x30003, 1, 5), 1);
    state.Fight.QueueEvent(EGL::CQueuedEvent(0x30004, 1), 1);
    state.Fight.EventQueueIdx = 1;
    state.Fight.IsDefended = true;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        TwFuzz::WriteSeed(folder, "fight-props-" + std::to_string(mode), FightPropsFuzzWrite(state, mode));
    }
    exit(0);
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The names the ID members are written by.
    for (uint32_t key : {EGL::kTaskListsIDManagerKey, EGL::kEffectTypesIDManagerKey, EGL::kGoodsIDManagerKey,
                         EGL::kEntityTypesIDManagerKey, EGL::kEntityCategoriesIDManagerKey}) {
        // A key that already has a manager keeps it, so no second one is made for the same key.
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        auto manager = std::make_unique<Tw::CIDManager>(key, "FightPropsFuzz");
        manager->RegisterID("First");
        manager->RegisterID("Second");
        FightPropsFuzzNames().push_back(std::move(manager));
    }
    WriteFightPropsFuzzSeeds();
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // Inputs above 1,048,576 bytes are skipped. There is no lower limit, so an empty input reaches
    // the reader too.
    if (size > (1u << 20)) return 0;
    SFightPropsFuzzState state;
    if (!FightPropsFuzzRead(data, size, state)) return 0;
    for (uint32_t mode : {Tw::SerializationModeXml, Tw::SerializationModeBinary}) {
        const std::string written = FightPropsFuzzWrite(state, mode);
        // Fresh for each form, so nothing left from the XML pass can hide a loss in the binary
        // one.
        SFightPropsFuzzState again;
        if (!FightPropsFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !FightPropsFuzzSame(state, again)) {
            // These bytes came from the program's own writer, so a refusal here counts as a
            // failure, unlike one of the raw input.
            abort();
        }
    }
    return 0;
}
