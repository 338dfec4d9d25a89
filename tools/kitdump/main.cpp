// kitdump <model.dff>: prints what a model holds: the frame tree (index,
// parent, name, hierarchy node id, position), the hierarchy, each atomic
// (frame, geometry with its vertex, triangle and material counts, flags,
// pipeline) with its materials, skin and emitters, the user data (one line
// per string, "effect=..."), and the texture names.  Exits 0; on a file that
// cannot be read as a model, exits 1 after one line
// "kitdump: <file>: <reason>".  Textures are listed, never read.

#include <cstdarg>
#include <cstdio>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/FS/FileSystem.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Model/ModelFormat.h"
#include "Platform/Kit/Particles/Particles.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/Material.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"

namespace {

using namespace Platform::Kit;

// The attribute makes the compiler check each call's arguments against its format string, as it
// does for printf. It sits on a separate declaration because GCC does not accept it in this place
// on a definition.
void Out(const char* format, ...) __attribute__((format(printf, 1, 2)));
void Out(const char* format, ...) {
    va_list args;
    va_start(args, format);
    std::vprintf(format, args);
    va_end(args);
}

// %g keeps at most six significant digits and drops trailing zeros: 0.5 prints as "0.5" and
// 10000000 as "1e+07". Even the longest float form fits the buffer.
std::string Number(float v) {
    char text[32];
    std::snprintf(text, sizeof text, "%g", static_cast<double>(v));
    return text;
}

std::string Vector(const Vec3& v) {
    char text[112];
    std::snprintf(text, sizeof text, "(%g, %g, %g)", static_cast<double>(v.x), static_cast<double>(v.y),
                  static_cast<double>(v.z));
    return text;
}

// The order built here is the frame numbering used by the rest of the dump. The argument must not
// be null, since it is dereferenced at once.
void CollectFrames(Frame* f, std::vector<Frame*>& out) {
    // Depth first, parents before children, iteratively (trees may be deep).
    std::vector<Frame*> stack{f};
    while (!stack.empty()) {
        Frame* top = stack.back();
        stack.pop_back();
        out.push_back(top);
        // Children are pushed last to first, so that the first is popped first. A root A with
        // children B and C gives A, B, everything below B, then C.
        for (auto it = top->Children().rbegin(); it != top->Children().rend(); ++it) stack.push_back(*it);
    }
}

// Gives -1 for a frame that is not in the list. A null pointer also ends there, which is how the
// root's missing parent is printed.
int IndexIn(const std::vector<Frame*>& frames, const Frame* f) {
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] == f) return static_cast<int>(i);
    }
    return -1;
}

// Prints one line per value, numbers turned into text first so that all three formats share one
// layout. An array without entries prints nothing.
void DumpUserData(const char* owner, int index, UserDataArrays& arrays) {
    for (int a = 0; a < arrays.Count(); ++a) {
        const UserDataArray& array = *arrays.Get(a);
        for (int i = 0; i < array.Count(); ++i) {
            std::string value;
            switch (array.format) {
                case UserDataFormat::Int: value = std::to_string(array.ints[static_cast<size_t>(i)]); break;
                case UserDataFormat::Real: value = Number(array.reals[static_cast<size_t>(i)]); break;
                case UserDataFormat::String: value = array.strings[static_cast<size_t>(i)]; break;
            }
            Out("  %s %d \"%s\": %s\n", owner, index, array.name.c_str(), value.c_str());
        }
    }
}

// The frames are numbered before anything else is printed, because the hierarchies and atomics
// refer to them by that number. Texture names gather in a set along the way and are listed at the
// end.
void Dump(const char* path, Clump* clump) {
    std::vector<Frame*> frames;
    // A clump without a root frame leaves the list empty: the dump then shows "frames: 0", and
    // later lookups give -1.
    if (clump->GetFrame() != nullptr) CollectFrames(clump->GetFrame(), frames);
    std::set<std::string> textures;
    Out("model: %s\n", path);
    Out("frames: %zu\n", frames.size());
    for (size_t i = 0; i < frames.size(); ++i) {
        Frame* f = frames[i];
        Out("  [%zu] parent %d \"%s\" node %d pos %s\n", i, IndexIn(frames, f->GetParent()), f->GetName().c_str(),
            f->GetHAnimNodeID(), Vector(f->GetMatrix()->pos).c_str());
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        HAnimHierarchy* h = frames[i]->GetHAnimHierarchy();
        if (h == nullptr) continue;
        Out("hierarchy: frame %zu, flags 0x%X, %d nodes\n", i, h->Flags(), h->NumNodes());
        for (int n = 0; n < h->NumNodes(); ++n) {
            const HAnimNodeInfo& node = h->Nodes()[n];
            // The id, the index and the position n in the hierarchy are separate numbers. The last
            // value ties the node to the frame list above and is -1 for a node whose frame is not
            // in this tree.
            Out("  node %d: id %d, index %d, flags 0x%X, frame %d\n", n, node.nodeID, node.nodeIndex, node.flags,
                IndexIn(frames, node.frame));
        }
    }
    std::vector<Geometry*> geometries;
    Out("atomics: %d\n", clump->GetNumAtomics());
    for (int i = 0; i < clump->GetNumAtomics(); ++i) {
        Atomic* a = clump->Atomics()[static_cast<size_t>(i)];
        Geometry* g = a->GetGeometry();
        // Geometries are numbered by first use, by pointer. If three atomics use G, H and G, they
        // print geometry 0, 1 and 0, which shows the sharing.
        size_t gi = 0;
        while (gi < geometries.size() && geometries[gi] != g) ++gi;
        if (gi == geometries.size()) geometries.push_back(g);
        // The pipeline is told by comparing pointers with the skin pipeline, so anything else,
        // including none, prints as "default".
        Out("  atomic %d: frame %d, geometry %zu, %d vertices, %d triangles, %d materials, flags 0x%02X, pipeline %s\n",
            i, IndexIn(frames, a->GetFrame()), gi, g->GetNumVertices(), g->GetNumTriangles(), g->GetNumMaterials(),
            a->GetFlags(), a->GetPipeline() == Pipeline::GetSkinPipeline() ? "skin" : "default");
        for (int m = 0; m < g->GetNumMaterials(); ++m) {
            const Material* mat = g->GetMaterial(m);
            const RGBA c = mat->GetColor();
            std::string line = "    material " + std::to_string(m) + ": colour (" + std::to_string(c.red) + ", " +
                               std::to_string(c.green) + ", " + std::to_string(c.blue) + ", " + std::to_string(c.alpha) +
                               ")";
            if (const Texture* t = mat->GetTexture()) {
                line += ", texture \"" + std::string(t->GetName()) + "\"";
                // An empty mask name stands for no mask and adds nothing to the line.
                if (t->GetMaskName()[0] != '\0') line += " mask \"" + std::string(t->GetMaskName()) + "\"";
                textures.insert(t->GetName());
            }
            // The texture fetched without a slot is handled above, so this covers slots 1 to 3,
            // and empty slots print nothing. The names go into the same set, so a texture used in
            // several places is listed once.
            for (int k = 1; k < 4; ++k) {
                if (const Texture* t = mat->GetTexture(k)) {
                    line += ", effect texture \"" + std::string(t->GetName()) + "\"";
                    textures.insert(t->GetName());
                }
            }
            if (mat->GetEffectType() != MatFXType::None) {
                // Printed as a number, since an enum class has neither a text form nor an implicit
                // conversion to an integer.
                line += ", material effect " + std::to_string(static_cast<uint32_t>(mat->GetEffectType()));
            }
            for (const UVAnimSlot& slot : mat->UVAnimSlots()) {
                line += ", uv animation \"" + slot.name + "\"" + (slot.target == 1 ? " (dual)" : "");
            }
            Out("%s\n", line.c_str());
        }
        if (const Skin* skin = g->GetSkin()) {
            Out("    skin: %d bones, %d used, %u weights a vertex, %d batches\n", skin->GetNumBones(),
                skin->GetNumUsedBones(), skin->GetMaxWeightsPerVertex(), skin->GetNumBatches());
        }
        if (const ParticleData* particles = a->GetParticleData()) {
            for (size_t e = 0; e < particles->emitters.size(); ++e) {
                EmitterProps& p = particles->emitters[e]->Props();
                Out("    emitter %zu: %u particles, flags 0x%X, texture \"%s\", blend %u %u\n", e, p.maxParticles,
                    p.flags, p.texture.c_str(), p.srcBlend, p.dstBlend);
                // An emitter without a texture shows "" on its own line but must not put an empty
                // name into the closing list.
                if (!p.texture.empty()) textures.insert(p.texture);
            }
        }
    }
    Out("user data:\n");
    for (size_t i = 0; i < frames.size(); ++i) DumpUserData("frame", static_cast<int>(i), frames[i]->UserData());
    // Goes through the distinct geometries gathered above and not through the atomics, so the data
    // of a shared geometry prints once, under the number its atomics show.
    for (size_t i = 0; i < geometries.size(); ++i) {
        DumpUserData("geometry", static_cast<int>(i), geometries[i]->UserData());
    }
    Out("textures:");
    // The set keeps the names sorted and unique, so the list does not depend on the order of
    // materials in the model.
    for (const std::string& t : textures) Out(" \"%s\"", t.c_str());
    Out("\n");
}

}  // namespace

// Wrong usage exits with 2 before the engine is started. After Engine::Init, both ways out call
// Engine::Term.
int main(int argc, char** argv) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: kitdump <model.dff>\n");
        return 2;
    }
    const char* path = argv[1];
    Engine::Init(nullptr, 0, 0);
    // Textures are listed by name only.
    Texture::SetReadCallBack([](const char*, const char*) -> Texture* { return nullptr; });
    // Declared outside the block that reads the file, so the memory behind the stream stays valid
    // until after it is closed.
    std::vector<uint8_t> bytes;
    // Stays null both when the file cannot be read and when its content is not a usable model, so
    // one branch below reports either failure.
    Clump* clump = nullptr;
    if (FS::ReadWholeFile(path, &bytes, ModelFormat::kMaxClumpBytes)) {
        Stream* stream = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        clump = Clump::StreamRead(stream);
        stream->Close();
    }
    if (clump == nullptr) {
        // The message is fetched before Engine::Term, while the engine that recorded the error is
        // still up.
        std::fprintf(stderr, "kitdump: %s: %s\n", path, GetLastErrorMessage().c_str());
        Engine::Term();
        return 1;
    }
    Dump(path, clump);
    // The clump is released before the engine it was created under is shut down.
    Clump::Destroy(clump);
    Engine::Term();
    return 0;
}
