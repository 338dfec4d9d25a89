/*
 * Reads and writes the cart rotation sets and looks them up by master model. The class's own table
 * covers just the base-class block; the sets follow it as a hand-written collection, because they
 * live in a map keyed by each set's own MasterModel. GetSet answers from that map or from one
 * shared default.
 */
#include "EDisplay/Props/CartBehaviorProps.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kCartOptional = Tw::SerializationFlagOptional;

// Values in member order: no master model, 60 and 10 degrees, then 0.1 for both factors. A newly
// constructed SCartRotationSet differs, as its MovementToRotationFactor starts at 0.2.
const SCartRotationSet g_CartDefaultSet{0, 60.0f, 10.0f, 0.1f, 0.1f};

Tw::CMemberTable& CartSetTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        using S = SCartRotationSet;
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(S, MasterModel), kModelsIDManagerKey, "MasterModel",
                                   kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, AngleLock), "AngleLock", kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, LowRotationAngle), "LowRotationAngle", kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, MovementToRotationFactor), "MovementToRotationFactor",
                                kCartOptional);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(S, MovementToLowRotationFactor),
                                "MovementToLowRotationFactor", kCartOptional);
    });
    return table;
}

Tw::CMemberTable& CartPropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CMovementBehaviorSlaveCartProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    return table;
}

}  // namespace

void SCartRotationSet::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CartSetTable().Serialize(serializer, this);
}

void CMovementBehaviorSlaveCartProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    CartPropsTable().Serialize(serializer, this);
    const bool reading = serializer->IsReading();
    // When reading, the returned count drives the loop; when writing, the size passed in is what
    // matters and the result goes unused.
    const uint32_t count =
        serializer->BeginOfCollection("MovementToRotationSets", static_cast<uint32_t>(Sets.size()), kCartOptional);
    if (reading) {
        Sets.clear();
        for (uint32_t i = 0; i < count; ++i) {
            SCartRotationSet set;
            serializer->BeginOfBlock("Set", 0, 1, 0);
            set.Serialize(serializer, 1);
            serializer->EndOfBlock();
            // The key is taken from the set after it is read, so it has to follow Serialize. If
            // two blocks name the same master model, the later one replaces the earlier.
            Sets[set.MasterModel] = set;
        }
    } else {
        for (auto& [model, set] : Sets) {
            serializer->BeginOfBlock("Set", 0, 1, 0);
            set.Serialize(serializer, 1);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

// The reference points into Sets or at the static default, so one taken from Sets must not be kept
// across another read, which clears the map.
const SCartRotationSet& CMovementBehaviorSlaveCartProps::GetSet(uint32_t masterModel) const {
    const auto found = Sets.find(masterModel);
    return found != Sets.end() ? found->second : g_CartDefaultSet;
}

TW_REGISTER_CLASS(ED::CMovementBehaviorSlaveCartProps, CMovementBehaviorSlaveCartProps::kClassId);

}  // namespace ED
