/*
 * Implements the lazy life cycle of AI facts, their saved form and their share of the checksum.
 * CheckAges goes through a collection and clears valid bits without recomputing anything; the
 * value is renewed later, when a reader calls EnsureValid and that leads to Evaluate. Both steps
 * work on FactFlags and LastEvalTurn, which are also what the base checksum covers. The collection
 * owns its facts through raw pointers, so replacing, clearing and loading delete what was held
 * before.
 */
#include "AI/Facts/Fact.h"

#include "EGameLogic/Entities/Services/EntityServices.h"
#include "TwLib/Checksums/Crc32Msb.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace EAI::FS {

std::string FactCodeText(uint32_t code) {
    std::string text(4, '\0');
    for (int i = 0; i < 4; ++i) text[size_t(i)] = static_cast<char>((code >> (8 * i)) & 0xFF);
    return text;
}

namespace {

// The code of a four-character text; false (code untouched) for any other
// length.
bool FactCodeFromText(const Tw::CStr& text, uint32_t& code) {
    if (text.GetLength() != 4) return false;
    const char* s = text.c_str();
    code = MakeFactCode(s[0], s[1], s[2], s[3]);
    return true;
}

// Codes are saved as text. On reading, a text that is not four characters long leaves the caller's
// code as it was: 0 for a collection entry, the present FactID for a fact.
void SerializeFactCode(Tw::ISerializer* serializer, uint32_t& code, const char* name) {
    Tw::CStr text(FactCodeText(code).c_str());
    serializer->SerializeStr(text, name, 0);
    if (serializer->IsReading()) FactCodeFromText(text, code);
}

void AddWordToChecksum(uint32_t& crc, uint32_t value) {
    // Splitting the word by shifts fixes the byte order, so the checksum does not depend on how
    // the machine stores integers.
    const uint8_t bytes[4] = {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8),
                              static_cast<uint8_t>(value >> 16), static_cast<uint8_t>(value >> 24)};
    crc = Tw::UpdateCrc32Msb(crc, bytes, sizeof bytes);
}

}  // namespace

void CFact::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CFact, FactFlags), "FactFlags", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CFact, LastEvalTurn), "LastEvalTurn", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CFact, PlayerID), "PlayerID", 0);
        Tw::InitMemberDescInt32(b.Next(), TW_MEMBER_OFFSET(CFact, MaxValueAge), "MaxValueAge", 0);
    });
    table.Serialize(serializer, this);
    SerializeFactCode(serializer, FactID, "FactID");
}

void CFact::CheckAge(int32_t turn) {
    // The 64-bit subtraction cannot overflow. A fact evaluated on turn 100 with MaxValueAge 240 is
    // still young enough on turn 339 and expires on turn 340.
    if (static_cast<int64_t>(turn) - LastEvalTurn >= MaxValueAge) FactFlags |= FlagDirty;
    if ((FactFlags & FlagDirty) != 0) FactFlags &= ~(FlagValid | FlagDirty);
}

void CFact::Evaluate() {
    Recompute();
    if ((FactFlags & FlagVolatile) != 0) {
        FactFlags &= ~FlagValid;
    } else {
        FactFlags |= FlagValid;
    }
    // The recomputation took the setters' changes in: the next age check
    // must not make it take them in a second time.
    FactFlags &= ~FlagDirty;
    LastEvalTurn = EGL::GetLogicTurn();
}

void CFact::AddToChecksum(uint32_t& crc) {
    AddWordToChecksum(crc, FactFlags);
    AddWordToChecksum(crc, static_cast<uint32_t>(LastEvalTurn));
}

// --- the collection ---------------------------------------------------------------------------

CFact* CFactCollection::GetFact(uint32_t code) const {
    const auto found = m_Facts.find(code);
    return found != m_Facts.end() ? found->second : nullptr;
}

void CFactCollection::Store(uint32_t code, CFact* fact) {
    CFact*& slot = m_Facts[code];
    // Storing the same pointer again must not delete it, or the slot would be left dangling. A new
    // slot starts as null, for which delete does nothing.
    if (slot != fact) delete slot;
    slot = fact;
}

void CFactCollection::Insert(CFact* fact) {
    if (fact != nullptr) Store(fact->FactID, fact);
}

void CFactCollection::SetPlayer(int32_t player) {
    // Reaches only the facts present now; one inserted later keeps the PlayerID it came with.
    for (auto& [code, fact] : m_Facts) fact->PlayerID = player;
}

void CFactCollection::CheckAges(int32_t turn) {
    for (auto& [code, fact] : m_Facts) fact->CheckAge(turn);
}

void CFactCollection::Clear() {
    for (auto& [code, fact] : m_Facts) delete fact;
    m_Facts.clear();
}

void CFactCollection::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    if (serializer->IsReading()) {
        Clear();
        const uint32_t count = serializer->BeginOfCollection("Facts", 0, 0);
        for (uint32_t i = 0; i < count; ++i) {
            serializer->BeginOfBlock("Fact", 1, 1, 0);
            uint32_t code = 0;
            SerializeFactCode(serializer, code, "XFactID");
            Tw::IObject* object = serializer->ReadNewObject("Object", 0);
            CFact* fact = dynamic_cast<CFact*>(object);
            // An object that is missing or is not a fact is dropped, but its block is still closed
            // below, so that reading can go on with the next entry.
            if (fact == nullptr) {
                delete object;
            } else {
                Store(code, fact);
            }
            serializer->EndOfBlock();
        }
    } else {
        serializer->BeginOfCollection("Facts", static_cast<uint32_t>(m_Facts.size()), 0);
        for (auto& [code, fact] : m_Facts) {
            serializer->BeginOfBlock("Fact", 1, 1, 0);
            uint32_t written = code;
            SerializeFactCode(serializer, written, "XFactID");
            serializer->WriteObject(fact, "Object", 0);
            serializer->EndOfBlock();
        }
    }
    serializer->EndOfCollection();
}

}  // namespace EAI::FS
