// The model reader against broken and hostile files: every limit and range
// check answers null with the last error naming the fault, never a crash.

#include <functional>
#include <string>
#include <vector>

#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ChunkWriter.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
namespace MF = Platform::Kit::ModelFormat;
using Platform::Kit::Writer::ChunkWriter;

// A small model written field by field, so that each case can break one.
struct ModelSpec {
    // Only the header count follows this; Build always writes two frames. One million therefore
    // claims frames that the FRML bytes cannot hold.
    uint32_t frameCount = 2;
    // A parent must come earlier in the list, so for the second frame only 0 is valid: 1 is the
    // frame itself and -1 is kept for the root.
    int32_t secondParent = 0;
    uint32_t nameBytes = 4;
    uint32_t hierarchyFrame = 0;
    uint32_t nodeCount = 2;
    uint32_t nodeIndex = 1;
    // Kind 0 counts the owner among frames and kind 1 among geometries. Index 1 is the second
    // frame, but with kind 1 it is out of range because there is just one geometry.
    uint32_t ownerKind = 0, ownerIndex = 1;
    uint32_t userFormat = 3;
    uint32_t userCount = 1;
    uint32_t geometryCount = 1;
    // The count stated in GHDR, kept apart from verticesWritten so the header can disagree with
    // the arrays. With 4 stated and 3 written, GPOS holds 36 bytes where 48 are needed.
    uint32_t vertexCount = 3;
    uint32_t verticesWritten = 3;
    uint32_t texSets = 1;
    uint16_t lastIndex = 2;
    uint16_t material = 0;
    uint32_t materialCount = 1;
    // Targets beyond the base one: 256 here makes 257 in all, while the error text quotes the
    // stored 256. With one extra target, interpolators may name targets 0 and 1.
    uint32_t moreTargets = 1;
    uint32_t interpolators = 1;
    uint32_t interpolatorEnd = 1;
    float interpolatorTime = 1.0f;
    uint32_t boneCount = 2;
    uint8_t usedBone = 1;
    uint8_t vertexBone = 1;
    uint32_t weights = 4;
    uint8_t batchBone = 1;
    // A first mesh of 0xFFFFFFFF plus a count of 1 wraps to 0 in 32 bits, so a range check that
    // simply adds the two would accept it.
    uint32_t batchFirst = 0, batchMeshes = 1;
    uint32_t atomicCount = 1;
    uint32_t atomicFrame = 1, atomicGeometry = 0;
    uint8_t pipeline = 1;
    uint32_t maxParticles = 100;
    uint32_t shape = 1;
    // Goes to the GEOM chunk alone, so the version check is exercised on a nested chunk while the
    // outer clump stays valid.
    uint32_t geometryVersion = kStreamVersion;
    uint32_t clumpSize = 0;  // 0: the real one
    bool unknownChunks = false;
};

// Writes the spec as one clump chunk. Counts come from the spec, but most bodies have a fixed
// size, so a raised count promises more than follows. Where a limit itself is under test, enough
// data is written to make the count the only fault.
std::vector<uint8_t> Build(const ModelSpec& s) {
    ChunkWriter w;
    w.Begin(CHUNK_CLUMP);
    if (s.unknownChunks) w.Begin(Gfx::FourCC('Z', 'Z', 'Z', '1')).U32(1).End();
    w.Begin(MF::CLHD).U32(s.frameCount).U32(s.geometryCount).U32(s.atomicCount).U32(0).End();
    w.Begin(MF::FRML);
    const float identity[12] = {1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0};
    for (uint32_t i = 0; i < 2; ++i) {
        w.I32(i == 0 ? -1 : s.secondParent);
        for (float f : identity) w.F32(f);
        w.U32(s.nameBytes);
        // The cap keeps huge lengths cheap to build. A length of 4097 is still written in full and
        // so meets the name limit, while 0x7FFFFFFF gets 5000 bytes and runs past its chunk.
        for (uint32_t k = 0; k < std::min<uint32_t>(s.nameBytes, 5000); ++k) w.U8('n');
        // The ids 10 and 20 are repeated by the two hierarchy nodes below, so nodes and frames
        // match; change both together.
        w.I32(i == 0 ? 10 : 20);
    }
    w.End();
    w.Begin(MF::HIER).U32(s.hierarchyFrame).U32(0).U32(36).U32(s.nodeCount);
    for (uint32_t i = 0; i < 2; ++i) w.I32(10 + 10 * static_cast<int32_t>(i)).U32(i == 1 ? s.nodeIndex : 0).U32(0);
    w.End();
    w.Begin(MF::UDAT).U32(s.ownerKind).U32(s.ownerIndex).U32(1).String("3dsmax User Properties").U32(s.userFormat);
    w.U32(s.userCount).String("effect=Fallback").End();
    w.Begin(MF::GEOL);
    w.Begin(MF::GEOM, s.geometryVersion);
    w.Begin(MF::GHDR).U32(MF::kMaxTexSets > 0 ? 8 : 0).U32(s.texSets).U32(s.vertexCount).U32(1).End();
    if (s.unknownChunks) w.Begin(Gfx::FourCC('Z', 'Z', 'Z', '2')).End();
    w.Begin(MF::GPOS);
    // The points (0,0,0), (1,0,1) and (2,0,0) span a triangle with a real area.
    for (uint32_t v = 0; v < s.verticesWritten; ++v) w.F32(float(v)).F32(0).F32(float(v % 2));
    w.End();
    w.Begin(MF::GTEX);
    for (uint32_t v = 0; v < s.verticesWritten * s.texSets; ++v) w.F32(0).F32(1);
    w.End();
    w.Begin(MF::GTRI).U16(0).U16(1).U16(s.lastIndex).U16(s.material).End();
    w.Begin(MF::GMRP).U32(s.moreTargets);
    // At most two targets are written, so a count of 200 finds 72 bytes where 7200 are needed.
    for (uint32_t v = 0; v < s.verticesWritten * std::min<uint32_t>(s.moreTargets, 2); ++v) w.F32(0).F32(1).F32(2);
    w.U32(s.interpolators);
    // The cap lies above 1025, so that case carries all its records and fails on the limit, not on
    // missing bytes.
    for (uint32_t i = 0; i < std::min<uint32_t>(s.interpolators, 2000); ++i) {
        w.U32(0).U32(s.interpolatorEnd).F32(s.interpolatorTime);
    }
    w.End();
    w.Begin(MF::MATL).U32(s.materialCount);
    w.Begin(MF::MATE).Begin(MF::MCOL).U32(0xFFFFFFFF).End();
    if (s.unknownChunks) w.Begin(Gfx::FourCC('Z', 'Z', 'Z', '3')).U8(1).End();
    w.Begin(MF::MTEX).String("wall").String("").U8(2).U8(1).U8(1).U8(0).End();
    w.End().End();
    w.Begin(MF::SKIN).U32(s.boneCount).U32(1).U8(s.usedBone).U32(s.weights);
    // Each vertex has four bone slots whatever the stated weight count. The second slot carries
    // half the weight, so an out-of-range vertexBone sits in a slot that is in use.
    for (uint32_t v = 0; v < s.verticesWritten; ++v) w.U8(0).U8(s.vertexBone).U8(0).U8(0);
    for (uint32_t v = 0; v < s.verticesWritten; ++v) w.F32(0.5f).F32(0.5f).F32(0).F32(0);
    for (uint32_t b = 0; b < s.boneCount && b < 300; ++b) {
        // Multiples of 5 are the diagonal of a 4x4 matrix, so each bone gets the identity.
        for (int k = 0; k < 16; ++k) w.F32(k % 5 == 0 ? 1.0f : 0.0f);
    }
    w.U32(1).U32(1).U8(s.batchBone).U32(s.batchFirst).U32(s.batchMeshes);
    w.End();
    w.End().End();  // GEOM, GEOL
    w.Begin(MF::ATOM);
    w.Begin(MF::AHDR).U32(s.atomicFrame).U32(s.atomicGeometry).U8(4).U8(s.pipeline).U16(0).End();
    if (s.unknownChunks) w.Begin(Gfx::FourCC('Z', 'Z', 'Z', '4')).End();
    w.Begin(MF::PEMT).U32(8).U32(s.maxParticles).U32(s.shape);
    for (int i = 0; i < 16; ++i) w.F32(1);  // extent to gravity
    w.U32(0xFFFFFFFF).U32(0xFF0000FF).F32(1).F32(2).String("spark").U8(5).U8(2).U8(1).U32(7).U8(0).End();
    w.End();
    w.End();
    std::vector<uint8_t> bytes = w.Take();
    // Patched last, since the writer fills in the true size. The size field is the second 32-bit
    // word of the chunk header, at byte 4.
    if (s.clumpSize != 0) std::memcpy(&bytes[4], &s.clumpSize, 4);
    return bytes;
}

class KitBadModels : public Platform::Kit::Testing::KitDataTest {
protected:
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_TRUE(files.Install());
    }
    // Null (with the last error) or a clump, destroyed here.
    bool Reads(const std::vector<uint8_t>& bytes) {
        Stream* s = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Clump* clump = Clump::StreamRead(s);
        s->Close();
        // A rejected model passes null here, so the tests rely on Destroy accepting it.
        Clump::Destroy(clump);
        return clump != nullptr;
    }
    Platform::Kit::Testing::MemoryFileSystem files;
};

// The baseline for the fault table: if the unbroken spec did not read, a rejected variant would
// prove nothing. The second read adds unknown chunks to the clump, geometry, material and atomic,
// one of them ahead of the clump header, and the reader must skip them.
TEST_F(KitBadModels, TheSpecModelReadsWithUnknownChunksAnywhere) {
    ModelSpec spec;
    ASSERT_TRUE(Reads(Build(spec))) << GetLastErrorMessage();
    spec.unknownChunks = true;
    EXPECT_TRUE(Reads(Build(spec))) << GetLastErrorMessage();
}

TEST_F(KitBadModels, EveryLimitAndRangeIsChecked) {
    struct Case {
        const char* fault;
        std::function<void(ModelSpec&)> breakIt;
        const char* message;  // part of the error
    };
    // Several counts are tried twice: just over the limit, such as 257 nodes, and within the limit
    // but beyond the data, such as 200 nodes with two written. Each reaches a different check.
    const std::vector<Case> cases = {
        {"frame count beyond the bytes", [](ModelSpec& s) { s.frameCount = 1000000; }, "'FRML'"},
        {"a parent after its child", [](ModelSpec& s) { s.secondParent = 1; }, "does not precede"},
        {"a negative parent", [](ModelSpec& s) { s.secondParent = -1; }, "does not precede"},
        {"a name over 4096 bytes", [](ModelSpec& s) { s.nameBytes = 4097; }, "4097 bytes"},
        {"a name longer than the chunk", [](ModelSpec& s) { s.nameBytes = 0x7FFFFFFF; }, "string"},
        {"257 nodes", [](ModelSpec& s) { s.nodeCount = 257; }, "257 nodes"},
        {"nodes beyond the bytes", [](ModelSpec& s) { s.nodeCount = 200; }, "'HIER'"},
        {"a node index out of range", [](ModelSpec& s) { s.nodeIndex = 2; }, "index 2"},
        {"a hierarchy frame out of range", [](ModelSpec& s) { s.hierarchyFrame = 2; }, "frame 2"},
        {"user data of a missing frame", [](ModelSpec& s) { s.ownerIndex = 2; }, "owner"},
        {"user data of a missing geometry", [](ModelSpec& s) { s.ownerKind = 1; }, "owner"},
        {"an unknown user data format", [](ModelSpec& s) { s.userFormat = 4; }, "format 4"},
        {"user data count beyond the bytes", [](ModelSpec& s) { s.userCount = 1u << 30; }, "'UDAT'"},
        {"65536 vertices", [](ModelSpec& s) { s.vertexCount = 65536; }, "65536 vertices"},
        {"vertices beyond the bytes", [](ModelSpec& s) { s.vertexCount = 60000; }, "'GHDR'"},
        {"positions cut short", [](ModelSpec& s) { s.vertexCount = 4; }, "'GPOS'"},
        {"five texture sets", [](ModelSpec& s) { s.texSets = 5; }, "texture-coordinate sets"},
        {"a triangle vertex out of range", [](ModelSpec& s) { s.lastIndex = 3; }, "names vertex 3"},
        {"a triangle material out of range", [](ModelSpec& s) { s.material = 1; }, "names material 1"},
        {"materials fewer than counted", [](ModelSpec& s) { s.materialCount = 2; }, "'MATL'"},
        {"257 morph targets", [](ModelSpec& s) { s.moreTargets = 256; }, "256 targets"},
        {"morph targets beyond the bytes", [](ModelSpec& s) { s.moreTargets = 200; }, "'GMRP'"},
        {"1025 interpolators", [](ModelSpec& s) { s.interpolators = 1025; }, "1025 interpolators"},
        {"an interpolator's target out of range", [](ModelSpec& s) { s.interpolatorEnd = 2; }, "interpolator 0"},
        {"an interpolator of no time", [](ModelSpec& s) { s.interpolatorTime = 0.0f; }, "interpolator 0"},
        {"257 bones", [](ModelSpec& s) { s.boneCount = 257; }, "257 bones"},
        {"no bones", [](ModelSpec& s) { s.boneCount = 0; }, "0 bones"},
        {"a used bone out of range", [](ModelSpec& s) { s.usedBone = 2; }, "used bone 2"},
        {"a vertex bone out of range", [](ModelSpec& s) { s.vertexBone = 2; }, "names bone 2"},
        {"five weights a vertex", [](ModelSpec& s) { s.weights = 5; }, "weights a vertex"},
        {"a batch bone out of range", [](ModelSpec& s) { s.batchBone = 9; }, "names bone 9"},
        {"a batch past the meshes", [](ModelSpec& s) { s.batchMeshes = 2; }, "covers meshes"},
        {"a batch far past the meshes", [](ModelSpec& s) { s.batchFirst = 0xFFFFFFFF; }, "covers meshes"},
        {"an atomic frame out of range", [](ModelSpec& s) { s.atomicFrame = 2; }, "frame 2"},
        {"an atomic geometry out of range", [](ModelSpec& s) { s.atomicGeometry = 1; }, "geometry 1"},
        {"an unknown pipeline", [](ModelSpec& s) { s.pipeline = 7; }, "pipeline 7"},
        {"more atomics counted than written", [](ModelSpec& s) { s.atomicCount = 2; }, "1 of 2 atomics"},
        {"more geometries counted than written", [](ModelSpec& s) { s.geometryCount = 2; }, "geometries"},
        {"an emitter of 70000 particles", [](ModelSpec& s) { s.maxParticles = 70000; }, "70000 particles"},
        {"an unknown emitter shape", [](ModelSpec& s) { s.shape = 3; }, "shape 3"},
        {"a sub-chunk of another format", [](ModelSpec& s) { s.geometryVersion = 0x00000310; }, "not ours"},
        {"a sub-chunk of a newer major", [](ModelSpec& s) { s.geometryVersion = MakeStreamVersion(2, 0); }, "newer"},
        {"a clump over 64 MiB", [](ModelSpec& s) { s.clumpSize = (64u << 20) + 1; }, "64 MiB"},
        {"a clump longer than the file", [](ModelSpec& s) { s.clumpSize = 100000; }, "ends inside"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.fault);
        // A fresh spec for each case, so just one fault is present at a time.
        ModelSpec spec;
        c.breakIt(spec);
        EXPECT_FALSE(Reads(Build(spec)));
        Error e{};
        // Reads has already closed the stream and called Destroy, so the reader's error has to
        // survive both.
        EXPECT_EQ(GetLastError(&e)->errorCode, ERR_BAD_DATA);
        // Matching part of the text shows that the intended check refused the model, not some
        // other one that happened to fail first.
        EXPECT_NE(GetLastErrorMessage().find(c.message), std::string::npos) << GetLastErrorMessage();
    }
}

TEST_F(KitBadModels, EveryCutOfARealModelFailsCleanly) {
    const std::vector<uint8_t> bytes = Platform::Kit::Testing::SampleModelBytes();
    // Starts at 0, so an empty stream and a partial chunk header are covered too.
    for (size_t keep = 0; keep < bytes.size(); ++keep) {
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        // The clump chunk's size still claims the whole model.
        EXPECT_FALSE(Reads(cut)) << keep;
    }
    // Cut inside with the sizes patched to match: each level's parser meets
    // the short data itself.
    for (size_t keep = 12; keep < bytes.size(); keep += 7) {
        // Starting at 12 keeps the whole chunk header, without which keep - 12 would wrap. Steps
        // of 7 shift the cut through all four byte alignments: 12, 19, 26, 33.
        std::vector<uint8_t> cut(bytes.begin(), bytes.begin() + static_cast<std::ptrdiff_t>(keep));
        const uint32_t size = static_cast<uint32_t>(keep - 12);
        // Only the outermost size is corrected. Chunks inside keep their sizes, so one that the
        // cut runs through claims more than its parent now holds.
        std::memcpy(&cut[4], &size, 4);
        // The result is ignored because a cut may fall exactly between chunks and leave a readable
        // model.
        Reads(cut);  // null or a smaller valid model: never a crash
    }
    // The uncut bytes must read, which ties the failures above to the cuts and shows that the
    // failed reads did not spoil a later one.
    EXPECT_TRUE(Reads(bytes));
}

}  // namespace
