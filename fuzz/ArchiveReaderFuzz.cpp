// Opens arbitrary bytes as a data archive and reads everything in it.  Bad
// input must end in Tw::CException, never in a crash, a hang or a huge
// allocation.
//
// The first byte selects the form of the rest:
//   even: the rest is the archive file;
//   odd:  the rest is [32-bit data length][data][plain directory], put together
//         into an archive with a valid header, second header and directory
//         CRC, so that the directory checks themselves are fuzzed.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <vector>

#include "ArchiveSeeds.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/Errors/Exception.h"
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
    auto stream = std::make_shared<CMemoryStream>();
    stream->Write(file.data(), static_cast<uint32_t>(file.size()));
    try {
        std::unique_ptr<CTwArchiveFileV4> archive = OpenArchiveFromStream(stream, "fuzz.twa", 0);
        ReadEverything(*archive);
    } catch (const CException&) {
    }
    return 0;
}
