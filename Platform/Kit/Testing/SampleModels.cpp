/*
 * Builds whole clumps in code from the kit's scene objects, and turns one into file bytes with the
 * model writer. Both builders fill their geometries between Lock and Unlock, tie them to frames
 * through atomics and add those to a clump that the caller must destroy. Local handles to
 * textures, materials and geometries are destroyed once a holder has them, which relies on the
 * holder keeping its own reference.
 */
#include "Platform/Kit/Testing/SampleModels.h"

#include <algorithm>
#include <cmath>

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
#include "Platform/Kit/Writer/ModelWriter.h"

namespace Platform::Kit::Testing {

namespace {

// Sets only names and sampling state, with a null raster. The caller owns the returned handle and
// destroys it after giving the texture to a material.
Texture* SampleTexture(const char* name, const char* mask, int filter, int u, int v) {
    Texture* t = Texture::Create(nullptr);
    t->SetName(name)->SetMaskName(mask)->SetFilterMode(filter)->SetAddressingU(u)->SetAddressingV(v);
    return t;
}

// The position is relative to the parent, and Replace discards whatever the new frame's matrix
// held. Body at z 50 and Flag at z 200 therefore put Flag at z 250 in the clump.
Frame* SampleFrame(const char* name, int32_t node, Frame* parent, const Vec3& pos) {
    Frame* f = Frame::Create();
    f->SetName(name);
    f->SetHAnimNodeID(node);
    f->Translate(pos, Combine::Replace);
    if (parent != nullptr) parent->AddChild(f);
    return f;
}

}  // namespace

Clump* MakeSampleClump() {
    Clump* clump = Clump::Create();
    Frame* root = SampleFrame("Root", -1, nullptr, {0, 0, 0});
    Frame* body = SampleFrame("Body", 5, root, {0, 0, 50});
    Frame* flag = SampleFrame("Flag", 120, body, {10, 0, 200});
    // PreConcat turns the flag in its own space, before the translation, so its position stays
    // (10, 0, 200).
    flag->Rotate({0, 0, 1}, 30, Combine::PreConcat);
    clump->SetFrame(root);
    // Add returns the index of the new entry, and its values are filled in afterwards. The count
    // given to Add has to match the number of values stored, here two strings.
    const int index = flag->UserData().Add("3dsmax User Properties", UserDataFormat::String, 2);
    flag->UserData().Get(index)->strings = {"effect=SimpleObject", "alphablendmode = onepass"};
    const int reals = body->UserData().Add("weights", UserDataFormat::Real, 2);
    body->UserData().Get(reals)->reals = {0.5f, -2.25f};
    // These ids match the node IDs given to Body and Flag above; the root itself has -1 and is not
    // a node of the hierarchy.
    const int32_t ids[2] = {5, 120};
    const uint32_t nodeFlags[2] = {HANIMNODE_PUSH, HANIMNODE_POP};
    root->SetHAnimHierarchy(HAnimHierarchy::Create(2, nodeFlags, ids, HANIM_UPDATEMODELLINGMATRICES, 36));
    root->GetHAnimHierarchy()->Attach();

    // A prelit box side: 4 vertices, 2 triangles, 2 materials.
    Geometry* wall = Geometry::Create(4, 2, GEO_NORMALS | GEO_PRELIT | GEO_TEXTURED, 2);
    wall->Lock(GEO_LOCK_ALL);
    const Vec3 corners[4] = {{-100, 0, 0}, {100, 0, 0}, {-100, 0, 300}, {100, 0, 300}};
    // The bits of v give the corner: v & 1 picks left or right and v >> 1 bottom or top, so vertex
    // 2 gets (0, 1). The second set is four times as large, giving (0, 4) there, which lets a
    // reader tell the two sets apart. The red values 0, 60, 120 and 180 differ for each vertex and
    // fit in a byte.
    for (int v = 0; v < 4; ++v) {
        wall->GetMorphTarget(0)->positions[v] = corners[v];
        wall->GetMorphTarget(0)->normals[v] = {0, -1, 0};
        wall->GetPreLightColors()[v] = RGBA{static_cast<uint8_t>(60 * v), 128, 255, 255};
        wall->GetTexCoords(0)[v] = {float(v & 1), float(v >> 1)};
        wall->GetTexCoords(1)[v] = {float(v & 1) * 4, float(v >> 1) * 4};
    }
    Material* stone = Material::Create();
    stone->SetColor({200, 190, 180, 255});
    Texture* t = SampleTexture("wall", "wallmask", 6, 3, 1);
    stone->SetTexture(t);
    Texture::Destroy(t);
    Material* water = Material::Create();
    water->SetColor({30, 60, 200, 128});
    water->SetEffectType(MatFXType::UVTransformDual);
    t = SampleTexture("water", "", 2, 1, 1);
    water->SetTexture(t);
    Texture::Destroy(t);
    t = SampleTexture("detail", "", 2, 1, 1);
    water->SetEffectTexture(1, t);
    Texture::Destroy(t);
    // The two slots pair an animation name with the numbers 0 and 1.
    water->UVAnimSlots().push_back(UVAnimSlot{"flow", 0});
    water->UVAnimSlots().push_back(UVAnimSlot{"ripple", 1});
    Triangle* tri = wall->GetTriangles();
    // Both triangles wind so that their face direction is -y, in agreement with the vertex
    // normals: the edges 0-1 and 0-2 are (200, 0, 0) and (0, 0, 300), whose cross product points
    // to -y.
    wall->TriangleSetVertexIndices(&tri[0], 0, 1, 2)->TriangleSetMaterial(&tri[0], stone);
    wall->TriangleSetVertexIndices(&tri[1], 2, 1, 3)->TriangleSetMaterial(&tri[1], water);
    wall->Unlock();
    Material::Destroy(stone);
    Material::Destroy(water);
    const int gi = wall->UserData().Add("lod", UserDataFormat::Int, 1);
    wall->UserData().Get(gi)->ints = {3};

    // A skinned strip: 3 vertices on two bones.
    Geometry* strip = Geometry::Create(3, 1, GEO_NORMALS | GEO_TEXTURED, 1);
    strip->Lock(GEO_LOCK_ALL);
    strip->GetMorphTarget(0)->positions[1] = {0, 0, 100};
    strip->GetMorphTarget(0)->positions[2] = {50, 0, 100};
    Material* skinMaterial = Material::Create();
    t = SampleTexture("settler", "", 6, 1, 1);
    skinMaterial->SetTexture(t);
    Texture::Destroy(t);
    strip->TriangleSetVertexIndices(strip->GetTriangles(), 0, 1, 2)->TriangleSetMaterial(strip->GetTriangles(), skinMaterial);
    strip->Unlock();
    Material::Destroy(skinMaterial);
    Skin* skin = Skin::Create(3, 2);
    // Four entries per vertex, in the same order in both arrays, with unused ones at weight 0.
    // Vertex 0 follows bone 0 by 0.75 and bone 1 by 0.25; vertex 1 follows bone 1 alone. The
    // weights of each vertex add up to 1.
    const uint8_t indices[12] = {0, 1, 0, 0, 1, 0, 0, 0, 1, 1, 0, 0};
    const float weights[12] = {0.75f, 0.25f, 0, 0, 1, 0, 0, 0, 0.5f, 0.5f, 0, 0};
    for (int i = 0; i < 12; ++i) {
        skin->VertexBoneIndicesWritable()[i] = indices[i];
        skin->VertexBoneWeightsWritable()[i] = weights[i];
    }
    // The z translation of bone 1 takes off 100, the height of strip vertices 1 and 2, so they lie
    // at z 0 in that bone's space.
    skin->SkinToBoneMatricesWritable()[1].m[3][2] = -100;
    skin->SetUsedBones({0, 1});
    // No vertex above has more than two non-zero weights; raise this together with the table.
    skin->SetMaxWeightsPerVertex(2);
    skin->AddBatch({0, 1}, 0, 1);
    strip->SetSkin(skin);

    Atomic* a = Atomic::Create();
    a->SetGeometry(wall, 0)->SetFrame(body)->SetFlags(ATOMIC_RENDER | ATOMIC_COLLISIONTEST);
    clump->AddAtomic(a);
    Atomic* s = Atomic::Create();
    s->SetGeometry(strip, 0)->SetFrame(body)->SetFlags(ATOMIC_RENDER)->SetPipeline(Pipeline::GetSkinPipeline());
    s->SetHAnimHierarchy(root->GetHAnimHierarchy());
    clump->AddAtomic(s);
    Atomic* p = Atomic::Create();
    // This atomic shares the strip with the skinned one, so the local geometry handles are
    // destroyed only after all three atomics are set up.
    p->SetGeometry(strip, 0)->SetFrame(flag)->SetFlags(ATOMIC_RENDER | 0x08);
    EmitterProps props;
    props.flags = EMITTER_EMIT | EMITTER_LOOP;
    props.maxParticles = 64;
    props.shape = EMITTER_SHAPE_BOX;
    props.extent = {5, 5, 1};
    props.rate = 20;
    props.rateVariance = 2;
    props.life = 1.5f;
    props.lifeVariance = 0.25f;
    props.direction = {0, 0, 1};
    props.coneAngle = 15;
    props.speed = 40;
    props.speedVariance = 5;
    props.gravity = {0, 0, -9.8f};
    // Particles grow from 4 to 12 while their alpha falls from 255 to 0.
    props.colourStart = {255, 200, 50, 255};
    props.colourEnd = {80, 20, 0, 0};
    props.sizeStart = 4;
    props.sizeEnd = 12;
    props.texture = "spark";
    props.srcBlend = 5;
    props.dstBlend = 2;
    // A fixed seed keeps the sample the same from one call to the next.
    props.hasRandomSeed = true;
    props.randomSeed = 12345;
    props.pointSprites = true;
    // Both objects are handed over to their holders; nothing here deletes them.
    p->SetParticleData(new ParticleData);
    p->GetParticleData()->emitters.emplace_back(new Emitter(props));
    clump->AddAtomic(p);
    Geometry::Destroy(wall);
    Geometry::Destroy(strip);
    return clump;
}

std::vector<uint8_t> SampleModelBytes() {
    Clump* clump = MakeSampleClump();
    // The bytes stand on their own, so the clump can go before they are returned.
    std::vector<uint8_t> bytes = Writer::WriteModel(clump);
    Clump::Destroy(clump);
    return bytes;
}

Clump* MakeGridClump(int vertices) {
    // The root is cut to a whole number: 1000 vertices give side 31, so 961 vertices, 30 x 30
    // cells and 1800 triangles. The minimum of 2 leaves at least one cell, which also keeps the
    // divisions by cells below from dividing by zero.
    const int side = std::max(2, static_cast<int>(std::sqrt(static_cast<double>(vertices))));
    const int cells = side - 1;
    Geometry* g = Geometry::Create(side * side, cells * cells * 2, GEO_NORMALS | GEO_PRELIT | GEO_TEXTURED, 1);
    if (g == nullptr) return nullptr;
    g->Lock(GEO_LOCK_ALL);
    for (int y = 0; y < side; ++y) {
        for (int x = 0; x < side; ++x) {
            const int v = y * side + x;
            // Heights repeat within 0 to 49 to make the grid uneven: x 9, y 2 gives (63 + 6) % 50
            // = 19.
            g->GetMorphTarget(0)->positions[v] = {x * 100.0f, y * 100.0f, float((x * 7 + y * 3) % 50)};
            g->GetMorphTarget(0)->normals[v] = {0, 0, 1};
            g->GetPreLightColors()[v] = RGBA{uint8_t(x), uint8_t(y), 128, 255};
            g->GetTexCoords(0)[v] = {x / float(cells), y / float(cells)};
        }
    }
    Material* m = Material::Create();
    Triangle* t = g->GetTriangles();
    for (int y = 0; y < cells; ++y) {
        for (int x = 0; x < cells; ++x) {
            // c is the cell's lowest corner. With side 31, cell (2, 1) has c = 33 and gives
            // triangles (33, 34, 64) and (34, 65, 64), both wound to face +z like the normals.
            // Indices are 16 bits wide; side 256 uses them up, its last vertex being 65535.
            const uint16_t c = static_cast<uint16_t>(y * side + x);
            Triangle* a = t++;
            Triangle* b = t++;
            g->TriangleSetVertexIndices(a, c, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(c + side));
            g->TriangleSetVertexIndices(b, static_cast<uint16_t>(c + 1), static_cast<uint16_t>(c + side + 1),
                                        static_cast<uint16_t>(c + side));
            g->TriangleSetMaterial(a, m);
            g->TriangleSetMaterial(b, m);
        }
    }
    g->Unlock();
    Material::Destroy(m);
    Clump* clump = Clump::Create();
    Frame* frame = Frame::Create();
    frame->SetName("Grid");
    clump->SetFrame(frame);
    Atomic* a = Atomic::Create();
    a->SetGeometry(g, 0)->SetFrame(frame);
    clump->AddAtomic(a);
    Geometry::Destroy(g);
    return clump;
}

}  // namespace Platform::Kit::Testing
