#pragma once
// EGL::CAttachmentList: one direction and one kind of the links of an
// attachable part (the entities observing it, the effects it observes, ...),
// grouped by attachment type.  Each entry holds the (identifier, event id)
// pairs of one type and a use counter; a type's lookup counts a use and
// moves its entry towards the front past entries used less, so that the
// types used most are found first.  An entry without pairs is removed.
//
// The total of pairs is kept beside the entries; a stored list is trusted
// for its pairs only, the total is recounted from them when it is read.

#include <cstdint>
#include <vector>

namespace Tw {
class ISerializer;
}

namespace EGL {

struct SAttachmentPair {
    int32_t ID;
    int32_t EventID;
};

struct SAttachmentEntry {
    std::vector<SAttachmentPair> Pairs;
    uint32_t UseCounter = 0;
    int32_t AttachmentType = 0;
};

class CAttachmentList {
public:
    // Limits of a stored list: the entries it may hold and the pairs of one
    // entry.
    static constexpr uint32_t kMaxStoredEntries = 65536;
    static constexpr uint32_t kMaxStoredPairs = 1u << 20;

    // The entry of the type, counting the use (see above); null when there is
    // none, and then nothing changes.
    SAttachmentEntry* FindEntry(int32_t type);

    // Appends the pair to the type's entry (made when missing); the same pair
    // may be added twice.
    void Add(int32_t type, int32_t id, int32_t eventId);
    // Takes the last pair of the type with the identifier out (the last pair
    // of the entry takes its place); false when there is none.  The removed
    // pair goes to removed when given.
    bool Remove(int32_t type, int32_t id, SAttachmentPair* removed = nullptr);
    bool Contains(int32_t type, int32_t id);
    // The number of pairs of the type; an absent type is 0 and gets no entry.
    uint32_t Count(int32_t type);
    // The same number, without counting a use: for readers that must not
    // change the entity (a map being written).
    uint32_t CountWithoutUse(int32_t type) const;
    // The identifier of the type's last pair, 0 when there is none.
    int32_t GetLast(int32_t type);

    // The entry of the smallest attachment type (entries without pairs do
    // not exist) and its last pair; false for an empty list.  Counts no use.
    bool PeekSmallest(int32_t& type, SAttachmentPair& pair) const;

    bool IsEmpty() const { return m_Entries.empty(); }
    int32_t GetTotal() const { return m_Total; }
    const std::vector<SAttachmentEntry>& GetEntries() const { return m_Entries; }
    void Clear();

    // Entries without pairs go, every use counter becomes 0 and the entries
    // are sorted by ascending attachment type (done before writing).
    void Normalize();

    // A block of the name with "Size" (the total) and the collection "Items"
    // of "Item" entries ("AttachmentType" and the collection "Infos" of
    // "Info" blocks with "ID" and "EventID").  Writing normalises first.
    // Reading refuses counts the input cannot hold or beyond the limits
    // (Tw::CException), merges entries of one type, drops entries without
    // pairs and recounts the total.
    void Serialize(Tw::ISerializer* serializer, const char* name);

private:
    std::vector<SAttachmentEntry> m_Entries;
    int32_t m_Total = 0;
};

}  // namespace EGL
