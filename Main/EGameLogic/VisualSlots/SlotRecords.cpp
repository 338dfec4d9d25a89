/*
 * Reads and writes the slot records that visual-slot behaviors publish, each as one named block of
 * args. A record's Serialize fetches a member table made for its type; the table's single entry
 * opens the block and calls the write function for those args. The same functions serve reading
 * and writing, and the attachment list is the one place that tells the two apart.
 */
#include "EGameLogic/VisualSlots/SlotRecords.h"

#include <type_traits>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EGL {

namespace {

constexpr uint32_t kSlotOptional = Tw::SerializationFlagOptional;

// The args of a slot record, written as a block of the entry's name by a
// function of their own (their layout is not one of plain members).
template <class TArgs, void (*Write)(Tw::ISerializer&, TArgs&)>
class TSlotArgsMember final : public Tw::ISerializationSerialize {
public:
    // The table hands over the address of the entry at offset 0, which is the record itself; the
    // cast to TArgs relies on the layout checked in SlotRecordTable.
    void Serialize(Tw::ISerializer* serializer, void* pointer, const char* name, uint32_t flags) override {
        serializer->BeginOfBlock(name, 1, 1, flags);
        Write(*serializer, *static_cast<TArgs*>(pointer));
        serializer->EndOfBlock();
    }
};

// The record's one member: its args part, which lies at its start.
template <class TRecord, class TArgs, void (*Write)(Tw::ISerializer&, TArgs&)>
Tw::CMemberTable& SlotRecordTable(const char* argsName) {
    // Standard layout puts the args base at the record's own address, and equal size rules out
    // members added to the record, which this table would not store.
    static_assert(std::is_standard_layout_v<TRecord> && sizeof(TRecord) == sizeof(TArgs));
    // Each combination of template arguments has its own static table. The name is captured on the
    // first call only, so a record type must pass the same one every time.
    static Tw::CMemberTable table([argsName](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindMemberObject, argsName, 0, 0, kSlotOptional, 0,
                                 new TSlotArgsMember<TArgs, Write>());
    });
    return table;
}

void WriteSwitchArgs(Tw::ISerializer& serializer, SSlotArgsParticleEffectSwitch& args) {
    serializer.SerializeUInt32(args.Mask, "OnOffBits", kSlotOptional);
}

void WriteAttachmentArgs(Tw::ISerializer& serializer, SSlotArgsParticleEffectAttachment& args) {
    constexpr uint32_t kPlaces = CSlotParticleEffectAttachment::kPlaces;
    const uint32_t count = serializer.BeginOfCollection("AttachedEffects", kPlaces, kSlotOptional);
    // A reader follows the stored count, a writer puts out all five places, empty ones too.
    const uint32_t stored = serializer.IsReading() ? count : kPlaces;
    // An entry takes at least one byte, so a count above the bytes left must be damaged; it is
    // refused before the loop runs on it.
    if (stored > serializer.GetInputBytesLeft()) {
        Tw::ThrowFormattedError("%u entries in AttachedEffects, more than the data holds", stored);
    }
    for (uint32_t i = 0; i < stored; ++i) {
        SSlotArgsParticleEffectAttachment::SEntry surplus;
        // With 7 stored entries, those at 5 and 6 go into the scratch entry, which moves the
        // reader past them without writing beyond the array. With 3 stored, places 3 and 4 are not
        // touched.
        SSlotArgsParticleEffectAttachment::SEntry& entry = i < kPlaces ? args.Entries[i] : surplus;
        serializer.BeginOfBlock("AttachedEffect", 1, 1, kSlotOptional);
        serializer.SerializeInt32(entry.StartTurn, "StartTurn", kSlotOptional);
        serializer.SerializeInt32(entry.EffectType, "EffectType", kSlotOptional);
        serializer.SerializeInt32(entry.Duration, "Duration", kSlotOptional);
        serializer.EndOfBlock();
    }
    serializer.EndOfCollection();
}

void WriteUVAnimsArgs(Tw::ISerializer& serializer, SSlotArgsUVAnims& args) {
    static const char* const kNames[4] = {"Active0", "Active1", "Active2", "Active3"};
    for (int i = 0; i < 4; ++i) {
        // The layers are stored as bools but held as numbers. Going through a bool leaves exactly
        // 0 or 1 behind, also after writing: a layer of 2 is stored as true and becomes 1.
        bool active = args.Layers[i] != 0;
        serializer.SerializeBool(active, kNames[i], kSlotOptional);
        args.Layers[i] = active ? 1 : 0;
    }
}

}  // namespace

void CSlotParticleEffectSwitch::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SlotRecordTable<CSlotParticleEffectSwitch, SSlotArgsParticleEffectSwitch, &WriteSwitchArgs>(
        "ParticleEffectSwitchArgs")
        .Serialize(serializer, this);
}

void CSlotParticleEffectAttachment::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SlotRecordTable<CSlotParticleEffectAttachment, SSlotArgsParticleEffectAttachment, &WriteAttachmentArgs>(
        "ParticleEffectAttachmentArgs")
        .Serialize(serializer, this);
}

void CSlotUVAnims::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    SlotRecordTable<CSlotUVAnims, SSlotArgsUVAnims, &WriteUVAnimsArgs>("SlotArgsUVAnims").Serialize(serializer, this);
}

}  // namespace EGL
