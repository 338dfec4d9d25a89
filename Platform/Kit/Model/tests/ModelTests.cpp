// The model format: what the writer writes, the reader gives back.

#include <cstring>
#include <map>
#include <string>
#include <vector>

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
#include "Platform/Kit/Scene/Morph.h"
#include "Platform/Kit/Scene/Pipeline.h"
#include "Platform/Kit/Scene/Skin.h"
#include "Platform/Kit/Testing/KitTest.h"
#include "Platform/Kit/Testing/MemoryFileSystem.h"
#include "Platform/Kit/Testing/SampleModels.h"
#include "Platform/Kit/Writer/ChunkWriter.h"
#include "Platform/Kit/Writer/ModelWriter.h"

namespace {

using namespace Platform;
using namespace Platform::Kit;
namespace MF = Platform::Kit::ModelFormat;
using Platform::Kit::Testing::MemoryFileSystem;

class KitModels : public Platform::Kit::Testing::KitDataTest {
protected:
    // The base class sets up first; the memory file system is then installed on top of it.
    void SetUp() override {
        KitDataTest::SetUp();
        ASSERT_TRUE(files.Install());  // texture searches stay in memory
    }
    // Returns null when the bytes hold no clump chunk or the clump can't be read. The stream is
    // closed either way, and the caller must destroy the clump it gets.
    static Clump* ReadBytes(const std::vector<uint8_t>& bytes) {
        Stream* s = Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
        Clump* clump = s->FindChunk(CHUNK_CLUMP, nullptr, nullptr) ? Clump::StreamRead(s) : nullptr;
        s->Close();
        return clump;
    }
    MemoryFileSystem files;
};

// Lists the frames parents first, depth first. The place in this list stands for a frame when two
// clumps are compared, as their pointers can't match.
std::vector<Frame*> FramesOf(Clump* c) {
    std::vector<Frame*> out;
    std::vector<Frame*> stack{c->GetFrame()};
    while (!stack.empty()) {
        Frame* f = stack.back();
        stack.pop_back();
        out.push_back(f);
        // Pushed in reverse so that the first child is popped first: a root with children A and B,
        // where A has a child C, gives root, A, C, B.
        for (auto it = f->Children().rbegin(); it != f->Children().rend(); ++it) stack.push_back(*it);
    }
    return out;
}

// Gives -1 for a frame that is not in the list, null included. The parent of a root frame
// therefore compares as -1 on both sides.
int IndexOf(const std::vector<Frame*>& frames, const Frame* f) {
    for (size_t i = 0; i < frames.size(); ++i) {
        if (frames[i] == f) return static_cast<int>(i);
    }
    return -1;
}

// Compares without tolerance: a matrix has to survive writing and reading unchanged.
void ExpectSameMatrix(const Matrix& a, const Matrix& b) {
    EXPECT_EQ(a.right, b.right);
    EXPECT_EQ(a.up, b.up);
    EXPECT_EQ(a.at, b.at);
    EXPECT_EQ(a.pos, b.pos);
}

// A failed ASSERT here leaves only this helper, and the caller goes on with its other checks. The
// counts must agree before the arrays are walked by a common index.
void ExpectSameUserData(UserDataArrays& a, UserDataArrays& b) {
    ASSERT_EQ(a.Count(), b.Count());
    for (int i = 0; i < a.Count(); ++i) {
        EXPECT_EQ(a.Get(i)->name, b.Get(i)->name);
        EXPECT_EQ(a.Get(i)->format, b.Get(i)->format);
        EXPECT_EQ(a.Get(i)->ints, b.Get(i)->ints);
        EXPECT_EQ(a.Get(i)->reals, b.Get(i)->reals);
        EXPECT_EQ(a.Get(i)->strings, b.Get(i)->strings);
    }
}

// Either both textures are there or neither is; two nulls count as the same. The rasters are not
// compared, only what a model stores about a texture.
void ExpectSameTexture(const Texture* a, const Texture* b) {
    ASSERT_EQ(a == nullptr, b == nullptr);
    if (a == nullptr) return;
    EXPECT_STREQ(a->GetName(), b->GetName());
    EXPECT_STREQ(a->GetMaskName(), b->GetMaskName());
    EXPECT_EQ(a->GetFilterMode(), b->GetFilterMode());
    EXPECT_EQ(a->GetAddressingU(), b->GetAddressingU());
    EXPECT_EQ(a->GetAddressingV(), b->GetAddressingV());
}

// Takes a as the measure for b. The counts are asserted first because they give the lengths for
// the memory comparisons and loops below.
void ExpectSameGeometry(Geometry* a, Geometry* b) {
    ASSERT_EQ(a->GetNumVertices(), b->GetNumVertices());
    ASSERT_EQ(a->GetNumTriangles(), b->GetNumTriangles());
    // Only the low four flag bits have to agree; a difference in the higher bits passes.
    EXPECT_EQ(a->GetFlags() & 0xF, b->GetFlags() & 0xF);
    ASSERT_EQ(a->GetNumTexCoordSets(), b->GetNumTexCoordSets());
    const int n = a->GetNumVertices();
    const MorphTarget *ta = a->GetMorphTarget(0), *tb = b->GetMorphTarget(0);
    // Compares bytes, not numbers, so even 0 and -0 would count as different. Only morph target 0
    // is looked at in this helper.
    EXPECT_EQ(std::memcmp(ta->positions, tb->positions, n * sizeof(Vec3)), 0);
    // Normals and prelight colours are optional, and nothing is compared when a has none.
    if (ta->normals != nullptr) {
        EXPECT_EQ(std::memcmp(ta->normals, tb->normals, n * sizeof(Vec3)), 0);
    }
    if (a->GetPreLightColors() != nullptr) {
        EXPECT_EQ(std::memcmp(a->GetPreLightColors(), b->GetPreLightColors(), n * sizeof(RGBA)), 0);
    }
    for (int s = 0; s < a->GetNumTexCoordSets(); ++s) {
        EXPECT_EQ(std::memcmp(a->GetTexCoords(s), b->GetTexCoords(s), n * sizeof(Vec2)), 0) << s;
    }
    EXPECT_EQ(std::memcmp(a->GetTriangles(), b->GetTriangles(), a->GetNumTriangles() * sizeof(Triangle)), 0);
    EXPECT_EQ(ta->boundingSphere.center, tb->boundingSphere.center);
    EXPECT_EQ(ta->boundingSphere.radius, tb->boundingSphere.radius);
    ASSERT_EQ(a->GetNumMaterials(), b->GetNumMaterials());
    for (int i = 0; i < a->GetNumMaterials(); ++i) {
        SCOPED_TRACE("material " + std::to_string(i));
        Material *ma = a->GetMaterial(i), *mb = b->GetMaterial(i);
        EXPECT_EQ(ma->GetColor(), mb->GetColor());
        EXPECT_EQ(ma->GetEffectType(), mb->GetEffectType());
        // Empty texture slots are compared too: a texture that turned up in the wrong slot would
        // fail against a null.
        for (int k = 0; k < 4; ++k) ExpectSameTexture(ma->GetTexture(k), mb->GetTexture(k));
        ASSERT_EQ(ma->UVAnimSlots().size(), mb->UVAnimSlots().size());
        for (size_t k = 0; k < ma->UVAnimSlots().size(); ++k) {
            EXPECT_EQ(ma->UVAnimSlots()[k].name, mb->UVAnimSlots()[k].name);
            EXPECT_EQ(ma->UVAnimSlots()[k].target, mb->UVAnimSlots()[k].target);
        }
    }
    // Meshes are rebuilt: one list per material.
    ASSERT_EQ(b->GetMeshHeader()->numMeshes, a->GetMeshHeader()->numMeshes);
    // Compares how many indices each mesh has, not the indices themselves, whose order may change
    // when meshes are rebuilt.
    for (uint32_t i = 0; i < a->GetMeshHeader()->numMeshes; ++i) {
        EXPECT_EQ(b->GetMeshHeader()->meshes[i].numIndices, a->GetMeshHeader()->meshes[i].numIndices);
    }
    ASSERT_EQ(a->GetSkin() == nullptr, b->GetSkin() == nullptr);
    ExpectSameUserData(a->UserData(), b->UserData());
    if (Skin* sa = a->GetSkin()) {
        Skin* sb = b->GetSkin();
        EXPECT_EQ(sa->GetNumBones(), sb->GetNumBones());
        EXPECT_EQ(sa->UsedBones(), sb->UsedBones());
        EXPECT_EQ(sa->GetMaxWeightsPerVertex(), sb->GetMaxWeightsPerVertex());
        // Sizes are in bytes: 4 of bone indices and 16 of weights for each vertex, and 64 for each
        // bone's matrix.
        EXPECT_EQ(std::memcmp(sa->GetVertexBoneIndices(), sb->GetVertexBoneIndices(), n * 4), 0);
        EXPECT_EQ(std::memcmp(sa->GetVertexBoneWeights(), sb->GetVertexBoneWeights(), n * 16), 0);
        EXPECT_EQ(std::memcmp(sa->GetSkinToBoneMatrices(), sb->GetSkinToBoneMatrices(), sa->GetNumBones() * 64), 0);
        ASSERT_EQ(sa->GetNumBatches(), sb->GetNumBatches());
        for (int i = 0; i < sa->GetNumBatches(); ++i) {
            const SkinBatch ba = *sa->GetBatch(i), bb = *sb->GetBatch(i);
            // Copying the bone lists into vectors compares length and content in one step, as the
            // batches hold plain pointers.
            EXPECT_EQ(std::vector<uint8_t>(ba.bones, ba.bones + ba.numBones),
                      std::vector<uint8_t>(bb.bones, bb.bones + bb.numBones));
            EXPECT_EQ(ba.firstMesh, bb.firstMesh);
            EXPECT_EQ(ba.numMeshes, bb.numMeshes);
        }
    }
}

// The numbers must come back exactly, so floats are compared with EXPECT_EQ and not with a
// tolerance.
void ExpectSameEmitter(EmitterProps& a, EmitterProps& b) {
    EXPECT_EQ(a.flags, b.flags);
    EXPECT_EQ(a.maxParticles, b.maxParticles);
    EXPECT_EQ(a.shape, b.shape);
    EXPECT_EQ(a.extent, b.extent);
    EXPECT_EQ(a.rate, b.rate);
    EXPECT_EQ(a.rateVariance, b.rateVariance);
    EXPECT_EQ(a.life, b.life);
    EXPECT_EQ(a.lifeVariance, b.lifeVariance);
    EXPECT_EQ(a.direction, b.direction);
    EXPECT_EQ(a.coneAngle, b.coneAngle);
    EXPECT_EQ(a.speed, b.speed);
    EXPECT_EQ(a.speedVariance, b.speedVariance);
    EXPECT_EQ(a.gravity, b.gravity);
    EXPECT_EQ(a.colourStart, b.colourStart);
    EXPECT_EQ(a.colourEnd, b.colourEnd);
    EXPECT_EQ(a.sizeStart, b.sizeStart);
    EXPECT_EQ(a.sizeEnd, b.sizeEnd);
    EXPECT_EQ(a.texture, b.texture);
    EXPECT_EQ(a.srcBlend, b.srcBlend);
    EXPECT_EQ(a.dstBlend, b.dstBlend);
    EXPECT_EQ(a.hasRandomSeed, b.hasRandomSeed);
    EXPECT_EQ(a.randomSeed, b.randomSeed);
    EXPECT_EQ(a.pointSprites, b.pointSprites);
}

// Walks both clumps in step and turns every link between objects into an index before comparing
// it. Frames come first, since the hierarchy nodes and the atomics refer to them.
void ExpectSameClump(Clump* a, Clump* b) {
    const std::vector<Frame*> fa = FramesOf(a), fb = FramesOf(b);
    ASSERT_EQ(fa.size(), fb.size());
    for (size_t i = 0; i < fa.size(); ++i) {
        SCOPED_TRACE("frame " + std::to_string(i));
        EXPECT_EQ(IndexOf(fa, fa[i]->GetParent()), IndexOf(fb, fb[i]->GetParent()));
        EXPECT_EQ(fa[i]->GetName(), fb[i]->GetName());
        EXPECT_EQ(fa[i]->GetHAnimNodeID(), fb[i]->GetHAnimNodeID());
        ExpectSameMatrix(*fa[i]->GetMatrix(), *fb[i]->GetMatrix());
        ExpectSameUserData(fa[i]->UserData(), fb[i]->UserData());
        HAnimHierarchy *ha = fa[i]->GetHAnimHierarchy(), *hb = fb[i]->GetHAnimHierarchy();
        // Asserted, because the block below uses both pointers once the first is known to be set.
        ASSERT_EQ(ha == nullptr, hb == nullptr);
        if (ha != nullptr) {
            EXPECT_EQ(ha->Flags(), hb->Flags());
            EXPECT_EQ(ha->MaxKeyFrameSize(), hb->MaxKeyFrameSize());
            ASSERT_EQ(ha->NumNodes(), hb->NumNodes());
            for (int n = 0; n < ha->NumNodes(); ++n) {
                EXPECT_EQ(ha->Nodes()[n].nodeID, hb->Nodes()[n].nodeID);
                EXPECT_EQ(ha->Nodes()[n].nodeIndex, hb->Nodes()[n].nodeIndex);
                EXPECT_EQ(ha->Nodes()[n].flags, hb->Nodes()[n].flags);
                // A node that has no frame attached gives -1, so it must be unattached in both
                // clumps.
                EXPECT_EQ(IndexOf(fa, ha->Nodes()[n].frame), IndexOf(fb, hb->Nodes()[n].frame));
            }
        }
    }
    ASSERT_EQ(a->GetNumAtomics(), b->GetNumAtomics());
    // Maps each geometry of a to the one that stands at the same place in b, to tell shared
    // geometry from equal copies.
    std::map<Geometry*, Geometry*> geometries;
    for (int i = 0; i < a->GetNumAtomics(); ++i) {
        SCOPED_TRACE("atomic " + std::to_string(i));
        Atomic *aa = a->Atomics()[i], *ab = b->Atomics()[i];
        EXPECT_EQ(IndexOf(fa, aa->GetFrame()), IndexOf(fb, ab->GetFrame()));
        EXPECT_EQ(aa->GetFlags(), ab->GetFlags());
        EXPECT_EQ(aa->GetPipeline() == Pipeline::GetSkinPipeline(), ab->GetPipeline() == Pipeline::GetSkinPipeline());
        // Shared geometry stays shared.
        auto [it, added] = geometries.emplace(aa->GetGeometry(), ab->GetGeometry());
        // When the geometry was seen before, emplace keeps the old entry, so this fails if the
        // reader made a second copy. In the sample, atomics 1 and 2 share a geometry: the second
        // visit finds the entry of the first and the full comparison runs once.
        EXPECT_EQ(it->second, ab->GetGeometry());
        if (added) ExpectSameGeometry(aa->GetGeometry(), ab->GetGeometry());
        // The particle data must be there in both or in neither before the emitters are counted.
        ASSERT_EQ(aa->GetParticleData() == nullptr, ab->GetParticleData() == nullptr);
        if (aa->GetParticleData() != nullptr) {
            ASSERT_EQ(aa->GetParticleData()->emitters.size(), ab->GetParticleData()->emitters.size());
            for (size_t e = 0; e < aa->GetParticleData()->emitters.size(); ++e) {
                ExpectSameEmitter(aa->GetParticleData()->emitters[e]->Props(),
                                  ab->GetParticleData()->emitters[e]->Props());
            }
        }
    }
}

// The full round trip: build, write, read, compare and write again. The second write has to match
// byte for byte, which also covers fields the comparison helpers don't look at.
TEST_F(KitModels, WhatTheWriterWritesTheReaderGivesBack) {
    Clump* original = Testing::MakeSampleClump();
    // The first geometry morphs: a second target raised by 50, there and back.
    Geometry* morphing = original->Atomics()[0]->GetGeometry();
    morphing->Lock(GEO_LOCK_VERTICES);
    // Must return 1, the index of the new target that the lines below change.
    ASSERT_EQ(morphing->AddMorphTargets(1), 1);
    for (int v = 0; v < morphing->GetNumVertices(); ++v) morphing->GetMorphTarget(1)->positions[v].z += 50.0f;
    morphing->Unlock();
    ASSERT_NE(MorphGeometryCreateInterpolators(morphing, 2), nullptr);
    // The arguments are the interpolator, its start target, its end target and its time: the first
    // goes from target 0 to 1 in 0.5, the second back from 1 to 0 in 1.5.
    ASSERT_NE(MorphGeometrySetInterpolator(morphing, 0, 0, 1, 0.5f), nullptr);
    ASSERT_NE(MorphGeometrySetInterpolator(morphing, 1, 1, 0, 1.5f), nullptr);
    const std::vector<uint8_t> bytes = Writer::WriteModel(original);
    Clump* read = ReadBytes(bytes);
    ASSERT_NE(read, nullptr) << GetLastErrorMessage();
    ExpectSameClump(original, read);
    Geometry* morphed = read->Atomics()[0]->GetGeometry();
    // ExpectSameGeometry stops at target 0, so the second target and the interpolators are checked
    // from here on.
    ASSERT_EQ(morphed->GetNumMorphTargets(), 2);
    for (int v = 0; v < morphed->GetNumVertices(); ++v) {
        EXPECT_EQ(morphed->GetMorphTarget(1)->positions[v].z, morphing->GetMorphTarget(1)->positions[v].z);
    }
    EXPECT_NEAR(morphed->GetMorphTarget(1)->boundingSphere.center.z,
                morphing->GetMorphTarget(1)->boundingSphere.center.z, 1e-4f);
    ASSERT_EQ(morphed->MorphInterpolators().size(), 2u);
    EXPECT_EQ(morphed->MorphInterpolators()[1].startTarget, 1);
    EXPECT_EQ(morphed->MorphInterpolators()[1].time, 1.5f);
    // Skinned atomics get the clump's hierarchy; particle atomics their data.
    Atomic* skinned = read->Atomics()[1];
    ASSERT_NE(skinned->GetSkin(), nullptr);
    // The skinned atomic must point at the very hierarchy of the clump's root frame, not at an
    // equal one.
    EXPECT_EQ(skinned->GetHAnimHierarchy(), read->GetFrame()->GetHAnimHierarchy());
    // An atomic without emitters must not be given empty particle data.
    EXPECT_EQ(AtomicGetParticleData(read->Atomics()[0]), nullptr);
    ASSERT_NE(AtomicGetParticleData(read->Atomics()[2]), nullptr);
    // The tank takes its size from the emitter's particle limit, which is 64 in the sample.
    EXPECT_EQ(read->Atomics()[2]->GetParticleData()->emitters[0]->GetTank()->GetMaxParticles(), 64);
    // Writing the read model again gives the same bytes.
    EXPECT_EQ(Writer::WriteModel(read), bytes);
    Clump::Destroy(read);
    Clump::Destroy(original);
}

// Three facts in one model: a stored sphere is taken as it is, a sphere left out is computed from
// the vertices, and a chunk with an unknown id does not stop the reader.
TEST_F(KitModels, MissingSpheresAreRecomputedAndUnknownChunksSkipped) {
    Clump* original = Testing::MakeSampleClump();
    Geometry* wall = original->Atomics()[0]->GetGeometry();
    // A copy, taken before the next line overwrites the sphere in the geometry.
    const Sphere computed = wall->GetMorphTarget(0)->boundingSphere;
    // A sphere that could not come from the vertices. Reading back a radius of 1000 proves that
    // the reader kept the stored value.
    wall->GetMorphTarget(0)->boundingSphere = Sphere{{1, 2, 3}, 1000};
    Writer::ChunkWriter unknown;
    // A chunk with eight bytes of content, which the reader has to step over to reach what
    // follows.
    unknown.Begin(Gfx::FourCC('X', 'T', 'R', 'A')).U32(7).U32(8).End();
    Writer::ModelWriteOptions options;
    options.extraClumpChunks = unknown.Bytes();
    Clump* kept = ReadBytes(Writer::WriteModel(original, options));
    ASSERT_NE(kept, nullptr) << GetLastErrorMessage();
    EXPECT_EQ(kept->Atomics()[0]->GetGeometry()->GetMorphTarget(0)->boundingSphere.radius, 1000);
    // The extra chunk stays in the options, so the second read also has to skip it.
    options.boundingSpheres = false;
    Clump* recomputed = ReadBytes(Writer::WriteModel(original, options));
    ASSERT_NE(recomputed, nullptr);
    // A reference into the recomputed clump, so it may only be used until that clump is destroyed
    // below.
    const Sphere& s = recomputed->Atomics()[0]->GetGeometry()->GetMorphTarget(0)->boundingSphere;
    EXPECT_EQ(s.center, computed.center);
    EXPECT_FLOAT_EQ(s.radius, computed.radius);
    Clump::Destroy(kept);
    Clump::Destroy(recomputed);
    Clump::Destroy(original);
}

TEST_F(KitModels, ModelsReadFromFilesThroughTheDefaultFileSystem) {
    // Chunks before the clump are skipped by FindChunk; the reader also finds
    // the clump itself when handed a stream that stands before it.
    Writer::ChunkWriter w;
    // Puts a small chunk of another kind before the clump, so that the stream does not begin with
    // the model.
    w.Begin(0x1B).U32(1).End();
    const std::vector<uint8_t> model = Testing::SampleModelBytes();
    w.Bytes(model.data(), model.size());
    files.Set("Graphics\\Models\\sample.dff", w.Take());
    // The second argument chooses the direction: false opens for reading, true, as further down,
    // for writing.
    Stream* s = Stream::OpenFile("Graphics\\Models\\sample.dff", false);
    ASSERT_NE(s, nullptr);
    // Called without FindChunk, unlike ReadBytes, to show that the reader gets past the leading
    // chunk by itself.
    Clump* clump = Clump::StreamRead(s);
    s->Close();
    ASSERT_NE(clump, nullptr) << GetLastErrorMessage();
    EXPECT_EQ(clump->GetNumAtomics(), 3);
    // Writing through a file stream.
    s = Stream::OpenFile("copy.dff", true);
    ASSERT_TRUE(clump->StreamWrite(s));
    // Closed before the file's bytes are fetched for the comparison.
    s->Close();
    // The copy must equal the model alone: the chunk that stood before the clump is not part of it
    // and isn't written.
    EXPECT_EQ(files.Bytes("copy.dff"), model);
    Clump::Destroy(clump);
}

TEST_F(KitModels, TexturesAreReadThroughTheCallbacksAndKeepTheirNamesWhenMissing) {
    // Static because the callback captures nothing and could not reach an ordinary local. It is
    // cleared next, so that running the test again in one process starts from an empty list.
    static std::vector<std::string> asked;
    asked.clear();
    // Records every name it is asked for and supplies only "wall", as a texture with neither
    // raster nor name.
    Texture::SetReadCallBack([](const char* name, const char*) -> Texture* {
        asked.push_back(name);
        if (std::string(name) != "wall") return nullptr;
        return Texture::Create(nullptr);
    });
    Clump* clump = ReadBytes(Testing::SampleModelBytes());
    ASSERT_NE(clump, nullptr);
    // The emitter's particle texture is read too.
    EXPECT_EQ(asked, (std::vector<std::string>{"wall", "water", "detail", "settler", "spark"}));
    Material* stone = clump->Atomics()[0]->GetGeometry()->GetMaterial(0);
    // The callback's texture had no name and no modes set, so the name, the filter and the
    // addressing checked here have to be filled in by the reader.
    EXPECT_STREQ(stone->GetTexture()->GetName(), "wall");
    EXPECT_EQ(stone->GetTexture()->GetFilterMode(), 6);
    EXPECT_EQ(stone->GetTexture()->GetAddressingU(), 3);
    Material* water = clump->Atomics()[0]->GetGeometry()->GetMaterial(1);
    // A texture that was not found is still there under its name, only without a raster. This is
    // what lets such a model be written again without losing names.
    EXPECT_STREQ(water->GetTexture()->GetName(), "water");
    EXPECT_EQ(water->GetTexture()->GetRaster(), nullptr);
    // A second model finds the texture of the first by name.
    Clump* again = ReadBytes(Testing::SampleModelBytes());
    // The same pointer, not just the same name. The first clump has to be alive here, because
    // stone belongs to it.
    EXPECT_EQ(again->Atomics()[0]->GetGeometry()->GetMaterial(0)->GetTexture(), stone->GetTexture());
    // Five names for the first model and four for the second make nine.
    EXPECT_EQ(asked.size(), 9u);  // "wall" was found; the missing ones were asked for again
    Clump::Destroy(again);
    Clump::Destroy(clump);
}

}  // namespace
