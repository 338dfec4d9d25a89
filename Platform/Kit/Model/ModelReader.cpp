// The model reader (Clump::StreamRead) and Clump::StreamWrite.  The bytes
// are outside input: every count is checked against the bytes left before
// anything is allocated, every index against what it indexes, and any fault
// ends the read with null and the kit's last error naming it.

#include <cmath>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Writer/ModelWriter.h"

namespace Platform::Kit {

namespace {

namespace MF = ModelFormat;

// Names a chunk type for error texts. The shifts take the lowest byte first, so a code prints in
// the order its bytes have in the file; bytes outside printable ASCII become '?', and type 0x10
// prints as four question marks.
std::string ReaderTag(uint32_t type) {
    std::string tag;
    for (int i = 0; i < 4; ++i) {
        const char c = static_cast<char>(type >> (8 * i));
        tag += c >= ' ' && c < 127 ? c : '?';
    }
    return "'" + tag + "'";
}

// Reads little-endian values from a byte range; the first fault sticks.
class ReaderCursor {
public:
    ReaderCursor() = default;
    // The cursor views bytes it does not own, so the buffer must outlive it. It is cheap to copy:
    // a method that takes it by value reads ahead without moving its caller's cursor, while one
    // that takes a reference does move it.
    ReaderCursor(const uint8_t* p, size_t n) : m_P(p), m_Left(n) {}

    size_t Left() const { return m_Left; }
    bool Need(size_t n) const { return n <= m_Left; }
    // A refused Take moves nothing, so a smaller read could still succeed afterwards. Callers
    // therefore have to stop at the first failure, or check the total size beforehand.
    const uint8_t* Take(size_t n) {
        if (n > m_Left) return nullptr;
        const uint8_t* p = m_P;
        m_P += n;
        m_Left -= n;
        return p;
    }
    // n bytes into dst (which may be null when n is 0).
    bool Copy(void* dst, size_t n) {
        const uint8_t* p = Take(n);
        if (p == nullptr) return false;
        // memcpy must not be given a null pointer even for zero bytes, and an empty vector's
        // data() may be null.
        if (n > 0) std::memcpy(dst, p, n);
        return true;
    }
    bool U8(uint8_t* v) {
        const uint8_t* p = Take(1);
        if (p != nullptr) *v = *p;
        return p != nullptr;
    }
    bool U16(uint16_t* v) {
        const uint8_t* p = Take(2);
        if (p != nullptr) *v = static_cast<uint16_t>(p[0] | (p[1] << 8));
        return p != nullptr;
    }
    bool U32(uint32_t* v) {
        const uint8_t* p = Take(4);
        // Each byte is widened before its shift: a byte of 0x80 or more shifted by 24 as a plain
        // int would run into the sign bit.
        if (p != nullptr) *v = uint32_t{p[0]} | (uint32_t{p[1]} << 8) | (uint32_t{p[2]} << 16) | (uint32_t{p[3]} << 24);
        return p != nullptr;
    }
    bool I32(int32_t* v) {
        uint32_t u = 0;
        if (!U32(&u)) return false;
        *v = static_cast<int32_t>(u);
        return true;
    }
    bool F32(float* v) {
        uint32_t u = 0;
        if (!U32(&u)) return false;
        // Copies the bit pattern, so the float is the one stored, with no numeric conversion from
        // the integer.
        std::memcpy(v, &u, 4);
        return true;
    }
    bool Vec(Vec3* v) { return F32(&v->x) && F32(&v->y) && F32(&v->z); }
    bool Colour(RGBA* c) { return U8(&c->red) && U8(&c->green) && U8(&c->blue) && U8(&c->alpha); }

private:
    const uint8_t* m_P = nullptr;
    size_t m_Left = 0;
};

// The payload cursor ends where the chunk ends, so a handler cannot read into the next chunk.
struct ReaderChunk {
    uint32_t type;
    ReaderCursor payload;
};

// The staging area of one read: everything made so far, destroyed unless
// the read succeeds.
struct ModelRead {
    std::vector<Frame*> frames;
    std::vector<Geometry*> geometries;
    std::vector<Atomic*> atomics;
    HAnimHierarchy* hierarchy = nullptr;  // before it is given to its frame
    uint32_t frameCount = 0, geometryCount = 0, atomicCount = 0;
    // These record which lists have been read. The handlers use them to refuse a second copy and
    // to refuse a chunk that comes before the one it depends on.
    bool haveHeader = false, haveFrames = false, haveGeometries = false, haveHierarchy = false;
    // Held back until Finish, because a 'UDAT' may come before the frames or geometries it belongs
    // to.
    struct UserData {
        uint32_t kind, index;
        UserDataArrays arrays;
    };
    std::vector<UserData> userData;
    std::string error;

    // Runs on success too, but by then Finish has emptied the three lists and there is nothing in
    // them to destroy. On failure the atomics go first, since they refer to the geometries and
    // frames.
    ~ModelRead() {
        for (Atomic* a : atomics) Atomic::Destroy(a);
        for (Geometry* g : geometries) Geometry::Destroy(g);
        HAnimHierarchy::Destroy(hierarchy);
        // Destroying a root destroys the frames below it: find the roots
        // first, then destroy them.
        std::vector<Frame*> roots;
        for (Frame* f : frames) {
            if (f->GetParent() == nullptr) roots.push_back(f);
        }
        for (Frame* f : roots) Frame::Destroy(f);
    }

    // Keeps the first message, so a detailed one from String survives the general "is cut" that
    // its caller adds while returning. The result is false in every case, which lets callers write
    // "return Fail(...)".
    bool Fail(std::string text) {
        if (error.empty()) error = std::move(text);
        return false;
    }

    // Reads one 12-byte header and hands out a cursor over its payload. The parent cursor moves
    // past the whole payload at once, so a chunk the caller ignores, or reads in part, still
    // leaves the parent at the next header.
    bool Next(ReaderCursor& c, ReaderChunk* chunk, const char* where) {
        uint32_t type = 0, size = 0, version = 0;
        if (!c.U32(&type) || !c.U32(&size) || !c.U32(&version)) return Fail(std::string(where) + ": a cut chunk header");
        // The marker is tested before the version, because the low half of a foreign word says
        // nothing about our major and minor.
        if ((version >> 16) != kStreamMarker) return Fail(std::string(where) + ": " + ReaderTag(type) + " is not ours");
        if (!StreamVersionAccepted(version)) {
            return Fail(std::string(where) + ": " + ReaderTag(type) + " has a newer version");
        }
        const uint8_t* p = c.Take(size);
        // A size of 20 with 16 bytes left in the parent is refused here, so nested chunks stay
        // inside their parents.
        if (p == nullptr) return Fail(std::string(where) + ": " + ReaderTag(type) + " runs past its parent");
        *chunk = ReaderChunk{type, ReaderCursor(p, size)};
        return true;
    }

    // Reads a byte count and that many bytes. The limit is tested first: 4096 passes and 4097 does
    // not. A count of 0 gives an empty string, and zero bytes inside the text are kept, since
    // assign is given the length.
    bool String(ReaderCursor& c, std::string* out, const char* what) {
        uint32_t n = 0;
        if (!c.U32(&n)) return Fail(std::string(what) + ": a cut string");
        if (n > MF::kMaxStringBytes) return Fail(std::string(what) + ": a string of " + std::to_string(n) + " bytes");
        const uint8_t* p = c.Take(n);
        if (p == nullptr) return Fail(std::string(what) + ": a cut string");
        out->assign(reinterpret_cast<const char*>(p), n);
        return true;
    }

    // `count` records of at least `each` bytes must fit in what is left.
    bool Fits(const ReaderCursor& c, uint64_t count, uint64_t each, const char* what) {
        // The product is formed in 64 bits. In 32 bits, 0x20000000 entries of 8 bytes would wrap
        // to 0 and appear to fit.
        if (count * each > c.Left()) {
            return Fail(std::string(what) + ": " + std::to_string(count) + " entries do not fit in " +
                        std::to_string(c.Left()) + " bytes");
        }
        return true;
    }

    bool Header(ReaderCursor c);
    bool Frames(ReaderCursor c);
    bool Hierarchy(ReaderCursor c);
    bool UserDataChunk(ReaderCursor c);
    bool GeometryList(ReaderCursor c);
    bool GeometryChunk(ReaderCursor c, Geometry** out);
    bool MorphChunk(ReaderCursor& p, Geometry* g, uint32_t vertices);
    bool Materials(ReaderCursor c, Geometry* g);
    bool MaterialChunk(ReaderCursor c, Material* m);
    bool TexturePayload(ReaderCursor& c, Texture** out);
    bool SkinChunk(ReaderCursor c, Geometry* g, uint32_t vertices, Skin** out);
    bool AtomicChunk(ReaderCursor c);
    bool EmitterChunk(ReaderCursor c, EmitterProps* out);
    Clump* Finish();
};

// Stores the announced counts without judging them; they are tested against the bytes when the
// lists arrive. The flags are read so that a header cut before them is refused.
bool ModelRead::Header(ReaderCursor c) {
    uint32_t flags = 0;
    if (haveHeader) return Fail("a second 'CLHD'");
    if (!c.U32(&frameCount) || !c.U32(&geometryCount) || !c.U32(&atomicCount) || !c.U32(&flags)) {
        return Fail("'CLHD': cut");
    }
    haveHeader = true;
    return true;
}

bool ModelRead::Frames(ReaderCursor c) {
    if (!haveHeader) return Fail("'FRML' before 'CLHD'");
    if (haveFrames) return Fail("a second 'FRML'");
    haveFrames = true;
    // A frame record: parent, 12 floats, string length, node id.
    if (!Fits(c, frameCount, 4 + 48 + 4 + 4, "'FRML'")) return false;
    // The check above asks for 60 bytes a frame, so even a full 64 MiB clump cannot make this
    // reserve more than about 1.1 million pointers.
    frames.reserve(frameCount);
    for (uint32_t i = 0; i < frameCount; ++i) {
        int32_t parent = 0, node = 0;
        Matrix m = MatrixIdentityKit();
        std::string name;
        if (!c.I32(&parent) || !c.Vec(&m.right) || !c.Vec(&m.up) || !c.Vec(&m.at) || !c.Vec(&m.pos) ||
            !String(c, &name, "'FRML'") || !c.I32(&node)) {
            return Fail("'FRML': frame " + std::to_string(i) + " is cut");
        }
        // Frame 0 must have parent -1, and a later frame must name an earlier one: frame 2 may
        // name 0 or 1, but not 2 or -1. This leaves one root, rules out cycles, and means the
        // parent already exists when its child is added.
        if (i == 0 ? parent != -1 : (parent < 0 || static_cast<uint32_t>(parent) >= i)) {
            return Fail("'FRML': frame " + std::to_string(i) + " has parent " + std::to_string(parent) +
                        ", which does not precede it");
        }
        Frame* f = Frame::Create();
        // The flags came with the identity matrix, whose rows have since been replaced by the
        // file's values, so they are cleared.
        m.flags = 0;
        *f->GetMatrix() = m;
        f->UpdateObjects();
        f->SetName(std::move(name));
        f->SetHAnimNodeID(node);
        if (parent >= 0) frames[static_cast<size_t>(parent)]->AddChild(f);
        // Nothing returns between Create and this line, so a frame cannot be missed by the
        // destructor. The position in the list is the index that later chunks use.
        frames.push_back(f);
    }
    return true;
}

// Reads the node table and gives the finished hierarchy to its frame. It needs 'FRML' first,
// because it reaches into the frame list at once.
bool ModelRead::Hierarchy(ReaderCursor c) {
    if (!haveFrames) return Fail("'HIER' before 'FRML'");
    if (haveHierarchy) return Fail("a second 'HIER'");
    haveHierarchy = true;
    uint32_t frame = 0, flags = 0, keyFrameSize = 0, nodes = 0;
    if (!c.U32(&frame) || !c.U32(&flags) || !c.U32(&keyFrameSize) || !c.U32(&nodes)) return Fail("'HIER': cut");
    if (frame >= frameCount) return Fail("'HIER': frame " + std::to_string(frame) + " out of range");
    if (nodes == 0 || nodes > MF::kMaxNodes) return Fail("'HIER': " + std::to_string(nodes) + " nodes");
    // A node takes 12 bytes. With the total checked here, the reads in the loop cannot fail and
    // their results need no test.
    if (!Fits(c, nodes, 12, "'HIER'")) return false;
    std::vector<int32_t> ids(nodes);
    std::vector<uint32_t> nodeFlags(nodes);
    for (uint32_t i = 0; i < nodes; ++i) {
        uint32_t index = 0;
        c.I32(&ids[i]);
        c.U32(&index);
        c.U32(&nodeFlags[i]);
        // The stored index is checked for range and then dropped; the nodes keep the order in
        // which they stand in the file.
        if (index >= nodes) return Fail("'HIER': node " + std::to_string(i) + " has index " + std::to_string(index));
    }
    // A key frame size above 0xFFFF is lowered to it, not refused: 70000 becomes 65535. This also
    // keeps the conversion to int from turning negative.
    hierarchy = HAnimHierarchy::Create(static_cast<int>(nodes), nodeFlags.data(), ids.data(), flags,
                                       static_cast<int>(keyFrameSize > 0xFFFF ? 0xFFFF : keyFrameSize));
    if (hierarchy == nullptr) return Fail("'HIER': refused");
    frames[frame]->SetHAnimHierarchy(hierarchy);
    // Without this the destructor would destroy a hierarchy that the frame already holds.
    hierarchy = nullptr;  // its frame owns it now
    return true;
}

// Needs the header but not the lists: the owner index is tested against the announced counts, and
// Finish looks up the owner once it exists.
bool ModelRead::UserDataChunk(ReaderCursor c) {
    if (!haveHeader) return Fail("'UDAT' before 'CLHD'");
    UserData ud{};
    uint32_t arrays = 0;
    if (!c.U32(&ud.kind) || !c.U32(&ud.index) || !c.U32(&arrays)) return Fail("'UDAT': cut");
    // A frame owner is measured against frameCount and a geometry owner against geometryCount; a
    // kind that is neither is refused as well.
    if (ud.kind == MF::kOwnerFrame ? ud.index >= frameCount
                                   : (ud.kind != MF::kOwnerGeometry || ud.index >= geometryCount)) {
        return Fail("'UDAT': owner " + std::to_string(ud.kind) + "/" + std::to_string(ud.index) + " out of range");
    }
    // The smallest array takes 12 bytes: an empty name's length, the format and a count of 0.
    if (!Fits(c, arrays, 12, "'UDAT'")) return false;
    for (uint32_t i = 0; i < arrays; ++i) {
        std::string name;
        uint32_t format = 0, count = 0;
        if (!String(c, &name, "'UDAT'") || !c.U32(&format) || !c.U32(&count)) return Fail("'UDAT': cut");
        if (format < 1 || format > 3) return Fail("'UDAT': format " + std::to_string(format));
        // Four bytes are the exact size of an int or a real and the least a string can take, its
        // length word. This bounds the count before Add is given it.
        if (!Fits(c, count, 4, "'UDAT'")) return false;
        const int index = ud.arrays.Add(std::move(name), static_cast<UserDataFormat>(format), static_cast<int>(count));
        UserDataArray& a = *ud.arrays.Get(index);
        for (uint32_t k = 0; k < count; ++k) {
            bool ok = true;
            switch (a.format) {
                case UserDataFormat::Int: ok = c.I32(&a.ints[k]); break;
                case UserDataFormat::Real: ok = c.F32(&a.reals[k]); break;
                case UserDataFormat::String: ok = String(c, &a.strings[k], "'UDAT'"); break;
            }
            if (!ok) return Fail("'UDAT': cut");
        }
    }
    userData.push_back(std::move(ud));
    return true;
}

// Takes the cursor by reference, so that several payloads standing back to back can be read in
// turn. True with a null texture means an empty name; otherwise the caller receives a texture that
// it must give up with Texture::Destroy.
bool ModelRead::TexturePayload(ReaderCursor& c, Texture** out) {
    std::string name, mask;
    uint8_t filter = 0, u = 0, v = 0, pad = 0;
    if (!String(c, &name, "'MTEX'") || !String(c, &mask, "'MTEX'") || !c.U8(&filter) || !c.U8(&u) || !c.U8(&v) ||
        !c.U8(&pad)) {
        return Fail("'MTEX': cut");
    }
    *out = nullptr;
    // Tested after the four trailing bytes have been read, so the cursor already stands at the
    // next payload.
    if (name.empty()) return true;
    Texture* t = Texture::Read(name.c_str(), mask.c_str());
    if (t == nullptr) {
        // Not found or not readable: the material keeps the name (tools and
        // writers need it) on a texture without pixels.
        t = Texture::Create(nullptr);
        t->SetName(name.c_str());
        t->SetMaskName(mask.c_str());
    }
    // Set after both branches join, so a texture that has only its names also carries the file's
    // filter and addressing.
    t->SetFilterMode(filter);
    t->SetAddressingU(u);
    t->SetAddressingV(v);
    *out = t;
    return true;
}

// Applies the sub-chunks in file order, whatever that is. A repeated colour or texture chunk
// replaces the earlier one. On failure the material stays partly filled, and Materials deals with
// it.
bool ModelRead::MaterialChunk(ReaderCursor c, Material* m) {
    while (c.Left() > 0) {
        ReaderChunk chunk{};
        if (!Next(c, &chunk, "'MATE'")) return false;
        if (chunk.type == MF::MCOL) {
            RGBA colour{};
            if (!chunk.payload.Colour(&colour)) return Fail("'MCOL': cut");
            m->SetColor(colour);
        } else if (chunk.type == MF::MTEX) {
            Texture* t = nullptr;
            if (!TexturePayload(chunk.payload, &t)) return false;
            m->SetTexture(t);
            // The reader gives up its own hold after the material has been handed the texture; the
            // other order would hand over a pointer already given up.
            Texture::Destroy(t);
        } else if (chunk.type == MF::MFX) {
            uint32_t kind = 0, extra = 0;
            if (!chunk.payload.U32(&kind) || !chunk.payload.U32(&extra)) return Fail("'MFX ': cut");
            // The limit comes before the cast, so values without a documented kind do not reach
            // MatFXType.
            if (kind > 3) return Fail("'MFX ': kind " + std::to_string(kind));
            if (extra > 3) return Fail("'MFX ': " + std::to_string(extra) + " extra textures");
            m->SetEffectType(static_cast<MatFXType>(kind));
            for (uint32_t i = 0; i < extra; ++i) {
                Texture* t = nullptr;
                if (!TexturePayload(chunk.payload, &t)) return false;
                // Extra textures are numbered from 1, so the most a file may hold, three, take 1
                // to 3.
                m->SetEffectTexture(static_cast<int>(i) + 1, t);
                Texture::Destroy(t);
            }
        } else if (chunk.type == MF::MUVA) {
            uint32_t slots = 0;
            if (!chunk.payload.U32(&slots)) return Fail("'MUVA': cut");
            if (slots > static_cast<uint32_t>(kMaxUVAnimSlots)) return Fail("'MUVA': " + std::to_string(slots) + " slots");
            // A second 'MUVA' thus replaces the slots and does not add to them, which keeps the
            // total within kMaxUVAnimSlots.
            m->UVAnimSlots().clear();
            for (uint32_t i = 0; i < slots; ++i) {
                UVAnimSlot slot{};
                if (!String(chunk.payload, &slot.name, "'MUVA'") || !chunk.payload.U32(&slot.target)) {
                    return Fail("'MUVA': cut");
                }
                if (slot.target > 1) return Fail("'MUVA': target " + std::to_string(slot.target));
                // Animations are looked up in the dictionary that is current during the read, so
                // one made current later has no effect here. The slot keeps its name even when no
                // dictionary is current.
                if (const UVAnimDictionary* current = UVAnimDictionary::GetCurrent())
                    slot.anim = current->FindShared(slot.name.c_str());
                m->UVAnimSlots().push_back(std::move(slot));
            }
        }
    }
    return true;
}

// Reads the materials in order, because triangles name them by position. Other chunks in between
// are skipped without taking a number.
bool ModelRead::Materials(ReaderCursor c, Geometry* g) {
    uint32_t count = 0;
    if (!c.U32(&count)) return Fail("'MATL': cut");
    // Triangles name a material with 16 bits, hence the upper limit. The smallest 'MATE' is a bare
    // chunk header, so 10 materials need at least 120 bytes.
    if (count > 0xFFFF || !Fits(c, count, kChunkHeaderSize, "'MATL'")) return Fail("'MATL': " + std::to_string(count) + " materials");
    uint32_t read = 0;
    while (c.Left() > 0) {
        ReaderChunk chunk{};
        if (!Next(c, &chunk, "'MATL'")) return false;
        if (chunk.type != MF::MATE) continue;
        if (read == count) return Fail("'MATL': more materials than its count");
        Material* m = Material::Create();
        const bool ok = MaterialChunk(chunk.payload, m);
        // Added even when its chunk was bad: the geometry, already on the staging list, then holds
        // it, and the reader can give up its own hold on both paths.
        g->AddMaterial(m);
        Material::Destroy(m);
        if (!ok) return false;
        ++read;
    }
    if (read != count) return Fail("'MATL': " + std::to_string(read) + " of " + std::to_string(count) + " materials");
    return true;
}

// Builds a skin from bones, vertex influences, matrices and batches, testing each block's size
// before reading it. Batches are checked against the geometry's materials, so 'MATL' must have
// been read before.
bool ModelRead::SkinChunk(ReaderCursor c, Geometry* g, uint32_t vertices, Skin** out) {
    uint32_t bones = 0, used = 0, maxWeights = 0;
    if (!c.U32(&bones) || !c.U32(&used)) return Fail("'SKIN': cut");
    if (bones == 0 || bones > MF::kMaxBones) return Fail("'SKIN': " + std::to_string(bones) + " bones");
    // Need makes sure of the bytes before the vector is sized, so the Copy that follows cannot
    // fail.
    if (used > bones || !c.Need(used)) return Fail("'SKIN': " + std::to_string(used) + " used bones");
    std::vector<uint8_t> usedBones(used);
    c.Copy(usedBones.data(), used);
    for (uint8_t b : usedBones) {
        if (b >= bones) return Fail("'SKIN': used bone " + std::to_string(b) + " out of range");
    }
    if (!c.U32(&maxWeights)) return Fail("'SKIN': cut");
    if (maxWeights > MF::kMaxWeightsPerVertex) return Fail("'SKIN': " + std::to_string(maxWeights) + " weights a vertex");
    // A vertex takes 20 bytes, four index bytes and four floats. The indices stand together for
    // all vertices, then the weights do.
    if (!Fits(c, vertices, 4 + 16, "'SKIN'")) return false;
    Skin* skin = Skin::Create(static_cast<int>(vertices), static_cast<int>(bones));
    if (skin == nullptr) return Fail("'SKIN': refused");
    // Destroys the skin on the refusals below; release hands it to the caller at the end.
    std::unique_ptr<Skin> holder(skin);
    skin->SetUsedBones(std::move(usedBones));
    skin->SetMaxWeightsPerVertex(maxWeights);
    c.Copy(skin->VertexBoneIndicesWritable(), size_t{vertices} * 4);
    // With at most 65,535 vertices the product stays far below 32 bits. Entry 9 belongs to vertex
    // 9 / 4 = 2. All four indices are checked, even when a weight is 0.
    for (uint32_t i = 0; i < vertices * 4; ++i) {
        if (skin->GetVertexBoneIndices()[i] >= bones) {
            return Fail("'SKIN': vertex " + std::to_string(i / 4) + " names bone " +
                        std::to_string(skin->GetVertexBoneIndices()[i]) + " of " + std::to_string(bones));
        }
        c.F32(&skin->VertexBoneWeightsWritable()[i]);
    }
    // A matrix is 16 floats, 64 bytes, stored row by row.
    if (!Fits(c, bones, 64, "'SKIN'")) return false;
    for (uint32_t b = 0; b < bones; ++b) {
        Gfx::Matrix& m = skin->SkinToBoneMatricesWritable()[b];
        for (int r = 0; r < 4; ++r) {
            for (int k = 0; k < 4; ++k) c.F32(&m.m[r][k]);
        }
    }
    uint32_t batches = 0;
    if (!c.U32(&batches)) return Fail("'SKIN': cut");
    // A batch without bones still takes 12 bytes: its bone count, first mesh and mesh count.
    if (!Fits(c, batches, 12, "'SKIN'")) return false;
    // The meshes are not built until the geometry is unlocked, but there is one for each material,
    // so the material count stands in for theirs.
    const uint32_t meshes = static_cast<uint32_t>(g->GetNumMaterials());
    for (uint32_t i = 0; i < batches; ++i) {
        uint32_t n = 0, first = 0, count = 0;
        if (!c.U32(&n) || n > MF::kMaxBones || !c.Need(n)) return Fail("'SKIN': batch " + std::to_string(i) + " is cut");
        std::vector<uint8_t> batchBones(n);
        c.Copy(batchBones.data(), n);
        for (uint8_t b : batchBones) {
            if (b >= bones) return Fail("'SKIN': batch " + std::to_string(i) + " names bone " + std::to_string(b));
        }
        if (!c.U32(&first) || !c.U32(&count)) return Fail("'SKIN': batch " + std::to_string(i) + " is cut");
        // Added in 64 bits, since 0xFFFFFFFF + 1 would wrap to 0 and pass. Of 3 meshes, first 1
        // with count 2 fits and first 2 with count 2 does not. An empty range at the very end is
        // allowed.
        if (uint64_t{first} + count > meshes) {
            return Fail("'SKIN': batch " + std::to_string(i) + " covers meshes " + std::to_string(first) + " + " +
                        std::to_string(count) + " of " + std::to_string(meshes));
        }
        skin->AddBatch(std::move(batchBones), first, count);
    }
    *out = holder.release();
    return true;
}

// Adds the further morph targets to target 0, then the interpolators that lead from one to
// another. It works on the geometry directly; after a failure the half-filled geometry goes with
// the staging list.
bool ModelRead::MorphChunk(ReaderCursor& p, Geometry* g, uint32_t vertices) {
    uint32_t more = 0, interpolators = 0;
    if (!p.U32(&more)) return Fail("'GMRP': cut");
    // Target 0 exists already and counts towards the limit, so the number of further ones must
    // stay below it.
    if (more >= static_cast<uint32_t>(kMaxMorphTargets)) return Fail("'GMRP': " + std::to_string(more) + " targets");
    const bool normals = g->GetMorphTarget(0)->normals != nullptr;
    // Whether normals follow the positions depends on target 0, not on a field of this chunk. Two
    // targets of 100 vertices take 2 * 100 * 24 = 4800 bytes with normals and 2400 without.
    if (!Fits(p, uint64_t{more} * vertices, normals ? 24 : 12, "'GMRP'")) return false;
    const int first = g->AddMorphTargets(static_cast<int>(more));
    if (first < 0) return Fail("'GMRP': refused");
    for (uint32_t m = 0; m < more; ++m) {
        MorphTarget* target = g->GetMorphTarget(first + static_cast<int>(m));
        // All positions of a target come before its normals; the size check above covers both
        // loops.
        for (uint32_t v = 0; v < vertices; ++v) p.Vec(&target->positions[v]);
        if (normals) {
            for (uint32_t v = 0; v < vertices; ++v) p.Vec(&target->normals[v]);
        }
    }
    if (!p.U32(&interpolators)) return Fail("'GMRP': cut");
    if (interpolators > static_cast<uint32_t>(kMaxMorphInterpolators)) {
        return Fail("'GMRP': " + std::to_string(interpolators) + " interpolators");
    }
    if (!Fits(p, interpolators, 12, "'GMRP'")) return false;
    MorphGeometryCreateInterpolators(g, static_cast<int>(interpolators));
    for (uint32_t i = 0; i < interpolators; ++i) {
        uint32_t start = 0, end = 0;
        float time = 0.0f;
        p.U32(&start);
        p.U32(&end);
        p.F32(&time);
        // The limit comes before the casts, so that a large unsigned value cannot arrive as a
        // negative int. The setter judges the rest and answers null when it refuses.
        if (start > 0xFFFF || end > 0xFFFF ||
            MorphGeometrySetInterpolator(g, static_cast<int>(i), static_cast<int>(start), static_cast<int>(end), time) ==
                nullptr) {
            return Fail("'GMRP': interpolator " + std::to_string(i) + " is out of range");
        }
    }
    return true;
}

// Reads the header, creates the geometry at that size, fills it from the chunks that follow, and
// then checks that what the header promised has come. The mesh header and missing bounding spheres
// are made last, from complete data.
bool ModelRead::GeometryChunk(ReaderCursor c, Geometry** out) {
    ReaderChunk chunk{};
    if (c.Left() == 0 || !Next(c, &chunk, "'GEOM'")) return Fail("'GEOM': no 'GHDR'");
    // 'GHDR' has to be first because its counts size the arrays that the other chunks fill.
    if (chunk.type != MF::GHDR) return Fail("'GEOM': " + ReaderTag(chunk.type) + " before 'GHDR'");
    uint32_t flags = 0, sets = 0, vertices = 0, triangles = 0;
    if (!chunk.payload.U32(&flags) || !chunk.payload.U32(&sets) || !chunk.payload.U32(&vertices) ||
        !chunk.payload.U32(&triangles)) {
        return Fail("'GHDR': cut");
    }
    if (vertices > MF::kMaxVertices) return Fail("'GHDR': " + std::to_string(vertices) + " vertices");
    if (sets > MF::kMaxTexSets) return Fail("'GHDR': " + std::to_string(sets) + " texture-coordinate sets");
    // The triangles, at 8 bytes each, must fit in the geometry's bytes.
    if (!Fits(c, triangles, 8, "'GHDR'") || !Fits(c, vertices, 12, "'GHDR'")) return false;
    // The texture flag follows the number of sets, not the file's own bit: a header with TEXTURED
    // set and 0 sets yields no GEO_TEXTURED. Other unknown bits are dropped.
    const uint32_t kitFlags = (flags & (GEO_NORMALS | GEO_PRELIT)) | (sets > 0 ? uint32_t{GEO_TEXTURED} : 0u);
    Geometry* g = Geometry::Create(static_cast<int>(vertices), static_cast<int>(triangles), kitFlags, static_cast<int>(sets));
    if (g == nullptr) return Fail("'GHDR': refused");
    // Listed at once, so the destructor finds it if a later chunk fails. GeometryList also counts
    // the geometries by this list.
    geometries.push_back(g);
    // Some of these prove at the end that a needed chunk came, others refuse a second copy, and
    // materials also guards the order before 'SKIN'.
    bool positions = false, normals = false, prelit = false, texcoords = false, tris = false, sphere = false,
         materials = false, skinned = false, morphs = false;
    MorphTarget* target = g->GetMorphTarget(0);
    while (c.Left() > 0) {
        if (!Next(c, &chunk, "'GEOM'")) return false;
        ReaderCursor& p = chunk.payload;
        switch (chunk.type) {
            case MF::GPOS:
                if (!Fits(p, vertices, 12, "'GPOS'")) return false;
                for (uint32_t v = 0; v < vertices; ++v) p.Vec(&target->positions[v]);
                positions = true;
                break;
            case MF::GNRM:
                // Without the normals flag there is no array to fill, so the chunk is passed over,
                // not refused. Pre-light colours are treated the same way.
                if (target->normals == nullptr) break;
                if (!Fits(p, vertices, 12, "'GNRM'")) return false;
                for (uint32_t v = 0; v < vertices; ++v) p.Vec(&target->normals[v]);
                normals = true;
                break;
            case MF::GPRE:
                if (g->GetPreLightColors() == nullptr) break;
                if (!Fits(p, vertices, 4, "'GPRE'")) return false;
                for (uint32_t v = 0; v < vertices; ++v) p.Colour(&g->GetPreLightColors()[v]);
                prelit = true;
                break;
            case MF::GTEX:
                // The sets stand one after another, not interleaved by vertex: 2 sets of 100
                // vertices take 2 * 100 * 8 = 1600 bytes.
                if (!Fits(p, uint64_t{vertices} * sets, 8, "'GTEX'")) return false;
                for (uint32_t s = 0; s < sets; ++s) {
                    Vec2* uv = g->GetTexCoords(static_cast<int>(s));
                    for (uint32_t v = 0; v < vertices; ++v) {
                        p.F32(&uv[v].x);
                        p.F32(&uv[v].y);
                    }
                }
                texcoords = true;
                break;
            case MF::GTRI:
                if (!Fits(p, triangles, 8, "'GTRI'")) return false;
                for (uint32_t t = 0; t < triangles; ++t) {
                    Triangle& tri = g->GetTriangles()[t];
                    p.U16(&tri.v[0]);
                    p.U16(&tri.v[1]);
                    p.U16(&tri.v[2]);
                    p.U16(&tri.material);
                    // Vertex indices can be checked now, since the count is known from the header.
                    // The material index has to wait, because 'MATL' may still follow.
                    for (uint16_t v : tri.v) {
                        if (v >= vertices) {
                            return Fail("'GTRI': triangle " + std::to_string(t) + " names vertex " + std::to_string(v) +
                                        " of " + std::to_string(vertices));
                        }
                    }
                }
                tris = true;
                break;
            case MF::GSPH:
                if (!p.Vec(&target->boundingSphere.center) || !p.F32(&target->boundingSphere.radius)) {
                    return Fail("'GSPH': cut");
                }
                sphere = true;
                break;
            case MF::MATL:
                if (materials) return Fail("a second 'MATL'");
                if (!Materials(p, g)) return false;
                materials = true;
                break;
            case MF::GMRP:
                if (morphs) return Fail("a second 'GMRP'");
                if (!MorphChunk(p, g, vertices)) return false;
                morphs = true;
                break;
            case MF::SKIN: {
                if (skinned) return Fail("a second 'SKIN'");
                // SkinChunk compares mesh ranges with the material count, which would be 0 before
                // 'MATL'.
                if (!materials) return Fail("'SKIN' before 'MATL'");
                Skin* skin = nullptr;
                if (!SkinChunk(p, g, vertices, &skin)) return false;
                g->SetSkin(skin);
                skinned = true;
                break;
            }
            default: break;  // unknown: skipped
        }
    }
    // A geometry with no vertices may leave the vertex chunks out, and one with no triangles may
    // leave out 'GTRI'.
    if (vertices > 0 && !positions) return Fail("'GEOM': no 'GPOS'");
    if (target->normals != nullptr && vertices > 0 && !normals) return Fail("'GEOM': no 'GNRM'");
    if (g->GetPreLightColors() != nullptr && vertices > 0 && !prelit) return Fail("'GEOM': no 'GPRE'");
    if (sets > 0 && vertices > 0 && !texcoords) return Fail("'GEOM': no 'GTEX'");
    if (triangles > 0 && !tris) return Fail("'GEOM': no 'GTRI'");
    // Runs before Unlock, which sorts triangles into meshes by material. With 2 materials, indices
    // 0 and 1 pass and 2 is refused; with none, any triangle is refused.
    for (uint32_t t = 0; t < triangles; ++t) {
        if (g->GetTriangles()[t].material >= g->GetNumMaterials()) {
            return Fail("'GTRI': triangle " + std::to_string(t) + " names material " +
                        std::to_string(g->GetTriangles()[t].material) + " of " + std::to_string(g->GetNumMaterials()));
        }
    }
    g->Unlock();  // builds the mesh header
    // A sphere from the file is kept as it is. Otherwise it is worked out here, after the loop,
    // because the positions must be in place.
    if (!sphere) g->MorphTargetCalcBoundingSphere(target, &target->boundingSphere);
    // The format has no sphere for targets 1 and up, so theirs are computed whether or not 'GSPH'
    // was present.
    for (int m = 1; m < g->GetNumMorphTargets(); ++m) {
        MorphTarget* more = g->GetMorphTarget(m);
        g->MorphTargetCalcBoundingSphere(more, &more->boundingSphere);
    }
    *out = g;
    return true;
}

bool ModelRead::GeometryList(ReaderCursor c) {
    if (!haveHeader) return Fail("'GEOL' before 'CLHD'");
    if (haveGeometries) return Fail("a second 'GEOL'");
    haveGeometries = true;
    // Each geometry is a 'GEOM' chunk holding at least a 'GHDR'.
    if (!Fits(c, geometryCount, kChunkHeaderSize * 2 + 16, "'GEOL'")) return false;
    while (c.Left() > 0) {
        ReaderChunk chunk{};
        if (!Next(c, &chunk, "'GEOL'")) return false;
        if (chunk.type != MF::GEOM) continue;
        // Tested before the next one is built, so the list cannot outgrow the count that atomics
        // and user data are checked against.
        if (geometries.size() == geometryCount) return Fail("'GEOL': more geometries than 'CLHD' says");
        Geometry* g = nullptr;
        if (!GeometryChunk(chunk.payload, &g)) return false;
    }
    if (geometries.size() != geometryCount) {
        return Fail("'GEOL': " + std::to_string(geometries.size()) + " of " + std::to_string(geometryCount) + " geometries");
    }
    return true;
}

// The && chain runs left to right, so the order of its terms is the order of the fields in the
// file; moving one would shift all that follow. It stops at the first field that is cut.
bool ModelRead::EmitterChunk(ReaderCursor c, EmitterProps* e) {
    uint8_t seed = 0, sprites = 0;
    const bool ok = c.U32(&e->flags) && c.U32(&e->maxParticles) && c.U32(&e->shape) && c.Vec(&e->extent) &&
                    c.F32(&e->rate) && c.F32(&e->rateVariance) && c.F32(&e->life) && c.F32(&e->lifeVariance) &&
                    c.Vec(&e->direction) && c.F32(&e->coneAngle) && c.F32(&e->speed) && c.F32(&e->speedVariance) &&
                    c.Vec(&e->gravity) && c.Colour(&e->colourStart) && c.Colour(&e->colourEnd) &&
                    c.F32(&e->sizeStart) && c.F32(&e->sizeEnd) && String(c, &e->texture, "'PEMT'") &&
                    c.U8(&e->srcBlend) && c.U8(&e->dstBlend) && c.U8(&seed) && c.U32(&e->randomSeed) &&
                    c.U8(&sprites);
    if (!ok) return Fail("'PEMT': cut");
    // The particle limit is tested here, before AtomicChunk builds an emitter from these values.
    if (e->maxParticles > kMaxTankParticles) return Fail("'PEMT': " + std::to_string(e->maxParticles) + " particles");
    if (e->shape > EMITTER_SHAPE_SPHERE) return Fail("'PEMT': shape " + std::to_string(e->shape));
    e->hasRandomSeed = seed != 0;
    e->pointSprites = sprites != 0;
    return true;
}

bool ModelRead::AtomicChunk(ReaderCursor c) {
    // Both lists are complete once their flags are set and no fault has ended the read, so an
    // index below the announced count is also within the list.
    if (!haveFrames || !haveGeometries) return Fail("'ATOM' before its frames and geometries");
    if (atomics.size() == atomicCount) return Fail("more 'ATOM' chunks than 'CLHD' says");
    ReaderChunk chunk{};
    if (c.Left() == 0 || !Next(c, &chunk, "'ATOM'") || chunk.type != MF::AHDR) return Fail("'ATOM': no 'AHDR' first");
    uint32_t frame = 0, geometry = 0;
    uint8_t flags = 0, pipeline = 0;
    uint16_t pad = 0;
    if (!chunk.payload.U32(&frame) || !chunk.payload.U32(&geometry) || !chunk.payload.U8(&flags) ||
        !chunk.payload.U8(&pipeline) || !chunk.payload.U16(&pad)) {
        return Fail("'AHDR': cut");
    }
    if (frame >= frameCount) return Fail("'AHDR': frame " + std::to_string(frame) + " of " + std::to_string(frameCount));
    if (geometry >= geometryCount) {
        return Fail("'AHDR': geometry " + std::to_string(geometry) + " of " + std::to_string(geometryCount));
    }
    if (pipeline > MF::kPipelineSkin) return Fail("'AHDR': pipeline " + std::to_string(pipeline));
    Atomic* a = Atomic::Create();
    // On the staging list before anything is attached, so a fault in an emitter below still
    // destroys it.
    atomics.push_back(a);
    a->SetFrame(frames[frame]);
    a->SetGeometry(geometries[geometry], 0);
    a->SetFlags(flags);
    if (pipeline == MF::kPipelineSkin) a->SetPipeline(Pipeline::GetSkinPipeline());
    while (c.Left() > 0) {
        if (!Next(c, &chunk, "'ATOM'")) return false;
        if (chunk.type != MF::PEMT) continue;
        EmitterProps props;
        if (!EmitterChunk(chunk.payload, &props)) return false;
        // Made with the first emitter, so an atomic without 'PEMT' has no particle data and later
        // emitters join the same list.
        if (a->GetParticleData() == nullptr) a->SetParticleData(new ParticleData);
        auto* emitter = new Emitter(props);
        a->GetParticleData()->emitters.emplace_back(emitter);
        // The particles' texture, when the image path has it.
        if (!props.texture.empty() && emitter->GetTank() != nullptr) {
            // A texture that cannot be read leaves the emitter without one; the model is still
            // accepted.
            if (Texture* t = Texture::Read(props.texture.c_str(), "")) {
                emitter->GetTank()->SetTexture(t);
                Texture::Destroy(t);
            }
        }
    }
    return true;
}

// Turns the staged parts into a clump, or answers null with error set and leaves them to the
// destructor. The counts are checked first, since the steps below index the lists without further
// tests.
Clump* ModelRead::Finish() {
    if (!haveHeader) Fail("no 'CLHD'");
    if (frameCount > 0 && !haveFrames) Fail("no 'FRML'");
    if (geometryCount > 0 && !haveGeometries) Fail("no 'GEOL'");
    // Also catches a file that ends early, for example 1 atomic where the header says 2.
    if (atomics.size() != atomicCount) Fail(std::to_string(atomics.size()) + " of " + std::to_string(atomicCount) + " atomics");
    if (!error.empty()) return nullptr;
    // Several 'UDAT' chunks may name the same owner; their arrays are then added one after another
    // in file order.
    for (UserData& ud : userData) {
        UserDataArrays& target =
            ud.kind == MF::kOwnerFrame ? frames[ud.index]->UserData() : geometries[ud.index]->UserData();
        for (int i = 0; i < ud.arrays.Count(); ++i) {
            UserDataArray& a = *ud.arrays.Get(i);
            // Adds an empty array to obtain a place, then moves the whole staged one over it. The
            // name is passed from the staged array before that move.
            const int index = target.Add(a.name, a.format, 0);
            *target.Get(index) = std::move(a);
        }
    }
    HAnimHierarchy* h = nullptr;
    for (Frame* f : frames) {
        // A file can bring one hierarchy at most, so the search finds that one or none.
        if (f->GetHAnimHierarchy() != nullptr) h = f->GetHAnimHierarchy();
    }
    if (h != nullptr) h->Attach();
    Clump* clump = Clump::Create();
    // Frame 0 is the one root, so giving it to the clump brings along the whole tree. A model
    // without frames gets a fresh frame.
    clump->SetFrame(frames.empty() ? Frame::Create() : frames[0]);
    for (Atomic* a : atomics) {
        // The hierarchy is tied to skinned atomics; rigid ones are left alone.
        if (h != nullptr && a->GetSkin() != nullptr) Skin::AtomicSetHAnimHierarchy(a, h);
        clump->AddAtomic(a);
    }
    // The clump owns them now; the geometries' own references go.
    for (Geometry* g : geometries) Geometry::Destroy(g);
    // Emptied because the destructor still runs and would otherwise destroy what the clump now
    // holds.
    geometries.clear();
    atomics.clear();
    frames.clear();
    return clump;
}

}  // namespace

// Finds the clump chunk, copies it whole into memory and feeds its sub-chunks to a ModelRead,
// which stages the objects until Finish. The stream is not touched again after the copy, so a bad
// model leaves it just behind the chunk. The caller owns the clump it gets.
Clump* Clump::StreamRead(Stream* stream) {
    if (stream == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "no stream");
        return nullptr;
    }
    uint32_t size = 0;
    const Stream::ChunkInfo& last = stream->LastChunk();
    // The caller may already have called FindChunk; searching again would start inside the
    // payload. The position must match exactly, so once any payload has been read this shortcut no
    // longer applies.
    if (last.valid && last.type == CHUNK_CLUMP && last.payloadStart == stream->Tell()) {
        size = last.size;
    } else if (!stream->FindChunk(CHUNK_CLUMP, &size, nullptr)) {
        return nullptr;
    }
    // Both size tests come before the vector is allocated, as the size is a number from the file.
    if (size > MF::kMaxClumpBytes) {
        SetError(0, ERR_BAD_DATA, "the clump chunk has " + std::to_string(size) + " bytes, more than 64 MiB");
        return nullptr;
    }
    if (size > stream->Remaining()) {
        SetError(0, ERR_BAD_DATA, "the stream ends inside the clump chunk");
        return nullptr;
    }
    std::vector<uint8_t> bytes(size);
    if (stream->Read(bytes.data(), size) != size) {
        SetError(0, ERR_BAD_DATA, "the stream ends inside the clump chunk");
        return nullptr;
    }
    ModelRead read;
    ReaderCursor c(bytes.data(), bytes.size());
    bool ok = true;
    while (ok && c.Left() > 0) {
        ReaderChunk chunk{};
        // A bad header leaves ok true, but Next has recorded an error, and that is what decides
        // below.
        if (!read.Next(c, &chunk, "clump")) break;
        // The handlers enforce the order themselves: 'CLHD' before the lists and user data, 'FRML'
        // before 'HIER', and both lists before 'ATOM'.
        switch (chunk.type) {
            case MF::CLHD: ok = read.Header(chunk.payload); break;
            case MF::FRML: ok = read.Frames(chunk.payload); break;
            case MF::HIER: ok = read.Hierarchy(chunk.payload); break;
            case MF::UDAT: ok = read.UserDataChunk(chunk.payload); break;
            case MF::GEOL: ok = read.GeometryList(chunk.payload); break;
            case MF::ATOM: ok = read.AtomicChunk(chunk.payload); break;
            default: break;  // unknown: skipped
        }
    }
    // Finish can record an error of its own, so a null clump covers both faults in the chunks and
    // missing parts.
    Clump* clump = read.error.empty() ? read.Finish() : nullptr;
    if (clump == nullptr) {
        SetError(0, ERR_BAD_DATA, "bad model: " + read.error);
        return nullptr;
    }
    return clump;
}

// The whole model is built in memory and then written in one call. A stream opened for reading
// fails at that Write, and its result is passed on.
bool Clump::StreamWrite(Stream* stream) {
    if (stream == nullptr) return SetError(0, ERR_INVALID_ARGUMENT, "no stream");
    const std::vector<uint8_t> bytes = Writer::WriteModel(this);
    return stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

}  // namespace Platform::Kit
