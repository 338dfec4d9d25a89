#pragma once
// Writes an object into a block of one serialization form and reads it back
// into another: the tests' check of the stored members.

#include <cstdint>
#include <memory>
#include <string>

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EAI::Testing {

// The written bytes of the object inside a block "Root" (version given).
template <class T>
std::string WriteInBlock(T& object, uint32_t mode, uint32_t version = 1) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock("Root", 1, version, 0);
        object.Serialize(writer.get(), version);
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads the object back from such bytes (a block of version 1 to
// maxVersion), with the block's stored version.
template <class T>
void ReadFromBlock(T& object, const std::string& bytes, uint32_t maxVersion = 1) {
    auto input = std::make_unique<Tw::CMemoryStream>();
    input->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    input->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(input.release(), true, false));
    const uint32_t version = reader->BeginOfBlock("Root", 1, maxVersion, 0);
    object.Serialize(reader.get(), version);
    reader->EndOfBlock();
}

}  // namespace EAI::Testing
