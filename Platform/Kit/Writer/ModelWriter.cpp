/*
 * Turns a clump into one chunk stream held in memory. WriteModel first flattens the frame tree and
 * gathers the geometries and atomics into lists; a position in a list is then the number by which
 * later chunks refer to a frame or geometry, so the lists must stay as they are once writing
 * starts. The helpers append to one shared ChunkWriter and return nothing. Nesting follows call
 * order: a chunk opened inside another needs its End before the outer one is closed.
 */
#include "Platform/Kit/Writer/ModelWriter.h"

#include <algorithm>
#include <map>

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
#include "Platform/Kit/Writer/ChunkWriter.h"

namespace Platform::Kit::Writer {

namespace {

namespace MF = ModelFormat;

// Adds a frame before its children, so a parent's position in `out` is lower than that of its
// descendants. A root with children A and B, where A has a child C, gives root, A, C, B at
// positions 0 to 3.
void WriterCollectFrames(Frame* frame, std::vector<Frame*>& out) {
    out.push_back(frame);
    for (Frame* child : frame->Children()) WriterCollectFrames(child, out);
}

// Written member by member, so the layout of the type in memory has no influence on the stream.
void WriterVec3(ChunkWriter& w, const Vec3& v) { w.F32(v.x).F32(v.y).F32(v.z); }
void WriterRGBA(ChunkWriter& w, const RGBA& c) { w.U8(c.red).U8(c.green).U8(c.blue).U8(c.alpha); }

// An owner without arrays gets no chunk at all. The kind and index lead because these chunks stand
// beside the frame and geometry lists, not inside them; the index must be a position in
// WriteModel's list of that kind.
void WriterUserData(ChunkWriter& w, uint32_t ownerKind, uint32_t ownerIndex, const UserDataArrays& arrays) {
    if (arrays.Count() == 0) return;
    w.Begin(MF::UDAT).U32(ownerKind).U32(ownerIndex).U32(static_cast<uint32_t>(arrays.Count()));
    for (int i = 0; i < arrays.Count(); ++i) {
        const UserDataArray& a = *arrays.Get(i);
        // Format and element count come before the values, since together they tell how the rest
        // of the array is laid out.
        w.String(a.name).U32(static_cast<uint32_t>(a.format)).U32(static_cast<uint32_t>(a.Count()));
        switch (a.format) {
            case UserDataFormat::Int:
                for (int32_t v : a.ints) w.I32(v);
                break;
            case UserDataFormat::Real:
                for (float v : a.reals) w.F32(v);
                break;
            case UserDataFormat::String:
                for (const std::string& s : a.strings) w.String(s);
                break;
        }
    }
    w.End();
}

// Opens no chunk itself: the caller has already begun MTEX or MFX. The closing zero byte brings
// the three mode bytes to four.
void WriterTexturePayload(ChunkWriter& w, const Texture* t) {
    w.String(t->GetName()).String(t->GetMaskName());
    w.U8(static_cast<uint8_t>(t->GetFilterMode()))
        .U8(static_cast<uint8_t>(t->GetAddressingU()))
        .U8(static_cast<uint8_t>(t->GetAddressingV()))
        .U8(0);
}

void WriterMaterial(ChunkWriter& w, const Material* m) {
    w.Begin(MF::MATE);
    w.Begin(MF::MCOL);
    WriterRGBA(w, m->GetColor());
    w.End();
    if (const Texture* t = m->GetTexture()) {
        w.Begin(MF::MTEX);
        WriterTexturePayload(w, t);
        w.End();
    }
    // Texture 0 has its own chunk above. Slots 1 to 3 go into the effect chunk, with empty slots
    // skipped, so the count can be anything from 0 to 3.
    std::vector<const Texture*> extra;
    for (int i = 1; i < 4; ++i) {
        if (const Texture* t = m->GetTexture(i)) extra.push_back(t);
    }
    // Extra textures bring about this chunk even when the effect type is None; otherwise they
    // would be lost.
    if (m->GetEffectType() != MatFXType::None || !extra.empty()) {
        w.Begin(MF::MFX).U32(static_cast<uint32_t>(m->GetEffectType())).U32(static_cast<uint32_t>(extra.size()));
        for (const Texture* t : extra) WriterTexturePayload(w, t);
        w.End();
    }
    if (m->UVAnimExists()) {
        const std::vector<UVAnimSlot>& slots = m->UVAnimSlots();
        // The capped number serves as both the stored count and the loop limit, so the two can't
        // disagree.
        const size_t n = std::min<size_t>(slots.size(), kMaxUVAnimSlots);
        w.Begin(MF::MUVA).U32(static_cast<uint32_t>(n));
        for (size_t i = 0; i < n; ++i) w.String(slots[i].name).U32(slots[i].target);
        w.End();
    }
    w.End();
}

// Stores no vertex count: the lengths of the per-vertex arrays follow from the geometry's GHDR.
// Each vertex has four bytes of bone indices and four float weights, so 100 vertices take 400 and
// 1600 bytes.
void WriterSkin(ChunkWriter& w, Geometry* g, Skin* skin) {
    const uint32_t vertices = static_cast<uint32_t>(g->GetNumVertices());
    w.Begin(MF::SKIN).U32(static_cast<uint32_t>(skin->GetNumBones()));
    w.U32(static_cast<uint32_t>(skin->UsedBones().size()));
    w.Bytes(skin->UsedBones().data(), skin->UsedBones().size());
    w.U32(skin->GetMaxWeightsPerVertex());
    w.Bytes(skin->GetVertexBoneIndices(), size_t{vertices} * 4);
    for (uint32_t i = 0; i < vertices * 4; ++i) w.F32(skin->GetVertexBoneWeights()[i]);
    // One matrix per bone, sixteen floats each, row by row.
    for (int b = 0; b < skin->GetNumBones(); ++b) {
        const Gfx::Matrix& m = skin->GetSkinToBoneMatrices()[b];
        for (int r = 0; r < 4; ++r) {
            for (int c = 0; c < 4; ++c) w.F32(m.m[r][c]);
        }
    }
    w.U32(static_cast<uint32_t>(skin->GetNumBatches()));
    for (int i = 0; i < skin->GetNumBatches(); ++i) {
        const SkinBatch* b = skin->GetBatch(i);
        // The bone list varies in length from batch to batch, so its length goes in front of it.
        w.U32(b->numBones).Bytes(b->bones, b->numBones).U32(b->firstMesh).U32(b->numMeshes);
    }
    w.End();
}

// The per-vertex chunks all run over the one count stored in GHDR, so every source array must hold
// at least that many entries. Morph target 0 must exist: it supplies the base positions, the
// normals and the sphere.
void WriterGeometry(ChunkWriter& w, Geometry* g, const ModelWriteOptions& options) {
    const uint32_t vertices = static_cast<uint32_t>(g->GetNumVertices());
    // Capped before use, so the header and the GTEX loop below agree on the number of sets.
    const uint32_t sets = static_cast<uint32_t>(std::min<int>(g->GetNumTexCoordSets(), MF::kMaxTexSets));
    const MorphTarget* target = g->GetMorphTarget(0);
    // Only these four flags reach the stream; others set on the geometry are dropped.
    const uint32_t flags = g->GetFlags() & (GEO_POSITIONS | GEO_NORMALS | GEO_PRELIT | GEO_TEXTURED);
    w.Begin(MF::GEOM);
    w.Begin(MF::GHDR).U32(flags).U32(sets).U32(vertices).U32(static_cast<uint32_t>(g->GetNumTriangles())).End();
    w.Begin(MF::GPOS);
    for (uint32_t v = 0; v < vertices; ++v) WriterVec3(w, target->positions[v]);
    w.End();
    if ((flags & GEO_NORMALS) != 0 && target->normals != nullptr) {
        w.Begin(MF::GNRM);
        for (uint32_t v = 0; v < vertices; ++v) WriterVec3(w, target->normals[v]);
        w.End();
    }
    if (const RGBA* prelit = g->GetPreLightColors()) {
        w.Begin(MF::GPRE);
        for (uint32_t v = 0; v < vertices; ++v) WriterRGBA(w, prelit[v]);
        w.End();
    }
    // Sets are stored one after the other, not interleaved by vertex: 2 sets of 3 vertices give 6
    // floats for set 0, then 6 for set 1.
    if (sets > 0) {
        w.Begin(MF::GTEX);
        for (uint32_t s = 0; s < sets; ++s) {
            const Vec2* uv = g->GetTexCoords(static_cast<int>(s));
            for (uint32_t v = 0; v < vertices; ++v) w.F32(uv[v].x).F32(uv[v].y);
        }
        w.End();
    }
    // Eight bytes per triangle: three vertex numbers, then the material number, 16 bits each.
    w.Begin(MF::GTRI);
    for (int i = 0; i < g->GetNumTriangles(); ++i) {
        const Triangle& t = g->GetTriangles()[i];
        w.U16(t.v[0]).U16(t.v[1]).U16(t.v[2]).U16(t.material);
    }
    w.End();
    if (options.boundingSpheres) {
        const Sphere& s = target->boundingSphere;
        w.Begin(MF::GSPH);
        WriterVec3(w, s.center);
        w.F32(s.radius).End();
    }
    w.Begin(MF::MATL).U32(static_cast<uint32_t>(g->GetNumMaterials()));
    for (int i = 0; i < g->GetNumMaterials(); ++i) WriterMaterial(w, g->GetMaterial(i));
    w.End();
    // A geometry with a single target and no interpolators has no GMRP chunk.
    if (g->GetNumMorphTargets() > 1 || !g->MorphInterpolators().empty()) {
        // The same condition as for GNRM above, so further targets store normals only when the
        // base target did.
        const bool normals = (flags & GEO_NORMALS) != 0 && target->normals != nullptr;
        // Target 0 is left out of the count, as its data is already in GPOS and GNRM: three
        // targets in all store 2.
        w.Begin(MF::GMRP).U32(static_cast<uint32_t>(g->GetNumMorphTargets() - 1));
        for (int m = 1; m < g->GetNumMorphTargets(); ++m) {
            const MorphTarget* more = g->GetMorphTarget(m);
            for (uint32_t v = 0; v < vertices; ++v) WriterVec3(w, more->positions[v]);
            if (normals) {
                for (uint32_t v = 0; v < vertices; ++v) WriterVec3(w, more->normals[v]);
            }
        }
        w.U32(static_cast<uint32_t>(g->MorphInterpolators().size()));
        for (const MorphInterpolator& i : g->MorphInterpolators()) {
            w.U32(static_cast<uint32_t>(i.startTarget)).U32(static_cast<uint32_t>(i.endTarget)).F32(i.time);
        }
        w.End();
    }
    if (Skin* skin = g->GetSkin()) WriterSkin(w, g, skin);
    w.End();
}

// Apart from the texture string, the fields carry neither tag nor length, so their order and
// widths are the format. A change here needs the same change in whatever reads PEMT.
void WriterEmitter(ChunkWriter& w, const EmitterProps& p) {
    w.Begin(MF::PEMT).U32(p.flags).U32(p.maxParticles).U32(p.shape);
    WriterVec3(w, p.extent);
    w.F32(p.rate).F32(p.rateVariance).F32(p.life).F32(p.lifeVariance);
    WriterVec3(w, p.direction);
    w.F32(p.coneAngle).F32(p.speed).F32(p.speedVariance);
    WriterVec3(w, p.gravity);
    WriterRGBA(w, p.colourStart);
    WriterRGBA(w, p.colourEnd);
    w.F32(p.sizeStart).F32(p.sizeEnd).String(p.texture);
    w.U8(p.srcBlend).U8(p.dstBlend).U8(p.hasRandomSeed ? 1 : 0).U32(p.randomSeed).U8(p.pointSprites ? 1 : 0);
    w.End();
}

}  // namespace

std::vector<uint8_t> WriteModel(Clump* clump, const ModelWriteOptions& options) {
    if (clump == nullptr) return {};
    std::vector<Frame*> frames;
    if (clump->GetFrame() != nullptr) WriterCollectFrames(clump->GetFrame(), frames);
    std::map<const Frame*, uint32_t> frameIndex;
    for (size_t i = 0; i < frames.size(); ++i) frameIndex[frames[i]] = static_cast<uint32_t>(i);
    std::vector<Geometry*> geometries;
    std::vector<Atomic*> atomics;
    for (Atomic* a : clump->Atomics()) {
        // Dropped before the counts are taken, so the number in CLHD matches the ATOM chunks
        // written below.
        if (a->GetGeometry() == nullptr) continue;
        atomics.push_back(a);
        // A geometry shared by atomics is listed at its first use. Atomics using G, H, G give the
        // list G, H and the numbers 0, 1, 0.
        if (std::find(geometries.begin(), geometries.end(), a->GetGeometry()) == geometries.end()) {
            geometries.push_back(a->GetGeometry());
        }
    }

    ChunkWriter w;
    w.Begin(CHUNK_CLUMP);
    w.Begin(MF::CLHD)
        .U32(static_cast<uint32_t>(frames.size()))
        .U32(static_cast<uint32_t>(geometries.size()))
        .U32(static_cast<uint32_t>(atomics.size()))
        .U32(0)
        .End();
    w.Begin(MF::FRML);
    for (Frame* f : frames) {
        // The clump's frame may hang under a frame outside the list. The lookup then fails and it
        // gets -1, just like a frame with no parent at all.
        const auto parent = f->GetParent() != nullptr ? frameIndex.find(f->GetParent()) : frameIndex.end();
        w.I32(parent != frameIndex.end() ? static_cast<int32_t>(parent->second) : -1);
        const Matrix& m = *f->GetMatrix();
        WriterVec3(w, m.right);
        WriterVec3(w, m.up);
        WriterVec3(w, m.at);
        WriterVec3(w, m.pos);
        w.String(f->GetName()).I32(f->GetHAnimNodeID());
    }
    w.End();
    for (Frame* f : frames) {
        HAnimHierarchy* h = f->GetHAnimHierarchy();
        if (h == nullptr) continue;
        w.Begin(MF::HIER).U32(frameIndex[f]).U32(h->Flags()).U32(static_cast<uint32_t>(h->MaxKeyFrameSize()));
        w.U32(static_cast<uint32_t>(h->NumNodes()));
        for (int i = 0; i < h->NumNodes(); ++i) {
            const HAnimNodeInfo& n = h->Nodes()[i];
            w.I32(n.nodeID).U32(static_cast<uint32_t>(n.nodeIndex)).U32(n.flags);
        }
        w.End();
        break;
    }
    for (size_t i = 0; i < frames.size(); ++i) {
        WriterUserData(w, MF::kOwnerFrame, static_cast<uint32_t>(i), frames[i]->UserData());
    }
    for (size_t i = 0; i < geometries.size(); ++i) {
        WriterUserData(w, MF::kOwnerGeometry, static_cast<uint32_t>(i), geometries[i]->UserData());
    }
    w.Begin(MF::GEOL);
    for (Geometry* g : geometries) WriterGeometry(w, g, options);
    w.End();
    for (Atomic* a : atomics) {
        const auto frame = frameIndex.find(a->GetFrame());
        // The search can't fail, because each atomic kept above had its geometry put in the list.
        const uint32_t geometry = static_cast<uint32_t>(
            std::find(geometries.begin(), geometries.end(), a->GetGeometry()) - geometries.begin());
        w.Begin(MF::ATOM);
        // An atomic whose frame isn't in the list is given frame 0. The pipeline shrinks to one
        // byte: skin, or default for everything else.
        w.Begin(MF::AHDR)
            .U32(frame != frameIndex.end() ? frame->second : 0)
            .U32(geometry)
            .U8(a->GetFlags())
            .U8(a->GetPipeline() == Pipeline::GetSkinPipeline() ? MF::kPipelineSkin : MF::kPipelineDefault)
            .U16(0)
            .End();
        if (const ParticleData* particles = a->GetParticleData()) {
            for (const auto& e : particles->emitters) WriterEmitter(w, e->Props());
        }
        w.End();
    }
    // Must come before the clump's End, so that the clump's size covers these bytes too.
    w.Bytes(options.extraClumpChunks.data(), options.extraClumpChunks.size());
    w.End();
    return w.Take();
}

}  // namespace Platform::Kit::Writer
