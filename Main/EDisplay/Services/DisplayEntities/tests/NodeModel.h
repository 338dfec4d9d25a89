#pragma once
// A stand-in model for the display entity tests: one triangle under a root
// frame with a child frame (and a hierarchy node) for each node ID.

#include <algorithm>
#include <memory>
#include <vector>

#include "EDisplay/Services/Models/LoadedModel.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"

namespace EDEntityTest {

namespace Kit = Platform::Kit;

// A hierarchy over the clump's root for its child nodes (siblings under
// the root: each pushes but the last; all pop); nothing without nodes.
inline void AttachSiblingHierarchy(Kit::Clump* clump, std::vector<int32_t> nodes) {
    if (nodes.empty()) return;
    std::vector<uint32_t> flags(nodes.size(), Kit::HANIMNODE_PUSH | Kit::HANIMNODE_POP);
    flags.back() = Kit::HANIMNODE_POP;
    Kit::HAnimHierarchy* hierarchy = Kit::HAnimHierarchy::Create(int(nodes.size()), flags.data(), nodes.data(),
                                                                 Kit::HANIM_UPDATEMODELLINGMATRICES, 36);
    clump->GetFrame()->SetHAnimHierarchy(hierarchy);
    hierarchy->Attach();
}

// A model of one triangle under a root with child frames of the nodes;
// atomics at the nodes listed in `emitters` carry a particle emitter.
inline std::unique_ptr<ED::CLoadedModel> MakeNodeModel(const char* name, float height, const std::vector<int32_t>& nodes,
                                                   const std::vector<int32_t>& emitters) {
    auto model = std::make_unique<ED::CLoadedModel>();
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    const auto addAtomic = [clump](Kit::Frame* frame) {
        Kit::Geometry* g = Kit::Geometry::Create(3, 0, 0, 0);
        Kit::Atomic* atomic = Kit::Atomic::Create();
        atomic->SetGeometry(g, 0)->SetFrame(frame);
        clump->AddAtomic(atomic);
        Kit::Geometry::Destroy(g);
        return atomic;
    };
    addAtomic(clump->GetFrame());
    for (const int32_t node : nodes) {
        Kit::Frame* frame = Kit::Frame::Create();
        frame->SetHAnimNodeID(node);
        frame->Translate(Kit::Vec3{float(node), 0.0f, 100.0f}, Kit::Combine::Replace);
        clump->GetFrame()->AddChild(frame);
        if (std::find(emitters.begin(), emitters.end(), node) != emitters.end()) {
            auto* data = new Kit::ParticleData;
            data->emitters.push_back(std::make_unique<Kit::Emitter>(Kit::EmitterProps{}));
            addAtomic(frame)->SetParticleData(data);
        }
    }
    AttachSiblingHierarchy(clump, nodes);
    model->Clump = clump;
    model->Name = name;
    model->Height = height;
    return model;
}

}  // namespace EDEntityTest
