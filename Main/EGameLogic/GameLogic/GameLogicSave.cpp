// The game logic's saved state: the sixteen files of a save, reading them
// back into a fresh logic, and the state checksum.

#include <functional>
#include <memory>
#include <vector>

#include "EGameLogic/Effects/EffectManager.h"
#include "EGameLogic/Entities/Entity.h"
#include "EGameLogic/Entities/EntityManager.h"
#include "EGameLogic/Entities/Services/EntityServices.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "EGameLogic/Roads/LogicRoads.h"
#include "EGameLogic/GameLogic/GameLogicLandscape.h"
#include "EGameLogic/GameLogic/GameLogicSignals.h"
#include "EGameLogic/GameLogic/LogicExFiles.h"
#include "EGameLogic/Core/TypedObjectReader.h"
#include "EGameLogic/Landscape/TerrainDataFile.h"
#include "EGameLogic/MapLoader/MapProps.h"
#include "EGameLogic/Military/MilMetaFormationManager.h"
#include "EGameLogic/Players/PlayerManager.h"
#include "EGameLogic/Players/PlayerServices.h"
#include "EGameLogic/Players/PlayerStatus.h"
#include "EGameLogic/Players/TechnologyStates.h"
#include "EGameLogic/Territory/TerritoryManager.h"
#include "Script/Persistence/LuaStateFile.h"
#include "Script/Triggers/ScriptTriggerSystem.h"
#include "Script/Triggers/StateTriggerSystem.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/DataFolders/Mount.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/FileException.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Streams/OpenFlags.h"
#include "TwLib/System/Fpu.h"

namespace EGL {
namespace {

// Stores the running game logic as a set of separate files and restores it from them, and
// condenses the same state into one CRC. Save passes every file through a single reused memory
// stream to the sink and stops at the first one refused. Load needs an empty logic and follows its
// own order, not that of Save: scripts and landscape first, then the item managers, players,
// triggers and territories, and the logic's own block last. Only after that are derived structures
// rebuilt and listeners told. Most block contents are handled by one routine for both directions,
// so a change there affects writing and reading alike.
constexpr uint32_t kEventStateLoaded = 0x23003;

// Save and Load find each other's files only through these names. Renaming one makes existing
// saves fail with a missing file, since each of them is required on loading.
constexpr const char* kSaveLogic = "GlobalGameLogic.bin";
constexpr const char* kSaveRoads = "GlobalRoadItemMgr.bin";
constexpr const char* kSaveMetaFormations = "GlobalMilMetaFormationMgr.bin";
constexpr const char* kSaveEntities = "GlobalEntityItemMgr.bin";
constexpr const char* kSaveEffects = "GlobalEffectItemMgr.bin";
constexpr const char* kSaveLocalLua = "LocalLuaState.bin";
constexpr const char* kSaveGlobalLua = "GlobalLuaState.bin";
constexpr const char* kSaveGameInfo = "GlobalGameInfo.bin";
constexpr const char* kSaveLandscape = "GlobalLandscape.bin";
constexpr const char* kSaveWaterFlow = "GlobalWaterFlow.bin";
constexpr const char* kSaveGlobalTriggers = "GlobalTriggerSystem.bin";
constexpr const char* kSaveLocalTriggers = "LocalTriggerSystem.bin";
constexpr const char* kSaveTerritories = "GlobalTerritoryMgr.bin";
constexpr const char* kSaveClutter = "GlobalClutterRegionArray.bin";

using TPartFunction = std::function<void(Tw::ISerializer*)>;

// A part's block: its ISavedState when it has one, else nothing inside.
template <class T>
void SerializeSavedPart(Tw::ISerializer* serializer, T* part) {
    // A null part is fine here: dynamic_cast turns it into null and nothing is serialized. The
    // enclosing block is opened by the caller, so it exists in the file either way.
    if (auto* saved = dynamic_cast<ISavedState*>(part)) saved->SerializeState(serializer);
}

// Begins and ends the block around the part, so a part that writes nothing still leaves a named,
// empty block behind.
void SerializeSavedBlock(Tw::ISerializer* serializer, const char* name, const TPartFunction& part) {
    serializer->BeginOfBlock(name, 1, 1, 0);
    part(serializer);
    serializer->EndOfBlock();
}

void MixChecksumValue(uint32_t& crc, uint32_t value) {
    // The bytes are taken out by shifting, lowest first, so the result does not depend on the
    // machine's byte order. The value 0x01020304 is fed in as 04, 03, 02, 01.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
}

// The per-state trigger systems: the global state's first, the local one's
// second (the editor's one state has both).
EScr::CLuaStateSpecificTriggerSystem* StateTriggerSystem(Tw::IPostEvent* triggers, EScr::CLuaState* state,
                                                         uint32_t index) {
    // The lookup by index comes first. Only when the cast fails or the index holds nothing is the
    // system searched by its Lua state, and without a state the result is null. A null triggers
    // pointer fails both casts and also ends in null.
    if (auto* system = dynamic_cast<EScr::CScriptTriggerSystem*>(triggers)) {
        if (EScr::CLuaStateSpecificTriggerSystem* found = system->GetStateSystemAt(index)) return found;
    }
    auto* any = dynamic_cast<EScr::IScriptTriggerSystem*>(triggers);
    return any != nullptr && state != nullptr ? any->GetStateSystem(state) : nullptr;
}

// Without a trigger system an empty block of the same kind is passed through, so the document
// still has its block. The same path serves writing and reading.
void SerializeTriggers(Tw::ISerializer* serializer, EScr::CLuaStateSpecificTriggerSystem* system) {
    if (system != nullptr) {
        EScr::SerializeTriggerSystemPart(serializer, *system);
        return;
    }
    serializer->BeginOfBlock("ScriptTriggerSystem", 1, 1, 0);
    serializer->EndOfBlock();
}

// The stream every file of a save is written into, one after the other.
// It is kept for the thread's next save, of this logic or of the next one:
// a stream made afresh for each logic would grow to the largest file step
// by step, copying what it holds at each step into fresh pages.
Tw::CMemoryStream& SaveStream() {
    // One stream per thread, so saves on different threads do not share a buffer. Two writers on
    // the same thread do, and the content lasts only until the next file is started.
    thread_local Tw::CMemoryStream stream;
    return stream;
}

// Writes the files of a save into the sink, one memory stream for all.
class CSaveWriter {
public:
    CSaveWriter(ISaveSink& sink, bool option, Tw::CMemoryStream& stream)
        : m_Sink(sink), m_Option(option), m_Stream(stream) {}

    // A document of the mode whose root block the part fills.
    bool Write(const char* file, uint32_t mode, const char* root, uint32_t version, const TPartFunction& part) {
        // The serializer lives only inside this lambda: the root block is closed, Finish() is
        // called and the writer destroyed before WriteRaw rewinds the stream and stores it.
        // Capturing by reference is fine because WriteRaw calls the lambda before it returns.
        return WriteRaw(file, [&](Tw::CMemoryStream& stream) {
            std::unique_ptr<Tw::ISerializationWriter> writer(Tw::CreateSerializationWriter(mode, &stream, m_Option));
            writer->BeginOfBlock(root, 1, version, 0);
            part(writer.get());
            writer->EndOfBlock();
            writer->Finish();
        });
    }
    // A document the part writes as a whole.
    bool WriteRaw(const char* file, const std::function<void(Tw::CMemoryStream&)>& write) {
        // Empties what the previous file left. Without this a 40 byte file written after a 900
        // byte one would keep 860 bytes of the older file at its end.
        m_Stream.Resize(0, false);
        m_Stream.SetPosition(0);
        write(m_Stream);
        // Writing leaves the position at the end of the data, so it is moved back for a sink that
        // reads from the current position.
        m_Stream.SetPosition(0);
        // The sink gets the shared stream itself, which the next file overwrites, so it must have
        // taken what it needs when Store returns.
        if (!m_Sink.Store(file, m_Stream)) {
            Tw::LogPrintf("Saving the game state: \"%s\" could not be stored.\n", file);
            return false;
        }
        return true;
    }
    bool GetOption() const { return m_Option; }

private:
    ISaveSink& m_Sink;
    bool m_Option;
    Tw::CMemoryStream& m_Stream;
};

// The sink as the players' and weather's file writer sees it: a file the
// sink refuses is remembered.
class CSinkSaveSet final : public ILogicSaveSet {
public:
    explicit CSinkSaveSet(ISaveSink& sink) : m_Sink(sink) {}
    void AddStream(const char* name, Tw::IStream& stream) override {
        // The sink accepts only memory streams while the caller may hand over any stream, so the
        // content is copied. The source is rewound first, since it may still stand at the end of
        // what was written.
        Tw::CMemoryStream copy;
        stream.SetPosition(0);
        copy.LoadFromStream(stream, 0);
        copy.SetPosition(0);
        if (!m_Sink.Store(name, copy)) {
            Tw::LogPrintf("Saving the game state: \"%s\" could not be stored.\n", name);
            // AddStream has no result to report a refusal with, so the flag keeps it until Save
            // asks AllStored(). It is never cleared, so a later success does not hide an earlier
            // refusal.
            m_Refused = true;
        }
    }
    // This set is for writing only. Its reading counterpart below likewise ignores AddStream.
    std::unique_ptr<Tw::IStream> OpenStream(const char*) override { return nullptr; }
    bool AllStored() const { return !m_Refused; }

private:
    ISaveSink& m_Sink;
    bool m_Refused = false;
};

// The saved-game file system as the players' and weather's file reader sees
// it: a missing file is the file error that ends a load.
class CFileSaveSet final : public ILogicSaveSet {
public:
    explicit CFileSaveSet(Tw::IFileSystem& files) : m_Files(files) {}
    void AddStream(const char*, Tw::IStream&) override {}
    std::unique_ptr<Tw::IStream> OpenStream(const char* name) override {
        std::unique_ptr<Tw::IStream> stream = m_Files.OpenFile(name, Tw::kOpenFlagsReadExisting);
        // Throwing the file exception, instead of returning null, lets Load treat a missing
        // weather or player file just like any other missing file: it logs the message and returns
        // false.
        if (stream == nullptr) throw Tw::CFileException(Tw::FileErrorNotFound, Tw::CStr(name));
        return stream;
    }

private:
    Tw::IFileSystem& m_Files;
};

// Reads the files of a save through the saved-game file system.
class CSaveReader {
public:
    // The file system is chosen once, at construction: the one for saved games if it is set,
    // otherwise the general one. The reader keeps a reference, so that file system must outlive
    // it.
    explicit CSaveReader(bool option)
        : m_Files(Tw::GetLogicSaveGameFileSystem() != nullptr ? *Tw::GetLogicSaveGameFileSystem()
                                                                : *Tw::GetFileSystemMgr()),
          m_Option(option) {}

    // The whole file; a missing one throws Tw::CFileException.  A file the
    // file system hands out in memory is read where it is.
    Tw::CMemoryStream& ReadWhole(const char* file) {
        // The opened stream is kept in a member because the in-memory case returns a reference to
        // it. The next ReadWhole replaces it or refills m_Stream, so a returned reference must not
        // be used after another file has been read.
        m_Opened = m_Files.OpenFile(file, Tw::kOpenFlagsReadExisting);
        if (m_Opened == nullptr) throw Tw::CFileException(Tw::FileErrorNotFound, Tw::CStr(file));
        if (auto* memory = dynamic_cast<Tw::CMemoryStream*>(m_Opened.get())) {
            memory->SetPosition(0);
            memory->SetName(file);
            return *memory;
        }
        // Other kinds of stream are copied into m_Stream, after which the opened file is released
        // at once. The buffer is emptied first, so a shorter file does not keep the end of a
        // longer one.
        m_Stream.Resize(0, false);
        m_Stream.SetPosition(0);
        m_Stream.LoadFromStream(*m_Opened, 0);
        m_Stream.SetPosition(0);
        m_Stream.SetName(file);
        m_Opened.reset();
        return m_Stream;
    }
    // withMapping: read through the file's member descriptions whatever the
    // reader option says.
    void Read(const char* file, const char* root, uint32_t version, const TPartFunction& part,
              bool withMapping = false) {
        Tw::CMemoryStream& stream = ReadWhole(file);
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReader(&stream, false, withMapping || m_Option));
        // A result of 0 means the root block is absent. That is an error here even for a part that
        // reads nothing, which is why Save writes a root block for parts that do not exist.
        if (reader->BeginOfBlock(root, 1, version, 0) == 0) {
            Tw::ThrowFormattedError("%s holds no block \"%s\"", file, root);
        }
        part(reader.get());
        reader->EndOfBlock();
    }
    // Unlike Read, this opens no root block: the callback must begin and end its own. The trigger
    // files need this, as their outermost block comes from SerializeTriggers.
    void ReadDocument(const char* file, const std::function<void(Tw::ISerializationReader&)>& read) {
        Tw::CMemoryStream& stream = ReadWhole(file);
        std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReader(&stream, false, m_Option));
        read(*reader);
    }

    Tw::IFileSystem& GetFiles() const { return m_Files; }

private:
    Tw::IFileSystem& m_Files;
    bool m_Option;
    std::unique_ptr<Tw::IStream> m_Opened;  // the file read last
    Tw::CMemoryStream m_Stream;
};

}  // namespace

void CGameLogic::SerializeLogicBlock(Tw::ISerializer* serializer) {
    const bool reading = serializer->IsReading();
    SerializePersistentMembers(serializer);
    // Opens an optional block. When reading, version 0 means the block is not in the file, and the
    // content is skipped so that it does not read something else; when writing, the content always
    // runs. EndOfBlock is called in both cases.
    const auto part = [serializer](const char* name, const TPartFunction& content) {
        const uint32_t version = serializer->BeginOfBlock(name, 1, 1, Tw::SerializationFlagOptional);
        if (version != 0 || !serializer->IsReading()) content(serializer);
        serializer->EndOfBlock();
    };
    part("RoadRegionArray", [](Tw::ISerializer* s) { SerializeLogicRoadRegions(s); });
    // Only an empty block stands here. The clutter regions themselves are stored in their own file
    // by Save.
    part("ClutterRegionArray", [](Tw::ISerializer*) {});
    if (auto* seasons = dynamic_cast<ISavedState*>(m_SeasonsHandler.get())) {
        const uint32_t version =
            serializer->BeginOfBlock("SeasonsHandler", 1, seasons->GetSavedStateVersion(), Tw::SerializationFlagOptional);
        // The handler gets the version BeginOfBlock returned and not simply its current one, so it
        // can tell which layout it is dealing with. A missing block leaves the handler as it is.
        if (version != 0 || !reading) seasons->SerializeStateOfVersion(serializer, version);
        serializer->EndOfBlock();
    } else {
        // With no handler able to save itself, an empty block keeps the sequence of blocks the
        // same.
        part("SeasonsHandler", [](Tw::ISerializer*) {});
    }
    if (reading) {
        // Reading puts a newly made object in place of the current map properties, so pointers to
        // the old ones must not be kept across a load. Writing only lends the object to the
        // serializer.
        m_MapProps = ReadObjectOfClass<CMapProps>(serializer, "MapProps", 0);
    } else {
        serializer->WriteObject(m_MapProps.get(), "MapProps", 0);
    }
    // Reading starts from 0xFFFFFFFF and not from the member, so the value the logic had before
    // cannot slip in when this optional entry is absent. Writing starts from the member, and the
    // assignment below then changes nothing.
    uint32_t crc = reading ? 0xFFFFFFFFu : m_EntityLifeTimeCRC;
    serializer->SerializeUInt32(crc, "EntityLifeTimeCRC", Tw::SerializationFlagOptional);
    m_EntityLifeTimeCRC = crc;
    SerializeSavedBlock(serializer, "WallManager",
                        [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_WallManager.get()); });
}

bool CGameLogic::Save(ISaveSink& sink, bool form, bool binaryOption) {
    Tw::SetFpuSinglePrecision();
    // A save is only taken between two turns, when no turn has left the state half advanced. Load
    // sets this flag at its end, so a loaded logic can be saved straight away.
    if (!m_BetweenTurns) {
        Tw::LogPrintf("Saving the game state: refused inside a turn.\n");
        return false;
    }
    // Checked before anything reaches the sink, because the landscape and water flow files below
    // use the map without a further test.
    CGameLogicLandscape* map = GetMapLandscape();
    if (map == nullptr) {
        Tw::LogPrintf("Saving the game state: there is no map.\n");
        return false;
    }
    // Picks lean binary or XML for the documents written through this mode. The landscape is
    // always written in the plain binary mode, whatever the caller asks for.
    const uint32_t mode = form ? Tw::SerializationModeLeanBinary : Tw::SerializationModeXml;
    CSaveWriter writer(sink, binaryOption, SaveStream());
    CEntityManager* entities = m_EntityManager;
    CEffectManager* effects = dynamic_cast<CEffectManager*>(m_EffectManager.get());
    Tw::IPostEvent* triggers = m_ScriptTriggerSystem.get();
    // A missing script state still yields a file, holding an empty root block. Load reads both Lua
    // files whether or not it has the states, so leaving one out would end the load.
    const auto luaState = [&](EScr::CLuaState* state, const char* file) {
        return writer.WriteRaw(file, [&](Tw::CMemoryStream& stream) {
            if (state != nullptr) {
                EScr::WriteLuaStateFile(state, stream, mode, file);
                return;
            }
            std::unique_ptr<Tw::ISerializationWriter> empty(Tw::CreateSerializationWriter(mode, &stream, false));
            empty->BeginOfBlock("root", 1, 1, 0);
            empty->EndOfBlock();
            empty->Finish();
        });
    };
    try {
        // Files 1 and 2: the weather's and the players' files.
        CSinkSaveSet exSet(sink);
        // A logic whose players are not the player manager writes an empty
        // one (made only then: a manager registers itself while it lives).
        CPlayerManager* players = GetPlayers();
        std::unique_ptr<CPlayerManager> none;
        if (players == nullptr) none = std::make_unique<CPlayerManager>();
        WriteLogicExFiles(
            exSet, form, binaryOption, [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_WeatherHandler.get()); },
            players != nullptr ? *players : *none);
        // Refusals inside WriteLogicExFiles show up only here. Returning now keeps the remaining
        // files from being written for a save that is already incomplete.
        if (!exSet.AllStored()) return false;
        // The && chain fixes the order and stops at the first refused file. If the roads file is
        // refused, the logic file is already in the sink and nothing after the roads is written.
        // Files stored earlier are not taken back here, so the caller must discard them when false
        // is returned.
        bool stored =
            writer.Write(kSaveLogic, mode, "GameLogic", 1, [this](Tw::ISerializer* s) { SerializeLogicBlock(s); }) &&
            writer.Write(kSaveRoads, mode, "root", 1,
                         [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_RoadManager.get()); }) &&
            writer.Write(kSaveMetaFormations, mode, "root", 1,
                         [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_MetaFormationManager.get()); }) &&
            writer.Write(kSaveEntities, mode, "root", 1, [entities](Tw::ISerializer* s) { entities->Serialize(s); }) &&
            writer.Write(kSaveEffects, mode, "root", 1,
                         [effects, this](Tw::ISerializer* s) {
                             if (effects != nullptr) {
                                 effects->Serialize(s);
                             } else {
                                 SerializeSavedPart(s, m_EffectManager.get());
                             }
                         }) &&
            luaState(m_Init.LocalScriptState, kSaveLocalLua) && luaState(m_Init.GlobalScriptState, kSaveGlobalLua) &&
            writer.Write(kSaveGameInfo, mode, "GameInfo", 1,
                         [this](Tw::ISerializer* s) { m_TurnClock->Serialize(s); }) &&
            writer.WriteRaw(kSaveLandscape,
                            [map](Tw::CMemoryStream& stream) {
                                CLandscape& landscape = map->Get();
                                // The last argument is fixed to true, independent of binaryOption,
                                // so that member descriptions are written too. Load relies on this
                                // by passing withMapping for this file; the two must be changed
                                // together.
                                std::unique_ptr<Tw::ISerializationWriter> binary(
                                    Tw::CreateSerializationWriter(Tw::SerializationModeBinary, &stream, true));
                                const uint32_t version =
                                    binary->BeginOfBlock("Landscape", 1, landscape.GetSerializationVersion(), 0);
                                landscape.Serialize(binary.get(), version);
                                binary->EndOfBlock();
                                binary->Finish();
                            }) &&
            writer.WriteRaw(kSaveWaterFlow,
                            [map](Tw::CMemoryStream& stream) {
                                WriteWaterFlowFile(stream, *map->Get().GetWaterFlow(), kWaterFlowBlockName, false);
                            }) &&
            writer.WriteRaw(kSaveGlobalTriggers,
                            [&](Tw::CMemoryStream& stream) {
                                // Written raw because SerializeTriggers supplies the outermost
                                // block itself. Index 0 goes with the global state and index 1
                                // with the local one, and Load must use the same pairing.
                                std::unique_ptr<Tw::ISerializationWriter> w(
                                    Tw::CreateSerializationWriter(mode, &stream, binaryOption));
                                SerializeTriggers(w.get(), StateTriggerSystem(triggers, m_Init.GlobalScriptState, 0));
                                w->Finish();
                            }) &&
            writer.WriteRaw(kSaveLocalTriggers,
                            [&](Tw::CMemoryStream& stream) {
                                std::unique_ptr<Tw::ISerializationWriter> w(
                                    Tw::CreateSerializationWriter(mode, &stream, binaryOption));
                                SerializeTriggers(w.get(), StateTriggerSystem(triggers, m_Init.LocalScriptState, 1));
                                w->Finish();
                            }) &&
            writer.Write(kSaveTerritories, mode, "TerritoryManager", CTerritoryManager::kSerializationVersion,
                         [this](Tw::ISerializer* s) {
                             // Without territories the root block stays empty but is still
                             // written, as Read throws when it does not find it.
                             if (CTerritoryManager* territories = GetTerritories()) {
                                 territories->Serialize(s, CTerritoryManager::kSerializationVersion);
                             }
                         }) &&
            writer.Write(kSaveClutter, mode, "ClutterRegionArray", 1,
                         [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_ClutterRegions.get()); });
        return stored;
    } catch (const Tw::CException& e) {
        // Exceptions of this family become a logged message and false, the same result as a
        // refused file. Others pass through to the caller.
        Tw::LogPrintf("Saving the game state failed: %s\n", e.GetMessage().c_str());
        return false;
    }
}

bool CGameLogic::Load(const Tw::CStr& /*path*/, bool readerOption) {
    Tw::SetFpuSinglePrecision();
    // A logic that already has entities or a landscape is rejected by an exception, not by false,
    // because this is misuse by the caller and not a bad save. It also means that a load which
    // failed after the landscape was installed cannot be repeated on the same logic.
    if (m_EntityManager == nullptr || m_EntityManager->GetNumberOfItems() != 0 || m_Landscape != nullptr) {
        throw Tw::CException("A saved game state can only be read into a fresh game logic.", __FILE__, __LINE__);
    }
    CSaveReader reader(readerOption);
    try {
        // 2. The script states.
        for (const auto& [file, state] : {std::pair<const char*, EScr::CLuaState*>{kSaveGlobalLua, m_Init.GlobalScriptState},
                                          std::pair<const char*, EScr::CLuaState*>{kSaveLocalLua, m_Init.LocalScriptState}}) {
            // Read even when there is no state to fill, so a missing Lua file ends the load in
            // either case.
            Tw::CMemoryStream& stream = reader.ReadWhole(file);
            if (state == nullptr) continue;
            const EScr::SLuaStateFileResult result =
                EScr::ReadLuaStateFile(state, stream.GetData(), stream.GetSize(), file);
            // A message from the Lua reader is logged and loading goes on; it does not make Load
            // return false.
            if (!result.Message.IsEmpty()) Tw::LogPrintf("%s: %s\n", file, result.Message.c_str());
        }

        // 3. The game info.
        reader.Read(kSaveGameInfo, "GameInfo", 1, [this](Tw::ISerializer* s) { m_TurnClock->Serialize(s); });

        // 4. - 6. The landscape and its water flow.
        InstallLandscape(std::make_unique<CGameLogicLandscape>(*this));
        // Taken after InstallLandscape, as the landscape must exist before its file and its water
        // flow can be read into it. The reference is used by both of the next steps.
        CLandscape& landscape = GetMapLandscape()->Get();
        // Written with its member descriptions, so read through them.
        reader.Read(kSaveLandscape, "Landscape", landscape.GetSerializationVersion(),
                    [&landscape](Tw::ISerializer* s) { landscape.Serialize(s, 2); }, true);
        {
            Tw::CMemoryStream& stream = reader.ReadWhole(kSaveWaterFlow);
            ReadWaterFlowFile(stream, *landscape.GetWaterFlow());
        }
        AnnounceMapSize();
        if (m_Scripting != nullptr) m_Scripting->ResetSecondTimer();

        // 7. The item managers, each handing out its stored identifiers.
        const auto restoring = [this](bool on) {
            // Switches the entity, effect and formation managers together. Effects and formations
            // are skipped if they are of another class, while the entity manager was already
            // checked for null at the start.
            m_EntityManager->SetRestoring(on);
            if (auto* effects = dynamic_cast<CEffectManager*>(m_EffectManager.get())) effects->SetRestoring(on);
            if (auto* formations = dynamic_cast<CMilMetaFormationManager*>(m_MetaFormationManager.get())) {
                formations->SetRestoring(on);
            }
        };
        restoring(true);
        try {
            reader.Read(kSaveRoads, "root", 1, [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_RoadManager.get()); });
            reader.Read(kSaveEntities, "root", 1, [this](Tw::ISerializer* s) { m_EntityManager->Serialize(s); });
            reader.Read(kSaveMetaFormations, "root", 1,
                        [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_MetaFormationManager.get()); });
            reader.Read(kSaveEffects, "root", 1, [this](Tw::ISerializer* s) {
                if (auto* effects = dynamic_cast<CEffectManager*>(m_EffectManager.get())) {
                    effects->Serialize(s);
                } else {
                    SerializeSavedPart(s, m_EffectManager.get());
                }
            });
        } catch (...) {
            // The mode is switched off on the failure path too, then the exception goes on to the
            // outer handler. Otherwise the managers would stay in restoring mode after a failed
            // load.
            restoring(false);
            throw;
        }
        restoring(false);

        // 8. A new player manager; the weather.
        CFileSaveSet exSet(reader.GetFiles());
        // The players are not read into an existing manager: a new one is returned and installed.
        // Everything below that calls GetPlayers() therefore has to come after this step.
        SetPlayerManager(ReadLogicExFiles(exSet, readerOption, [this](Tw::ISerializer* s) {
            SerializeSavedPart(s, m_WeatherHandler.get());
        }));

        // 9. The script triggers.
        Tw::IPostEvent* triggers = m_ScriptTriggerSystem.get();
        reader.ReadDocument(kSaveGlobalTriggers, [&](Tw::ISerializationReader& r) {
            SerializeTriggers(&r, StateTriggerSystem(triggers, m_Init.GlobalScriptState, 0));
        });
        reader.ReadDocument(kSaveLocalTriggers, [&](Tw::ISerializationReader& r) {
            SerializeTriggers(&r, StateTriggerSystem(triggers, m_Init.LocalScriptState, 1));
        });

        // 10., 11. Territories and clutter.
        reader.Read(kSaveTerritories, "TerritoryManager", CTerritoryManager::kSerializationVersion,
                    [this](Tw::ISerializer* s) {
                        if (CTerritoryManager* territories = GetTerritories()) {
                            territories->Serialize(s, CTerritoryManager::kSerializationVersion);
                        }
                    });
        // Runs once the stored territories have been read, as the rebuild works from that data.
        if (CTerritoryManager* territories = GetTerritories()) territories->RebuildAfterStateLoad();
        reader.Read(kSaveClutter, "ClutterRegionArray", 1,
                    [this](Tw::ISerializer* s) { SerializeSavedPart(s, m_ClutterRegions.get()); });

        // 12. The technology slot on every player's status.
        if (CPlayerManager* manager = GetPlayers()) {
            // Player numbers start at 1, so 1 to 8 are visited and 0 is not. Players without a
            // status are passed over.
            for (int32_t player = 1; player <= 8; ++player) {
                CPlayerStatus* status = manager->GetPlayerStatus(player);
                if (status == nullptr) continue;
                // Disconnecting first keeps the slot connected just once. If it were connected
                // twice, a single researched technology would be handled twice.
                Tw::DisconnectSlotsOf(status->GetTechnologyStates().GetResearchedSignal(), this);
                ConnectTechnologySignal(*status);
            }
        }

        // 13. The logic's own block.
        reader.Read(kSaveLogic, "GameLogic", 1, [this](Tw::ISerializer* s) { SerializeLogicBlock(s); });
    } catch (const Tw::CFileException& e) {
        // Only file errors end in false. Other exceptions, such as the one for a logic that is not
        // fresh, leave Load as exceptions, so callers have to be ready for both.
        Tw::LogPrintf("Loading the game state stopped: %s\n", e.GetMessage().c_str());
        return false;
    }

    // 14. The state is in place.
    if (Tw::IPostEvent* queue = GetEntityServices().CommandQueue) {
        // Posted only when everything has been read, but before the grids and pathfinding are
        // refreshed below. A handler that runs during PostEvent must not count on those yet.
        Tw::CEvent loaded(kEventStateLoaded);
        queue->PostEvent(loaded);
    }

    // 15. Region lists, the players' grids, pathfinding, every entity and
    // effect after loading.
    RebuildRegionGrids();
    // The player grids, the pathfinding layers and then the entities follow the region grids in
    // this order, and the effects come after the entities. Keep the order, since a later step may
    // look at what an earlier one rebuilt.
    if (CPlayerManager* players = GetPlayers()) players->ResetEntityGrids();
    m_Landscape->RefreshPathfindingLayers();
    m_EntityManager->InitEntitiesAfterLoad();
    if (auto* effects = dynamic_cast<CEffectManager*>(m_EffectManager.get())) effects->InitEffectsAfterLoad();

    // 16.
    m_BetweenTurns = true;
    // Sent last, so listeners find the entities and effects initialised and the logic marked as
    // between turns.
    EmitMapLoaded();
    return true;
}

uint32_t* CGameLogic::ComputeStateChecksum(uint32_t* accumulator) const {
    // The accumulator is output only: its old value is never mixed in, and it is written only at
    // the very end. Null gives null back without any work.
    if (accumulator == nullptr) return nullptr;
    uint32_t crc = 0xFFFFFFFFu;
    const int32_t highest = m_EntityManager != nullptr ? m_EntityManager->GetHighestUsedSlot() : 0;
    // The order of all values mixed from here on is part of the result. Machines that compare
    // checksums must feed in the same values in the same order, so moving or adding a line changes
    // every checksum.
    MixChecksumValue(crc, static_cast<uint32_t>(highest));
    // The entity in the highest used slot is left out, as the state
    // checksums of other machines leave it out.
    uint32_t counted = 0;
    // Slot 0 is never visited. With a highest slot of 5, slots 1 to 4 are examined, and counted is
    // 3 if one of them is empty.
    for (int32_t slot = 1; slot < highest; ++slot) {
        const CEntityManager::SItemSlot& item = m_EntityManager->GetSlot(slot);
        if (item.Item == nullptr) continue;
        ++counted;
        MixChecksumValue(crc, item.Item->GetID());
        // An entity flagged as not executed still adds its identifier and is counted; only its
        // detailed state is left out.
        if ((item.ID & kItemSlotNotExecuted) == 0) item.Item->AddToChecksum(crc);
    }
    const auto* effects = dynamic_cast<const CEffectManager*>(m_EffectManager.get());
    MixChecksumValue(crc, m_EntityLifeTimeCRC);
    // An effect manager of another class, or none at all, counts as 0, so the number of mixed
    // values stays the same.
    MixChecksumValue(crc, static_cast<uint32_t>(effects != nullptr ? effects->GetHighestUsedSlot() : 0));
    MixChecksumValue(crc, counted);
    MixChecksumValue(crc, m_RNG.Seed);
    MixChecksumValue(crc, GetCurrentTurn());

    // The out-stocks of every player's headquarters and storehouse.
    const IPlayerServices& services = GetPlayerServices();
    for (int32_t player = 1; player <= 8; ++player) {
        if (m_PlayerManager == nullptr || !m_PlayerManager->PlayerExists(player)) continue;
        // Headquarters first, then storehouse, for players in rising order. A building ID of 0 or
        // a missing stock adds nothing at all, not even a zero.
        for (uint32_t building : {services.GetHeadquartersID(player), services.GetStoreHouseID(player)}) {
            if (building == 0) continue;
            const IGoodStock* stock = services.GetOutStock(building);
            if (stock == nullptr) continue;
            // Each good is mixed in ahead of its amount, so 5 of good 7 and 7 of good 5 give
            // different input. The order in which the stock lists its goods matters as well.
            stock->ForEachAvailableAmount([&crc](uint32_t good, uint32_t amount) {
                MixChecksumValue(crc, good);
                MixChecksumValue(crc, amount);
            });
        }
    }
    *accumulator = crc;
    return accumulator;
}

}  // namespace EGL
