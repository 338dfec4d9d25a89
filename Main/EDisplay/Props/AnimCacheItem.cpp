/*
 * Saves and loads the record of one animation file and tells whether that record still describes
 * the file. One member table serves both reading and writing, so the two directions cannot drift
 * apart. IsUpToDate compares the stored name, time and length with the current file and does not
 * look at the duration.
 */
#include "EDisplay/Props/AnimCacheItem.h"

#include "TwLib/Core/ClassFactory.h"
#include "TwLib/FileSystem/FileSystem.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Reflection/MemberTable.h"
#include "TwLib/Serialization/Serializer.h"

namespace ED {

const char* const g_AnimationFolder = "Graphics\\Animations\\";

namespace {

TW_REGISTER_CLASS(CAnimCacheItem, CAnimCacheItem::kClassId);

Tw::CMemberTable& AnimCacheItemTable() {
    static Tw::CMemberTable table([](Tw::CMemberTable::CBuilder& b) {
        Tw::InitStrMemberDescriptor(b.Next(), TW_MEMBER_OFFSET(CAnimCacheItem, FileName), "FileName", 0);
        Tw::InitMemberDescriptor(b.Next(), Tw::MemberKindUInt64, "Timestamp", TW_MEMBER_OFFSET(CAnimCacheItem, Timestamp),
                                 8, 0, 0, nullptr);
        Tw::InitMemberDescUInt32(b.Next(), TW_MEMBER_OFFSET(CAnimCacheItem, FileLength), "FileLength", 0);
        Tw::InitMemberDescFloat(b.Next(), TW_MEMBER_OFFSET(CAnimCacheItem, AnimationDuration), "AnimationDuration",
                                0);
    });
    return table;
}

}  // namespace

void CAnimCacheItem::Serialize(Tw::ISerializer* serializer, uint32_t /*version*/) {
    AnimCacheItemTable().Serialize(serializer, this);
}

bool CAnimCacheItem::IsUpToDate(const Tw::CStr& name, Tw::IFileSystem* fileSystem) const {
    // Without a file system nothing can be confirmed, so the record counts as stale. Comparing the
    // names first avoids file access for a record of another animation.
    if (fileSystem == nullptr || !(FileName == name)) return false;
    Tw::CStr path(g_AnimationFolder);
    path.Append(name);
    path.Append(".anm");
    if (!Tw::Exists(*fileSystem, path, Tw::ExistsNoDirectories)) return false;
    const Tw::SFileInfo info = fileSystem->GetFileInfo(path, 0, nullptr);
    if (!info.Exists) return false;
    // A record stamped 100 fits a file dated 100 or 90, but not 101. A file replaced by an older
    // one passes the time test and is caught only if its length differs.
    return Timestamp >= info.Time && FileLength == info.Size;
}

}  // namespace ED
