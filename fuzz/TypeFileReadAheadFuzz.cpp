// Feeds arbitrary bytes to the entity type files' read-ahead
// (GGlue::CTypeFileReadAhead), which reads the files on a second thread
// while the caller parses them.  The input is a selector byte and files
// split at kSeparator.  The selector chooses where the files are (bit 0: a
// disk folder, else in memory), the size bound (bits 1-2), and how many
// files the caller takes before it drops the read-ahead (bits 3-7, 31 all):
// the list names every file, one missing file and the first file again.
// Each reader (or error) must be what reading that file alone gives, in the
// list's order; bad input must end in Tw::CException, never in a crash, a
// hang or unbounded memory.

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "FuzzSupport.h"
#include "GGlue/Loading/TypeFileReadAhead.h"
#include "GGlue/Loading/TypedListReader.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"

namespace {

constexpr std::string_view kSeparator = "\n<!--next file-->\n";
// Enough files to fill every buffer twice over, so that the thread sleeps
// for room and is woken again.
constexpr size_t kMaxFiles = 2 * GGlue::CTypeFileReadAhead::kReadAhead + 8;
constexpr uint64_t kSizeBounds[] = {64, 4096, 1u << 16, 1u << 20};

// What a reader answers when its document is entered, or what making it threw.
std::string Outcome(const std::function<std::unique_ptr<Tw::ISerializationReader>()>& open) {
    try {
        std::unique_ptr<Tw::ISerializationReader> reader = open();
        if (reader == nullptr) return "<none>";
        const uint32_t version = reader->BeginOfBlock("root", 1, 1, 0);
        reader->EndOfBlock();
        return "root version " + std::to_string(version);
    } catch (const Tw::CException& e) {
        return std::string("error: ") + e.GetMessage().c_str();
    }
}

std::vector<std::string_view> SplitFiles(std::string_view rest) {
    std::vector<std::string_view> files;
    while (files.size() + 1 < kMaxFiles) {
        const size_t at = rest.find(kSeparator);
        if (at == std::string_view::npos) break;
        files.push_back(rest.substr(0, at));
        rest.remove_prefix(at + kSeparator.size());
    }
    files.push_back(rest);
    return files;
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes the sample's entity type files, a
// few to a seed, and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    const char* folder = TwFuzz::SeedFolder();
    if (folder == nullptr) return 0;
    std::vector<std::filesystem::path> files;
    std::error_code ignored;
    for (const auto& entry :
         std::filesystem::directory_iterator(TwFuzz::SampleSharedFolder() / "config" / "entities", ignored)) {
        files.push_back(entry.path());
    }
    std::sort(files.begin(), files.end());
    for (size_t first = 0; first < files.size(); first += 20) {
        std::string seed(1, static_cast<char>(first % 2 == 0 ? 0xFE : 0xFD));  // every file taken
        for (size_t i = first; i < std::min(files.size(), first + 4); ++i) {
            if (i > first) seed += kSeparator;
            seed += TwFuzz::ReadDiskFile(files[i]);
        }
        TwFuzz::WriteSeed(folder, "types-" + std::to_string(first), seed);
    }
    // As many files as the input may hold, each taken: every buffer fills.
    std::string many(1, static_cast<char>(0xFE));
    for (size_t i = 0; i < std::min(files.size(), kMaxFiles); ++i) {
        if (i > 0) many += kSeparator;
        many += TwFuzz::ReadDiskFile(files[i]);
    }
    TwFuzz::WriteSeed(folder, "types-many", many);
    exit(0);
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0 || size > (1u << 21)) return 0;
    const uint8_t selector = data[0];
    const bool onDisk = (selector & 1) != 0;
    const uint64_t maxSize = kSizeBounds[(selector >> 1) & 3];
    const std::vector<std::string_view> files =
        SplitFiles(std::string_view(reinterpret_cast<const char*>(data) + 1, size - 1));

    Tw::CFileSystemMgr fileSystem;
    std::vector<Tw::CStr> paths;
    if (onDisk) {
        const std::filesystem::path root = TwFuzz::TempFolder() / "types";
        std::error_code ignored;
        std::filesystem::remove_all(root, ignored);
        for (size_t i = 0; i < files.size(); ++i) TwFuzz::WriteTempFile("types/T" + std::to_string(i) + ".xml", files[i]);
        if (!fileSystem.MountDirectory(Tw::CStr(root.c_str()), false, {})) abort();
    } else {
        auto memory = std::make_unique<TwFuzz::CFuzzFileSystem>();
        for (size_t i = 0; i < files.size(); ++i) memory->Set(("T" + std::to_string(i) + ".xml").c_str(), files[i]);
        fileSystem.Mount(std::move(memory), false);
    }
    for (size_t i = 0; i < files.size(); ++i) paths.emplace_back(("T" + std::to_string(i) + ".xml").c_str());
    paths.emplace_back("Missing.xml");
    paths.emplace_back("T0.xml");

    // What each file gives when it is read alone.
    std::vector<std::string> alone;
    for (const Tw::CStr& path : paths) {
        alone.push_back(Outcome([&] { return GGlue::OpenTypeFileReader(fileSystem, path, maxSize); }));
    }
    const size_t taken = (selector >> 3) == 31 ? paths.size() : std::min<size_t>(selector >> 3, paths.size());
    GGlue::CTypeFileReadAhead readAhead(fileSystem, paths, maxSize);
    for (size_t i = 0; i < taken; ++i) {
        const std::string ahead = Outcome([&] { return readAhead.TakeNext(); });
        if (ahead != alone[i]) {
            fprintf(stderr, "file %zu: read ahead \"%s\", alone \"%s\"\n", i, ahead.c_str(), alone[i].c_str());
            abort();
        }
    }
    if (taken == paths.size() && readAhead.TakeNext() != nullptr) abort();
    return 0;
}
