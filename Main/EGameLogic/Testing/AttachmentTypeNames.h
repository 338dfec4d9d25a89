#pragma once
// Gives the test worlds the attachment-type ID manager the game logic makes
// (key 0xFAEF7D2D) with the names of the given types, so that type data
// naming an attachment type resolves as in the game.

#include <cstdint>
#include <initializer_list>
#include <memory>
#include <utility>
#include <vector>

#include "TwLib/IDManager/IDManager.h"

namespace EGL::Testing {

// A manager made here is owned by the caller (for the length of a test).
inline void RegisterAttachmentTypeNames(std::vector<std::unique_ptr<Tw::CIDManager>>& owned,
                                        std::initializer_list<std::pair<const char*, uint32_t>> names) {
    constexpr uint32_t kAttachmentTypesKey = 0xFAEF7D2Du;
    if (Tw::GetIDManagerByKey(kAttachmentTypesKey) == nullptr) {
        owned.push_back(std::make_unique<Tw::CIDManager>(kAttachmentTypesKey, "TestAttachmentTypes"));
    }
    Tw::CIDManager* types = Tw::GetIDManagerByKey(kAttachmentTypesKey);
    for (const auto& [name, number] : names) {
        if (types->GetIDByName(name) == 0) types->RegisterID(name, number);
    }
}

}  // namespace EGL::Testing
