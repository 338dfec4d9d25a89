#pragma once
// The display's facial-animation actors: their names by actor ID, loading
// them from "graphics\FaceFX\Actors\<name>.fxa" into the kit on first use,
// which node of a head's hierarchy each bone of an actor moves (found by
// the nodes' positions), binding an actor instance to its actor, and the
// length of an actor's animation for the scripts.  Voices are started and
// stopped through the display's sound interface (none: silent).

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Platform::Faces {
class Actor;
class ActorInstance;
}  // namespace Platform::Faces
namespace Platform::Kit {
class HAnimHierarchy;
}

namespace ED {

class CEntitiesProps;

class CFacialActorCache {
public:
    // How a bone's reference position may differ from its node's, per axis.
    static constexpr float kBoneTolerance = 0.01f;
    // The kit's units are a hundredth of the display's.
    static constexpr float kActorScale = 0.01f;

    static CFacialActorCache& Get();

    // The actor's name ("" for an ID without one).
    const std::string& ActorName(uint32_t actor);
    // Reads and registers the actor of the name; null when its file is
    // missing, empty or unreadable.
    std::shared_ptr<Platform::Faces::Actor> LoadActor(const std::string& name);
    // Maps the actor's bones to the hierarchy's nodes (bone 0 to node 0;
    // a bone whose position no node has stays unmapped, -1); false when the
    // hierarchy cannot be set up.  The mapping lasts as long as the actor.
    bool MapBones(const std::shared_ptr<const Platform::Faces::Actor>& actor,
                  Platform::Kit::HAnimHierarchy* hierarchy);
    // The node index of each bone (empty before MapBones).
    const std::vector<int32_t>& GetBoneNodes(const Platform::Faces::Actor& actor) const;
    // Gives the instance the actor of the ID (loaded and mapped when
    // needed, mapped when loaded unmapped, as for the scripts' lengths);
    // the instance stays without one when it cannot be loaded.  An actor
    // reloaded for a skeleton of another node count keeps its mapping for
    // the heads that still play it.
    void BindActor(uint32_t actor, Platform::Faces::ActorInstance& instance,
                   Platform::Kit::HAnimHierarchy* hierarchy);
    // The length of the animation of the group for the entity type's first
    // facial props with an actor; -1 when anything is missing.
    float GetAnimationDuration(const CEntitiesProps* types, uint32_t entityType, const std::string& group,
                               const std::string& animation);

    // The entity types of the display (borrowed; null: none).
    void SetEntityTypes(const CEntitiesProps* types) { m_Types = types; }
    const CEntitiesProps* GetEntityTypes() const { return m_Types; }
    // Where actor files are read from (the display's file system by
    // default; null restores it): false when the file is missing.
    using FileReader = std::function<bool(const std::string& path, std::vector<uint8_t>& bytes)>;
    void SetFileReader(FileReader reader);
    // Unloads the actors and forgets names and mappings.
    void Clear();

private:
    CFacialActorCache();

    std::vector<std::string> m_Names;
    struct SBoneNodes {
        std::weak_ptr<const Platform::Faces::Actor> Actor;
        std::vector<int32_t> Nodes;
    };
    std::map<const Platform::Faces::Actor*, SBoneNodes> m_BoneNodes;
    const CEntitiesProps* m_Types = nullptr;
    FileReader m_Reader;
};

}  // namespace ED
