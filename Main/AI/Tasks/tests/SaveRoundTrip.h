#pragma once
// Writes a part of the AI's state inside one block in each of the three
// serialization forms and reads it back, as the AI save file does.

#include <cstdint>
#include <functional>
#include <memory>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EAI::Testing {

using SerializePart = std::function<void(Tw::ISerializer&)>;

inline std::unique_ptr<Tw::CMemoryStream> WritePart(uint32_t mode, const SerializePart& write) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, stream.get(), false));
    writer->BeginOfBlock("Part", 1, 1, 0);
    write(*writer);
    writer->EndOfBlock();
    writer->Finish();
    stream->SetPosition(0);
    return stream;
}

inline void ReadPart(Tw::CMemoryStream& stream, const SerializePart& read) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(stream, false));
    reader->BeginOfBlock("Part", 1, 1, 0);
    read(*reader);
    reader->EndOfBlock();
}

constexpr uint32_t kAllModes[] = {Tw::SerializationModeXml, Tw::SerializationModeBinary,
                                  Tw::SerializationModeLeanBinary};

}  // namespace EAI::Testing
