#pragma once
// EAI::FS::CFact: a named piece of knowledge of an AI player (or of the AI
// as a whole) that recomputes itself lazily.  A reader gets the stored value
// while the valid bit is set; a setter only marks the fact dirty, and the
// next age check (once per AI turn) clears the valid bit, so the change
// reaches readers from that check on.
//
// EAI::FS::CFactCollection: the facts of one owner, ordered by code; it owns
// them.

#include <cstdint>
#include <map>
#include <string>

#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EAI::FS {

// A four-character code as one 32-bit value (the characters in memory
// order).
constexpr uint32_t MakeFactCode(char a, char b, char c, char d) {
    return static_cast<uint32_t>(static_cast<uint8_t>(a)) | (static_cast<uint32_t>(static_cast<uint8_t>(b)) << 8) |
           (static_cast<uint32_t>(static_cast<uint8_t>(c)) << 16) |
           (static_cast<uint32_t>(static_cast<uint8_t>(d)) << 24);
}
constexpr uint32_t MakeFactCode(const char (&code)[5]) { return MakeFactCode(code[0], code[1], code[2], code[3]); }
std::string FactCodeText(uint32_t code);

constexpr int32_t kFactNeverExpires = 0x7FFFFFFF;

class CFact : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x668327E5;
    enum : uint32_t {
        FlagValid = 1,
        FlagDirty = 2,
        FlagVolatile = 4,
    };

    uint32_t FactFlags = 0;
    uint32_t FactID = MakeFactCode("NOPE");
    int32_t LastEvalTurn = 0;
    int32_t PlayerID = -1;
    int32_t MaxValueAge = kFactNeverExpires;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Called once after the fact was made from its definition.
    virtual void OnDefined(uint32_t /*code*/) {}
    // Marks the fact dirty when its value is older than MaxValueAge; a dirty
    // fact loses its valid bit.
    virtual void CheckAge(int32_t turn);
    // Recomputes and stamps the turn; the valid bit is set unless the fact is
    // volatile, and the dirty bit is cleared.
    virtual void Evaluate();
    virtual void AddToChecksum(uint32_t& crc);
    virtual void Recompute() {}

    void EnsureValid() {
        if ((FactFlags & FlagValid) == 0) Evaluate();
    }
    bool IsValid() const { return (FactFlags & FlagValid) != 0; }
    void Invalidate() { FactFlags &= ~FlagValid; }
    void MarkDirty() { FactFlags |= FlagDirty; }
};

class CFactCollection {
public:
    CFactCollection() = default;
    CFactCollection(const CFactCollection&) = delete;
    CFactCollection& operator=(const CFactCollection&) = delete;
    ~CFactCollection() { Clear(); }

    CFact* GetFact(uint32_t code) const;
    bool Contains(uint32_t code) const { return m_Facts.count(code) != 0; }
    // Stores the fact under its own code, replacing (and deleting) a fact
    // stored there before.
    void Insert(CFact* fact);
    void SetPlayer(int32_t player);
    void CheckAges(int32_t turn);
    void Clear();
    void Swap(CFactCollection& other) { m_Facts.swap(other.m_Facts); }
    size_t GetSize() const { return m_Facts.size(); }
    const std::map<uint32_t, CFact*>& GetFacts() const { return m_Facts; }

    void Serialize(Tw::ISerializer* serializer, uint32_t version);
    static uint32_t GetSerializationVersion() { return 1; }

private:
    void Store(uint32_t code, CFact* fact);

    std::map<uint32_t, CFact*> m_Facts;
};

}  // namespace EAI::FS
