/*
 * Turns a path into a clump that is ready to draw. LoadModel reads the whole file into memory,
 * finds the first clump chunk there, streams the clump in and hands it to PrepareModel. A
 * Tw::CException on the way is logged and ends in null.
 */
#include "TwRwExt/Models/ModelLoader.h"

#include "Platform/Kit/FS/Stream.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/FileSystem/PathUtils.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Streams/MemoryStream.h"
#include "TwRwExt/Models/AtomicCallbacks.h"

namespace Kit = Platform::Kit;

namespace TwRw {
namespace {

constexpr uint32_t kModelOpenFlags = 275;
constexpr uint32_t kClumpChunk = 0x10;

}  // namespace

Kit::Clump* LoadModel(const char* path, bool keepEmitterBlends) {
    Tw::IFileSystem& vfs = *Tw::GetFileSystemMgr();
    Tw::CStr name(path != nullptr ? path : "");
    Kit::Clump* clump = nullptr;
    try {
        if (path == nullptr || !Tw::Exists(vfs, name, Tw::ExistsNoDirectories)) name = kMissingModelPath;
        Tw::CMemoryStream file;
        if (!vfs.ReadWholeFile(file, name, kModelOpenFlags)) return nullptr;
        // The stream works on the buffer `file` owns, so it is opened and closed while `file` is
        // still in scope.
        Kit::Stream* stream = Kit::Stream::OpenMemory(file.GetData(), file.GetSize());
        if (stream == nullptr) return nullptr;
        uint32_t size = 0, version = 0;
        if (stream->FindChunk(kClumpChunk, &size, &version)) clump = Kit::Clump::StreamRead(stream);
        stream->Close();
    } catch (const Tw::CException& e) {
        Tw::LogPrintf("LoadModel: %s: %s\n", name.c_str(), e.GetMessage().c_str());
        return nullptr;
    }
    // Preparation stands outside the try block, so an exception thrown by it reaches the caller.
    if (clump != nullptr) PrepareModel(clump, keepEmitterBlends);
    return clump;
}

}  // namespace TwRw
