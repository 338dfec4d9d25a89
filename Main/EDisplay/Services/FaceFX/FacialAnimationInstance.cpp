/*
 * Drives one head's face from its animation to its skeleton. The constructor binds the actor
 * through the shared CFacialActorCache; after that Update starts an animation if none runs, ticks
 * the instance, speaks on a reported start and ends in TransferPose, which blends each bone's
 * links by their node values and writes the result to the mapped frame. Play and StopVoice act on
 * the same instance between updates. Speech is keyed by the actor's name, so no voice starts or
 * stops without a bound actor.
 */
#include "EDisplay/Services/FaceFX/FacialAnimationInstance.h"

#include <cmath>

#include "EDisplay/Services/FaceFX/FacialActorCache.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "Platform/Faces/Actor.h"
#include "Platform/Faces/ActorInstance.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace Faces = Platform::Faces;
namespace Kit = Platform::Kit;

namespace ED {
namespace {

// Weights and lengths below this are nothing.
constexpr float kFacialEpsilon = 1.1920929e-7f;  // 2^-23

// The Hamilton product: it turns by b first, then by a, so the order of the arguments matters.
Faces::Quat FacialMultiply(const Faces::Quat& a, const Faces::Quat& b) {
    return {a.w * b.w - a.x * b.x - a.y * b.y - a.z * b.z, a.w * b.x + a.x * b.w + a.y * b.z - a.z * b.y,
            a.w * b.y - a.x * b.z + a.y * b.w + a.z * b.x, a.w * b.z + a.x * b.y - a.y * b.x + a.z * b.w};
}

// From `from` towards `to` by w, the shorter way.
Faces::Quat FacialInterpolate(Faces::Quat from, const Faces::Quat& to, float w) {
    float d = from.w * to.w + from.x * to.x + from.y * to.y + from.z * to.z;
    if (d < 0.0f) {
        from = {-from.w, -from.x, -from.y, -from.z};
        d = -d;
    }
    float a = 1.0f - w, b = w;
    // Rotations with a dot product above 0.55 keep the linear weights, wider ones get spherical
    // weights. At d = 0 and w = 0.5 theta is pi/2 and both weights are about 0.707. A linear
    // result comes out short (d = 0.6 and w = 0.5 give a squared length of 0.8), so TransferPose
    // must normalise afterwards.
    if (d <= 0.55f) {
        const float theta = std::acos(std::fmin(d, 1.0f));
        const float s = std::sin(theta);
        if (s > kFacialEpsilon) {
            a = std::sin((1.0f - w) * theta) / s;
            b = std::sin(w * theta) / s;
        }
    }
    return {a * from.w + b * to.w, a * from.x + b * to.x, a * from.y + b * to.y, a * from.z + b * to.z};
}

// The rotation matrix of a unit quaternion (scalar first) into right, up, at.
void FacialRotation(const Faces::Quat& q, Kit::Matrix& m) {
    const float w = q.w, x = q.x, y = q.y, z = q.z;
    m.right = {1 - 2 * (y * y + z * z), 2 * (x * y + w * z), 2 * (x * z - w * y)};
    m.up = {2 * (x * y - w * z), 1 - 2 * (x * x + z * z), 2 * (y * z + w * x)};
    m.at = {2 * (x * z + w * y), 2 * (y * z - w * x), 1 - 2 * (x * x + y * y)};
}

}  // namespace

std::string FacialVoicePath(const std::string& actor, const std::string& animation) {
    for (const std::string* name : {&actor, &animation}) {
        // Both names become parts of the path, so an empty one or one with a colon is refused too,
        // and ".." is refused even inside a longer name.
        if (name->empty() || name->find_first_of("\\/:") != std::string::npos ||
            name->find("..") != std::string::npos) {
            return {};
        }
    }
    return "Voices\\" + actor + "\\" + animation + ".mp3";
}

CFacialAnimationInstance::CFacialAnimationInstance(uint32_t actor, std::string defaultGroup,
                                                   Kit::HAnimHierarchy* hierarchy)
    : m_Hierarchy(hierarchy), m_DefaultGroup(std::move(defaultGroup)), m_Actor(actor) {
    GetActor();
}

// Runs while m_Instance still exists, since StopVoice needs its actor's name.
CFacialAnimationInstance::~CFacialAnimationInstance() { StopVoice(true); }

const Faces::Actor* CFacialAnimationInstance::GetActor() {
    // An instance can exist without an actor, so a failed binding is tried again on the next call.
    if (m_Instance != nullptr && m_Instance->GetActor() != nullptr) return m_Instance->GetActor();
    if (m_Instance == nullptr) m_Instance = std::make_unique<Faces::ActorInstance>();
    CFacialActorCache::Get().BindActor(m_Actor, *m_Instance, m_Hierarchy);
    return m_Instance->GetActor();
}

void CFacialAnimationInstance::SetHierarchy(Kit::HAnimHierarchy* hierarchy) {
    if (hierarchy == m_Hierarchy) return;
    m_Hierarchy = hierarchy;
    // An actor already bound is kept and not bound anew; a null hierarchy only makes TransferPose
    // write nothing.
    if (m_Hierarchy != nullptr) GetActor();
}

void CFacialAnimationInstance::Play(const std::string& animation, const std::string& group) {
    if (m_Instance == nullptr || animation.empty()) return;
    const std::string& played = group.empty() ? m_DefaultGroup : group;
    if (m_Instance->IsPlaying(animation, played)) return;
    // Must come before PlayAnim: StopVoice measures the time left of the animation now current.
    // The new voice waits for the Tick in Update.
    StopVoice(false);
    m_Instance->PlayAnim(animation, played);
}

void CFacialAnimationInstance::StopVoice(bool force) {
    const Faces::Actor* actor = m_Instance != nullptr ? m_Instance->GetActor() : nullptr;
    if (actor == nullptr) return;
    if (!force) {
        const Faces::Anim* current = m_Instance->GetCurrentAnim();
        const double length = current != nullptr ? static_cast<double>(current->end - current->start) : 0.0;
        // With 4 s of length and 0.05 s elapsed, 3.95 s are left and the voice is cut; with 3 s
        // and 2.5 s, 0.5 s are left and it goes on. Without a current animation the length counts
        // as 0.
        if (length - m_Instance->GetElapsedTime() < kVoiceKeepSeconds) return;
    }
    if (IDisplaySound* sound = GetDisplaySound()) sound->StopSpeech(actor->name);
}

void CFacialAnimationInstance::Update(uint32_t /*turn*/, float time) {
    if (m_Instance == nullptr) return;
    const Faces::Actor* actor = m_Instance->GetActor();
    // Done before the Tick, so that the same update can report the start and speak. A missing or
    // empty default group starts nothing, but the tick and the pose still follow.
    if (m_Instance->GetPlaybackState() == Faces::ActorInstance::kStateStopped && actor != nullptr) {
        const Faces::AnimGroup* group = actor->FindGroup(m_DefaultGroup);
        if (group != nullptr && !group->anims.empty()) m_Instance->PlayAnim(group->anims.front().name, m_DefaultGroup);
    }
    const int32_t status = m_Instance->Tick(static_cast<double>(time), -1.0f);
    if (status == Faces::ActorInstance::kTickStarted && actor != nullptr && m_Instance->GetCurrentAnim() != nullptr) {
        const std::string path = FacialVoicePath(actor->name, m_Instance->GetCurrentAnim()->name);
        IDisplaySound* sound = GetDisplaySound();
        if (sound != nullptr && !path.empty()) sound->PlaySpeech(actor->name, path);
    }
    TransferPose();
}

void CFacialAnimationInstance::TransferPose() {
    const Faces::Actor* actor = m_Instance->GetActor();
    // Leaves before BeginFrame, so each begun frame is also ended; for the same reason the loop
    // below skips bones with continue and never returns.
    if (actor == nullptr || m_Hierarchy == nullptr) return;
    m_Instance->BeginFrame();
    m_Hierarchy->UpdateMatrices();
    const std::vector<int32_t>& nodes = CFacialActorCache::Get().GetBoneNodes(*actor);
    for (size_t i = 0; i < actor->bones.size() && i < nodes.size(); ++i) {
        const Faces::Bone& bone = actor->bones[i];
        Faces::Vec3 position = bone.position;
        Faces::Vec3 scale = bone.scale;
        Faces::Quat rotation = bone.rotation;
        for (const Faces::BoneLink& link : bone.links) {
            const float w = m_Instance->GetNodeValue(link.node);
            if (std::fabs(w) < kFacialEpsilon) continue;
            // Links add weighted offsets to the rest pose: a bone at y 20.005 with a link offset
            // of -10 stands at 15.005 at weight 0.5.
            position.x += w * link.position.x, position.y += w * link.position.y, position.z += w * link.position.z;
            scale.x += w * link.scale.x, scale.y += w * link.scale.y, scale.z += w * link.scale.z;
            // Each link interpolates from the bone's own rotation, not from the one gathered so
            // far. The steps are then multiplied on in turn, so the order of the links matters.
            const Faces::Quat step = FacialMultiply(FacialInterpolate(bone.rotation, link.rotation, w), bone.second);
            rotation = FacialMultiply(rotation, step);
        }
        const float length2 = rotation.w * rotation.w + rotation.x * rotation.x + rotation.y * rotation.y +
                              rotation.z * rotation.z;
        // FacialRotation needs a unit quaternion; one of almost no length cannot be scaled up and
        // is replaced by the default value.
        if (length2 < kFacialEpsilon) {
            rotation = {};
        } else if (std::fabs(length2 - 1.0f) >= kFacialEpsilon) {
            const float inverse = 1.0f / std::sqrt(length2);
            rotation = {rotation.w * inverse, rotation.x * inverse, rotation.y * inverse, rotation.z * inverse};
        }
        const int32_t node = nodes[i];
        // An unmapped bone has node -1, and the map may name nodes this hierarchy does not have.
        if (node < 0 || node >= m_Hierarchy->NumNodes()) continue;
        Kit::Frame* frame = m_Hierarchy->Nodes()[node].frame;
        if (frame == nullptr) continue;
        // Conjugated with y and z exchanged: the kit's y and z are the
        // display's z and y.
        Kit::Matrix m{};
        // Exchanging two axes mirrors the space and so reverses the sense of every turn, hence the
        // negated vector part.
        FacialRotation({rotation.w, -rotation.x, -rotation.z, -rotation.y}, m);
        m.right = {m.right.x * scale.x, m.right.y * scale.x, m.right.z * scale.x};
        // up is the display's y axis, the kit's z, so it takes scale.z, and at takes scale.y.
        m.up = {m.up.x * scale.z, m.up.y * scale.z, m.up.z * scale.z};
        m.at = {m.at.x * scale.y, m.at.y * scale.y, m.at.z * scale.y};
        m.pos = {position.x, position.z, position.y};
        // Replace, because the matrix holds the whole pose; combining it with the old one would
        // add up from update to update.
        frame->Transform(m, Kit::Combine::Replace);
    }
    // The call before the loop came too early to see the frames just written.
    m_Hierarchy->UpdateMatrices();
    m_Instance->EndFrame();
}

}  // namespace ED
