/*
 * Runs a caller's serialization body against an in-memory stream, so a test can check what a class
 * writes and how it reads it back without touching a file. Text from the writing helper can be
 * altered with the replacement helper and then read under the same block name.
 */
#pragma once
// Small XML documents for tests: one block written by a body, a document
// read back through a body, and text surgery on documents.

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace PlayersTest {

inline std::string WriteXml(const char* block, const std::function<void(Tw::ISerializer*)>& body) {
    Tw::CMemoryStream stream;
    {
        // The inner scope destroys the writer before the stream is copied, so the string is taken
        // only after Finish and the writer's destructor have run.
        std::unique_ptr<Tw::ISerializationWriter> writer(
            Tw::CreateSerializationWriter(Tw::SerializationModeXml, &stream, false));
        writer->BeginOfBlock(block, 1, 1, 0);
        body(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

inline void ReadXml(const std::string& xml, const char* block, const std::function<void(Tw::ISerializer*)>& body) {
    Tw::CMemoryStream stream;
    stream.Write(xml.data(), static_cast<uint32_t>(xml.size()));
    stream.SetPosition(0);
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, false));
    reader->BeginOfBlock(block, 1, 1, 0);
    body(reader.get());
    reader->EndOfBlock();
}

inline std::string ReplaceFirst(std::string text, const std::string& part, const std::string& replacement) {
    const size_t at = text.find(part);
    // EXPECT_NE records a failure but does not stop, so the check below is still needed: replace
    // at npos would throw. A missing part returns the text unchanged.
    EXPECT_NE(at, std::string::npos) << part;
    if (at != std::string::npos) text.replace(at, part.size(), replacement);
    return text;
}

}  // namespace PlayersTest
