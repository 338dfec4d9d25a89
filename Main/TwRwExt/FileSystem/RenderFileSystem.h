#pragma once
// The render file system "tw": the kit's files (models, textures,
// animations, images) come through the virtual file system.  A read-only
// open reads the whole file into memory at once, so the kit's many small
// reads never touch the archives; write, create and append opens go to the
// virtual file system for writing.

#include <cstdint>

#include "Platform/Kit/FS/FileSystem.h"

namespace TwRw {

inline constexpr const char* kRenderFileSystemName = "tw";

// The open flags of the virtual file system for a kit access word with a
// writing bit (write, create or append).
uint32_t RenderFileSystemWriteFlags(uint32_t access);
// The open flags of a read-only open (read whole, quiet).
inline constexpr uint32_t kRenderFileSystemReadFlags = 65811;

// The process-wide record (its callbacks filled in and its slots closed).
Platform::Kit::FileSystem* GetRenderFileSystem();
// Closes every open slot of the record.
void CloseRenderFileSystemFiles();

}  // namespace TwRw
