/*
 * Turns a tree model into bytes and back, refusing malformed input. The reading half moves one
 * cursor from front to back and keeps the first failure; later reads then give zeros and counts of
 * zero, so long runs of fields can be read without a test after each. Vertices come before the
 * strips that index them, which lets an index be checked the moment it is read. The writing half
 * emits the same fields in the same order, so the two halves and the per-item byte sizes have to
 * change together.
 */
#include "Platform/Trees/TreeModel.h"

#include <cmath>
#include <cstring>

namespace Platform::Trees {

namespace {

constexpr char kTreeMagic[8] = {'T', 'W', 'T', 'R', 'E', 'E', 0, 0};

// Reads the file front to back; the first failure stops every later read.
class CTreeFileReader {
public:
    CTreeFileReader(const void* data, size_t size) : m_Data(static_cast<const uint8_t*>(data)), m_Size(size) {}

    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    bool AtEnd() const { return m_At == m_Size; }

    // Keeps only the first message, since what follows a failure is a consequence of it. The
    // position is the cursor's at the time: a short read reports where it started, a bad value the
    // byte just after it.
    void Fail(const std::string& what) {
        if (m_Error.empty()) m_Error = what + " at byte " + std::to_string(m_At);
    }
    bool Bytes(void* out, size_t count) {
        if (Failed()) return false;
        // Subtracting is sound because m_At never passes m_Size; adding count to m_At could wrap
        // round for a huge count.
        if (m_Size - m_At < count) {
            Fail("the file ends early");
            return false;
        }
        std::memcpy(out, m_Data + m_At, count);
        m_At += count;
        return true;
    }
    uint32_t U32() {
        // Starts at zero so that a failed read, which leaves b untouched, gives 0 rather than
        // leftover memory. Building the value by shifts makes the result independent of the host's
        // byte order.
        uint8_t b[4] = {};
        Bytes(b, 4);
        return uint32_t(b[0]) | uint32_t(b[1]) << 8 | uint32_t(b[2]) << 16 | uint32_t(b[3]) << 24;
    }
    uint16_t U16() {
        uint8_t b[2] = {};
        Bytes(b, 2);
        return static_cast<uint16_t>(b[0] | b[1] << 8);
    }
    uint8_t U8() {
        uint8_t b = 0;
        Bytes(&b, 1);
        return b;
    }
    float F32() {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        // Infinities and NaNs stop here, so the later comparisons, such as the bounding box test,
        // work on ordinary numbers.
        if (!std::isfinite(value)) {
            Fail("a number is not finite");
            return 0.0f;
        }
        return value;
    }
    void Floats(float* out, size_t count) {
        for (size_t i = 0; i < count; ++i) out[i] = F32();
    }
    // A count no larger than `limit`, each item taking at least `itemBytes`
    // of what is left (so no list is made larger than the file).
    uint32_t Count(uint32_t limit, size_t itemBytes, const char* what) {
        const uint32_t count = U32();
        if (Failed()) return 0;
        if (count > limit) {
            Fail(std::string("too many ") + what + " (" + std::to_string(count) + ")");
            return 0;
        }
        // Dividing what is left avoids a product that could overflow. With 45-byte vertices and
        // 4500 bytes left, 100 vertices pass and 101 are refused before anything is allocated.
        if (itemBytes != 0 && (m_Size - m_At) / itemBytes < count) {
            Fail(std::string("the file ends before its ") + what);
            return 0;
        }
        return count;
    }
    std::string Name() {
        const uint16_t length = U16();
        if (length > kMaxTreeName) {
            Fail("a texture name is too long");
            return {};
        }
        std::string name(length, '\0');
        Bytes(name.data(), length);
        // After a short read the name is still all zeros and this test fires too, but Fail keeps
        // the earlier message.
        if (name.find('\0') != std::string::npos) Fail("a texture name holds a zero byte");
        return name;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
    std::string m_Error;
};

// Size of one stored vertex: 3 + 3 + 2 + 2 + 1 floats and the matrix byte, 45 bytes. It is the
// file's size, not sizeof, which may include padding.
constexpr size_t kTreeVertexBytes = 11 * 4 + 1;
// One stored leaf: 3 + 3 + 8 + 1 floats, the matrix byte and the 32-bit cluster, 65 bytes.
constexpr size_t kTreeLeafBytes = 15 * 4 + 1 + 4;

void ReadTreePart(CTreeFileReader& in, STreePart& part, const char* name) {
    const uint32_t vertices = in.Count(kMaxTreeVertices, kTreeVertexBytes, "vertices");
    part.Vertices.resize(vertices);
    for (STreeVertex& v : part.Vertices) {
        in.Floats(v.Position, 3);
        in.Floats(v.Normal, 3);
        in.Floats(v.TexCoord, 2);
        in.Floats(v.TexCoord2, 2);
        v.WindWeight = in.F32();
        v.WindMatrix = in.U8();
        // Ends the loop at once; otherwise a failure early in a list of 65535 vertices would still
        // walk the rest.
        if (in.Failed()) return;
    }
    // Eight bytes is the least a level can take: its alpha-test value and a strip count of zero.
    // The strips below likewise need at least their 4-byte length.
    const uint32_t levels = in.Count(kMaxTreeLevels, 8, "levels");
    part.Levels.resize(levels);
    for (STreeStripLevel& level : part.Levels) {
        level.AlphaTest = in.F32();
        const uint32_t strips = in.Count(kMaxTreeStrips, 4, "strips");
        level.Strips.resize(strips);
        for (std::vector<uint16_t>& strip : level.Strips) {
            const uint32_t length = in.Count(kMaxTreeVertices, 2, "strip indices");
            strip.resize(length);
            for (uint16_t& index : strip) {
                index = in.U16();
                // With no vertices even index 0 is refused, so an accepted strip can be used to
                // look up vertices directly.
                if (!in.Failed() && index >= vertices) {
                    in.Fail(std::string("a ") + name + " strip index lies beyond its vertices");
                }
            }
            if (in.Failed()) return;
        }
    }
}

// Lowest byte first, the mirror of the reader's U32: 0x01020304 goes out as 04 03 02 01.
void WriteU32(std::vector<uint8_t>& out, uint32_t value) {
    for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(value >> (8 * i)));
}
void WriteU16(std::vector<uint8_t>& out, uint16_t value) {
    out.push_back(static_cast<uint8_t>(value));
    out.push_back(static_cast<uint8_t>(value >> 8));
}
// Stores the float's bit pattern, so a finite value reads back exactly, with no rounding through
// text.
void WriteF32(std::vector<uint8_t>& out, float value) {
    uint32_t bits = 0;
    std::memcpy(&bits, &value, sizeof bits);
    WriteU32(out, bits);
}
void WriteFloats(std::vector<uint8_t>& out, const float* values, size_t count) {
    for (size_t i = 0; i < count; ++i) WriteF32(out, values[i]);
}
void WriteName(std::vector<uint8_t>& out, const std::string& name) {
    WriteU16(out, static_cast<uint16_t>(name.size()));
    out.insert(out.end(), name.begin(), name.end());
}
void WriteTreePart(std::vector<uint8_t>& out, const STreePart& part) {
    WriteU32(out, static_cast<uint32_t>(part.Vertices.size()));
    for (const STreeVertex& v : part.Vertices) {
        WriteFloats(out, v.Position, 3);
        WriteFloats(out, v.Normal, 3);
        WriteFloats(out, v.TexCoord, 2);
        WriteFloats(out, v.TexCoord2, 2);
        WriteF32(out, v.WindWeight);
        out.push_back(v.WindMatrix);
    }
    WriteU32(out, static_cast<uint32_t>(part.Levels.size()));
    for (const STreeStripLevel& level : part.Levels) {
        WriteF32(out, level.AlphaTest);
        WriteU32(out, static_cast<uint32_t>(level.Strips.size()));
        for (const std::vector<uint16_t>& strip : level.Strips) {
            WriteU32(out, static_cast<uint32_t>(strip.size()));
            for (uint16_t index : strip) WriteU16(out, index);
        }
    }
}

}  // namespace

bool ReadTreeModel(const void* data, size_t size, STreeModel& model, std::string& error) {
    // Clears whatever the caller passed in, so nothing of an older model survives either outcome.
    model = STreeModel{};
    CTreeFileReader in(data, size);
    char magic[8] = {};
    // The null test has to come first, before Bytes copies from data. Input shorter than eight
    // bytes gets the same message as a wrong magic, without a byte position.
    if (data == nullptr || !in.Bytes(magic, sizeof magic) || std::memcmp(magic, kTreeMagic, sizeof magic) != 0) {
        error = "not a tree model file";
        return false;
    }
    const uint32_t version = in.U32();
    // No early return is needed: once failed, the reads below consume nothing and the lists stay
    // empty.
    if (!in.Failed() && version != kTreeFileVersion) in.Fail("unknown tree file version " + std::to_string(version));
    in.Floats(model.Bounds, 6);
    for (STreeMaterial& material : model.Materials) in.Floats(material.Values, 13);
    model.BranchTexture = in.Name();
    model.LeafTexture = in.Name();
    ReadTreePart(in, model.Branches, "branch");
    ReadTreePart(in, model.Fronds, "frond");
    // Twelve bytes cover the two floats and the leaf count that a level holds even when it has no
    // leaves.
    const uint32_t leafLevels = in.Count(kMaxTreeLevels, 12, "leaf levels");
    model.LeafLevels.resize(leafLevels);
    for (STreeLeafLevel& level : model.LeafLevels) {
        level.AlphaTest = in.F32();
        level.SizeAdjustment = in.F32();
        const uint32_t leaves = in.Count(kMaxTreeLeaves, kTreeLeafBytes, "leaves");
        level.Leaves.resize(leaves);
        for (STreeLeaf& leaf : level.Leaves) {
            in.Floats(leaf.Centre, 3);
            in.Floats(leaf.Normal, 3);
            in.Floats(&leaf.Corners[0][0], 8);
            leaf.WindWeight = in.F32();
            leaf.WindMatrix = in.U8();
            leaf.Cluster = in.U32();
            // Leaves only the inner loop; for the remaining levels Count gives 0, so the outer
            // loop ends quickly.
            if (in.Failed()) break;
        }
    }
    const uint32_t table = in.Count(kMaxTreeTable, 4, "leaf cluster values");
    model.LeafClusterTable.resize(table);
    in.Floats(model.LeafClusterTable.data(), table);
    // Looks at the box only after a clean read, since a failed one leaves zeros in it. Equal
    // minimum and maximum are accepted, so a flat or empty model passes.
    if (!in.Failed()) {
        for (int axis = 0; axis < 3; ++axis) {
            if (model.Bounds[axis] > model.Bounds[axis + 3]) in.Fail("the bounding box is inside out");
        }
    }
    // Anything left over means the file and this layout disagree, even though each field looked
    // valid.
    if (!in.Failed() && !in.AtEnd()) in.Fail("bytes follow the model");
    if (in.Failed()) {
        // The error text is written only on failure; after a success the caller's string is as it
        // was.
        error = in.Error();
        model = STreeModel{};
        return false;
    }
    return true;
}

// Follows ReadTreeModel field for field; each list goes out as its count and then its items,
// because the reader sizes its lists from that count.
std::vector<uint8_t> WriteTreeModel(const STreeModel& model) {
    std::vector<uint8_t> out(kTreeMagic, kTreeMagic + sizeof kTreeMagic);
    WriteU32(out, kTreeFileVersion);
    WriteFloats(out, model.Bounds, 6);
    for (const STreeMaterial& material : model.Materials) WriteFloats(out, material.Values, 13);
    WriteName(out, model.BranchTexture);
    WriteName(out, model.LeafTexture);
    WriteTreePart(out, model.Branches);
    WriteTreePart(out, model.Fronds);
    WriteU32(out, static_cast<uint32_t>(model.LeafLevels.size()));
    for (const STreeLeafLevel& level : model.LeafLevels) {
        WriteF32(out, level.AlphaTest);
        WriteF32(out, level.SizeAdjustment);
        WriteU32(out, static_cast<uint32_t>(level.Leaves.size()));
        for (const STreeLeaf& leaf : level.Leaves) {
            WriteFloats(out, leaf.Centre, 3);
            WriteFloats(out, leaf.Normal, 3);
            WriteFloats(out, &leaf.Corners[0][0], 8);
            WriteF32(out, leaf.WindWeight);
            out.push_back(leaf.WindMatrix);
            WriteU32(out, leaf.Cluster);
        }
    }
    WriteU32(out, static_cast<uint32_t>(model.LeafClusterTable.size()));
    WriteFloats(out, model.LeafClusterTable.data(), model.LeafClusterTable.size());
    return out;
}

}  // namespace Platform::Trees
