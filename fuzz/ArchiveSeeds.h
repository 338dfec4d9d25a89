#pragma once
// Seed inputs for the archive fuzz targets: small archives made by the
// archive creator.  A target writes them into the folder named by the
// environment variable TW_FUZZ_WRITE_SEEDS and ends (scripts/run-fuzz.sh).

#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "TwLib/Archive/ArchiveCreator.h"
#include "TwLib/Archive/Codecs/ArchiveCodecs.h"
#include "TwLib/Archive/tests/ArchiveTestSupport.h"
#include "TwLib/Streams/ChunkedMemStream.h"
#include "TwLib/Streams/MemoryStream.h"

namespace TwFuzz {

inline std::string SampleText(uint32_t size, uint32_t seed) {
    std::string text(size, ' ');
    for (uint32_t i = 0; i < size; ++i) {
        seed = seed * 1664525u + 1013904223u;
        text[i] = (i % 9 == 0) ? static_cast<char>(seed >> 24) : static_cast<char>('a' + (i / 4) % 26);
    }
    return text;
}

// Builds an archive file through the creator and answers its bytes.
inline std::vector<uint8_t> MakeSeedArchive(const std::string& folder, bool prefix, bool gameCodec) {
    const std::string path = folder + "/seed-archive.tmp";
    {
        Tw::CTwArchiveCreatorV4 creator;
        if (gameCodec) creator.SetDirectoryEncoder(Tw::Testing::EncodeGameDirectoryBlock);
        creator.Create(path.c_str(), gameCodec ? Tw::kGameDirectoryCodecId : Tw::kDefaultDirectoryCodecId, prefix,
                       "seed");
        const std::pair<const char*, std::string> files[] = {
            {"config\\logic.xml", SampleText(300, 1)},
            {"gfx\\icon.png", SampleText(40, 2)},
            {"maps\\m1\\info.xml", SampleText(90, 3)},
            {"empty.xml", std::string()},
        };
        for (const auto& file : files) {
            Tw::CMemoryStream data;
            data.Write(file.second.data(), static_cast<uint32_t>(file.second.size()));
            creator.AddMemory(file.first, data);
        }
        Tw::CChunkedMemStream chunked;
        const std::string big = SampleText(200, 4);
        chunked.Write(big.data(), static_cast<uint32_t>(big.size()));
        creator.AddChunked("save\\state.bin", chunked);
        creator.Finish();
    }
    std::ifstream in(path, std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    unlink(path.c_str());
    return bytes;
}

inline void WriteSeed(const std::string& folder, const std::string& name, const std::vector<uint8_t>& bytes) {
    std::ofstream out(folder + "/" + name, std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The folder to write seeds into, or null.
inline const char* SeedFolder() { return getenv("TW_FUZZ_WRITE_SEEDS"); }

}  // namespace TwFuzz
