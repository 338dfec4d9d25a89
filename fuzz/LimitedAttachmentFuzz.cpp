// Feeds arbitrary stored limited attachments to their readers: the first
// byte chooses the saved behavior (0) or its props (1); the rest is the
// "root" block in any serialized form.  What reads is written again and
// must read back the same.  Bad input must end in Tw::CException, never in
// a crash, a hang or unbounded memory.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Attachments/LimitedAttachmentBehavior.h"
#include "EGameLogic/Attachments/LimitedAttachmentBehaviorProps.h"
#include "EGameLogic/Testing/AttachmentTypeNames.h"
#include "FuzzSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"

namespace {

// Turns a Tw::CException into false, so the caller can tell rejected input from input that reads.
// Any other exception passes through and ends the run as a finding. After false the object may be
// half filled, so its contents must not be used.
template <class T>
bool LimitedFuzzRead(const uint8_t* data, size_t size, T& object) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = TwFuzz::OpenSerializedInput(data, size);
        reader->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(reader.get(), 1);
        reader->EndOfBlock();
    } catch (const Tw::CException&) {
        return false;
    }
    return true;
}

template <class T>
std::string LimitedFuzzWrite(T& object, uint32_t mode) {
    return TwFuzz::WriteSerializedBlock("root", mode, [&](Tw::ISerializationWriter* writer) { object.Serialize(writer, 1); });
}

// Walks both maps in step, so entries are compared in iteration order, key included. The size
// check has to come first: it keeps the second iterator from running past its end.
bool LimitedFuzzSame(const EGL::CLimitedAttachmentBehavior& a, const EGL::CLimitedAttachmentBehavior& b) {
    if (a.GetAttachmentMap().size() != b.GetAttachmentMap().size()) return false;
    auto other = b.GetAttachmentMap().begin();
    for (const auto& [type, info] : a.GetAttachmentMap()) {
        if (other->first != type || other->second.Limit != info.Limit || other->second.IsActive != info.IsActive) {
            return false;
        }
        ++other;
    }
    return true;
}

// Compares by position: the same attachments in another order count as different, and duplicates
// must come back in the same places.
bool LimitedFuzzSame(const EGL::CLimitedAttachmentBehaviorProps& a, const EGL::CLimitedAttachmentBehaviorProps& b) {
    if (a.Attachments.size() != b.Attachments.size()) return false;
    for (size_t i = 0; i < a.Attachments.size(); ++i) {
        const auto& x = a.Attachments[i];
        const auto& y = b.Attachments[i];
        if (x.Type.View() != y.Type.View() || x.Limit != y.Limit || x.IsActive != y.IsActive) return false;
    }
    return true;
}

// Rejected input is a valid outcome and simply returns. Once an object has been read, though, each
// form written from it must read back equal; a failure there aborts, because a plain return would
// hide it from libFuzzer.
template <class T>
void LimitedFuzzOne(const uint8_t* data, size_t size) {
    T object;
    if (!LimitedFuzzRead(data, size, object)) return;
    for (uint32_t mode : TwFuzz::kSerializationModes) {
        const std::string written = LimitedFuzzWrite(object, mode);
        // Fresh for each mode, so nothing read back from the previous form can mask a field this
        // one loses.
        T again;
        if (!LimitedFuzzRead(reinterpret_cast<const uint8_t*>(written.data()), written.size(), again) ||
            !LimitedFuzzSame(object, again)) {
            abort();
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    // The stored map names its attachment types.
    static auto* owned = new std::vector<std::unique_ptr<Tw::CIDManager>>();
    EGL::Testing::RegisterAttachmentTypeNames(
        *owned, {{"ATTACHMENT_SETTLER_ENTERED_BUILDING", 3}, {"ATTACHMENT_LEADER_SOLDIER", 12}});
    if (const char* folder = TwFuzz::SeedFolder()) {
        EGL::CLimitedAttachmentBehaviorProps props;
        props.Attachments = {{"ATTACHMENT_LEADER_SOLDIER", 6, true}, {"ATTACHMENT_SETTLER_ENTERED_BUILDING", 2, false}};
        EGL::CLimitedAttachmentBehavior behavior;
        behavior.InitFromProperties(&props);
        for (uint32_t mode : TwFuzz::kSerializationModes) {
            const std::string m = std::to_string(mode);
            // The leading byte is the selector that LLVMFuzzerTestOneInput strips. It is built
            // with a count because a "\0" literal would convert to an empty string.
            TwFuzz::WriteSeed(folder, "behavior" + m, std::string(1, '\0') + LimitedFuzzWrite(behavior, mode));
            TwFuzz::WriteSeed(folder, "props" + m, std::string(1, '\1') + LimitedFuzzWrite(props, mode));
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    // An empty input has no selector byte to read. The upper bound is 262144 bytes, selector
    // included.
    if (size < 1 || size > (1u << 18)) return 0;
    // Only the lowest bit counts, so every byte value selects a reader: 6 gives 0, the behavior,
    // and 7 gives 1, the props.
    const uint8_t kind = data[0] % 2;
    if (kind == 0) {
        LimitedFuzzOne<EGL::CLimitedAttachmentBehavior>(data + 1, size - 1);
    } else {
        LimitedFuzzOne<EGL::CLimitedAttachmentBehaviorProps>(data + 1, size - 1);
    }
    return 0;
}
