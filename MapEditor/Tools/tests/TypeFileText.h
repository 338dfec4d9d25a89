#pragma once
// A type file's text for the tests of the editor data: a reader over
// "<root>content</root>", placed inside the root block.

#include <memory>
#include <string>

#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

inline std::unique_ptr<Tw::ISerializationReader> OpenTypeFileText(const std::string& content) {
    auto* stream = new Tw::CMemoryStream;
    const std::string text = "<?xml version=\"1.0\" encoding=\"utf-8\"?>\n<root>" + content + "</root>\n";
    stream->Write(text.data(), static_cast<uint32_t>(text.size()));
    stream->SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    reader->BeginOfBlock("root", 1, 1, 0);
    return reader;
}
