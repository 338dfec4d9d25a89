// Feeds arbitrary bytes to the copy buffer's pattern reader (the pattern
// files map makers share, also the map templates).  Bad input must end in
// Tw::CException with the buffer empty, never in a crash, a hang or
// unbounded memory; a pattern that is read holds arrays of the sizes its
// sides give, and can be written again.

#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "EGameLogic/Entities/EntityCreator.h"
#include "FuzzSupport.h"
#include "MapEditor/Tools/CopyPaste/CopyBuffer.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace {

constexpr uint32_t kCopyBufferFuzzKeys[] = {0x68D5322Du};

// A pattern of 8 x 4 squares with a rising ground, two terrain types, a
// territory and an entity of type "First", as the pattern reader reads it.
std::string CopyBufferFuzzPattern() {
    return TwFuzz::WriteSerializedBlock("root", Tw::SerializationModeBinary, [](Tw::ISerializer* writer) {
        uint32_t sizeX = 8, sizeY = 4;
        writer->SerializeUInt32(sizeX, "SizeX", 0);
        writer->SerializeUInt32(sizeY, "SizeY", 0);
        std::vector<int32_t> types = {1, 2};
        std::vector<int32_t> heights(32), waterTypes(32, 1), waterHeights(32, 0), colours(32, 0), territories(32, 0);
        for (size_t i = 0; i < heights.size(); ++i) heights[i] = 2000 + static_cast<int32_t>(i) * 10;
        territories[5] = 3;
        const struct {
            std::vector<int32_t>* Values;
            const char* Count;
            const char* Name;
        } arrays[] = {{&types, "TerrainTypeSize", "TerrainType"},       {&heights, "TerrainHeightSize", "TerrainHeight"},
                      {&waterTypes, "WaterTypeSize", "WaterType"},      {&waterHeights, "WaterHeightSize", "WaterHeight"},
                      {&colours, "VertexColorSize", "VertexColor"},     {&territories, "TerritorySize", "Territory"}};
        for (const auto& array : arrays) {
            uint32_t count = static_cast<uint32_t>(array.Values->size());
            writer->SerializeUInt32(count, array.Count, 0);
            writer->SerializeBytes(array.Values->data(), count * 4, array.Name, 0);
        }
        EGL::CEntityCreator creator;
        creator.EntityType = 1;
        creator.Position = EGL::C2DVector(250.0f, 150.0f);
        creator.Orientation = 1.0f;
        writer->BeginOfCollection("Entities", 1, 0);
        writer->WriteObject(&creator, "Entity", 0);
        writer->EndOfCollection();
        writer->BeginOfCollection("ClutterRegions", 0, 0);
        writer->EndOfCollection();
    });
}

}  // namespace

// With TW_FUZZ_WRITE_SEEDS set, writes the pattern as the copy buffer
// writes it (read in and written out again) and ends.
extern "C" int LLVMFuzzerInitialize(int*, char***) {
    TwFuzz::RegisterTwoNameIDManagers(kCopyBufferFuzzKeys, "CopyBufferFuzz");
    if (const char* folder = TwFuzz::SeedFolder()) {
        const std::string pattern = CopyBufferFuzzPattern();
        Tw::CMemoryStream input;
        input.Write(pattern.data(), static_cast<uint32_t>(pattern.size()));
        CCopyBuffer buffer;
        buffer.Read(input, nullptr);
        Tw::CMemoryStream written;
        buffer.Write(written);
        TwFuzz::WriteSeed(folder, "pattern.bin",
                          std::string(reinterpret_cast<const char*>(written.GetData()), written.GetSize()));
        exit(0);
    }
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size > (1u << 20)) return 0;
    Tw::CMemoryStream input;
    input.Write(data, static_cast<uint32_t>(size));
    CCopyBuffer buffer;
    try {
        buffer.Read(input, nullptr);
    } catch (const Tw::CException&) {
        if (buffer.HoldsData() || !buffer.GetTerrainHeights().empty() || !buffer.GetEntities().empty()) abort();
        return 0;
    }
    const size_t positions = size_t{buffer.GetSizeX()} * buffer.GetSizeY();
    if (buffer.GetSizeX() > CCopyBuffer::kMaxSide || buffer.GetSizeY() > CCopyBuffer::kMaxSide ||
        buffer.GetTerrainHeights().size() != positions || buffer.GetTerritories().size() != positions ||
        buffer.GetTerrainTypes().size() != size_t{buffer.GetSizeX() / 4} * (buffer.GetSizeY() / 4)) {
        abort();
    }
    // What the painter asks of any position answers without reading beyond.
    buffer.GetWrappedTerrainType(-5, 7);
    buffer.GetWrappedRelativeHeight(123, -9);
    buffer.RotateBufferPosition(3, 1, 1);
    Tw::CMemoryStream written;
    buffer.Write(written);
    return 0;
}
