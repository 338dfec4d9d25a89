/*
 * Reads, stores, plays and writes animations of texture transforms. StreamRead checks a whole
 * chunk before it answers a dictionary, and WriteUVAnimDictionary emits the fields in the order
 * StreamRead parses them. Playback takes two steps: UVAnimAddAnimTime moves the clocks of a
 * material's slots, then UVAnimApplyUpdate evaluates each animation at its slot's time and stores
 * the combined matrices in the material. Animations are shared and immutable once added, so a
 * holder of a shared pointer can outlive the dictionary.
 */
#include "Platform/Kit/Scene/UVAnim.h"

#include <cmath>
#include <cstring>

#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Writer/ChunkWriter.h"

namespace Platform::Kit {
namespace {

// Not owned: SetCurrent only stores the pointer, and Destroy clears it when that very dictionary
// is deleted.
UVAnimDictionary* g_Current = nullptr;

// Reads little-endian values from the chunk's bytes, never past them.
class DictCursor {
public:
    DictCursor(const uint8_t* data, size_t size) : m_Data(data), m_Left(size) {}
    size_t Left() const { return m_Left; }
    bool U32(uint32_t* v) {
        if (m_Left < 4) return false;
        *v = uint32_t(m_Data[0]) | uint32_t(m_Data[1]) << 8 | uint32_t(m_Data[2]) << 16 | uint32_t(m_Data[3]) << 24;
        m_Data += 4;
        m_Left -= 4;
        return true;
    }
    bool F32(float* v) {
        uint32_t bits = 0;
        if (!U32(&bits)) return false;
        std::memcpy(v, &bits, 4);
        // Infinities and NaN count as a failed read, which keeps them out of the interpolation.
        // The four bytes are consumed and *v is written even then.
        return std::isfinite(*v);
    }
    bool String(std::string* s) {
        uint32_t length = 0;
        // The length is checked against what is left after its own four bytes, before any
        // character is read. An empty name passes.
        if (!U32(&length) || length > kMaxUVAnimNameBytes || length > m_Left) return false;
        s->assign(reinterpret_cast<const char*>(m_Data), length);
        m_Data += length;
        m_Left -= length;
        return true;
    }

private:
    const uint8_t* m_Data;
    size_t m_Left;
};

constexpr size_t kKeyBytes = 24;
constexpr size_t kMinAnimationBytes = 12;  // name length, duration, key count

UVAnimDictionary* Fail(const std::string& message) {
    SetError(0, ERR_BAD_DATA, "UV-animation dictionary: " + message);
    return nullptr;
}

Matrix Multiply2D(const Matrix& a, const Matrix& b) {
    // Row vectors: first a, then b.
    Matrix m = MatrixIdentityKit();
    // Only the upper 2×2 and the translation take part. The translation of a is turned and scaled
    // by b before b's own is added, so swapping the arguments gives another result.
    m.right = {a.right.x * b.right.x + a.right.y * b.up.x, a.right.x * b.right.y + a.right.y * b.up.y, 0};
    m.up = {a.up.x * b.right.x + a.up.y * b.up.x, a.up.x * b.right.y + a.up.y * b.up.y, 0};
    m.pos = {a.pos.x * b.right.x + a.pos.y * b.up.x + b.pos.x, a.pos.x * b.right.y + a.pos.y * b.up.y + b.pos.y, 0};
    m.flags = 0;
    return m;
}

}  // namespace

Matrix UVAnim::Evaluate(float time) const {
    UVAnimKey k{0, 1, 1, 0, 0, 0};
    if (!keys.empty()) {
        float t = time;
        if (duration > 0.0f) {
            t = std::fmod(t, duration);
            // fmod keeps the sign of its first argument, so a negative time needs one more
            // duration: -0.5 with a duration of 2 gives -0.5, then 1.5.
            if (t < 0.0f) t += duration;
        }
        // Stays in force when t lies before the first key, since no interval below then matches.
        // From the last key's time on, the last key is held, without blending back to the first.
        k = keys.front();
        if (t >= keys.back().time) {
            k = keys.back();
        } else {
            for (size_t i = 0; i + 1 < keys.size(); ++i) {
                const UVAnimKey& a = keys[i];
                const UVAnimKey& b = keys[i + 1];
                if (t < a.time || t > b.time) continue;
                const float span = b.time - a.time;
                // For keys at 1 and 3 and t = 1.5, f is 0.5 / 2 = 0.25, so a scale going from 1 to
                // 2 gives 1.25. Two keys at the same time have a span of 0, and f = 0 avoids the
                // division.
                const float f = span > 0.0f ? (t - a.time) / span : 0.0f;
                const auto lerp = [f](float x, float y) { return x + (y - x) * f; };
                k = {t,
                     lerp(a.scaleU, b.scaleU),
                     lerp(a.scaleV, b.scaleV),
                     lerp(a.rotation, b.rotation),
                     lerp(a.offsetU, b.offsetU),
                     lerp(a.offsetV, b.offsetV)};
                break;
            }
        }
    }
    // uv' = (uv · S - c) · R + c + offset, c = (0.5, 0.5).
    const float c = std::cos(k.rotation), s = std::sin(k.rotation);
    Matrix m = MatrixIdentityKit();
    m.flags = 0;
    m.right = {k.scaleU * c, k.scaleU * s, 0};
    m.up = {-k.scaleV * s, k.scaleV * c, 0};
    const float cx = 0.5f, cy = 0.5f;
    // Keeps (0.5, 0.5) fixed under rotation alone. For a quarter turn with unit scale, cos is 0
    // and sin is 1, so pos is (1, 0) and (0.5, 0.5) maps to (-0.5 + 1, 0.5 + 0), itself again.
    // Scaling comes first and works about (0, 0).
    m.pos = {cx - (cx * c - cy * s) + k.offsetU, cy - (cx * s + cy * c) + k.offsetV, 0};
    return m;
}

UVAnimDictionary* UVAnimDictionary::StreamRead(Stream* stream) {
    if (stream == nullptr) {
        SetError(0, ERR_INVALID_ARGUMENT, "no stream");
        return nullptr;
    }
    uint32_t size = 0;
    const Stream::ChunkInfo& last = stream->LastChunk();
    // The header may already have been consumed by FindChunk. The position has to match as well,
    // or a chunk read earlier would be taken for this one.
    if (last.valid && last.type == CHUNK_UVANIMDICT && last.payloadStart == stream->Tell()) {
        size = last.size;
    } else if (!stream->FindChunk(CHUNK_UVANIMDICT, &size, nullptr)) {
        return nullptr;
    }
    // Checked before the buffer is allocated, so a damaged size can't ask for more memory than the
    // stream has bytes.
    if (size > stream->Remaining()) return Fail("the stream ends inside the chunk");
    std::vector<uint8_t> bytes(size);
    if (stream->Read(bytes.data(), size) != size) return Fail("the stream ends inside the chunk");
    DictCursor in(bytes.data(), bytes.size());
    uint32_t count = 0;
    if (!in.U32(&count)) return Fail("no animation count");
    // Dividing the bytes left avoids the overflow that multiplying the count could cause. With 40
    // bytes left, at most 40 / 12 = 3 animations can follow. The key count below is bounded in the
    // same way before the resize.
    if (count > in.Left() / kMinAnimationBytes) return Fail(std::to_string(count) + " animations in too few bytes");
    auto dictionary = std::make_unique<UVAnimDictionary>();
    for (uint32_t i = 0; i < count; ++i) {
        UVAnim anim;
        uint32_t keys = 0;
        if (!in.String(&anim.name)) return Fail("a bad name");
        if (!in.F32(&anim.duration) || anim.duration < 0.0f) return Fail("a bad duration in '" + anim.name + "'");
        if (!in.U32(&keys) || keys > in.Left() / kKeyBytes) return Fail("a bad key count in '" + anim.name + "'");
        anim.keys.resize(keys);
        for (UVAnimKey& k : anim.keys) {
            if (!in.F32(&k.time) || !in.F32(&k.scaleU) || !in.F32(&k.scaleV) || !in.F32(&k.rotation) ||
                !in.F32(&k.offsetU) || !in.F32(&k.offsetV))
                return Fail("a key value that is not a finite number in '" + anim.name + "'");
        }
        dictionary->Add(std::move(anim));
    }
    // The caller now owns the dictionary and frees it with Destroy. On the failing paths above,
    // the unique_ptr frees what was read so far.
    return dictionary.release();
}

UVAnimDictionary* UVAnimDictionary::Read(const char* path) {
    Stream* stream = Stream::OpenFile(path, false);
    if (stream == nullptr) return nullptr;
    UVAnimDictionary* dictionary = StreamRead(stream);
    stream->Close();
    return dictionary;
}

bool UVAnimDictionary::Destroy(UVAnimDictionary* dictionary) {
    if (dictionary == nullptr) return false;
    if (g_Current == dictionary) g_Current = nullptr;
    delete dictionary;
    return true;
}

void UVAnimDictionary::SetCurrent(UVAnimDictionary* dictionary) { g_Current = dictionary; }
UVAnimDictionary* UVAnimDictionary::GetCurrent() { return g_Current; }

// The raw pointer holds no share, so it is good only while the dictionary or another shared
// pointer keeps the animation.
const UVAnim* UVAnimDictionary::Find(const char* name) const { return FindShared(name).get(); }

std::shared_ptr<const UVAnim> UVAnimDictionary::FindShared(const char* name) const {
    if (name == nullptr) return nullptr;
    // Names need not be unique; of several equal ones the first added is found.
    for (const auto& anim : m_Animations)
        if (anim->name == name) return anim;
    return nullptr;
}

void UVAnimDictionary::Add(UVAnim animation) {
    m_Animations.push_back(std::make_shared<const UVAnim>(std::move(animation)));
}

void UVAnimAddAnimTime(Material* material, float dt) {
    if (material == nullptr) return;
    for (UVAnimSlot& slot : material->UVAnimSlots()) {
        slot.time += dt;
        if (slot.anim != nullptr && slot.anim->duration > 0.0f) {
            // Keeps the time small, so that float precision doesn't fade over a long run: 1.75 +
            // 0.5 with a duration of 2 gives 0.25. Slots without an animation or a positive
            // duration just accumulate.
            slot.time = std::fmod(slot.time, slot.anim->duration);
            if (slot.time < 0.0f) slot.time += slot.anim->duration;
        }
    }
}

void UVAnimApplyUpdate(Material* material) {
    if (material == nullptr) return;
    bool has[2] = {false, false};
    Matrix result[2] = {MatrixIdentityKit(), MatrixIdentityKit()};
    for (const UVAnimSlot& slot : material->UVAnimSlots()) {
        if (slot.anim == nullptr || slot.target > 1) continue;
        const Matrix m = slot.anim->Evaluate(slot.time);
        // Several slots on one target chain in slot order, a later slot's transform applying to
        // the result of the earlier ones.
        result[slot.target] = has[slot.target] ? Multiply2D(result[slot.target], m) : m;
        has[slot.target] = true;
    }
    if (!has[0] && !has[1]) return;
    const Matrix* base = nullptr;
    const Matrix* dual = nullptr;
    material->GetUVTransformMatrices(&base, &dual);
    // A target without an animated slot keeps the matrix it had. If it had none, null is passed
    // below, so that no identity matrix is set in its place.
    Matrix newBase = has[0] ? result[0] : (base != nullptr ? *base : MatrixIdentityKit());
    Matrix newDual = has[1] ? result[1] : (dual != nullptr ? *dual : MatrixIdentityKit());
    material->SetUVTransformMatrices(has[0] || base != nullptr ? &newBase : nullptr,
                                     has[1] || dual != nullptr ? &newDual : nullptr);
}

namespace Writer {

std::vector<uint8_t> WriteUVAnimDictionary(const UVAnimDictionary& dictionary) {
    ChunkWriter w;
    w.Begin(CHUNK_UVANIMDICT);
    w.U32(static_cast<uint32_t>(dictionary.Animations().size()));
    for (const auto& anim : dictionary.Animations()) {
        w.String(anim->name).F32(anim->duration).U32(static_cast<uint32_t>(anim->keys.size()));
        for (const UVAnimKey& k : anim->keys)
            w.F32(k.time).F32(k.scaleU).F32(k.scaleV).F32(k.rotation).F32(k.offsetU).F32(k.offsetV);
    }
    w.End();
    return w.Take();
}

}  // namespace Writer

}  // namespace Platform::Kit
