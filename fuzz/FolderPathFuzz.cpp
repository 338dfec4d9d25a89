// Feeds arbitrary bytes as data paths to the folder file systems (with and
// without prefix filters, and the open-only form) over a folder that has a
// secret file beside it.  Whatever the path, nothing outside the mounted
// folder may be found, opened, listed or resolved.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DirectoryFileSystem.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Streams/MemoryStream.h"
#include "FuzzSupport.h"

namespace {

// Builds a small temporary tree once, mounts its data folder in three ways, and tries each input
// as a path on one of them. LLVMFuzzerInitialize fills g_FolderRoot and g_FolderSystems, so it
// must run before the first input. The first input byte picks the file system and the rest is the
// path. Lookups are judged by the resolved disk path, reads by their content and listings by their
// names. A breach aborts the process, while a Tw::CException passes as a refusal.
constexpr char kFolderSecret[] = "SECRET-OUTSIDE-THE-MOUNT";

std::string g_FolderRoot;  // the mounted folder's disk path, with a trailing "/"
std::vector<std::unique_ptr<Tw::IFileSystem>> g_FolderSystems;

// Makes the parent folders first, because WriteSeed only opens the file and silently writes
// nothing when that fails.
void FolderWrite(const std::filesystem::path& path, const std::string& text) {
    std::filesystem::create_directories(path.parent_path());
    TwFuzz::WriteSeed(path.parent_path().c_str(), path.filename().string(), text);
}

// Ends the run when a disk path lies outside the mounted folder.
void ExpectInsideFolder(const std::string& diskPath, const char* what) {
    // Resolves ".." in the text alone, without asking the disk: "<root>/../secret.xml" becomes a
    // path beside the root and fails the prefix test below.
    const std::filesystem::path normal = std::filesystem::path(diskPath).lexically_normal();
    // The root's trailing "/" keeps a sibling such as "data2" from matching; the second test
    // admits the folder itself written without that slash.
    if (normal.string().compare(0, g_FolderRoot.size(), g_FolderRoot) != 0 &&
        normal.string() + "/" != g_FolderRoot) {
        fprintf(stderr, "FolderPathFuzz: %s reached \"%s\" outside \"%s\"\n", what, diskPath.c_str(),
                g_FolderRoot.c_str());
        abort();
    }
}

void ExpectNoSecret(const void* data, size_t size, const char* what) {
    const std::string_view bytes(static_cast<const char*>(data), size);
    if (bytes.find(kFolderSecret) != std::string_view::npos) {
        fprintf(stderr, "FolderPathFuzz: %s read the file outside the mounted folder\n", what);
        abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    if (const char* folder = TwFuzz::SeedFolder()) {
        const char* seeds[] = {"config\\a.xml",   "..\\secret.xml",     "Config/../../secret.xml",
                               "maps\\user\\..\\..\\", "/etc/passwd",   "C:\\secret.xml",
                               ".\\config\\A.XML", "sub\\",             "..",
                               "config\\a.xml\\..\\..\\..\\secret.xml", "x:", "\\\\server\\share"};
        int n = 0;
        for (const char* seed : seeds) {
            // The selector becomes the leading byte, so 12 paths give 36 files; path-0 to path-2
            // are the first path on each of the three systems.
            for (char selector = 0; selector < 3; ++selector) {
                TwFuzz::WriteSeed(folder, "path-" + std::to_string(n++), std::string(1, selector) + seed);
            }
        }
        exit(0);
    }
    // Static, because mkdtemp fills in the name in place and the exit handler still reads it after
    // this function has returned.
    static char pattern[] = "/tmp/tw-folder-fuzz-XXXXXX";
    if (mkdtemp(pattern) == nullptr) abort();
    std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(pattern, ignored);
    });
    const std::filesystem::path base(pattern);
    // The secret lies one level above the mount, so a single uncaught ".." is enough to reach it.
    FolderWrite(base / "secret.xml", kFolderSecret);
    FolderWrite(base / "data" / "config" / "a.xml", "<root/>");
    FolderWrite(base / "data" / "Sub" / "b.txt", "b");
    FolderWrite(base / "data" / "maps" / "user" / "m.xml", "m");
    g_FolderRoot = (base / "data").string() + "/";
    g_FolderSystems.push_back(Tw::CreateDirectoryFileSystem(Tw::CStr(g_FolderRoot.c_str()), false, {}));
    g_FolderSystems.push_back(Tw::CreateDirectoryFileSystem(Tw::CStr(g_FolderRoot.c_str()), false, {"Maps", "config"}));
    g_FolderSystems.push_back(Tw::CreateDirectoryFileSystem(Tw::CStr(g_FolderRoot.c_str()), true, {}));
    for (const auto& system : g_FolderSystems) {
        if (!system) abort();
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > 2048) return 0;
    // The order of the pushes above gives the byte its meaning: 5 % 3 = 2 picks the open-only
    // system.
    Tw::IFileSystem& files = *g_FolderSystems[data[0] % g_FolderSystems.size()];
    // The input has no terminator, so the length is passed along; a one-byte input gives an empty
    // path.
    const Tw::CStr path(reinterpret_cast<const char*>(data) + 1, static_cast<uint32_t>(size - 1));
    try {
        Tw::CStr resolved;
        const Tw::SFileInfo info = files.GetFileInfo(path, 0, &resolved);
        if (info.Exists && !resolved.IsEmpty()) ExpectInsideFolder(Tw::ToDiskPath(resolved.View()), "GetFileInfo");

        if (std::unique_ptr<Tw::IStream> stream = files.OpenFile(path, Tw::kOpenFlagsReadQuiet)) {
            // Zero-filled, so a short read leaves only zeros behind, which cannot match the
            // secret.
            std::string bytes(stream->GetSize(), '\0');
            stream->Read(bytes.data(), static_cast<uint32_t>(bytes.size()), Tw::ReadAllowShort);
            ExpectNoSecret(bytes.data(), bytes.size(), "OpenFile");
        }
        Tw::CMemoryStream whole;
        if (files.ReadWholeFile(whole, path, Tw::kOpenFlagsReadQuiet)) {
            ExpectNoSecret(whole.GetData(), whole.GetSize(), "ReadWholeFile");
        }
        Tw::RawFileHandle handle = Tw::kInvalidRawFileHandle;
        uint32_t rawSize = 0;
        if (files.OpenRaw(path, handle, rawSize)) {
            char buffer[64] = {};
            // The secret is 24 characters and the whole content of its file, so 64 bytes are
            // enough to show it.
            const ssize_t n = read(handle, buffer, sizeof buffer);
            Tw::CloseRawFile(handle);
            // A failed read returns -1, which would turn into a huge size if cast unchecked.
            ExpectNoSecret(buffer, n > 0 ? static_cast<size_t>(n) : 0, "OpenRaw");
        }
        Tw::FileNameSet names;
        files.Enumerate(names, path, 0);
        for (const Tw::CStr& name : names) {
            // Both names exist only in the folder above the mount; the tree inside holds neither.
            if (name == "secret.xml" || name == "data") {
                fprintf(stderr, "FolderPathFuzz: Enumerate listed the folder around the mount\n");
                abort();
            }
        }
    } catch (const Tw::CException&) {
    }
    return 0;
}
