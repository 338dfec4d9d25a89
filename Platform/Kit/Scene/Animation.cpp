/*
 * Reads and writes key-frame animations as a single chunk. StreamRead copies the whole chunk into
 * memory first, then parses it through a bounds-checked cursor and refuses anything that breaks
 * the rules for counts, times or finite values, so a caller gets a complete animation or null.
 * ToBytes emits the fields in the order StreamRead takes them, and the two must change together.
 * Read and Write wrap the stream versions with opening and closing a file.
 */
#include "Platform/Kit/Scene/Animation.h"

#include <cmath>
#include <cstring>
#include <memory>
#include <string>

#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Writer/ChunkWriter.h"

namespace Platform::Kit {
namespace {

// time, rotation[4], translation[3]
constexpr uint32_t kAnimKeyBytes = 32;
// A node has a 4-byte key count and at least two keys: 4 + 2 * 32 = 68 bytes.
constexpr uint32_t kAnimNodeMinBytes = 4 + 2 * kAnimKeyBytes;

// Returns null so that a caller can set the error and leave in one statement.
Animation* FailAnimation(const std::string& message) {
    SetError(0, ERR_BAD_DATA, "animation: " + message);
    return nullptr;
}

// Reads little-endian values from bytes it does not own. The position moves only after a length
// check, so it never passes the end and Left() cannot wrap around.
class AnimCursor {
public:
    AnimCursor(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    size_t Left() const { return m_Size - m_At; }
    bool U32(uint32_t* value) {
        if (Left() < 4) return false;
        *value = static_cast<uint32_t>(m_Data[m_At]) | static_cast<uint32_t>(m_Data[m_At + 1]) << 8 |
                 static_cast<uint32_t>(m_Data[m_At + 2]) << 16 | static_cast<uint32_t>(m_Data[m_At + 3]) << 24;
        m_At += 4;
        return true;
    }
    // A finite float.
    bool F32(float* value) {
        uint32_t bits = 0;
        if (!U32(&bits)) return false;
        std::memcpy(value, &bits, 4);
        return std::isfinite(*value);
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
};

}  // namespace

Animation* Animation::StreamRead(Stream* stream) {
    if (stream == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "no stream");
        return nullptr;
    }
    uint32_t size = 0;
    // If the caller has already run FindChunk, the header is behind the stream and searching again
    // would miss this chunk. The remembered header is used only when the stream still stands
    // exactly at its payload.
    const Stream::ChunkInfo& last = stream->LastChunk();
    if (last.valid && last.type == CHUNK_ANIMANIMATION && last.payloadStart == stream->Tell()) {
        size = last.size;
    } else if (!stream->FindChunk(CHUNK_ANIMANIMATION, &size, nullptr)) {
        return nullptr;
    }
    // Both checks come before the buffer is allocated, so a false size in the header cannot ask
    // for a huge block.
    if (size > kMaxAnimationBytes) return FailAnimation("the chunk is larger than 64 MiB");
    if (size > stream->Remaining()) return FailAnimation("the stream ends inside the chunk");
    std::vector<uint8_t> bytes(size);
    if (stream->Read(bytes.data(), size) != size) return FailAnimation("the stream ends inside the chunk");
    AnimCursor in(bytes.data(), bytes.size());
    // Owned here until release() at the end, so each early return frees the half-read animation.
    auto animation = std::make_unique<Animation>();
    uint32_t nodeCount = 0;
    if (!in.U32(&animation->m_Scheme) || !in.U32(&nodeCount) || !in.U32(&animation->m_Flags) ||
        !in.F32(&animation->m_Duration)) {
        return FailAnimation("a short or bad header");
    }
    if (animation->m_Scheme != kAnimSchemeRotationTranslation) {
        return FailAnimation("key-frame scheme " + std::to_string(animation->m_Scheme) + " is not registered");
    }
    if (animation->m_Duration < 0.0f) return FailAnimation("a negative duration");
    if (nodeCount > kMaxAnimationNodes) return FailAnimation(std::to_string(nodeCount) + " nodes");
    // Dividing the bytes left avoids the overflow a multiplication could have. With 136 bytes left
    // at most 2 nodes pass, and the resize stays in proportion to the data.
    if (nodeCount > in.Left() / kAnimNodeMinBytes) return FailAnimation("too many nodes for the chunk");
    animation->m_Nodes.resize(nodeCount);
    for (AnimNodeKeys& node : animation->m_Nodes) {
        uint32_t keyCount = 0;
        // Two keys are the least that can mark both the start at 0 and the end at the duration.
        if (!in.U32(&keyCount) || keyCount < 2 || keyCount > in.Left() / kAnimKeyBytes) {
            return FailAnimation("a bad key count");
        }
        node.keys.resize(keyCount);
        float previous = 0.0f;
        for (uint32_t k = 0; k < keyCount; ++k) {
            AnimKey& key = node.keys[k];
            bool ok = in.F32(&key.time);
            // The read stands before `&& ok` so that it still runs after a failure; `ok` remembers
            // any bad value until the key is done.
            for (float& r : key.rotation) ok = in.F32(&r) && ok;
            for (float& t : key.translation) ok = in.F32(&t) && ok;
            if (!ok) return FailAnimation("a key value that is not a finite number");
            // Equal neighbouring times are accepted; only a step backwards is refused.
            if ((k == 0 && key.time != 0.0f) || (k > 0 && key.time < previous)) {
                return FailAnimation("key times that do not rise from 0");
            }
            previous = key.time;
        }
        // An exact comparison, so a writer must store the very same float as the duration and as
        // each node's last key time.
        if (previous != animation->m_Duration) return FailAnimation("a node that does not end at the duration");
    }
    // Bytes left after the last node are ignored; the stream already stands past the whole chunk.
    return animation.release();
}

Animation* Animation::Read(const char* path) {
    Stream* stream = Stream::OpenFile(path, false);
    if (stream == nullptr) return nullptr;
    Animation* animation = StreamRead(stream);
    stream->Close();
    return animation;
}

bool Animation::Destroy(Animation* animation) {
    if (animation == nullptr) return false;
    delete animation;
    return true;
}

// Checks nothing: keys changed through Nodes() must still keep the reader's rules, or StreamRead
// will refuse the result.
std::vector<uint8_t> Animation::ToBytes() const {
    Writer::ChunkWriter out;
    out.Begin(CHUNK_ANIMANIMATION);
    out.U32(m_Scheme).U32(static_cast<uint32_t>(m_Nodes.size())).U32(m_Flags).F32(m_Duration);
    for (const AnimNodeKeys& node : m_Nodes) {
        out.U32(static_cast<uint32_t>(node.keys.size()));
        for (const AnimKey& key : node.keys) {
            out.F32(key.time);
            for (float r : key.rotation) out.F32(r);
            for (float t : key.translation) out.F32(t);
        }
    }
    out.End();
    return out.Take();
}

bool Animation::StreamWrite(Stream* stream) const {
    if (stream == nullptr || !stream->IsWrite()) return false;
    const std::vector<uint8_t> bytes = ToBytes();
    return stream->Write(bytes.data(), static_cast<uint32_t>(bytes.size()));
}

bool Animation::Write(const char* path) const {
    Stream* stream = Stream::OpenFile(path, true);
    if (stream == nullptr) return false;
    const bool written = StreamWrite(stream);
    stream->Close();
    return written;
}

}  // namespace Platform::Kit
