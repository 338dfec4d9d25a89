#pragma once
// The facial-animation kit's actors: a face's bones (each with its
// reference pose and its links to the nodes of the face graph), the face
// graph's nodes, and the animation groups whose animations drive the nodes
// through curves.  Actors are read from and written to actor files
// (".fxa"); the kit keeps the loaded ones by name (ActorManager).

#include <cstddef>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Faces {

struct Vec3 {
    float x = 0.0f, y = 0.0f, z = 0.0f;
};
// Scalar part first.
struct Quat {
    float w = 1.0f, x = 0.0f, y = 0.0f, z = 0.0f;
};

// A bone's pose at full weight of a face-graph node, relative to its
// reference pose.
struct BoneLink {
    uint32_t node = 0;  // face-graph node index
    Vec3 position;      // added, times the weight
    Quat rotation;      // reached at weight 1
    Vec3 scale;         // added, times the weight
};

struct Bone {
    std::string name;
    Vec3 position;  // the reference pose
    Quat rotation;
    Vec3 scale{1.0f, 1.0f, 1.0f};
    Quat second;  // multiplied onto each link's rotation
    std::vector<BoneLink> links;
};

// A face-graph node's value over an animation: linear between its keys
// (time, value), held before the first and after the last.
struct Curve {
    uint32_t node = 0;
    std::vector<std::pair<float, float>> keys;
    float Evaluate(float time) const;
};

struct Anim {
    std::string name;
    float start = 0.0f, end = 0.0f;  // seconds
    std::vector<Curve> curves;
};

struct AnimGroup {
    std::string name;
    std::vector<Anim> anims;
    const Anim* Find(const std::string& anim) const;
};

class Actor {
public:
    const AnimGroup* FindGroup(const std::string& group) const;

    std::string name;
    std::vector<std::string> nodes;  // the face graph's nodes
    std::vector<Bone> bones;
    std::vector<AnimGroup> groups;
};

// Limits of the reader.
inline constexpr uint32_t kMaxActorNodes = 1024;
inline constexpr uint32_t kMaxActorBones = 512;
inline constexpr uint32_t kMaxBoneLinks = 64;
inline constexpr uint32_t kMaxActorGroups = 256;
inline constexpr uint32_t kMaxGroupAnims = 1024;
inline constexpr uint32_t kMaxCurveKeys = 4096;
inline constexpr uint32_t kMaxActorNameBytes = 256;

// Reads an actor file's bytes, positions (bone positions and link position
// deltas) multiplied by `scale`.  Null for bad data, with the reason in
// `error` when given.
std::unique_ptr<Actor> ReadActor(const uint8_t* data, size_t size, float scale, std::string* error = nullptr);
// The actor file of an actor (unscaled).
std::vector<uint8_t> WriteActor(const Actor& actor);

// The kit's loaded actors by name.
class ActorManager {
public:
    static ActorManager& Get();
    // Null when no actor of that name is loaded.
    std::shared_ptr<Actor> Find(const std::string& name) const;
    // Registers a loaded actor under its name (replacing one of that name;
    // instances keep the actor they have).
    std::shared_ptr<Actor> Add(std::unique_ptr<Actor> actor);
    void Remove(const std::string& name);
    void Clear();
    size_t Count() const { return m_Actors.size(); }

private:
    std::map<std::string, std::shared_ptr<Actor>> m_Actors;
};

}  // namespace Platform::Faces
