/*
 * Moves the turn counter and the move speed factor to and from a stream. Save and Load both go
 * through Serialize inside a block of the same name and version, so one member table fixes the
 * layout for both directions.
 */
#include "EGameLogic/Core/TurnClock.h"

#include <memory>

#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/SerializerFactory.h"

namespace EGL {

void CTurnClock::Serialize(Tw::ISerializer* serializer) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        // MillisecondsPerTurn has no entry, so loading leaves the object's value as it was.
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CTurnClock, CurrentTurn), "CurrentTurn", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CTurnClock, GlobalMoveSpeedModifier),
                                "GlobalMoveSpeedModifier", 0);
    });
    table.Serialize(serializer, this);
}

void CTurnClock::Save(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
    writer->BeginOfBlock("GameInfo", 1, 1, 0);
    Serialize(writer.get());
    writer->EndOfBlock();
    writer->Finish();
}

void CTurnClock::Load(Tw::IStream& stream) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("GameInfo", 1, 1, 0);
    Serialize(reader.get());
    reader->EndOfBlock();
}

}  // namespace EGL
