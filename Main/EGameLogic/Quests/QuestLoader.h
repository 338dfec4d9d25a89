#pragma once
// EGL::CQuestLoader: the quest list of a map, by quest name (names compare
// as byte strings, so "Quest10" comes before "Quest2").  The game logic
// keeps one; a map load replaces it with a new one and reads the map's
// "Quests.xml" into it when the map has one.
//
// Stored form: the (empty) member table, then the collection "QuestList" of
// "Quest" blocks in name order, each the text "QuestName" and the block
// "QuestParameter" holding the quest.  Reading adds every pair through
// InsertQuest, so of two quests with one name the first stays.  The map
// file is the XML document "Quests.xml" with this form in its block "root".

#include <cstdint>
#include <map>

#include "EGameLogic/Quests/Quest.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class IFileSystem;
class IStream;
}  // namespace Tw

namespace EGL {

extern const char* const kQuestsFileName;  // "Quests.xml"

class CQuestLoader : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xA1825085u;
    static constexpr uint32_t kSerializationVersion = 1;

    using TQuests = std::map<Tw::CStr, CQuest>;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return kSerializationVersion; }

    // Null for a name no quest has.
    CQuest* FindQuest(const Tw::CStr& name);
    const CQuest* FindQuest(const Tw::CStr& name) const;
    // Inserts a copy; a quest already there under the name stays unchanged.
    // Answers whether the copy went in.
    bool InsertQuest(const Tw::CStr& name, const CQuest& quest);
    bool RemoveQuest(const Tw::CStr& name) { return m_Quests.erase(name) != 0; }
    void Clear() { m_Quests.clear(); }
    const TQuests& GetQuests() const { return m_Quests; }

    // "Quests.xml" of a map folder through the file system: answers false,
    // reading nothing, when the file is missing.  A file that cannot be read
    // throws Tw::CException and leaves the loader as it was.
    bool LoadMapQuests(Tw::IFileSystem& fileSystem, const Tw::CStr& mapFolder);
    // Reads the document (any serialized form) into the loader; the same
    // error rule.
    void Load(Tw::IStream& source);
    // The map file's form: XML with the block "root".
    void Save(Tw::IStream& target);

private:
    TQuests m_Quests;
};

}  // namespace EGL
