// Feeds arbitrary stored interactive objects, foundations, follows and
// seats to their readers: the first byte chooses the saved object behavior
// (0), its props (1), the foundation's props (2), the saved follow behavior
// (3) or the saved places of a multiple-slot behavior (4);
// the rest is the "root" block in any serialized form.  What reads is written again and
// must read back the same.  Bad input (a per-player list of another length
// than nine, say) must end in Tw::CException, never in a crash, a hang or
// unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/FoundationBehavior.h"
#include "EGameLogic/Knights/InteractiveObjectBehavior.h"
#include "EGameLogic/Movement/BehaviorFollow.h"
#include "EGameLogic/Settlers/MultipleSlotBehavior.h"
#include "EGameLogic/StaticIDs/LogicConstants.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

// Checks that five kinds of stored objects survive being read, written and read again.
// LLVMFuzzerInitialize registers the ID managers before any object is handled. Each input then
// goes to ObjectFuzzOne for the type its first byte picks, which reads it with ObjectFuzzRead,
// writes it in each stored form with ObjectFuzzWrite, reads that back and compares the two through
// the ObjectFuzzSame overload for the type. Input refused with a Tw::CException is dropped, but an
// object whose own output is refused or differs aborts the process.
template <class T>
bool ObjectFuzzRead(const uint8_t* data, size_t size, T& object) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        // The version the block reports, not the newest one, goes on to Serialize, so the members
        // are read by the layout the block claims.
        const uint32_t version = reader->BeginOfBlock("root", 1, object.GetSerializationVersion(), 0);
        object.Serialize(reader.get(), version);
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        // The object may be half filled by now, so callers must not use it after false.
        return false;
    }
    return true;
}

// The root block carries the object's own version, as a behavior's block
// carries its props'.
template <class T>
std::string ObjectFuzzWrite(T& object, uint32_t mode) {
    Tw::CMemoryStream stream;
    {
        // The inner scope destroys the writer before the bytes are copied out, and while the
        // stream it points to is still alive.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        const uint32_t version = object.GetSerializationVersion();
        // The block header and Serialize must get the same version, since ObjectFuzzRead picks the
        // layout from the header.
        writer->BeginOfBlock("root", 1, version, 0);
        object.Serialize(writer.get(), version);
        writer->EndOfBlock();
        writer->Finish();
    }
    // The length is passed because the binary forms may hold zero bytes, at which a plain C string
    // would end.
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Equal, or both not a number.
bool ObjectFuzzSameFloat(float x, float y) { return x == y || (x != x && y != y); }

// This and the other overloads must stay above ObjectFuzzOne: their parameter types live in EGL,
// so a template could not find overloads declared here after it.
bool ObjectFuzzSame(const EGL::CGoodAmounts& a, const EGL::CGoodAmounts& b) { return a.Amounts == b.Amounts; }

// Compares member by member, so a member added to the props has to be added here too, or its loss
// in a round trip goes unnoticed. Floats go through ObjectFuzzSameFloat because input can hold a
// NaN, which never equals itself and would make a faithful round trip abort.
bool ObjectFuzzSame(const EGL::CInteractiveObjectBehaviorProps& a, const EGL::CInteractiveObjectBehaviorProps& b) {
    return ObjectFuzzSameFloat(a.SecondsToOpen, b.SecondsToOpen) &&
           ObjectFuzzSameFloat(a.InteractionDistance, b.InteractionDistance) &&
           ObjectFuzzSame(a.Costs, b.Costs) && ObjectFuzzSame(a.Rewards, b.Rewards) &&
           a.ReplacingEntityType == b.ReplacingEntityType && a.CostGoldCartType == b.CostGoldCartType &&
           a.CostResourceCartType == b.CostResourceCartType && a.RewardGoldCartType == b.RewardGoldCartType &&
           a.RewardResourceCartType == b.RewardResourceCartType && a.PlayerIDHandling == b.PlayerIDHandling &&
           a.SpecificPlayerID == b.SpecificPlayerID && a.ReplacingEntityName.View() == b.ReplacingEntityName.View() &&
           a.KeepName == b.KeepName && a.DeactivateAfterUse == b.DeactivateAfterUse;
}

bool ObjectFuzzSame(const EGL::CInteractiveObjectBehavior& a, const EGL::CInteractiveObjectBehavior& b) {
    // Walked one by one, since comparing the lists whole would call two NaN times different.
    for (size_t i = 0; i < a.TimeOpened.size(); ++i) {
        if (!ObjectFuzzSameFloat(a.TimeOpened[i], b.TimeOpened[i])) return false;
    }
    return ObjectFuzzSame(a.Props, b.Props) && a.CurrentPlayer == b.CurrentPlayer && a.Available == b.Available &&
           ObjectFuzzSame(a.ArrivedCosts, b.ArrivedCosts) && ObjectFuzzSame(a.RewardsLeft, b.RewardsLeft) &&
           a.PlayerStates == b.PlayerStates && a.InteractionStates == b.InteractionStates;
}

bool ObjectFuzzSame(const EGL::CFoundationBehaviorProps& a, const EGL::CFoundationBehaviorProps& b) {
    return a.TopEntityType == b.TopEntityType && ObjectFuzzSameFloat(a.XOffset, b.XOffset) &&
           ObjectFuzzSameFloat(a.YOffset, b.YOffset);
}

// Only the two distances get the NaN treatment; the turn and the status must match exactly.
bool ObjectFuzzSame(const EGL::CBehaviorFollow& a, const EGL::CBehaviorFollow& b) {
    return ObjectFuzzSameFloat(a.SqrdSuccessDistance, b.SqrdSuccessDistance) &&
           ObjectFuzzSameFloat(a.SqrdFailureDistance, b.SqrdFailureDistance) &&
           a.TimeOutTurn == b.TimeOutTurn && a.FollowStatus == b.FollowStatus;
}

bool ObjectFuzzSame(const EGL::CMultipleSlotBehavior& a, const EGL::CMultipleSlotBehavior& b) {
    // The sizes are compared first, so the loop below can index both lists with the same i.
    if (a.EntityIDs != b.EntityIDs || a.OldPositions.size() != b.OldPositions.size()) return false;
    for (size_t i = 0; i < a.OldPositions.size(); ++i) {
        const EGL::SSlotRecord& x = a.OldPositions[i];
        const EGL::SSlotRecord& y = b.OldPositions[i];
        if (!ObjectFuzzSameFloat(x.Position.X, y.Position.X) || !ObjectFuzzSameFloat(x.Position.Y, y.Position.Y) ||
            !ObjectFuzzSameFloat(x.Orientation, y.Orientation)) {
            return false;
        }
    }
    return true;
}

// Tests one type: T needs a default constructor, GetSerializationVersion, Serialize and an
// ObjectFuzzSame overload.
template <class T>
void ObjectFuzzOne(const uint8_t* data, size_t size) {
    T object;
    if (!ObjectFuzzRead(data, size, object)) return;
    // All forms are tried whatever form the input came in, so an XML input also tests the binary
    // writers.
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = ObjectFuzzWrite(object, mode);
        // Made anew for each form, so a member that one form fails to store cannot keep the value
        // read from the form before.
        T again;
        if (!ObjectFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !ObjectFuzzSame(object, again)) {
            // The bytes come from an object that was already accepted, so a refusal here is as
            // much a fault as a difference.
            abort();
        }
    }
}

}  // namespace

// Registers the managers before the seed branch, because writing the seeds needs them as much as
// reading inputs does.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // Stored goods and entity types are names of their ID managers.
    static auto* owned = new std::vector<std::unique_ptr<Tw::CIDManager>>();
    for (uint32_t key : {EGL::kGoodsIDManagerKey, EGL::kEntityTypesIDManagerKey}) {
        // A manager already registered under the key is kept, and no second one is made.
        if (Tw::GetIDManagerByKey(key) != nullptr) continue;
        auto manager = std::make_unique<Tw::CIDManager>(key, "GenericBehaviorStateFuzz");
        manager->RegisterID("First");
        manager->RegisterID("Second");
        // Without this the manager would be destroyed at the end of the loop pass. The vector
        // itself is never freed, so the managers last as long as the process.
        owned->push_back(std::move(manager));
    }
    if (const char* folder = TwFuzz::SeedFolder()) {
        EGL::CInteractiveObjectBehaviorProps props;
        props.SecondsToOpen = 3.0f;
        props.Costs.Amounts = {{1, 100}, {2, 20}};
        props.Rewards.Amounts = {{1, 150}};
        props.CostGoldCartType = 1;
        props.RewardResourceCartType = 2;
        props.PlayerIDHandling = 2;
        props.SpecificPlayerID = 4;
        props.ReplacingEntityName = "Opened";
        props.DeactivateAfterUse = true;
        EGL::CInteractiveObjectBehavior behavior;
        // Comes before the state set below, so that initialising cannot overwrite those values.
        behavior.InitFromProperties(&props);
        behavior.ArrivedCosts.Amounts = {{2, 20}};
        behavior.PlayerStates[3] = 2;
        behavior.InteractionStates[1] = 4;
        behavior.TimeOpened[1] = 2.0f;
        EGL::CFoundationBehaviorProps foundation;
        foundation.TopEntityType = 2;
        foundation.XOffset = 50.0f;
        foundation.YOffset = -50.0f;
        EGL::CBehaviorFollow follow;
        // The two limits are 100 and 500 squared.
        follow.SqrdSuccessDistance = 10000.0f;
        follow.SqrdFailureDistance = 250000.0f;
        follow.TimeOutTurn = 130;
        follow.FollowStatus = EGL::CBehaviorFollow::FollowRunning;
        EGL::CMultipleSlotBehavior seats;
        // Two records to go with the two entity IDs; the second record keeps its default values.
        seats.OldPositions.resize(2);
        seats.OldPositions[0].Position = EGL::C2DVector(3000.0f, 3000.0f);
        seats.OldPositions[0].Orientation = 1.5f;
        seats.EntityIDs = {7, 0};
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            // The leading byte must match the switch in LLVMFuzzerTestOneInput. It is built with a
            // count because a literal "\0" would give an empty string and lose the selector of the
            // behavior seed. The mode in the file name keeps the forms from overwriting each
            // other.
            TwFuzz::WriteSeed(folder, "foundation" + m, std::string(1, '\2') + ObjectFuzzWrite(foundation, mode));
            TwFuzz::WriteSeed(folder, "follow" + m, std::string(1, '\3') + ObjectFuzzWrite(follow, mode));
            TwFuzz::WriteSeed(folder, "seats" + m, std::string(1, '\4') + ObjectFuzzWrite(seats, mode));
            TwFuzz::WriteSeed(folder, "behavior" + m, std::string(1, '\0') + ObjectFuzzWrite(behavior, mode));
            TwFuzz::WriteSeed(folder, "props" + m, std::string(1, '\1') + ObjectFuzzWrite(props, mode));
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte; the upper limit is 262144 bytes.
    if (size < 1 || size > (1u << 18)) return 0;
    // Every byte picks a type: 7 % 5 = 2 reads foundation props. Raising the divisor for a sixth
    // type would give stored inputs with a first byte of 5 or more another meaning.
    switch (data[0] % 5) {
        case 0:
            ObjectFuzzOne<EGL::CInteractiveObjectBehavior>(data + 1, size - 1);
            break;
        case 1:
            ObjectFuzzOne<EGL::CInteractiveObjectBehaviorProps>(data + 1, size - 1);
            break;
        case 2:
            ObjectFuzzOne<EGL::CFoundationBehaviorProps>(data + 1, size - 1);
            break;
        case 3:
            ObjectFuzzOne<EGL::CBehaviorFollow>(data + 1, size - 1);
            break;
        // Reached only by remainder 4.
        default:
            ObjectFuzzOne<EGL::CMultipleSlotBehavior>(data + 1, size - 1);
            break;
    }
    return 0;
}
