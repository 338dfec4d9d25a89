/*
 * Saves and restores the weather state and the player manager as two named streams of a saved
 * game. Writing goes through an in-memory stream that is handed to the save set; reading opens the
 * stream by name and unwraps the same block. Block names and the numbers passed to BeginOfBlock
 * are kept equal on both sides and must change together.
 */
#include "EGameLogic/GameLogic/LogicExFiles.h"

#include "EGameLogic/Players/PlayerManager.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/ChunkedMemStream.h"
#include "TwLib/Streams/Stream.h"

namespace EGL {
namespace {

constexpr const char* kWeatherExFile = "GlobalWeatherHandlerEx.bin";
constexpr const char* kPlayersExFile = "GlobalPlayerManagerEx.bin";

void WriteExFile(ILogicSaveSet& saveSet, const char* name, bool lean, bool writeMemberDescriptions,
                 const char* block, const std::function<void(Tw::ISerializer*)>& content) {
    Tw::CChunkedMemStream stream(name);
    {
        // The inner scope destroys the writer before the stream is rewound and handed over, so
        // nothing can be written to it afterwards.
        std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(
            lean ? Tw::SerializationModeLeanBinary : Tw::SerializationModeXml, &stream, writeMemberDescriptions));
        writer->BeginOfBlock(block, 1, 1, 0);
        content(writer.get());
        writer->EndOfBlock();
        writer->Finish();
    }
    // Writing left the position at the end; the stream is put back to its start before the save
    // set gets it.
    stream.SetPosition(0);
    saveSet.AddStream(name, stream);
}

std::unique_ptr<Tw::ISerializationReader> OpenExFile(ILogicSaveSet& saveSet, const char* name, bool mapping) {
    std::unique_ptr<Tw::IStream> stream = saveSet.OpenStream(name);
    // A missing stream is an error, not an empty state: the throw ends the whole load.
    if (stream == nullptr) Tw::ThrowFormattedError("The saved game has no \"%s\"!", name);
    return std::unique_ptr<Tw::ISerializationReader>(Tw::CreateSerializationReaderFromStream(*stream, mapping));
}

}  // namespace

void WriteLogicExFiles(ILogicSaveSet& saveSet, bool lean, bool writeMemberDescriptions,
                       const WeatherStateSerializer& weather, CPlayerManager& players) {
    WriteExFile(saveSet, kWeatherExFile, lean, writeMemberDescriptions, "WeatherHandlerEx",
                [&](Tw::ISerializer* serializer) {
                    // Without a weather callback the block is still written, only empty, so the
                    // reader finds a matching block.
                    if (weather) weather(serializer);
                });
    WriteExFile(saveSet, kPlayersExFile, lean, writeMemberDescriptions, "PlayerManagerEx",
                [&](Tw::ISerializer* serializer) { players.Serialize(serializer); });
}

std::unique_ptr<CPlayerManager> ReadLogicExFiles(ILogicSaveSet& saveSet, bool lean,
                                                 const WeatherStateSerializer& weather) {
    auto players = std::make_unique<CPlayerManager>();
    {
        // The players are always read with the mapping flag on, the weather only for lean saves.
        std::unique_ptr<Tw::ISerializationReader> reader = OpenExFile(saveSet, kPlayersExFile, true);
        reader->BeginOfBlock("PlayerManagerEx", 1, 1, 0);
        players->Serialize(reader.get());
        reader->EndOfBlock();
    }
    {
        std::unique_ptr<Tw::ISerializationReader> reader = OpenExFile(saveSet, kWeatherExFile, lean);
        reader->BeginOfBlock("WeatherHandlerEx", 1, 1, 0);
        if (weather) weather(reader.get());
        reader->EndOfBlock();
    }
    return players;
}

}  // namespace EGL
