#pragma once
// The stored form of an object (its Serialize) inside a "root" block, and the
// object read back from it: the round trip of the tests (header only).

#include <cstdint>
#include <memory>
#include <string>

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL::Testing {

template <class T>
std::string WriteSerialized(T& object) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(0, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(writer.get(), 1);
        writer->EndOfBlock();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads the object from the text; throws what the reader throws.
template <class T>
void ReadSerialized(T& object, const std::string& text) {
    auto stream = std::make_unique<Tw::CMemoryStream>();
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream.release(), true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    object.Serialize(reader.get(), 1);
    reader->EndOfBlock();
}

}  // namespace EGL::Testing
