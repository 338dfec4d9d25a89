#pragma once
// The stored form of an object (its Serialize) inside a "root" block, in a
// form of the writer factory (0 XML, 1 binary, 2 lean binary), and the
// object read back from any form: the round trip of the tests (header only).

#include <cstdint>
#include <memory>
#include <string>

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL::Testing {

template <class T>
std::string WriteSerialized(T& object, uint32_t mode = 0) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(writer.get(), 1);
        writer->EndOfBlock();
        writer->Finish();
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
