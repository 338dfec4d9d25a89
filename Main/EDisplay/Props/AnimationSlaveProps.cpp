/*
 * Reads, writes and looks up the slave animations that belong to each master animation. Serialize
 * handles the base members first and then the mapping collection, moving each map entry through a
 * flat record that a member table can describe. The lookup and the preload hints work on the
 * resulting map, with 0 meaning no animation throughout.
 */
#include "EDisplay/Props/AnimationSlaveProps.h"

#include "EDisplay/Props/EntityProps.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {
namespace {

constexpr uint32_t kSlaveOptional = Tw::SerializationFlagOptional;

// Stands in for one map entry during serialization, because the member table addresses fields by
// their offsets in a plain struct. The zero defaults are what an omitted optional member leaves
// behind.
struct SSlaveMapping {
    uint32_t Master = 0;
    uint32_t Slave = 0;
    uint32_t Slave2 = 0;
};

Tw::CMemberTable& SlaveMappingTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlaveMapping, Master), kAnimationsIDManagerKey, "Master",
                                   kSlaveOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlaveMapping, Slave), kAnimationsIDManagerKey, "Slave",
                                   kSlaveOptional);
        Tw::InitIDMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(SSlaveMapping, Slave2), kAnimationsIDManagerKey,
                                   "Slave2", kSlaveOptional);
    });
    return table;
}

Tw::CMemberTable& SlavePropsTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescBaseClass<CAnimationBehaviorSlaveProps, CBehaviorProps>(b.Next(), nullptr, 0);
    });
    return table;
}

}  // namespace

void CAnimationBehaviorSlaveProps::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SlavePropsTable().Serialize(serializer, this);
    // When writing, the map's size is passed in; when reading, the returned count tells how many
    // blocks follow.
    const uint32_t count =
        serializer->BeginOfCollection("SlaveAnimation", static_cast<uint32_t>(Mapping.size()), kSlaveOptional);
    if (serializer->IsReading()) {
        // Reading replaces the earlier mappings instead of merging with them.
        Mapping.clear();
        for (uint32_t i = 0; i < count; ++i) {
            // A fresh record for each block keeps an omitted "Slave2" at 0 instead of inheriting
            // the value of the block before.
            SSlaveMapping entry;
            serializer->BeginOfBlock("Mapping", 0, 1, 0);
            SlaveMappingTable().Serialize(serializer, &entry);
            serializer->EndOfBlock();
            // A repeated master replaces the earlier pair: master 5 with slaves 6 and 0, then 5
            // with 7 and 8, leaves only 7 and 8. A block without "Master" is stored under key 0.
            Mapping[entry.Master] = {entry.Slave, entry.Slave2};
        }
    } else {
        // The map is sorted by master number, so blocks are written in that order and not in the
        // order in which they were read.
        for (const auto& [master, slaves] : Mapping) {
            SSlaveMapping entry{master, slaves.first, slaves.second};
            serializer->BeginOfBlock("Mapping", 0, 1, 0);
            SlaveMappingTable().Serialize(serializer, &entry);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

void CAnimationBehaviorSlaveProps::CollectPreloadHints(std::vector<uint32_t>& /*models*/,
                                                       std::vector<uint32_t>& animations) const {
    // Adds no models and does not remove duplicates. Master 5 with slaves 6 and 0 appends 5 and 6,
    // and an animation used in two mappings is appended twice.
    for (const auto& [master, slaves] : Mapping) {
        for (const uint32_t id : {master, slaves.first, slaves.second}) {
            if (id != 0) animations.push_back(id);
        }
    }
}

// Uses find so that asking for an unknown master does not insert an entry. A slave number other
// than 1 or 2 also gives 0.
uint32_t CAnimationBehaviorSlaveProps::GetSlaveAnimation(uint32_t master, int slave) const {
    const auto found = Mapping.find(master);
    if (found == Mapping.end()) return 0;
    return slave == 1 ? found->second.first : slave == 2 ? found->second.second : 0;
}

TW_REGISTER_CLASS(ED::CAnimationBehaviorSlaveProps, CAnimationBehaviorSlaveProps::kClassId);

}  // namespace ED
