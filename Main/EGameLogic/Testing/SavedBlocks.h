#pragma once
// Saved blocks and weather plans for the tests and fuzz targets of the
// seasons and the weather (header only, never linked into the library).

#include <memory>
#include <string>

#include "EGameLogic/Seasons/WeatherHandler.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"

namespace EGL::Testing {

// The object's state (its SerializeState) in the form (0 XML, 2 lean
// binary) inside a block of the name.
template <class T>
std::string WriteSavedBlock(T& object, uint32_t mode, const char* block) {
    Tw::CMemoryStream stream;
    {
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, false));
        writer->BeginOfBlock(block, 1, 1, 0);
        object.SerializeState(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    return std::string(reinterpret_cast<const char*>(stream.GetData()), stream.GetSize());
}

// Reads the state from bytes of any form; throws what the reader throws.
template <class T>
void ReadSavedBlock(T& object, const std::string& bytes, const char* block) {
    auto* stream = new Tw::CMemoryStream();
    stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
    stream->SetPosition(0);
    stream->SetName("saved.xml");
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(stream, true, false));
    reader->BeginOfBlock(block, 1, 1, 0);
    object.SerializeState(reader.get());
    reader->EndOfBlock();
}

// An element of a weather plan.
inline SWeatherElement MakeWeatherElement(uint32_t id, int32_t start, uint32_t duration, int32_t state,
                                          int32_t priority, bool periodic, uint32_t foreRun,
                                          CTransitionData transition) {
    SWeatherElement element;
    element.ID.UniqueID = id;
    element.StartTime = start;
    element.Duration = duration;
    element.WeatherState = state;
    element.Priority = priority;
    element.IsPeriodic = periodic;
    element.TransitionForeRun = foreRun;
    element.TransitionData = transition;
    return element;
}

}  // namespace EGL::Testing
