// Opens arbitrary bytes as a data archive and reads everything in it.  Bad
// input must end in Tw::CException, never in a crash, a hang or a huge
// allocation.
//
// The first byte selects the form of the rest:
//   even: the rest is the archive file;
//   odd:  the rest is [32-bit data length][data][plain directory], put together
//         into an archive with a valid header, second header and directory
//         CRC, so that the directory checks themselves are fuzzed.
// With the second bit of the first byte set, the archive is read from a disk
// file inside a file lookup burst (pread and the blocks kept for the burst)
// instead of from memory.

#include <unistd.h>

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "ArchiveSeeds.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace Tw;

constexpr uint8_t kHeaderTemplate[16] = {'T', 'A', 'F', 0x04, 5, 0, 0, 0, 64, 0, 0, 0, 0xC5, 0x8D, 0xD5, 0x29};

std::vector<uint8_t> Assemble(const uint8_t* data, size_t size) {
    if (size < 4) return {};
    uint32_t dataLength = LoadLE32(data);
    data += 4;
    size -= 4;
    if (dataLength > size) dataLength = static_cast<uint32_t>(size);
    Testing::SArchiveParts parts;
    parts.Header.assign(kHeaderTemplate, kHeaderTemplate + 16);
    parts.Second.assign(64, 0);
    StoreLE32(parts.Second.data() + kSecondMarkerOffset, kArchiveMarker);
    parts.DirectoryCodec = kDefaultDirectoryCodecId;
    parts.Data.assign(data, data + dataLength);
    parts.Directory.assign(data + dataLength, data + size);
    return Testing::AssembleArchive(parts);
}

// The disk file of the disk form: removed as soon as it is made, written
// through the descriptor kept here and opened again by its /proc name, so
// nothing is left behind however the run ends.
int g_DiskFile = -1;

const std::string& DiskArchivePath() {
    static const std::string path = [] {
        std::string pattern =
            access("/dev/shm", W_OK) == 0 ? "/dev/shm/tw-archive-fuzz-XXXXXX" : "/tmp/tw-archive-fuzz-XXXXXX";
        g_DiskFile = mkstemp(pattern.data());
        if (g_DiskFile < 0) abort();
        unlink(pattern.c_str());
        return "/proc/self/fd/" + std::to_string(g_DiskFile);
    }();
    return path;
}

void ReadEverything(CTwArchiveFileV4& archive) {
    std::vector<CStr> names;
    archive.ListAll(names, 0);
    if (names.size() > 64) names.resize(64);
    names.push_back(".");
    names.push_back("config\\logic.xml");
    for (const CStr& name : names) {
        FileNameSet children;
        archive.Enumerate(children, name, 0);
        archive.GetFileInfo(name, 0, nullptr);
        try {
            CMemoryStream whole;
            archive.ReadWholeFile(whole, name, 0x10113);
        } catch (const CException&) {
        }
        try {
            if (std::unique_ptr<IStream> stream = archive.OpenFile(name, 0x10113)) {
                uint8_t buffer[256];
                while (stream->Read(buffer, sizeof(buffer), ReadAllowShort) == sizeof(buffer)) {
                }
            }
        } catch (const CException&) {
        }
        try {
            CMemoryStream raw;
            archive.CopyRawEntry(raw, name, kOpenFlagsDefault);
        } catch (const CException&) {
        }
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int*, char***) {
    RegisterArchiveCodecs();
    if (const char* folder = TwFuzz::SeedFolder()) {
        for (int form = 0; form < 3; ++form) {
            const std::vector<uint8_t> archive = TwFuzz::MakeSeedArchive(folder, form == 1, form == 2);
            std::vector<uint8_t> raw{0};
            raw.insert(raw.end(), archive.begin(), archive.end());
            TwFuzz::WriteSeed(folder, "archive-" + std::to_string(form), raw);
            raw[0] = 2;
            TwFuzz::WriteSeed(folder, "archive-disk-" + std::to_string(form), raw);
            Testing::SArchiveParts parts;
            if (form == 0 && Testing::DecodeArchiveDirectory(archive, parts)) {
                std::vector<uint8_t> split{1, 0, 0, 0, 0};
                StoreLE32(split.data() + 1, static_cast<uint32_t>(parts.Data.size()));
                split.insert(split.end(), parts.Data.begin(), parts.Data.end());
                split.insert(split.end(), parts.Directory.begin(), parts.Directory.end());
                TwFuzz::WriteSeed(folder, "directory-0", split);
            }
        }
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    std::vector<uint8_t> file =
        (data[0] & 1) != 0 ? Assemble(data + 1, size - 1) : std::vector<uint8_t>(data + 1, data + size);
    if ((data[0] & 2) != 0) {
        const std::string& path = DiskArchivePath();
        if (ftruncate(g_DiskFile, 0) != 0 ||
            pwrite(g_DiskFile, file.data(), file.size(), 0) != static_cast<ssize_t>(file.size())) {
            abort();
        }
        try {
            CFileLookupBurst burst;
            std::unique_ptr<CTwArchiveFileV4> archive = OpenArchive(path.c_str(), 0);
            ReadEverything(*archive);
        } catch (const CException&) {
        }
        return 0;
    }
    auto stream = std::make_shared<CMemoryStream>();
    stream->Write(file.data(), static_cast<uint32_t>(file.size()));
    try {
        std::unique_ptr<CTwArchiveFileV4> archive = OpenArchiveFromStream(stream, "fuzz.twa", 0);
        ReadEverything(*archive);
    } catch (const CException&) {
    }
    return 0;
}
