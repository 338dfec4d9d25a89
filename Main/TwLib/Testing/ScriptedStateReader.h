/*
 * Plays back a scripted list of items as a state stream. A test chains the builder calls in the
 * order in which the class under test will read, then hands it the reader. Each read goes through
 * Take, which checks the kind of the next item and moves on by one. A mismatch throws and nothing
 * is skipped, so script and reading order must agree.
 */
#pragma once
// A state reader over a list of recorded items, for tests of the classes
// that restore themselves from sectioned state streams (header only).

#include <cstdint>
#include <cstring>
#include <variant>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/Serialization/StateReader.h"

namespace Tw::Testing {

class CScriptedStateReader final : public IStateReader {
public:
    struct SSection {
        uint32_t Hash;
        uint32_t Version;
    };
    struct SEnd {};
    using CItem = std::variant<SSection, SEnd, std::vector<uint8_t>, bool, int32_t>;

    CScriptedStateReader& Section(const SStateSectionTag& tag, uint32_t version) {
        m_Items.emplace_back(SSection{tag.Hash, version});
        return *this;
    }
    CScriptedStateReader& End() {
        m_Items.emplace_back(SEnd{});
        return *this;
    }
    // Copies the bytes, so the source may change or go before they are read.
    CScriptedStateReader& Bytes(const void* data, size_t count) {
        const auto* p = static_cast<const uint8_t*>(data);
        m_Items.emplace_back(std::vector<uint8_t>(p, p + count));
        return *this;
    }
    CScriptedStateReader& Bool(bool value) {
        m_Items.emplace_back(value);
        return *this;
    }
    CScriptedStateReader& Int32(int32_t value) {
        m_Items.emplace_back(value);
        return *this;
    }
    // Items left over raise no error by themselves; a test that cares has to ask here.
    bool IsConsumed() const { return m_Next == m_Items.size(); }

    uint32_t BeginSection(const SStateSectionTag& tag, uint32_t requestedVersion) override {
        const auto& section = Take<SSection>("section");
        if (section.Hash != tag.Hash) ThrowFormattedError("State stream: section %s expected", tag.Name);
        // Older versions pass and are returned, so that the caller can adapt; only newer ones
        // throw.
        if (section.Version > requestedVersion) ThrowFormattedError("State stream: unsupported version");
        return section.Version;
    }
    void EndSection() override { Take<SEnd>("end of section"); }
    void ReadBytes(void* buffer, uint32_t count) override {
        const auto& bytes = Take<std::vector<uint8_t>>("bytes");
        // A longer item is accepted, but its remaining bytes are lost, as Take has already moved
        // past the whole item.
        if (bytes.size() < count) ThrowFormattedError("State stream: too few bytes");
        if (count != 0) std::memcpy(buffer, bytes.data(), count);
    }
    bool ReadBool() override { return Take<bool>("bool"); }
    int32_t ReadInt32() override { return Take<int32_t>("integer"); }

private:
    // The result refers into m_Items and holds only until another item is added. m_Next moves on
    // only after the kind has matched.
    template <class T>
    const T& Take(const char* what) {
        if (m_Next >= m_Items.size() || !std::holds_alternative<T>(m_Items[m_Next])) {
            ThrowFormattedError("State stream: %s expected", what);
        }
        return std::get<T>(m_Items[m_Next++]);
    }

    std::vector<CItem> m_Items;
    size_t m_Next = 0;
};

}  // namespace Tw::Testing
