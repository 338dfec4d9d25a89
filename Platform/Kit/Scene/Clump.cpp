/*
 * Keeps a model together: a list of atomics and the root of the frame tree that places them, both
 * owned by the clump. Cloning runs in a fixed order, frames, then animation hierarchies, then
 * atomics, because each step looks up the copies made before it. Adding or removing an atomic
 * updates both the list and the atomic's own back pointer, and tells the world, if there is one,
 * that its sphere layout changed.
 */
#include "Platform/Kit/Scene/Clump.h"

#include <algorithm>
#include <map>

#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/World.h"

namespace Platform::Kit {

namespace {
size_t g_LiveClumps = 0;
}  // namespace

Clump::Clump() : m_Plugins(Detail::ClumpPlugins()) { ++g_LiveClumps; }

Clump* Clump::Create() { return new Clump; }

size_t Clump::GetLiveCount() { return g_LiveClumps; }

// The world lets go first, while the atomics are still listed. Each atomic's clump pointer is
// cleared before it is destroyed, so it does not reach back into this list, and the frames go
// last, while nothing of the clump hangs on them.
Clump::~Clump() {
    --g_LiveClumps;
    if (m_World != nullptr) m_World->RemoveClump(this);
    const std::vector<Atomic*> atomics = m_Atomics;
    for (Atomic* a : atomics) {
        a->SetClump(nullptr);
        Atomic::Destroy(a);
    }
    Frame::Destroy(m_Frame);
}

bool Clump::Destroy(Clump* clump) {
    if (clump == nullptr) return false;
    delete clump;
    return true;
}

namespace {
// Copies the subtree depth first and records each source frame with its copy in `map`, through
// which Clone redirects pointers.
Frame* ClumpCloneFrames(Frame* source, std::map<const Frame*, Frame*>& map) {
    Frame* copy = Frame::Create();
    *copy->GetMatrix() = *source->GetMatrix();
    // The matrix was written in place, so the frame must be told that it changed.
    copy->UpdateObjects();
    copy->SetHAnimNodeID(source->GetHAnimNodeID());
    copy->UserData() = source->UserData();
    copy->SetName(source->GetName());
    map[source] = copy;
    for (Frame* child : source->Children()) copy->AddChild(ClumpCloneFrames(child, map));
    return copy;
}
}  // namespace

Clump* Clump::Clone() {
    Clump* copy = Create();
    std::map<const Frame*, Frame*> frames;
    if (m_Frame != nullptr) copy->SetFrame(ClumpCloneFrames(m_Frame, frames));
    // Hierarchies once every frame exists, so their nodes find the copies.
    for (const auto& [source, target] : frames) {
        if (HAnimHierarchy* h = source->GetHAnimHierarchy()) {
            HAnimHierarchy* c = h->Clone();
            target->SetHAnimHierarchy(c);
            for (int i = 0; i < c->NumNodes(); ++i) {
                // Nodes correspond by index. A node whose frame lies outside this clump's tree
                // gets null, not a pointer into the source model.
                const auto it = frames.find(h->Nodes()[i].frame);
                c->Nodes()[i].frame = it != frames.end() ? it->second : nullptr;
            }
        }
    }
    for (Atomic* a : m_Atomics) {
        Atomic* clone = a->Clone();
        const auto it = frames.find(a->GetFrame());
        clone->SetFrame(it != frames.end() ? it->second : nullptr);
        // A hierarchy owned by a frame of this clump is swapped for that frame's copy, so the
        // clone animates apart from its source.
        if (HAnimHierarchy* h = a->GetHAnimHierarchy(); h != nullptr && h->ParentFrame() != nullptr) {
            const auto owner = frames.find(h->ParentFrame());
            if (owner != frames.end()) clone->SetHAnimHierarchy(owner->second->GetHAnimHierarchy());
        }
        copy->AddAtomic(clone);
    }
    copy->m_Plugins.CopyFrom(m_Plugins);
    return copy;
}

Clump* Clump::AddAtomic(Atomic* atomic) {
    if (atomic == nullptr) return nullptr;
    if (atomic->GetClump() == this) return this;
    // An atomic is in one clump at most, so it leaves the old one first.
    if (atomic->GetClump() != nullptr) atomic->GetClump()->RemoveAtomic(atomic);
    m_Atomics.push_back(atomic);
    atomic->SetClump(this);
    if (m_World != nullptr) m_World->SpheresLayoutChanged();
    return this;
}

Clump* Clump::RemoveAtomic(Atomic* atomic) {
    const auto it = std::find(m_Atomics.begin(), m_Atomics.end(), atomic);
    if (it == m_Atomics.end()) return nullptr;
    m_Atomics.erase(it);
    atomic->SetClump(nullptr);
    if (m_World != nullptr) m_World->SpheresLayoutChanged();
    return this;
}

Clump* Clump::ForAllAtomics(Atomic* (*callback)(Atomic*, void*), void* data) {
    if (callback == nullptr) return this;
    // Walks a copy, so the callback may remove or destroy the atomic it is given; it must not
    // destroy one still to come.
    const std::vector<Atomic*> atomics = m_Atomics;
    for (Atomic* a : atomics) {
        if (callback(a, data) == nullptr) break;
    }
    return this;
}

Clump* Clump::SetFrame(Frame* frame) {
    m_Frame = frame;
    return this;
}

Clump* Clump::Render() {
    for (Atomic* a : m_Atomics) {
        if ((a->GetFlags() & ATOMIC_RENDER) != 0) a->Render();
    }
    return this;
}

}  // namespace Platform::Kit
