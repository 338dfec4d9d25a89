// Feeds arbitrary bytes as the user's "user-dirs.dirs", from which the
// documents folder is taken.  Any input must end in an answer (a folder or
// none), never in a crash, a hang or memory that grows with a line's length.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <sstream>
#include <string>

#include "FuzzSupport.h"
#include "TwLib/System/DocumentsFolder.h"

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    TwFuzz::WriteSeed(folder, "user-dirs-0",
                      "# This file is written by xdg-user-dirs-update\n"
                      "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\nXDG_DOWNLOAD_DIR=\"$HOME/Downloads\"\n"
                      "XDG_DOCUMENTS_DIR=\"$HOME/Documents\"\nXDG_MUSIC_DIR=\"$HOME/Music\"\n");
    TwFuzz::WriteSeed(folder, "user-dirs-1", "XDG_DOCUMENTS_DIR=\"/srv/docs\"");
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::istringstream in(std::string(reinterpret_cast<const char*>(data), size));
    const std::string folder = Tw::ReadUserDirsDocumentsEntry(in, "/home/fuzz");
    if (!folder.empty() && (folder[0] != '/' || folder.size() > Tw::kMaxUserDirsLineLength + 10)) abort();
    return 0;
}
