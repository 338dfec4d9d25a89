#pragma once
// Reading and writing the environment's XML files (top block "root"):
// through the file system for reads, beside-and-rename on disk for saves.

#include <exception>
#include <memory>
#include <string>

#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/ReplaceFile.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/Serializer.h"
#include "TwLib/Serialization/SerializerFactory.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwLib/Strings/Str.h"

namespace ED::EnvironmentFiles {

inline constexpr uint64_t kMaxFileSize = 16u * 1024u * 1024u;

inline Tw::CStr Concat(const char* a, const Tw::CStr& b, const char* c = "") {
    Tw::CStr text(a);
    text += b;
    text += c;
    return text;
}

// The disk path of `folder` + `name` below `root` ("\" becomes "/"; the
// folders the disk has are found whatever their letter case).
inline std::string JoinBelowRoot(const std::string& root, const char* folder, const Tw::CStr& name, const char* ext = "") {
    std::string path = root;
    if (!path.empty() && path.back() != '/') path += '/';
    for (const char* c = folder; *c != '\0'; ++c) path += (*c == '\\') ? '/' : *c;
    path += name.c_str();
    path += ext;
    std::string disk;
    return Tw::ToDiskPath(path, disk) ? disk : path;
}

// False when the file is missing or cannot be read.
template <class T>
bool ReadRootFile(Tw::IFileSystem& files, const Tw::CStr& path, T& object) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader(
            Tw::CreateSerializationReaderFromFile(files, path, true, false, kMaxFileSize));
        if (!reader) return false;
        const uint32_t version = reader->BeginOfBlock("root", 1, 1, 0);
        object.Serialize(reader.get(), version);
        reader->EndOfBlock();
        return true;
    } catch (const std::exception&) {
        return false;
    }
}

// False (logged) when the write fails; the old file then stays.
template <class T>
bool SaveRootFile(const std::string& diskPath, T& object) {
    try {
        Tw::CMemoryStream bytes;
        {
            std::unique_ptr<Tw::ISerializationWriter> writer(
                Tw::CreateSerializationWriter(Tw::SerializationModeXml, &bytes, false));
            writer->BeginOfBlock("root", 1, 1, 0);
            object.Serialize(writer.get(), 1);
            writer->EndOfBlock();
            writer->Finish();
        }
        Tw::WriteFileReplacing(diskPath, bytes);
        return true;
    } catch (const std::exception& error) {
        Tw::LogPrintf("Error: \"%s\" could not be saved: %s\n", diskPath.c_str(), error.what());
        return false;
    }
}

inline void LogRefusedName(const Tw::CStr& name) {
    Tw::LogPrintf("Error: refused the environment file name \"%s\"\n", name.c_str());
}

// False (logged) when there is no data root: a save would land below the
// working folder.
inline bool HasSaveRoot(const std::string& root, const Tw::CStr& name) {
    if (!root.empty()) return true;
    Tw::LogPrintf("Error: \"%s\" not saved: there is no data folder to save below\n", name.c_str());
    return false;
}

}  // namespace ED::EnvironmentFiles
