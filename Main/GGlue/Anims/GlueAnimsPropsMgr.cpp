/*
 * Loads the animation props and completes them from the animation cache. The props list is read
 * while linked to the ID manager, then grown to cover its IDs, and last given durations and
 * movement flags ID by ID. Cache and props have to be numbered by the same ID manager, so the
 * cache must be filled before this runs.
 */
#include "GGlue/Anims/GlueAnimsPropsMgr.h"

#include <cstring>
#include <memory>
#include <new>

#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Serialization/Serializer.h"

namespace GGlue {

const char* const g_AnimPropsFileName = "Config\\AnimProps.xml";

int32_t AnimationDurationInTurns(float seconds) {
    const float turns = seconds * 1000.0f / 100.0f;
    // NaN is the one value unequal to itself. It and both range ends are handled before the cast,
    // which is undefined for a float that does not fit.
    if (turns != turns) return 0;
    if (turns >= 2147483647.0f) return 2147483647;
    if (turns <= -2147483648.0f) return -2147483647 - 1;
    return static_cast<int32_t>(turns);
}

bool IsMovementAnimationName(const Tw::CStr& name) {
    char buffer[256];
    const uint32_t length = name.GetLength() < 255 ? name.GetLength() : 255;
    for (uint32_t i = 0; i < length; ++i) buffer[i] = Tw::AsciiToLower(name[i]);
    buffer[length] = '\0';
    return std::strstr(buffer, "_walk") != nullptr || std::strstr(buffer, "_run") != nullptr ||
           std::strstr(buffer, "_ride") != nullptr;
}

void CGlueAnimsPropsMgr::LoadAnimProps(const Tw::CStr& path, const CAnimCache* cache, Tw::CIDManager* animations) {
    Tw::IFileSystem& files = m_FileSystem != nullptr ? *m_FileSystem : *Tw::GetFileSystemMgr();
    const uint32_t count = animations != nullptr ? animations->GetNumberOfIDs() : 0;
    m_Props.SetIDManager(animations);
    // The link is dropped on both ways out, by return and by exception, so m_Props does not keep a
    // pointer to a manager it does not own.
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = OpenTypeFileReader(files, path);
        const uint32_t version = reader->BeginOfBlock("root", 1, 1, 0);
        m_Props.Serialize(reader.get(), version);
        reader->EndOfBlock();
    } catch (...) {
        m_Props.SetIDManager(nullptr);
        throw;
    }
    m_Props.SetIDManager(nullptr);

    std::vector<EGL::CAnimProps>& list = m_Props.GetAnimList();
    // The loop below runs up to and including count, hence one entry more than count; a longer
    // list is not cut.
    if (list.size() < size_t{count} + 1) list.resize(size_t{count} + 1);
    if (cache == nullptr || animations == nullptr) return;
    for (uint32_t id = 0; id <= count; ++id) {
        if (!animations->IsValidID(id)) continue;
        const Tw::CStr& name = animations->GetName(id);
        EGL::CAnimProps& props = list[id];
        if (IsMovementAnimationName(name)) props.IsMovement = true;
        float seconds = 1.0f;
        // A cache too short for the ID or a record that is not up to date leaves the one second,
        // which is 10 turns.
        if (id < cache->size() && (*cache)[id].IsUpToDate(name, &files)) seconds = (*cache)[id].AnimationDuration;
        props.Duration = AnimationDurationInTurns(seconds);
    }
}

IAnimsPropsMgr* CreateAnimsPropsMgr() { return new (std::nothrow) CGlueAnimsPropsMgr(); }

}  // namespace GGlue
