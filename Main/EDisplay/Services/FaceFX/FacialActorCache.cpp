/*
 * Turns an actor ID into a loaded actor whose bones are matched to a head's nodes. BindActor
 * drives the path: ID to name, name to an actor already in the ActorManager or else read from
 * file, then the bone mapping, and at last the instance. GetAnimationDuration takes the same path
 * without a hierarchy, so an actor can be loaded before it is mapped. The manager is shared state;
 * names and mappings are kept here.
 */
#include "EDisplay/Services/FaceFX/FacialActorCache.h"

#include <cmath>

#include "EDisplay/Props/EntityProps.h"
#include "EDisplay/Props/FaceFXBehaviorProps.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Streams/MemoryStream.h"

namespace Faces = Platform::Faces;
namespace Kit = Platform::Kit;

namespace ED {
namespace {

const std::vector<int32_t> g_FacialNoNodes;

// Replaces the bytes only on success; a failed read leaves them as they were.
bool ReadFacialFile(const std::string& path, std::vector<uint8_t>& bytes) {
    Tw::CMemoryStream stream;
    if (!Tw::GetFileSystemMgr()->ReadWholeFile(stream, Tw::CStr(path.c_str()), 0)) return false;
    bytes.assign(stream.GetData(), stream.GetData() + stream.GetSize());
    return true;
}

}  // namespace

CFacialActorCache::CFacialActorCache() : m_Reader(&ReadFacialFile) {}

void CFacialActorCache::SetFileReader(FileReader reader) {
    m_Reader = reader ? std::move(reader) : FileReader(&ReadFacialFile);
}

CFacialActorCache& CFacialActorCache::Get() {
    static CFacialActorCache cache;
    return cache;
}

const std::string& CFacialActorCache::ActorName(uint32_t actor) {
    // The ID is the index, so ID 5 on an empty cache makes six entries. Growing can move the
    // strings: a returned reference holds only until a call with a higher ID, or Clear.
    if (m_Names.size() <= actor) m_Names.resize(size_t{actor} + 1);
    std::string& name = m_Names[actor];
    // An empty name is not remembered as a miss; the next call asks the ID manager again.
    if (name.empty()) {
        Tw::CIDManager* names = Tw::GetIDManagerByKey(kFacialActorsIDManagerKey);
        if (names != nullptr && actor != 0 && names->IsValidID(actor)) name = names->GetName(actor).c_str();
    }
    return name;
}

std::shared_ptr<Faces::Actor> CFacialActorCache::LoadActor(const std::string& name) {
    std::vector<uint8_t> bytes;
    if (!m_Reader || !m_Reader("graphics\\FaceFX\\Actors\\" + name + ".fxa", bytes) || bytes.empty()) return nullptr;
    std::unique_ptr<Faces::Actor> actor = Faces::ReadActor(bytes.data(), bytes.size(), kActorScale);
    if (actor == nullptr) return nullptr;
    // Named before it is handed over, because later lookups go by name.
    actor->name = name;
    return Faces::ActorManager::Get().Add(std::move(actor));
}

bool CFacialActorCache::MapBones(const std::shared_ptr<const Faces::Actor>& shared, Kit::HAnimHierarchy* hierarchy) {
    if (shared == nullptr || hierarchy == nullptr) return false;
    // Set before UpdateMatrices, as the positions compared below are read from the frames' own
    // matrices.
    hierarchy->Flags() |= Kit::HANIM_UPDATEMODELLINGMATRICES;
    if (hierarchy->Attach() == nullptr || !hierarchy->UpdateMatrices()) return false;
    // Mappings of actors no head and no kit holds any more go.
    std::erase_if(m_BoneNodes, [](const auto& entry) { return entry.second.Actor.expired(); });
    const Faces::Actor& actor = *shared;
    // Keyed by address, which a later actor may reuse once this one is freed; the weak pointer
    // tells whether the entry's actor still lives.
    SBoneNodes& mapping = m_BoneNodes[&actor];
    mapping.Actor = shared;
    std::vector<int32_t>& nodes = mapping.Nodes;
    nodes.assign(actor.bones.size(), -1);
    if (nodes.empty()) return true;
    nodes[0] = 0;
    for (size_t i = 1; i < actor.bones.size(); ++i) {
        // A bone at (0, 1.70, 0.05) fits a node at (0, 0.05, 1.705), whose z is off by 0.005, but
        // not one at (0, 0.05, 1.72). The first fitting node wins, and two bones may share one.
        const Faces::Vec3& at = actor.bones[i].position;
        for (int j = 0; j < hierarchy->NumNodes(); ++j) {
            Kit::Frame* frame = hierarchy->Nodes()[j].frame;
            if (frame == nullptr) continue;
            const Kit::Vec3& node = frame->GetMatrix()->pos;
            // The kit's y and z are the display's z and y.
            if (std::fabs(at.x - node.x) <= kBoneTolerance && std::fabs(at.y - node.z) <= kBoneTolerance &&
                std::fabs(at.z - node.y) <= kBoneTolerance) {
                nodes[i] = j;
                break;
            }
        }
    }
    return true;
}

// Unknown and expired actors both give the shared empty list, which BindActor takes as not mapped
// yet.
const std::vector<int32_t>& CFacialActorCache::GetBoneNodes(const Faces::Actor& actor) const {
    const auto found = m_BoneNodes.find(&actor);
    return found != m_BoneNodes.end() && !found->second.Actor.expired() ? found->second.Nodes : g_FacialNoNodes;
}

void CFacialActorCache::BindActor(uint32_t actor, Faces::ActorInstance& instance, Kit::HAnimHierarchy* hierarchy) {
    const std::string& name = ActorName(actor);
    if (name.empty()) return;
    std::shared_ptr<Faces::Actor> found = Faces::ActorManager::Get().Find(name);
    const auto loadAndMap = [&] {
        found = LoadActor(name);
        // A failed mapping does not stop the binding; the actor is used all the same.
        if (found != nullptr) MapBones(found, hierarchy);
    };
    if (found == nullptr) loadAndMap();
    if (found == nullptr) return;
    // The node count is the test for another skeleton: an actor of 60 bones met by a head of 58
    // nodes is dropped from the manager and read anew. If that fails, the instance keeps what it
    // had.
    if (hierarchy != nullptr && static_cast<size_t>(hierarchy->NumNodes()) != found->bones.size()) {
        Faces::ActorManager::Get().Remove(name);
        loadAndMap();
        if (found == nullptr) return;
    } else if (hierarchy != nullptr && !found->bones.empty() && GetBoneNodes(*found).empty()) {
        // Loaded without a head (the scripts asked a length first).
        MapBones(found, hierarchy);
    }
    instance.SetActor(found);
}

float CFacialActorCache::GetAnimationDuration(const CEntitiesProps* types, uint32_t entityType, const std::string& group,
                                              const std::string& animation) {
    const CEntityProps* props = types != nullptr ? types->GetProps(entityType) : nullptr;
    if (props == nullptr) return -1.0f;
    uint32_t actorId = 0;
    // Facial props whose actor is 0 are passed over, so a later one can still supply the actor.
    for (const CBehaviorProps* behaviour : props->Behaviors) {
        const auto* facial = dynamic_cast<const CFaceFXSlaveAnimBehaviorProps*>(behaviour);
        if (facial != nullptr && facial->Actor != 0) {
            actorId = facial->Actor;
            break;
        }
    }
    if (actorId == 0) return -1.0f;
    const std::string& name = ActorName(actorId);
    if (name.empty()) return -1.0f;
    std::shared_ptr<Faces::Actor> actor = Faces::ActorManager::Get().Find(name);
    if (actor == nullptr) actor = LoadActor(name);
    const Faces::AnimGroup* found = actor != nullptr ? actor->FindGroup(group) : nullptr;
    const Faces::Anim* anim = found != nullptr ? found->Find(animation) : nullptr;
    // The start need not be 0: an animation from -0.25 to 1.75 lasts 2.0. A result of -1 stays
    // distinct from a length of 0.
    return anim != nullptr ? anim->end - anim->start : -1.0f;
}

// The entity types and the file reader stay set. A head still holding an actor gets an empty node
// list until MapBones runs again.
void CFacialActorCache::Clear() {
    Faces::ActorManager::Get().Clear();
    m_Names.clear();
    m_BoneNodes.clear();
}

}  // namespace ED
