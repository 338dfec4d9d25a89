/*
 * Holds a map's quests by name and moves the whole list to and from documents. LoadMapQuests and
 * Load differ in how they obtain a reader; both hand it to ReadQuestsDocument, which fills a
 * temporary loader through Serialize and replaces the target only at the end. Save puts the same
 * Serialize into the "root" block that reading expects.
 */
#include "EGameLogic/Quests/QuestLoader.h"

#include <memory>

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/Stream.h"

namespace EGL {

const char* const kQuestsFileName = "Quests.xml";

namespace {

// The loader's own table holds nothing; it is walked all the same, as every
// table of the logic is.
Tw::CMemberTable& QuestLoaderTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder&) {});
    return table;
}

TW_REGISTER_CLASS(CQuestLoader, CQuestLoader::kClassId);

void ReadQuestsDocument(CQuestLoader& loader, Tw::ISerializationReader& reader) {
    // An exception from any step before the final move destroys only this temporary, so the
    // caller's quests survive a bad document.
    CQuestLoader read;
    const uint32_t version = reader.BeginOfBlock("root", 1, CQuestLoader::kSerializationVersion, 0);
    // Version 0 is taken as a missing block, so kSerializationVersion has to stay above 0.
    if (version == 0) Tw::ThrowFormattedError("Quests: the document holds no block \"root\"");
    read.Serialize(&reader, version);
    reader.EndOfBlock();
    // Replaces the list and does not merge: quests inserted before a successful load are gone, and
    // pointers from FindQuest to them dangle.
    loader = std::move(read);
}

}  // namespace

CQuest* CQuestLoader::FindQuest(const Tw::CStr& name) {
    // The pointer leads into the map node. It stays valid while other quests are inserted or
    // removed, until this quest is removed or the list is cleared or reloaded.
    const auto found = m_Quests.find(name);
    return found != m_Quests.end() ? &found->second : nullptr;
}

const CQuest* CQuestLoader::FindQuest(const Tw::CStr& name) const {
    // The cast is sound because the other overload only searches, and the result becomes const
    // again on return.
    return const_cast<CQuestLoader*>(this)->FindQuest(name);
}

bool CQuestLoader::InsertQuest(const Tw::CStr& name, const CQuest& quest) {
    return m_Quests.emplace(name, quest).second;
}

void CQuestLoader::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    QuestLoaderTable().Serialize(serializer, this);
    const uint32_t count = serializer->BeginOfCollection("QuestList", static_cast<uint32_t>(m_Quests.size()), 0);
    if (serializer->IsReading()) {
        m_Quests.clear();
        for (uint32_t i = 0; i < count; ++i) {
            Tw::CStr name;
            CQuest quest;
            serializer->BeginOfBlock("Quest", 1, 1, 0);
            serializer->SerializeStr(name, "QuestName", 0);
            const uint32_t version = serializer->BeginOfBlock("QuestParameter", 1, CQuest::kSerializationVersion, 0);
            quest.Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
            // A repeated name is dropped only after its blocks were read to the end, which leaves
            // the reader at the next quest.
            InsertQuest(name, quest);
        }
    } else {
        for (auto& [key, quest] : m_Quests) {
            // Map keys are const and SerializeStr takes a text it may change, so a copy is passed.
            Tw::CStr name(key);
            serializer->BeginOfBlock("Quest", 1, 1, 0);
            serializer->SerializeStr(name, "QuestName", 0);
            const uint32_t version =
                serializer->BeginOfBlock("QuestParameter", 1, quest.GetSerializationVersion(), 0);
            quest.Serialize(serializer, version);
            serializer->EndOfBlock();
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

bool CQuestLoader::LoadMapQuests(Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder) {
    Tw::CStr path(mapFolder);
    path += "\\";
    path += kQuestsFileName;
    std::unique_ptr<Tw::ISerializationReader> reader(
        Tw::CreateSerializationReaderFromFile(fileSystem, path, true, false));
    // The loader is not emptied here, so quests it already held remain when the map has no file.
    if (reader == nullptr) return false;
    ReadQuestsDocument(*this, *reader);
    return true;
}

void CQuestLoader::Load(Tw::IStream& source) {
    std::unique_ptr<Tw::ISerializationReader> reader(Tw::CreateSerializationReaderFromStream(source, false));
    ReadQuestsDocument(*this, *reader);
}

void CQuestLoader::Save(Tw::IStream& target) {
    std::unique_ptr<Tw::ISerializationWriter> writer(
        Tw::CreateSerializationWriter(Tw::SerializationModeXml, &target, false));
    // Serialize writes just the list; this block must match the name that ReadQuestsDocument
    // opens.
    writer->BeginOfBlock("root", 1, kSerializationVersion, 0);
    Serialize(writer.get(), kSerializationVersion);
    writer->EndOfBlock();
    writer->Finish();
}

}  // namespace EGL
