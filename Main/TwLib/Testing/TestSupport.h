#pragma once
// Small helpers shared by the library's tests (header only, never linked
// into the library).

#include <cstdint>
#include <fstream>
#include <functional>
#include <iterator>
#include <memory>
#include <string>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/System/MessageTracer.h"

namespace Tw::Testing {

// The message of the CException the action throws, or "<no exception>".
inline std::string MessageOf(const std::function<void()>& action) {
    try {
        action();
    } catch (const CException& e) {
        return e.GetMessage().c_str();
    }
    return "<no exception>";
}

// A memory stream holding the bytes, positioned at 0.
inline std::unique_ptr<CMemoryStream> StreamWith(const std::string& bytes, const char* name = "s") {
    auto stream = std::make_unique<CMemoryStream>();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    stream->SetName(name);
    return stream;
}

inline std::string StreamText(const CMemoryStream& stream) {
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// The whole content of a disk file ("" when it cannot be read).
inline std::string ReadFileBytes(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

// The lines the message tracer records while the action runs (it records
// only while started).
inline std::string TracedWhile(const std::function<void()>& action) {
    CMessageTracer* tracer = GetMessageTracer();
    tracer->Start();
    const int32_t first = tracer->GetWriteIndex();
    action();
    std::string text;
    char line[512];
    for (int32_t i = first; i < tracer->GetWriteIndex(); ++i) {
        FormatTraceRecord(line, sizeof line, tracer->GetRecord(i));
        text += line;
    }
    tracer->Stop();
    return text;
}

}  // namespace Tw::Testing
