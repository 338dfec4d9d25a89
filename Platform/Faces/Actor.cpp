/*
 * Turns actor files into Actor objects and back, evaluates animation curves and keeps the loaded
 * actors by name. ReadActor pulls the fields through CActorReader in one fixed order and
 * WriteActor emits them in the same order through CActorWriter, so a change of layout has to be
 * made in both. Read errors stick in the reader: the rest of the parse yields zeros and empty
 * names, and one check at the end decides between the actor and null.
 */
#include "Platform/Faces/Actor.h"

#include <cmath>
#include <cstring>

#include "Platform/Faces/Faces.h"

namespace Platform::Faces {
namespace {

constexpr char kActorMagic[4] = {'F', 'X', 'A', '1'};

// A cursor over bytes it does not own, so the buffer must outlive it. After the first failure
// nothing more is consumed and later reads answer zero or an empty name, which lets callers check
// once after a run of reads.
class CActorReader {
public:
    CActorReader(const uint8_t* data, size_t size) : m_Data(data), m_Size(size) {}
    bool Failed() const { return !m_Error.empty(); }
    const std::string& Error() const { return m_Error; }
    void Fail(const char* what) {
        if (m_Error.empty()) m_Error = what;
    }
    bool Bytes(void* out, size_t count) {
        // m_At never passes m_Size, so the subtraction cannot wrap, whereas m_At + count could for
        // a huge count.
        if (Failed() || m_Size - m_At < count) {
            Fail("the actor file ends early");
            return false;
        }
        std::memcpy(out, m_Data + m_At, count);
        m_At += count;
        return true;
    }
    uint32_t U32() {
        uint8_t b[4] = {};
        Bytes(b, 4);
        // Low byte first whatever the host: 01 02 00 00 gives 513. The bytes are widened to
        // unsigned before the shift, so a high top byte does not reach a sign bit.
        return uint32_t{b[0]} | uint32_t{b[1]} << 8 | uint32_t{b[2]} << 16 | uint32_t{b[3]} << 24;
    }
    // A count no larger than the limit, each element taking at least
    // `minBytes` of what is left.
    uint32_t Count(uint32_t limit, size_t minBytes, const char* what) {
        const uint32_t count = U32();
        // Dividing what is left avoids an overflowing product: with 100 bytes left and 60 per
        // element, 100 / 60 is 1, so a count of 2 fails before the caller loops or allocates.
        if (count > limit || (minBytes != 0 && count > (m_Size - m_At) / minBytes)) {
            Fail(what);
            return 0;
        }
        return Failed() ? 0 : count;
    }
    float F32() {
        const uint32_t bits = U32();
        float value = 0.0f;
        std::memcpy(&value, &bits, sizeof value);
        if (!std::isfinite(value)) Fail("the actor file holds a number that is not finite");
        return value;
    }
    std::string Name() {
        const uint32_t length = Count(kMaxActorNameBytes, 1, "a name of the actor file is too long");
        std::string name(length, '\0');
        if (length != 0) Bytes(name.data(), length);
        return name;
    }
    Vec3 V3(float scale = 1.0f) {
        Vec3 v;
        v.x = F32() * scale, v.y = F32() * scale, v.z = F32() * scale;
        return v;
    }
    Quat Q() {
        Quat q;
        q.w = F32(), q.x = F32(), q.y = F32(), q.z = F32();
        return q;
    }

private:
    const uint8_t* m_Data;
    size_t m_Size;
    size_t m_At = 0;
    std::string m_Error;
};

class CActorWriter {
public:
    void U32(uint32_t v) {
        for (int i = 0; i < 4; ++i) Bytes.push_back(static_cast<uint8_t>(v >> (8 * i)));
    }
    void F32(float v) {
        uint32_t bits = 0;
        std::memcpy(&bits, &v, sizeof bits);
        U32(bits);
    }
    void Name(const std::string& name) {
        U32(static_cast<uint32_t>(name.size()));
        Bytes.insert(Bytes.end(), name.begin(), name.end());
    }
    void V3(const Vec3& v) { F32(v.x), F32(v.y), F32(v.z); }
    void Q(const Quat& q) { F32(q.w), F32(q.x), F32(q.y), F32(q.z); }
    std::vector<uint8_t> Bytes;
};

}  // namespace

// Expects the keys in ascending time. With keys (0, 0) and (2, 1), time 0.5 gives 0 + 1 * 0.5 / 2
// = 0.25. Of two keys at one time, the earlier answers for that exact time and the later from
// there on. No keys give 0.
float Curve::Evaluate(float time) const {
    if (keys.empty()) return 0.0f;
    if (time <= keys.front().first) return keys.front().second;
    for (size_t i = 1; i < keys.size(); ++i) {
        if (time <= keys[i].first) {
            const auto& [t0, v0] = keys[i - 1];
            const auto& [t1, v1] = keys[i];
            return t1 > t0 ? v0 + (v1 - v0) * (time - t0) / (t1 - t0) : v1;
        }
    }
    return keys.back().second;
}

// The first entry of that name wins. The pointer leads into anims and holds only while that vector
// is unchanged.
const Anim* AnimGroup::Find(const std::string& anim) const {
    for (const Anim& entry : anims) {
        if (entry.name == anim) return &entry;
    }
    return nullptr;
}

const AnimGroup* Actor::FindGroup(const std::string& group) const {
    for (const AnimGroup& entry : groups) {
        if (entry.name == group) return &entry;
    }
    return nullptr;
}

std::unique_ptr<Actor> ReadActor(const uint8_t* data, size_t size, float scale, std::string* error) {
    CActorReader in(data, data != nullptr ? size : 0);
    auto actor = std::make_unique<Actor>();
    char magic[4] = {};
    if (in.Bytes(magic, 4) && std::memcmp(magic, kActorMagic, 4) != 0) in.Fail("not an actor file");
    actor->name = in.Name();
    const uint32_t nodes = in.Count(kMaxActorNodes, 4, "too many face-graph nodes");
    for (uint32_t i = 0; i < nodes && !in.Failed(); ++i) actor->nodes.push_back(in.Name());
    // 60 bytes are a bone's name length (4), position (12), rotation (16), scale (12) and second
    // rotation (16); its link count comes on top.
    const uint32_t bones = in.Count(kMaxActorBones, 60, "too many bones");
    for (uint32_t i = 0; i < bones && !in.Failed(); ++i) {
        Bone bone;
        bone.name = in.Name();
        bone.position = in.V3(scale);
        bone.rotation = in.Q();
        bone.scale = in.V3();
        bone.second = in.Q();
        // 44 bytes are a node index (4), position (12), rotation (16) and scale (12).
        const uint32_t links = in.Count(kMaxBoneLinks, 44, "too many links of a bone");
        for (uint32_t l = 0; l < links && !in.Failed(); ++l) {
            BoneLink link;
            link.node = in.U32();
            // Fail does not leave the loop body: the rest of the link reads as zeros, and the loop
            // conditions then end each level.
            if (link.node >= nodes) in.Fail("a link names a node the face graph has not got");
            link.position = in.V3(scale);
            link.rotation = in.Q();
            link.scale = in.V3();
            bone.links.push_back(link);
        }
        actor->bones.push_back(std::move(bone));
    }
    const uint32_t groups = in.Count(kMaxActorGroups, 8, "too many animation groups");
    for (uint32_t g = 0; g < groups && !in.Failed(); ++g) {
        AnimGroup group;
        group.name = in.Name();
        const uint32_t anims = in.Count(kMaxGroupAnims, 16, "too many animations in a group");
        for (uint32_t a = 0; a < anims && !in.Failed(); ++a) {
            Anim anim;
            anim.name = in.Name();
            anim.start = in.F32();
            anim.end = in.F32();
            // An animation may have at most as many curves as the face graph has nodes; a curve
            // takes at least its node index and key count, 8 bytes.
            const uint32_t curves = in.Count(nodes, 8, "too many curves in an animation");
            for (uint32_t c = 0; c < curves && !in.Failed(); ++c) {
                Curve curve;
                curve.node = in.U32();
                if (curve.node >= nodes) in.Fail("a curve names a node the face graph has not got");
                const uint32_t keys = in.Count(kMaxCurveKeys, 8, "too many keys in a curve");
                for (uint32_t k = 0; k < keys && !in.Failed(); ++k) {
                    const float time = in.F32();
                    // The time is read in a statement of its own because the order in which two
                    // arguments are evaluated is not fixed.
                    curve.keys.emplace_back(time, in.F32());
                }
                anim.curves.push_back(std::move(curve));
            }
            group.anims.push_back(std::move(anim));
        }
        actor->groups.push_back(std::move(group));
    }
    if (in.Failed()) {
        if (error != nullptr) *error = in.Error();
        return nullptr;
    }
    return actor;
}

// Writes positions as held: a file position of 1 read with scale 0.5 goes out as 0.5, and reading
// that again needs scale 1 to keep it.
std::vector<uint8_t> WriteActor(const Actor& actor) {
    CActorWriter out;
    out.Bytes.assign(kActorMagic, kActorMagic + 4);
    out.Name(actor.name);
    out.U32(static_cast<uint32_t>(actor.nodes.size()));
    for (const std::string& node : actor.nodes) out.Name(node);
    out.U32(static_cast<uint32_t>(actor.bones.size()));
    for (const Bone& bone : actor.bones) {
        out.Name(bone.name);
        out.V3(bone.position), out.Q(bone.rotation), out.V3(bone.scale), out.Q(bone.second);
        out.U32(static_cast<uint32_t>(bone.links.size()));
        for (const BoneLink& link : bone.links) {
            out.U32(link.node);
            out.V3(link.position), out.Q(link.rotation), out.V3(link.scale);
        }
    }
    out.U32(static_cast<uint32_t>(actor.groups.size()));
    for (const AnimGroup& group : actor.groups) {
        out.Name(group.name);
        out.U32(static_cast<uint32_t>(group.anims.size()));
        for (const Anim& anim : group.anims) {
            out.Name(anim.name);
            out.F32(anim.start), out.F32(anim.end);
            out.U32(static_cast<uint32_t>(anim.curves.size()));
            for (const Curve& curve : anim.curves) {
                out.U32(curve.node);
                out.U32(static_cast<uint32_t>(curve.keys.size()));
                for (const auto& [time, value] : curve.keys) out.F32(time), out.F32(value);
            }
        }
    }
    // A member of a local is not moved by a plain return; without std::move the buffer would be
    // copied.
    return std::move(out.Bytes);
}

ActorManager& ActorManager::Get() {
    static ActorManager manager;
    return manager;
}

std::shared_ptr<Actor> ActorManager::Find(const std::string& name) const {
    const auto found = m_Actors.find(name);
    return found != m_Actors.end() ? found->second : nullptr;
}

std::shared_ptr<Actor> ActorManager::Add(std::unique_ptr<Actor> actor) {
    if (actor == nullptr) return nullptr;
    Record("AddActor", actor->name);
    std::shared_ptr<Actor> added(std::move(actor));
    // The key is a copy of the name, so renaming the actor later leaves it filed under the old
    // one.
    m_Actors[added->name] = added;
    return added;
}

void ActorManager::Remove(const std::string& name) {
    Record("RemoveActor", name);
    m_Actors.erase(name);
}

void ActorManager::Clear() {
    Record("UnloadActors", {});
    m_Actors.clear();
}

}  // namespace Platform::Faces
