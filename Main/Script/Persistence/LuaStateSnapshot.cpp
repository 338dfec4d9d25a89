/*
 * Saves a script state's globals to bytes in memory and loads them back, in the binary form and
 * inside a root block opened with the same arguments on both sides. Restoring reads from a copy of
 * the bytes, so one snapshot can be restored more than once.
 */
#include "Script/Persistence/LuaStateSnapshot.h"

#include <memory>

#include "Script/Lua/LuaState.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EScr {

void CLuaStateSnapshot::Take(CLuaState* state) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        state->SerializeGlobals(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
    }
    // Reached only when nothing above threw, so a failed save leaves the earlier bytes in place.
    m_Bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
}

SLuaGlobalsLoadResult CLuaStateSnapshot::Restore(CLuaState* state) const {
    if (m_Bytes.empty()) Tw::ThrowFormattedError("Lua state snapshot: nothing was taken!");
    auto* stream = new Tw::CMemoryStream();
    stream->SetName("Lua state snapshot");
    stream->Write(m_Bytes.data(), static_cast<uint32_t>(m_Bytes.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    const SLuaGlobalsLoadResult result = state->SerializeGlobals(reader.get(), 1, ELuaFunctionCode::Trusted);
    reader->EndOfBlock();
    return result;
}

}  // namespace EScr
