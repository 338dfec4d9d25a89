/*
 * Turns hierarchy nodes with reserved ids by the wind, and chooses how atomics are drawn and
 * animated. Both sway paths take their angle from SwayAngle: SwayFrames changes frames that
 * persist between calls, so it first takes back the last turn, while SwayHierarchy turns freshly
 * written matrices and has nothing to undo. SetupAtomicRenderCallback picks a draw callback, and
 * the morph and texture callbacks then read the atomic's own state from its atom data at each
 * draw. They read the same Value field, one as a clock stamp and the other as a time, so an atomic
 * can use only one of them. Particle wind is set up ahead too, but its strength is asked for at
 * each update.
 */
#include "EDisplay/Services/Models/ModelSway.h"

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <optional>
#include <vector>

#include "EDisplay/Services/Environment/IWeather.h"
#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwRwExt/Engine/AtomData.h"
#include "TwRwExt/Models/UserProperties.h"

namespace Kit = Platform::Kit;
namespace Gfx = Platform::Gfx;

namespace ED {

namespace {

constexpr float kSwayPi = 3.1415927f;
constexpr uint32_t kSwayPassThrough = 4;

// Without a hierarchy, or for a frame whose id the hierarchy does not know, the flags read as 0,
// so that frame is turned itself and is not passed through.
uint32_t SwayNodeFlags(Kit::HAnimHierarchy* hierarchy, const Kit::Frame* frame) {
    if (hierarchy == nullptr) return 0;
    const int index = hierarchy->IDGetIndex(frame->GetHAnimNodeID());
    return index >= 0 ? hierarchy->Nodes()[index].flags : 0;
}

// Turns the children of `frame` (through pass-through nodes) by `back`
// then `by` degrees about the axis, before their own transforms.
void SwayTurnChildren(Kit::HAnimHierarchy* hierarchy, Kit::Frame* frame, const Kit::Vec3& axis, float back, float by,
                      int depth) {
    if (depth > Kit::kMaxHAnimNodes) return;
    for (Kit::Frame* child : frame->Children()) {
        if ((SwayNodeFlags(hierarchy, child) & kSwayPassThrough) != 0) {
            SwayTurnChildren(hierarchy, child, axis, back, by, depth + 1);
            continue;
        }
        // Both turns are about the same axis, so taking back and adding leave only the difference:
        // back -5 and by 7 turn the child 2 degrees on.
        if (back != 0.0f) child->Rotate(axis, back, Kit::Combine::PreConcat);
        child->Rotate(axis, by, Kit::Combine::PreConcat);
    }
}

// Searches depth first below `frame`, whose own id is not tested. The search stops at a sway node,
// so a second sway node nested below it does not turn anything here.
void SwayWalk(Kit::HAnimHierarchy* hierarchy, Kit::Frame* frame, float base, float sway, float previous, bool turned,
              int depth) {
    if (depth > Kit::kMaxHAnimNodes) return;
    for (Kit::Frame* child : frame->Children()) {
        const int32_t id = child->GetHAnimNodeID();
        if (id >= 260 && id <= 264) {
            SwayTurnChildren(hierarchy, child, {1, 0, 0}, -previous, sway, depth + 1);
        } else if (id >= 266 && id <= 270) {
            SwayTurnChildren(hierarchy, child, {0, 1, 0}, -previous, sway, depth + 1);
        } else if (id >= 250 && id <= 259) {
            // The last turn about z is rebuilt from the current base, so the base must be the one
            // used in the previous call. With base 30, previous 5 and sway 7, back is -40 and the
            // new turn 44, a net 4, twice the change in sway. Before the first turn there is
            // nothing to take back, and the whole 44 is applied.
            const float back = turned ? -(base + 2.0f * previous) : 0.0f;
            SwayTurnChildren(hierarchy, child, {0, 0, 1}, back, 2.0f * sway + base, depth + 1);
        } else {
            SwayWalk(hierarchy, child, base, sway, previous, turned, depth + 1);
        }
    }
}

// The parent index of each node (-1 at the top), from the push and pop
// flags as the matrices are written.
std::vector<int> SwayParents(Kit::HAnimHierarchy& hierarchy) {
    const int count = hierarchy.NumNodes();
    const Kit::HAnimNodeInfo* nodes = hierarchy.Nodes();
    std::vector<int> parents(static_cast<size_t>(count), -1);
    std::vector<int> stack;
    int parent = -1;
    for (int i = 0; i < count; ++i) {
        // A node's parent is settled before its own flags are read, as those flags only affect the
        // nodes after it. For four nodes flagged none, push, pop, pop the parents come out as -1,
        // 0, 1, 0.
        parents[static_cast<size_t>(i)] = parent;
        // Push saves this node's parent for a sibling that comes after its subtree. A node with
        // both flags saves and restores the same parent, so the next node is its sibling.
        if ((nodes[i].flags & Kit::HANIMNODE_PUSH) != 0) stack.push_back(parent);
        if ((nodes[i].flags & Kit::HANIMNODE_POP) != 0) {
            // The last pop of the hierarchy can find the stack empty; the parent then stays as it
            // is.
            if (!stack.empty()) {
                parent = stack.back();
                stack.pop_back();
            }
        } else {
            parent = i;
        }
    }
    return parents;
}

// Turns the matrices of the children of `node` (through pass-through
// nodes) by `turn` about the pivot, the first turned child's position.
void SwayTurnMatrices(Kit::HAnimHierarchy& hierarchy, const std::vector<int>& parents, int node, const Gfx::Vec3& axis,
                      float degrees, std::optional<Gfx::Vec3>& pivot, int depth) {
    if (depth > Kit::kMaxHAnimNodes) return;
    Gfx::Matrix* matrices = hierarchy.Matrices();
    // SwayParents gives each node a parent with a lower index, so children can only come after
    // `node`, and the recursion moves forward through the array and ends.
    for (int child = node + 1; child < static_cast<int>(parents.size()); ++child) {
        if (parents[static_cast<size_t>(child)] != node) continue;
        if ((hierarchy.Nodes()[child].flags & kSwayPassThrough) != 0) {
            SwayTurnMatrices(hierarchy, parents, child, axis, degrees, pivot, depth + 1);
            continue;
        }
        Gfx::Matrix& m = matrices[child];
        // The pivot is read before this matrix changes and is shared through the reference with
        // later siblings and with the recursion below pass-through nodes, so they all swing about
        // one point.
        if (!pivot) pivot = Gfx::Vec3{m.m[3][0], m.m[3][1], m.m[3][2]};
        Gfx::Matrix to{}, turn{}, back{}, step{};
        Gfx::MatrixTranslation(&to, -pivot->x, -pivot->y, -pivot->z);
        Gfx::MatrixRotationAxis(&turn, &axis, degrees * kSwayPi / 180.0f);
        Gfx::MatrixTranslation(&back, pivot->x, pivot->y, pivot->z);
        // The matrices hold their position in row 3 and multiply from left to right: move the
        // pivot to the origin, turn, move back. The child at the pivot therefore changes its
        // orientation but not its position.
        Gfx::MatrixMultiply(&step, &to, &turn);
        Gfx::MatrixMultiply(&step, &step, &back);
        Gfx::MatrixMultiply(&m, &m, &step);
    }
}

}  // namespace

float SwayHierarchy(IWeather* weather, Kit::HAnimHierarchy* hierarchy, float base, float t) {
    // The angle is worked out before the checks, so the caller gets it even when there are no
    // matrices to turn.
    const float sway = SwayAngle(weather, t);
    if (hierarchy == nullptr || hierarchy->NumNodes() <= 0 || hierarchy->Matrices() == nullptr) return sway;
    const std::vector<int> parents = SwayParents(*hierarchy);
    for (int node = 0; node < hierarchy->NumNodes(); ++node) {
        const int32_t id = hierarchy->Nodes()[node].nodeID;
        Gfx::Vec3 axis{0, 0, 1};
        float degrees = 2.0f * sway + base;
        if (id >= 260 && id <= 263) {
            axis = {1, 0, 0}, degrees = sway;
        } else if (id >= 266 && id <= 269) {
            axis = {0, 1, 0}, degrees = sway;
        } else if (id < 250 || id > 259) {
            continue;
        }
        // Each sway node starts without a pivot; one kept from the node before would swing these
        // children about another node's position.
        std::optional<Gfx::Vec3> pivot;
        SwayTurnMatrices(*hierarchy, parents, node, axis, degrees, pivot, 0);
    }
    return sway;
}

float SwayAngle(IWeather* weather, float t) {
    if (weather == nullptr) return 0.0f;
    const float a = weather->GetWindScaledAt(t);
    const float w = weather->GetWindStrength();
    // With strength 1, a scaled wind of 1 gives cos(2 pi) x 10 = 10 degrees, and 0.5 gives cos(pi)
    // x 5 = -5 degrees. Strength 0 would divide by zero, so the ratio is set to 0 and the cosine
    // to 1.
    const float r = w != 0.0f ? a / w : 0.0f;
    return std::cos(2.0f * kSwayPi * r) * 10.0f * a;
}

float SwayFrames(IWeather* weather, Kit::HAnimHierarchy* hierarchy, Kit::Frame* root, float base, float t,
                 float previous, bool turnedBefore) {
    const float sway = SwayAngle(weather, t);
    if (root != nullptr) {
        SwayWalk(hierarchy, root, base, sway, previous, turnedBefore, 0);
        root->UpdateObjects();
    }
    return sway;
}

SDoodadExtent GetDoodadExtent(const Kit::Atomic* atomic) {
    SDoodadExtent extent;
    Kit::Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    // A model that cannot be measured keeps the defaults: no tiles and the full 0 to 1 texture
    // rectangle.
    if (geometry == nullptr || geometry->GetNumVertices() <= 0 || geometry->GetNumTexCoordSets() < 1) return extent;
    const Kit::MorphTarget* target = geometry->GetMorphTarget(0);
    const Kit::Vec2* uvs = geometry->GetTexCoords(0);
    if (target == nullptr || target->positions == nullptr || uvs == nullptr) return extent;
    // The starting values also bound the result: a minimum position cannot end above 1000, nor
    // MinU or MinV above 1, and the maxima are bounded the same way from below.
    float minX = 1000.0f, minY = 1000.0f, maxX = -1000.0f, maxY = -1000.0f;
    extent.MinU = 1.0f, extent.MaxV = 0.0f, extent.MaxU = 0.0f, extent.MinV = 1.0f;
    for (int v = 0; v < geometry->GetNumVertices(); ++v) {
        const Kit::Vec3& p = target->positions[v];
        // The running value comes first in each call, so a NaN coordinate compares false and is
        // passed over.
        minX = std::min(minX, p.x), maxX = std::max(maxX, p.x);
        minY = std::min(minY, p.y), maxY = std::max(maxY, p.y);
        extent.MinU = std::min(extent.MinU, uvs[v].x), extent.MaxU = std::max(extent.MaxU, uvs[v].x);
        extent.MinV = std::min(extent.MinV, uvs[v].y), extent.MaxV = std::max(extent.MaxV, uvs[v].y);
    }
    const auto tiles = [](float span) {
        // Only whole tiles count: a span of 250 gives 2 and one of 99 gives 0. An infinite span
        // gives 0, and the clamp comes before the cast because converting a float outside the
        // integer range is undefined.
        const float t = std::floor(span / 100.0f);
        return std::isfinite(t) ? static_cast<int32_t>(std::clamp(t, -1.0e6f, 1.0e6f)) : 0;
    };
    extent.TilesX = tiles(maxX - minX);
    extent.TilesY = tiles(maxY - minY);
    return extent;
}

EAtomicRenderCallback ChooseAtomicRenderCallback(uint32_t atomicFlags, int32_t morphTargets) {
    // The order of the tests is the precedence: flags 0x18 with three morph targets give
    // Particles, and 0x10 with two give Morph, not TextureAnimation.
    if ((atomicFlags & kAtomicFlagParticles) != 0) return EAtomicRenderCallback::Particles;
    if (morphTargets > 1) return EAtomicRenderCallback::Morph;
    if ((atomicFlags & kAtomicFlagTextureAnimation) != 0) return EAtomicRenderCallback::TextureAnimation;
    return EAtomicRenderCallback::Default;
}

void SetAtomicAnimationTime(Kit::Atomic* atomic, float time) {
    if (TwRw::CAtomData* data = TwRw::GetAtomData(atomic)) {
        // MorphRenderCallback reads this same field as its stamp, so a time stored here has
        // meaning only for an atomic drawn by the texture-animation callback.
        data->Value = time;
        data->Flags |= kAtomFlagOwnAnimationTime;
    }
}

Kit::Atomic* TextureAnimationRenderCallback(Kit::Atomic* atomic) {
    const TwRw::CAtomData* data = TwRw::GetAtomData(atomic);
    Kit::Geometry* geometry = atomic != nullptr ? atomic->GetGeometry() : nullptr;
    if (data != nullptr && geometry != nullptr && (data->Flags & kAtomFlagOwnAnimationTime) != 0) {
        for (int i = 0; i < geometry->GetNumMaterials(); ++i) {
            Kit::Material* material = geometry->GetMaterial(i);
            if (material == nullptr || !material->UVAnimExists()) continue;
            // The materials are shared, so the times must be set and applied right before this
            // atomic's draw; another clone's draw may have left its own time in the slots.
            for (Kit::UVAnimSlot& slot : material->UVAnimSlots()) slot.time = data->Value;
            Kit::UVAnimApplyUpdate(material);
        }
    }
    return Kit::Atomic::DefaultRenderCallBack(atomic);
}

CDisplayAnimationClock& GetDisplayAnimationClock() {
    static CDisplayAnimationClock clock;
    return clock;
}

Kit::Atomic* MorphRenderCallback(Kit::Atomic* atomic) {
    if (TwRw::CAtomData* data = TwRw::GetAtomData(atomic)) {
        // The stamp is kept as the value's bits.
        static_assert(sizeof(data->Value) == sizeof(uint32_t), "the value holds a stamp");
        // The bits are copied, not converted: a float cannot hold every integer above 2^24, and
        // neighbouring stamps would then look equal.
        uint32_t stamp = 0;
        std::memcpy(&stamp, &data->Value, sizeof stamp);
        const uint32_t before = stamp;
        const float step = GetDisplayAnimationClock().MorphStep(stamp);
        // The stamps are compared, not the step, since a tick with no elapsed time also gives step
        // 0. With the clock at 7 and the atomic at 6, the first draw stores 7 and moves the morph;
        // further draws find 7 and leave it. An atomic not drawn for several ticks moves by the
        // latest step only.
        if (stamp != before) {
            std::memcpy(&data->Value, &stamp, sizeof stamp);
            Kit::MorphAtomicAddTime(atomic, step);
        }
    }
    return Kit::Atomic::DefaultRenderCallBack(atomic);
}

void SetupAtomicRenderCallback(Kit::Atomic* atomic) {
    if (atomic == nullptr) return;
    const Kit::Geometry* geometry = atomic->GetGeometry();
    // An atomic without geometry counts as having one morph target, so its flags alone decide.
    switch (ChooseAtomicRenderCallback(atomic->GetFlags(), geometry != nullptr ? geometry->GetNumMorphTargets() : 1)) {
    case EAtomicRenderCallback::Particles: return;
    case EAtomicRenderCallback::TextureAnimation: atomic->SetRenderCallBack(&TextureAnimationRenderCallback); return;
    case EAtomicRenderCallback::Morph: atomic->SetRenderCallBack(&MorphRenderCallback); return;
    case EAtomicRenderCallback::Default: atomic->SetRenderCallBack(&Kit::Atomic::DefaultRenderCallBack); return;
    }
}

bool TakesParticleWind(uint32_t atomicFlags, std::optional<float> wind, bool affectedByEnvironment) {
    if ((atomicFlags & kAtomicFlagParticles) == 0) return false;
    // The atomic's own value overrides its type: 0 or below turns the wind off even for a type
    // affected by the environment.
    return wind.has_value() ? *wind > 0.0f : affectedByEnvironment;
}

std::optional<float> GetParticleWindValue(Kit::Atomic* atomic) {
    const char* wind = atomic != nullptr ? TwRw::GetUserProperty(atomic, "wind") : nullptr;
    if (wind == nullptr) return std::nullopt;
    // Text that does not start with a number reads as 0, which TakesParticleWind treats as no
    // wind, not as a missing property.
    const float value = std::strtof(wind, nullptr);
    return std::isfinite(value) ? value : 0.0f;
}

bool SetupWindParticles(Kit::Atomic* atomic, bool affectedByEnvironment, const FParticleWindAt& windAt) {
    if (atomic == nullptr || !windAt) return false;
    const std::optional<float> wind = GetParticleWindValue(atomic);
    if (!TakesParticleWind(atomic->GetFlags(), wind, affectedByEnvironment)) return false;
    Kit::ParticleData* data = atomic->GetParticleData();
    if (data == nullptr) return false;
    for (const auto& emitter : data->emitters) {
        if (emitter == nullptr) continue;
        // The callback runs long after this call returns, so it holds copies of both values;
        // whatever `windAt` itself refers to must outlive the emitters. A wind of 4 with the
        // property at 0.5 pushes by 4 x 0.5 x 0.5 = 1, and without the property by 2.
        emitter->SetUpdateCallBack([windAt, wind](Kit::Emitter& e) { e.MoveParticles({ParticleWindPush(windAt(), wind), 0, 0}); });
    }
    return true;
}

}  // namespace ED
