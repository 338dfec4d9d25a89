/*
 * Implements the atomic, the object that ties a geometry to a frame and is drawn through a
 * callback. Memory for atomics and their plug-in data comes from slot pools, or from the heap
 * under the address sanitizer. Changes to frame, geometry, flags or particle bounds are reported
 * to the world of the atomic's clump, while the world bounding sphere is computed only on request
 * and cached. Rendering goes from Render through the callback to the particle renderer or a
 * pipeline. Line tests run in the geometry's own space.
 */
#include "Platform/Kit/Scene/Atomic.h"

#include <algorithm>
#include <cmath>
#include <new>
#include <vector>

#include "Platform/Gfx/Math/Matrix.h"
#include "Platform/Gfx/Math/Vector.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Scene/SlotPool.h"
#include "Platform/Kit/Scene/World.h"

namespace Platform::Kit {

// The address sanitizer sees each atomic on its own (a use after free is
// caught) only when it comes from the heap.
#if defined(__SANITIZE_ADDRESS__)
#define TW_KIT_ATOMIC_POOL 0
#elif defined(__has_feature)
#if __has_feature(address_sanitizer)
// Clang reports the sanitizer through __has_feature. The test is nested because a compiler without
// that macro could not parse it in a shared condition.
#define TW_KIT_ATOMIC_POOL 0
#endif
#endif
#ifndef TW_KIT_ATOMIC_POOL
#define TW_KIT_ATOMIC_POOL 1
#endif

namespace {
// Plug-in data slots by size: 16, 32, 48 or 64 bytes (larger data keep a
// block of their own).
constexpr size_t kPluginSlotStep = 16;
constexpr size_t kPluginSlotClasses = 4;
}  // namespace

#if TW_KIT_ATOMIC_POOL
namespace {
constexpr size_t kAtomicsPerBlock = 256;

// The pool is never deleted, so an atomic destroyed during static teardown can still give its slot
// back.
CSlotPool& AtomicPool() {
    static auto* pool = new CSlotPool(sizeof(Atomic), alignof(Atomic), kAtomicsPerBlock);  // lives as long as the process
    return *pool;
}

constexpr size_t kPluginSlotsPerBlock = 1024;

// Size class c serves slots of (c + 1) * 16 bytes. The caller must keep it below
// kPluginSlotClasses, as the index is not checked; each pool is made on first use.
CSlotPool& PluginPool(size_t sizeClass) {
    static CSlotPool* pools[kPluginSlotClasses] = {};  // live as long as the process
    if (pools[sizeClass] == nullptr) {
        pools[sizeClass] = new CSlotPool((sizeClass + 1) * kPluginSlotStep, kPluginSlotStep, kPluginSlotsPerBlock);
    }
    return *pools[sizeClass];
}
}  // namespace

Atomic::PluginSlot::PluginSlot() {
    const size_t size = Detail::AtomicPlugins().TotalSize();
    if (size == 0 || size > kPluginSlotStep * kPluginSlotClasses) return;
    // Rounds up to the next slot size: 20 bytes give (20 - 1) / 16 = 1, a 32-byte slot, while
    // exactly 16 bytes stay in class 0.
    const size_t sizeClass = (size - 1) / kPluginSlotStep;
    bytes = static_cast<uint8_t*>(PluginPool(sizeClass).Take());
    capacity = (sizeClass + 1) * kPluginSlotStep;
}

Atomic::PluginSlot::~PluginSlot() {
    // Gets the size class back from the capacity, so 32 / 16 - 1 = 1. The capacity must not change
    // while the slot is held, or the slot would go to the wrong pool.
    if (bytes != nullptr) PluginPool(capacity / kPluginSlotStep - 1).Give(bytes);
}

void* Atomic::operator new(std::size_t size) {
    // Slots are exactly as large as an Atomic, so a larger derived class is refused instead of
    // running into the next slot.
    if (size > AtomicPool().GetSlotSize()) throw std::bad_alloc();
    return AtomicPool().Take();
}

void Atomic::operator delete(void* pointer) {
    if (pointer != nullptr) AtomicPool().Give(pointer);
}
#else
void* Atomic::operator new(std::size_t size) { return ::operator new(size, std::align_val_t{alignof(Atomic)}); }

// The alignment must be the one given to operator new, as the aligned forms have to be paired.
void Atomic::operator delete(void* pointer) { ::operator delete(pointer, std::align_val_t{alignof(Atomic)}); }

// Without the pools (under the address sanitizer) each slot is a heap block
// of the same size.
Atomic::PluginSlot::PluginSlot() {
    const size_t size = Detail::AtomicPlugins().TotalSize();
    if (size == 0 || size > kPluginSlotStep * kPluginSlotClasses) return;
    // The same rounding as in the pooled build, so the capacity does not depend on the build: 20
    // bytes become 32.
    capacity = ((size - 1) / kPluginSlotStep + 1) * kPluginSlotStep;
    bytes = static_cast<uint8_t*>(::operator new(capacity, std::align_val_t{kPluginSlotStep}));
}

Atomic::PluginSlot::~PluginSlot() {
    if (bytes != nullptr) ::operator delete(bytes, std::align_val_t{kPluginSlotStep});
}
#endif

namespace {
size_t& LiveAtomics() {
    static size_t live = 0;
    return live;
}
}  // namespace

void Atomic::ParticleDeleter::operator()(ParticleData* data) const { delete data; }

// m_Plugins is built on the bytes of m_PluginSlot, so the slot has to be declared before it in the
// class; members are initialised in the order of declaration.
Atomic::Atomic()
    : Object(ObjectType::Atomic),
      m_Plugins(Detail::AtomicPlugins(), m_PluginSlot.bytes, m_PluginSlot.capacity),
      m_Callback(&Atomic::DefaultRenderCallBack) {
    ++LiveAtomics();
}

Atomic* Atomic::Create() { return new Atomic; }

size_t Atomic::GetLiveCount() { return LiveAtomics(); }

Atomic::~Atomic() {
    --LiveAtomics();
    // Clump and world drop their links while the atomic is still whole; the geometry reference
    // taken in SetGeometry is given up last.
    if (m_Clump != nullptr) m_Clump->RemoveAtomic(this);
    if (m_World != nullptr) m_World->RemoveAtomic(this);
    Geometry::Destroy(m_Geometry);
}

bool Atomic::Destroy(Atomic* atomic) {
    if (atomic == nullptr) return false;
    delete atomic;
    return true;
}

// The copy shares the geometry through a reference of its own, as well as the pipeline and
// callback, but gets its own plug-in and particle data. Frame, clump, world and particle bounds
// are not carried over, so the caller has to place it.
Atomic* Atomic::Clone() {
    Atomic* copy = Create();
    copy->SetGeometry(m_Geometry, 0);
    copy->m_Flags = m_Flags;
    copy->m_Pipeline = m_Pipeline;
    copy->m_Callback = m_Callback;
    copy->Morph = Morph;
    copy->m_Plugins.CopyFrom(m_Plugins);
    if (m_Particles) copy->m_Particles.reset(m_Particles->Clone());
    return copy;
}

// Passes the change on to the world that holds the atomic's clump; without a clump in a world
// there is nothing to do.
void Atomic::SphereChanged() {
    if (m_Clump != nullptr && m_Clump->GetWorld() != nullptr) m_Clump->GetWorld()->AtomicSphereChanged(this);
}

void Atomic::FrameDestroyed() {
    m_SphereValid = false;
    SphereChanged();
}

Atomic* Atomic::SetFrame(Frame* frame) {
    AttachFrame(frame);
    // The cache compares only version numbers, and another frame may happen to have the same one,
    // so the sphere must be dropped explicitly.
    m_SphereValid = false;
    SphereChanged();
    return this;
}

Atomic* Atomic::SetGeometry(Geometry* geometry, uint32_t) {
    // The new reference is taken before the old one is dropped. Setting the same geometry again
    // could otherwise destroy it while it is still needed.
    if (geometry != nullptr) geometry->AddRef();
    Geometry::Destroy(m_Geometry);
    m_Geometry = geometry;
    m_SphereValid = false;
    SphereChanged();
    return this;
}

// A world the atomic was added to directly comes before the one of its clump.
World* Atomic::GetWorld() const {
    if (m_World != nullptr) return m_World;
    return m_Clump != nullptr ? m_Clump->GetWorld() : nullptr;
}

Atomic* Atomic::SetFlags(uint8_t flags) {
    m_Flags = flags;
    SphereChanged();
    return this;
}

// Must follow SetParticleData, which clears the bounds again. They stand in for the computed
// sphere only while there is particle data.
void Atomic::SetParticleBounds(const Sphere& bounds) {
    m_ParticleBounds = bounds;
    m_HasParticleBounds = true;
    SphereChanged();
}

// Returns the cached sphere while the frame's version and the geometry's lock serial are those it
// was computed from. The pointer refers to a member, so its contents can change with a later call.
// Without a geometry the sphere is computed anew on each call, as a point at the frame's position.
const Sphere* Atomic::GetWorldBoundingSphere() {
    if (m_HasParticleBounds && m_Particles) return &m_ParticleBounds;
    Frame* frame = GetFrame();
    const uint64_t frameVersion = frame != nullptr ? frame->GetLTMVersion() : 0;
    const uint32_t serial = m_Geometry != nullptr ? m_Geometry->GetLockSerial() : 0;
    if (m_SphereValid && m_SphereFrameVersion == frameVersion && m_SphereGeometrySerial == serial &&
        m_Geometry != nullptr) {
        return &m_WorldSphere;
    }
    Sphere local{{0, 0, 0}, 0};
    if (m_Geometry != nullptr) local = m_Geometry->GetMorphTarget(0)->boundingSphere;
    if (frame == nullptr) {
        m_WorldSphere = local;
    } else {
        const Matrix& ltm = *frame->GetLTM();
        V3dTransformPoint(&m_WorldSphere.center, local.center, ltm);
        // The longest axis sets the scale, so the sphere still covers a geometry stretched
        // unevenly along perpendicular axes: lengths 1, 2 and 3 turn a radius of 2 into 6.
        const float scale = std::max({Gfx::Vec3Length(&ltm.right), Gfx::Vec3Length(&ltm.up), Gfx::Vec3Length(&ltm.at)});
        m_WorldSphere.radius = local.radius * scale;
    }
    m_SphereValid = true;
    m_SphereFrameVersion = frameVersion;
    m_SphereGeometrySerial = serial;
    return &m_WorldSphere;
}

// Null restores the default, which keeps m_Callback non-null; Render calls it without a check.
Atomic* Atomic::SetRenderCallBack(RenderCallBack callback) {
    m_Callback = callback != nullptr ? callback : &Atomic::DefaultRenderCallBack;
    return this;
}

Atomic* Atomic::DefaultRenderCallBack(Atomic* atomic) {
    if (atomic == nullptr) return nullptr;
    // Particle data takes over the drawing completely, and the pipeline is then not used. Null
    // tells the caller that nothing was drawn successfully.
    if (atomic->m_Particles) return ParticleAtomicRender(atomic) ? atomic : nullptr;
    Pipeline* pipeline = atomic->GetPipeline();
    return pipeline != nullptr && pipeline->Execute(atomic) ? atomic : nullptr;
}

Pipeline* Atomic::GetPipeline() const {
    return m_Pipeline != nullptr ? m_Pipeline : Pipeline::GetDefaultAtomicPipeline();
}

Atomic* Atomic::SetPipeline(Pipeline* pipeline) {
    m_Pipeline = pipeline;
    return this;
}

Atomic* Atomic::Render() { return m_Callback(this); }

// Calls back for each triangle of morph target 0 that the segment crosses, in triangle order and
// not by distance, until the callback returns false. The return value is the atomic itself in
// every case, so hits are known only through the callback.
Atomic* Atomic::ForAllIntersections(const Line& line, IntersectionCallBack callback, void* data) {
    if (m_Geometry == nullptr || callback == nullptr) return this;
    const MorphTarget* target = m_Geometry->GetMorphTarget(0);
    const int vertices = m_Geometry->GetNumVertices();
    // The line in the atomic's own space keeps the triangles as they are;
    // fractions along the line are the same in both spaces.
    Line local = line;
    Matrix ltm = MatrixIdentityKit();
    if (Frame* frame = GetFrame()) {
        ltm = *frame->GetLTM();
        Gfx::Matrix g = ToGfx(ltm), inverse;
        // A matrix without an inverse, such as one with a zero scale, gives no hits.
        if (Gfx::MatrixInverse(&inverse, nullptr, &g) == nullptr) return this;
        Gfx::Vec3TransformCoord(&local.start, &line.start, &inverse);
        Gfx::Vec3TransformCoord(&local.end, &line.end, &inverse);
    }
    // Not normalised, so tt below is a fraction of the segment: 0 at its start and 1 at its end.
    const Vec3 dir = local.end - local.start;
    const Triangle* triangles = m_Geometry->GetTriangles();
    for (int i = 0; i < m_Geometry->GetNumTriangles(); ++i) {
        const Triangle& t = triangles[i];
        // Skips triangles whose indices lie past the vertex array, before any position is read.
        if (t.v[0] >= vertices || t.v[1] >= vertices || t.v[2] >= vertices) continue;
        const Vec3 p0 = target->positions[t.v[0]], p1 = target->positions[t.v[1]], p2 = target->positions[t.v[2]];
        const Vec3 e1 = p1 - p0, e2 = p2 - p0;
        Vec3 p;
        Gfx::Vec3Cross(&p, &dir, &e2);
        const float det = Gfx::Vec3Dot(&e1, &p);
        // Near 0 the line runs parallel to the triangle or the triangle has no area, and the
        // division would blow up. The sign is not tested, so both faces can be hit.
        if (std::fabs(det) < 1e-12f) continue;
        const float inv = 1.0f / det;
        const Vec3 s = local.start - p0;
        const float u = Gfx::Vec3Dot(&s, &p) * inv;
        // u and v are the hit's weights along e1 and e2; it lies inside the triangle when both are
        // at least 0 and their sum is at most 1.
        if (u < 0.0f || u > 1.0f) continue;
        Vec3 q;
        Gfx::Vec3Cross(&q, &s, &e1);
        const float v = Gfx::Vec3Dot(&dir, &q) * inv;
        if (v < 0.0f || u + v > 1.0f) continue;
        const float tt = Gfx::Vec3Dot(&e2, &q) * inv;
        if (tt < 0.0f || tt > 1.0f) continue;
        // Taken on the original line, so the point is in world space: from (0, 0, 0) to (0, 0, 10)
        // a tt of 0.25 gives (0, 0, 2.5).
        const Vec3 point = line.start + (line.end - line.start) * tt;
        if (!callback(this, i, tt, point, data)) break;
    }
    return this;
}

Skin* Atomic::GetSkin() const { return m_Geometry != nullptr ? m_Geometry->GetSkin() : nullptr; }

// Takes ownership and deletes the earlier data. Bounds set for that data no longer apply, so they
// are switched off until SetParticleBounds is called again.
void Atomic::SetParticleData(ParticleData* data) {
    m_Particles.reset(data);
    m_HasParticleBounds = false;
}

ParticleData* AtomicGetParticleData(Atomic* atomic) { return atomic != nullptr ? atomic->GetParticleData() : nullptr; }

}  // namespace Platform::Kit
