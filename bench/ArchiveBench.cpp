// Archive reading and virtual-file-system lookups.
//
// BM_ArchiveRead reads every entry of a generated archive of mixed
// compressible data (48 entries of one block, one entry of 1 MiB chunks)
// and, in the same paired rounds, inflates the same zlib streams with plain
// zlib (uncompress) and with libdeflate (whole buffers of known size, the
// fastest inflater at hand) into reused buffers.  Counters (medians of the
// rounds' ratios): "x_zlib" and "x_libdeflate" are that anchor's time
// divided by the archive's (above 1: the archive read is faster).
//
// BM_VfsOpen* open present and missing files through a file-system manager
// with 30 mounts (24 archives, 6 folders), as the game's data set-up makes.

#include <benchmark/benchmark.h>
#include <stdlib.h>
#include <libdeflate.h>
#include <zlib.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"
#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/ArchiveFile.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/Codecs/LittleEndian.h"
#include "TwLib/FileSystem/DiskPath.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/Memory/Memory.h"
#include "TwLib/Streams/ChunkedMemStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

using namespace Tw;

// Holds a temporary folder for one fixture: the constructor makes it and the destructor removes it
// with everything inside, so archives written there last exactly as long as this object.
class CBenchFolder {
public:
    CBenchFolder() {
        // mkdtemp replaces the six X characters inside the string's own buffer, so the pattern has
        // to be a writable string and afterwards holds the real path.
        std::string pattern = (std::filesystem::temp_directory_path() / "tw-bench-XXXXXX").string();
        if (mkdtemp(pattern.data()) != nullptr) m_Path = pattern;
    }
    ~CBenchFolder() {
        // The error_code overload keeps remove_all from throwing, which inside a destructor would
        // end the program.
        std::error_code ignored;
        std::filesystem::remove_all(m_Path, ignored);
    }
    std::string operator/(const std::string& name) const { return m_Path + "/" + name; }

private:
    std::string m_Path;
};

uint32_t g_Seed = 20240601;
// A linear congruential generator with a fixed start, so each run builds the same data. The shift
// drops the low eight bits, which repeat with short periods, and leaves values below 2^24. Fixture
// sizes and contents draw from the same sequence, so an added or reordered call changes all the
// data after it.
uint32_t Next() {
    g_Seed = g_Seed * 1664525u + 1013904223u;
    return g_Seed >> 8;
}

// Three kinds of data: text, records with small varying fields, and noise
// with runs (little to gain).
std::vector<uint8_t> MakeData(uint32_t size, uint32_t kind) {
    // The table has 12 words, the number used in the modulo below; change both together.
    static const char* const kWords[] = {"entity", "building",   "<Value>", "</Value>", "settler", "0.250000",
                                         "true",   "Storehouse", "\r\n  ",  "Logic",    "Display", "Model"};
    std::vector<uint8_t> data;
    data.reserve(size);
    // Each pass appends a whole word, record or run, so the data may overshoot the size; the
    // resize at the end cuts it back.
    while (data.size() < size) {
        switch (kind % 3) {
            case 0: {
                const char* word = kWords[Next() % 12];
                data.insert(data.end(), word, word + strlen(word));
                data.push_back(' ');
                break;
            }
            case 1: {
                // The first field counts records: at 32 bytes it is 0x00010002. Only this field
                // and the third, 0 to 6, change from record to record.
                const uint32_t record[4] = {0x00010000u + static_cast<uint32_t>(data.size() / 16), 100, Next() % 7,
                                            0xFFFFFFFFu};
                const auto* bytes = reinterpret_cast<const uint8_t*>(record);
                data.insert(data.end(), bytes, bytes + sizeof(record));
                break;
            }
            default: {
                const uint32_t value = Next();
                // One value in five gives a run of 0 to 35 equal bytes, since a multiple of 5
                // modulo 40 is itself a multiple of 5. A run of length 0 adds nothing and the loop
                // draws again.
                if (value % 5 == 0)
                    data.insert(data.end(), value % 40, static_cast<uint8_t>(value));
                else
                    data.push_back(static_cast<uint8_t>(value));
                break;
            }
        }
    }
    data.resize(size);
    return data;
}

// The zlib stream inside a block of the archive: the frame deciphered in
// place by its decoder, then the bytes behind the two length words.
std::vector<uint8_t> ZlibStreamOfBlock(std::vector<uint8_t> block, BlockDecodeFunction decode, const void* key,
                                       uint32_t keyLength) {
    uint8_t* out = nullptr;
    uint32_t length = 0;
    if (!decode(block.data(), static_cast<uint32_t>(block.size()), &out, &length, CheckedAlloc, key, keyLength,
                0xFFFFFFFFu)) {
        return {};
    }
    // The decoded data isn't needed. The decoder is called for its side effect on the block, which
    // is why the block is taken by value.
    CheckedFree(out);
    // Little-endian: the bytes 10 02 00 00 (hex) give 528. The top byte is cast first so that its
    // shift can't reach the sign bit of an int.
    const uint32_t compressed = block[0] | (block[1] << 8) | (block[2] << 16) | (static_cast<uint32_t>(block[3]) << 24);
    return std::vector<uint8_t>(block.begin() + 8, block.begin() + 8 + compressed);
}

// Builds the archive, opens it and takes it apart into plain zlib streams, so that all sides
// inflate the same data. Folder is declared first and so destroyed last, after Archive has been
// released.
struct SArchiveFixture {
    CBenchFolder Folder;
    std::unique_ptr<CTwArchiveFileV4> Archive;
    std::vector<CStr> Names;
    std::vector<std::vector<uint8_t>> Blocks;  // the same data as plain zlib streams
    // Runs parallel to Blocks: RawSizes[i] is the inflated size of Blocks[i]. Neither runs
    // parallel to Names, because a chunked entry adds one element per chunk.
    std::vector<uint32_t> RawSizes;
    uint64_t TotalRaw = 0;

    SArchiveFixture() {
        RegisterArchiveCodecs();
        const std::string path = Folder / "bench.twa";
        CTwArchiveCreatorV4 creator;
        creator.CreateDefault(path.c_str());
        char name[64];
        for (uint32_t i = 0; i < 48; ++i) {
            // Sizes run from 64 KiB to just under 448 KiB, and the index picks the kind of data,
            // so each kind gets 16 entries. Entry 7 holds records and is named
            // data\set01\file007.dat.
            const std::vector<uint8_t> data = MakeData(64 * 1024 + (Next() % (384 * 1024)), i);
            snprintf(name, sizeof(name), "data\\set%02u\\file%03u.dat", i % 6, i);
            CMemoryStream stream;
            stream.Write(data.data(), static_cast<uint32_t>(data.size()));
            creator.AddMemory(name, stream);
            Names.emplace_back(name);
            TotalRaw += data.size();
        }
        // One entry stored in 1 MiB chunks.
        const std::vector<uint8_t> big = MakeData(4 * kArchiveChunkSize, 1);
        CChunkedMemStream chunked;
        chunked.Write(big.data(), static_cast<uint32_t>(big.size()));
        creator.AddChunked("save\\state.bin", chunked);
        Names.emplace_back("save\\state.bin");
        TotalRaw += big.size();
        // The archive has to be finished before it is opened, and opened before CollectBlocks asks
        // it for the entries' positions.
        creator.Finish();
        Archive = OpenArchive(path.c_str(), 0);
        CollectBlocks(path);
        // An empty block means the decoder refused it. Stopping here keeps the anchors from being
        // timed on less data than the archive read.
        for (const auto& block : Blocks) {
            if (block.empty()) {
                fprintf(stderr, "ArchiveBench: a block of the archive could not be taken apart\n");
                abort();
            }
        }
    }

    // The zlib streams of every block in the archive file.
    void CollectBlocks(const std::string& path) {
        // The file is read raw, past the archive class, because the blocks are wanted as they are
        // stored.
        std::ifstream in(path, std::ios::binary);
        const std::vector<uint8_t> file((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
        const BlockDecodeFunction decode = GetBlockDecoder(kMixingCodecId);
        const auto chunkKey = CodecKeyBytes(GetArchiveCodecSettings().ChunkKey);
        for (const CStr& name : Names) {
            CTwArchiveFileV4::SEntryInfo info;
            Archive->GetEntryInfo(name, info);
            const uint8_t* stored = file.data() + info.Position;
            if (info.Method == ArchiveMethodChunked) {
                uint32_t left = info.Size;
                // A chunked entry is a row of frames, each behind a four-byte little-endian
                // length. The step is 4 + length, so a frame of 1000 bytes moves the position by
                // 1004.
                for (uint32_t at = 0; at < info.StoredSize;) {
                    const uint32_t length = stored[at] | (stored[at + 1] << 8) | (stored[at + 2] << 16) |
                                            (static_cast<uint32_t>(stored[at + 3]) << 24);
                    Blocks.push_back(ZlibStreamOfBlock(std::vector<uint8_t>(stored + at + 4, stored + at + 4 + length),
                                                       decode, chunkKey.data(), 16));
                    // Each chunk but the last inflates to the full chunk size; the last gets what
                    // is left. An entry of 2.5 MiB would give 1, 1 and 0.5 MiB.
                    RawSizes.push_back(std::min(left, kArchiveChunkSize));
                    left -= RawSizes.back();
                    at += 4 + length;
                }
            } else {
                // Method 1: the key is the entry's first 64 directory bytes; only the first 16 matter.
                uint8_t key[64] = {};
                // Time fills bytes 0 to 7, the size 8 to 11 and the checksum 12 to 15; the rest of
                // the key stays zero.
                StoreLE64(key, info.Time);
                StoreLE32(key + 8, info.Size);
                StoreLE32(key + 12, info.Crc);
                Blocks.push_back(
                    ZlibStreamOfBlock(std::vector<uint8_t>(stored, stored + info.StoredSize), decode, key, 64));
                RawSizes.push_back(info.Size);
            }
        }
    }
};

// Built on first use and kept, so repeated calls of the benchmark function share one archive and
// the set-up stays out of the timed loop.
SArchiveFixture& ArchiveFixture() {
    static SArchiveFixture fixture;
    return fixture;
}

void ReadArchive(SArchiveFixture& f, CMemoryStream& output) {
    for (const CStr& name : f.Names) {
        f.Archive->ReadWholeFile(output, name, kOpenFlagsDefault);
        benchmark::DoNotOptimize(output.GetData());
    }
}

void UncompressWithZlib(SArchiveFixture& f, std::vector<uint8_t>& buffer) {
    for (size_t i = 0; i < f.Blocks.size(); ++i) {
        // uncompress takes the buffer's capacity in length and overwrites it with the bytes
        // written, so it is set anew for each block.
        uLongf length = f.RawSizes[i];
        // The buffer only grows; once it fits the largest block, later passes allocate nothing
        // here.
        if (buffer.size() < length) buffer.resize(length);
        uncompress(buffer.data(), &length, f.Blocks[i].data(), f.Blocks[i].size());
        benchmark::DoNotOptimize(buffer.data());
    }
}

void UncompressWithLibdeflate(SArchiveFixture& f, libdeflate_decompressor* decompressor, std::vector<uint8_t>& buffer) {
    for (size_t i = 0; i < f.Blocks.size(); ++i) {
        if (buffer.size() < f.RawSizes[i]) buffer.resize(f.RawSizes[i]);
        // With nullptr for the actual size, libdeflate expects the output to be exactly
        // RawSizes[i] bytes long.
        libdeflate_zlib_decompress(decompressor, f.Blocks[i].data(), f.Blocks[i].size(), buffer.data(), f.RawSizes[i],
                                   nullptr);
        benchmark::DoNotOptimize(buffer.data());
    }
}

void BM_ArchiveRead(benchmark::State& state) {
    SArchiveFixture& f = ArchiveFixture();
    CMemoryStream output;
    std::vector<uint8_t> buffer;
    libdeflate_decompressor* decompressor = libdeflate_alloc_decompressor();
    // These values are the side numbers handed to run and to SpeedOver, so their order has to
    // agree with the branches below.
    enum : size_t { SideArchive, SideZlib, SideLibdeflate, SideCount };
    const auto run = [&](size_t side) {
        if (side == SideArchive) {
            ReadArchive(f, output);
        } else if (side == SideZlib) {
            UncompressWithZlib(f, buffer);
        } else {
            UncompressWithLibdeflate(f, decompressor, buffer);
        }
    };
    // One untimed pass of each side grows the reused buffers before the first round.
    for (size_t side = 0; side < SideCount; ++side) run(side);  // warm
    TwBench::CPairedRounds rounds(SideCount);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    libdeflate_free_decompressor(decompressor);
    // Counts only the archive's raw bytes, once per iteration; the anchors' work is left out.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations() * f.TotalRaw));
    state.counters["x_zlib"] = rounds.SpeedOver(SideZlib);
    state.counters["x_libdeflate"] = rounds.SpeedOver(SideLibdeflate);
    TwBench::NameAnchors(state, "x_zlib: zlib uncompress, x_libdeflate: libdeflate, both into reused buffers");
}

// Manual time is needed because an iteration also runs both anchors, which the wall clock would
// include.
BENCHMARK(BM_ArchiveRead)->Unit(benchmark::kMillisecond)->UseManualTime()->MinTime(TwBench::MinTime(1.0));

// --- virtual file system ---------------------------------------------------------

constexpr uint32_t kArchiveMounts = 24;
constexpr uint32_t kFolderMounts = 6;
constexpr uint32_t kFilesPerMount = 60;

// Thirty mounts of 60 small files each, under names that differ by mount number. Folder comes
// first so that Manager is destroyed before the files are removed.
struct SVfsFixture {
    CBenchFolder Folder;
    std::unique_ptr<CFileSystemMgr> Manager;
    std::vector<CStr> Present;
    std::vector<CStr> Missing;

    SVfsFixture() {
        RegisterArchiveCodecs();
        Manager = std::make_unique<CFileSystemMgr>();
        char name[96];
        const std::string small = "<root><Value>1</Value></root>";
        for (uint32_t m = 0; m < kArchiveMounts + kFolderMounts; ++m) {
            const bool isArchive = m < kArchiveMounts;
            CTwArchiveCreatorV4 creator;
            const std::string archivePath = Folder / ("shr" + std::to_string(m) + ".twa");
            if (isArchive) creator.CreateDefault(archivePath.c_str());
            for (uint32_t i = 0; i < kFilesPerMount; ++i) {
                snprintf(name, sizeof(name), "Config\\Mount%02u\\Entities\\PB_Type%03u.xml", m, i);
                if (isArchive) {
                    CMemoryStream data;
                    data.Write(small.data(), static_cast<uint32_t>(small.size()));
                    creator.AddMemory(name, data);
                } else {
                    // On disk the path needs forward slashes to become nested folders; the
                    // backslash form is put back afterwards for the list of names.
                    snprintf(name, sizeof(name), "Config/Mount%02u/Entities/PB_Type%03u.xml", m, i);
                    const std::filesystem::path file = Folder / ("folder" + std::to_string(m) + "/" + name);
                    std::filesystem::create_directories(file.parent_path());
                    std::ofstream(file) << small;
                    snprintf(name, sizeof(name), "Config\\Mount%02u\\Entities\\PB_Type%03u.xml", m, i);
                }
                // Asked for in lower case, as normalised data paths are.
                CStr asked(name);
                asked.MakeLower();
                // Every sixth file is asked for: 10 a mount, 300 in all, spread evenly over
                // archives and folders.
                if (i % 6 == 0) Present.push_back(asked);
                snprintf(name, sizeof(name), "config\\mount%02u\\entities\\missing%03u.xml", m, i);
                // Missing names lie in folders that do exist in mount m, so a miss is decided by
                // the file name and not by an absent folder.
                if (i % 6 == 0) Missing.emplace_back(name);
            }
            if (isArchive) {
                // Finish comes before mounting, so the manager opens a complete archive.
                creator.Finish();
                Manager->MountArchive(archivePath.c_str(), false, 0);
            } else {
                Manager->MountDirectory((Folder / ("folder" + std::to_string(m))).c_str(), false, {});
            }
        }
    }
};

SVfsFixture& VfsFixture() {
    static SVfsFixture fixture;
    return fixture;
}

void BM_VfsOpenPresent(benchmark::State& state) {
    SVfsFixture& f = VfsFixture();
    size_t i = 0;
    for (auto _ : state) {
        // Goes round the names in mount order, starting again after 300. The stream dies at the
        // end of each pass, so closing it is timed too.
        std::unique_ptr<IStream> stream = f.Manager->OpenFile(f.Present[i++ % f.Present.size()], kOpenFlagsDefault);
        benchmark::DoNotOptimize(stream.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["mounts"] = f.Manager->GetMountCount();
}

// Opens the fixture's missing names in turn.
void OpenMissingNames(benchmark::State& state) {
    SVfsFixture& f = VfsFixture();
    size_t i = 0;
    for (auto _ : state) {
        std::unique_ptr<IStream> stream = f.Manager->OpenFile(f.Missing[i++ % f.Missing.size()], 0x10113);
        benchmark::DoNotOptimize(stream.get());
    }
    state.SetItemsProcessed(static_cast<int64_t>(state.iterations()));
    state.counters["mounts"] = f.Manager->GetMountCount();
}

void BM_VfsOpenMissing(benchmark::State& state) { OpenMissingNames(state); }

// The same misses inside one lookup burst, as LoadAll makes them: the
// folder listings are checked once, so a warm miss makes no system call.
void BM_VfsOpenMissingInBurst(benchmark::State& state) {
    // Has to stay alive across the whole call, since the burst is tied to this object's scope.
    CFileLookupBurst burst;
    OpenMissingNames(state);
}

BENCHMARK(BM_VfsOpenPresent)->MinTime(TwBench::MinTime(0.5));
BENCHMARK(BM_VfsOpenMissing)->MinTime(TwBench::MinTime(0.5));
BENCHMARK(BM_VfsOpenMissingInBurst)->MinTime(TwBench::MinTime(0.5));

}  // namespace
