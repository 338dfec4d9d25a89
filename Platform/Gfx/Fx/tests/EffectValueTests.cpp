// Descriptions, handles, values, the pool, clones and parameter blocks.

#include <cstring>
#include <functional>

#include "Platform/Gfx/Fx/tests/FxTestSupport.h"

namespace Platform::Gfx::Fx::Testing {
namespace {

// Each test gets a new fixture object and compiles kValueEffect again, so values set in one test
// can't reach the next.
class ValueTest : public FxTest {
public:
    void SetUp() override {
        // The base SetUp creates the device that Make compiles on, so it has to run first.
        FxTest::SetUp();
        effect = Make(kValueEffect);
        // A fatal failure in SetUp makes gtest skip the test body, which is why the tests use
        // effect without checking it.
        ASSERT_TRUE(effect);
    }
    // Looks the name up among the top-level parameters of effect on each call. A misspelt name
    // gives a null handle, which the setters refuse with ERR_INVALIDCALL. The handle belongs to
    // effect and is no use on a clone or another effect.
    Handle P(const char* name) { return effect->GetParameterByName(nullptr, name); }

    ComPtr<IEffect> effect;
};

// Row i of the table is checked against GetParameter(nullptr, i), so the rows must stay in the
// order in which the effect lists its parameters.
TEST_F(ValueTest, DescriptionsCountAndDescribeEveryParameter) {
    EffectDesc desc{};
    ASSERT_EQ(effect->GetDesc(&desc), S_OK);
    EXPECT_EQ(desc.Parameters, 9u);
    EXPECT_EQ(desc.Techniques, 2u);
    EXPECT_EQ(desc.Functions, 0u);

    // For numeric rows, bytes is rows x columns x 4, times the element count for an array: World
    // is 4 x 4 x 4 = 64 and Bones is 1 x 4 x 4 x 6 = 96. Elements is 0 for a parameter that is not
    // an array, and textures and strings report 0 bytes.
    const struct {
        const char* name;
        const char* semantic;
        uint32_t cls, type, rows, columns, elements, annotations, flags, bytes;
    } cases[] = {
        {"ViewProjection", "VIEWPROJECTION", PC_MATRIX_ROWS, PT_FLOAT, 4, 4, 0, 0, PARAMETER_SHARED, 64},
        {"World", "WORLD", PC_MATRIX_ROWS, PT_FLOAT, 4, 4, 0, 4, 0, 64},
        {"LightDir", "LIGHT_DIRECT_DIR_0", PC_VECTOR, PT_FLOAT, 1, 3, 0, 0, 0, 12},
        {"Bones", "BONES", PC_VECTOR, PT_FLOAT, 1, 4, 6, 0, 0, 96},
        {"FogEnd", "FogEnd", PC_SCALAR, PT_FLOAT, 1, 1, 0, 0, 0, 4},
        {"Count", nullptr, PC_SCALAR, PT_INT, 1, 1, 0, 0, 0, 4},
        {"Enabled", nullptr, PC_SCALAR, PT_BOOL, 1, 1, 0, 0, 0, 4},
        {"Diffuse0", "DIFFUSE0", PC_OBJECT, PT_TEXTURE, 1, 1, 0, 0, 0, 0},
        {"EffectProperty_FallbackEffect", nullptr, PC_OBJECT, PT_STRING, 1, 1, 0, 0, 0, 0},
    };
    for (uint32_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        ParameterDesc d{};
        // Fatal on failure, because the checks below would otherwise compare a description that
        // was not filled in.
        ASSERT_EQ(effect->GetParameterDesc(effect->GetParameter(nullptr, i), &d), S_OK) << c.name;
        EXPECT_STREQ(d.Name, c.name);
        // A parameter without a semantic must report a null pointer, not an empty string.
        if (c.semantic == nullptr) {
            EXPECT_EQ(d.Semantic, nullptr) << c.name;
        } else {
            EXPECT_STREQ(d.Semantic, c.semantic);
        }
        EXPECT_EQ(d.Class, c.cls) << c.name;
        EXPECT_EQ(d.Type, c.type) << c.name;
        EXPECT_EQ(d.Rows, c.rows) << c.name;
        EXPECT_EQ(d.Columns, c.columns) << c.name;
        EXPECT_EQ(d.Elements, c.elements) << c.name;
        EXPECT_EQ(d.Annotations, c.annotations) << c.name;
        EXPECT_EQ(d.Flags, c.flags) << c.name;
        EXPECT_EQ(d.Bytes, c.bytes) << c.name;
    }
    ParameterDesc element{};
    // An element describes itself as a plain vector: no elements of its own, and 96 / 6 = 16
    // bytes.
    ASSERT_EQ(effect->GetParameterDesc(effect->GetParameterElement(P("Bones"), 5), &element), S_OK);
    EXPECT_EQ(element.Elements, 0u);
    EXPECT_EQ(element.Bytes, 16u);
    // Nine parameters take indices 0 to 8, so 9 is the first one past the end and gives null.
    EXPECT_EQ(effect->GetParameter(nullptr, 9), nullptr);
}

TEST_F(ValueTest, HandlesByIndexNameSemanticElementAndAnnotations) {
    // Semantics match without regard to case: the effect spells these two VIEWPROJECTION and
    // FogEnd.
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "viewprojection"), P("ViewProjection"));
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "FOGEND"), P("FogEnd"));
    EXPECT_EQ(effect->GetParameterBySemantic(nullptr, "NOSUCH"), nullptr);
    EXPECT_EQ(effect->GetParameterByName(nullptr, "world"), nullptr);  // names keep their case
    EXPECT_NE(effect->GetParameterElement(P("Bones"), 5), nullptr);
    // Bones has six elements, so 5 is the last valid index.
    EXPECT_EQ(effect->GetParameterElement(P("Bones"), 6), nullptr);
    // World is not an array, so even element 0 does not exist.
    EXPECT_EQ(effect->GetParameterElement(P("World"), 0), nullptr);

    const Handle main = effect->GetTechniqueByName("Main");
    EXPECT_EQ(effect->GetTechnique(0), main);
    EXPECT_EQ(effect->GetTechnique(2), nullptr);
    TechniqueDesc t{};
    ASSERT_EQ(effect->GetTechniqueDesc(main, &t), S_OK);
    EXPECT_STREQ(t.Name, "Main");
    EXPECT_EQ(t.Passes, 2u);
    EXPECT_EQ(t.Annotations, 1u);
    EXPECT_EQ(effect->GetPassByName(main, "P1"), effect->GetPass(main, 1));
    EXPECT_EQ(effect->GetPass(main, 2), nullptr);
    PassDesc p{};
    ASSERT_EQ(effect->GetPassDesc(effect->GetPass(main, 0), &p), S_OK);
    EXPECT_STREQ(p.Name, "P0");
    EXPECT_EQ(p.Annotations, 1u);
    // P0 has no vertex program, and the description says so with a null pointer.
    EXPECT_EQ(p.VertexProgram, nullptr);

    const char* text = nullptr;
    // Annotation handles go through the same typed getters as parameters, whether they hang on a
    // technique, a pass or a parameter.
    ASSERT_EQ(effect->GetString(effect->GetAnnotationByName(main, "option"), &text), S_OK);
    EXPECT_STREQ(text, "+High");
    // Starts at -1 because the expected value is 0; a getter that succeeded without writing would
    // otherwise go unnoticed.
    int32_t index = -1;
    EXPECT_EQ(effect->GetInt(effect->GetAnnotation(effect->GetPass(main, 0), 0), &index), S_OK);
    EXPECT_EQ(index, 0);
    const Handle world = P("World");
    EXPECT_EQ(effect->GetString(effect->GetAnnotation(world, 0), &text), S_OK);
    EXPECT_STREQ(text, "World");
    int32_t order = 0;
    bool hidden = false;
    float scale = 0;
    EXPECT_EQ(effect->GetInt(effect->GetAnnotationByName(world, "Order"), &order), S_OK);
    EXPECT_EQ(effect->GetBool(effect->GetAnnotationByName(world, "Hidden"), &hidden), S_OK);
    EXPECT_EQ(effect->GetFloat(effect->GetAnnotationByName(world, "Scale"), &scale), S_OK);
    EXPECT_EQ(order, 3);
    EXPECT_TRUE(hidden);
    EXPECT_EQ(scale, 2.5f);
    // World has four annotations, so index 4 is one past the last.
    EXPECT_EQ(effect->GetAnnotation(world, 4), nullptr);
    EXPECT_EQ(effect->GetAnnotationByName(world, "Missing"), nullptr);
    ParameterDesc a{};
    ASSERT_EQ(effect->GetParameterDesc(effect->GetAnnotationByName(world, "Order"), &a), S_OK);
    // An annotation can be described like a parameter and carries its own flag, but it is
    // read-only: the set below is refused.
    EXPECT_EQ(a.Flags, PARAMETER_ANNOTATION);
    EXPECT_EQ(effect->SetInt(effect->GetAnnotationByName(world, "Order"), 4), ERR_INVALIDCALL);
}

TEST_F(ValueTest, NullAndForeignHandlesAreRefused) {
    // Must stay alive for the whole test, since foreign is one of its handles and its value is
    // read again after the loop.
    const ComPtr<IEffect> other = Make(kValueEffect);
    const Handle foreign = other->GetParameterByName(nullptr, "FogEnd");
    const uint64_t stray[4] = {};
    // Four ways to be wrong: null, a live handle of another effect, an address that no effect
    // handed out, and an address one byte into a real handle. A check for null alone would catch
    // just the first.
    const Handle strays[] = {nullptr, foreign, reinterpret_cast<Handle>(&stray[1]),
                             reinterpret_cast<Handle>(reinterpret_cast<const char*>(P("FogEnd")) + 1)};
    // Each handle is tried as a parameter, a technique and a parameter block. Calls that return a
    // Result give ERR_INVALIDCALL, those that return a handle give null, and IsParameterUsed
    // answers false.
    for (const Handle h : strays) {
        float f = 0;
        ParameterDesc d{};
        EXPECT_EQ(effect->SetFloat(h, 1.0f), ERR_INVALIDCALL);
        EXPECT_EQ(effect->GetFloat(h, &f), ERR_INVALIDCALL);
        EXPECT_EQ(effect->GetParameterDesc(h, &d), ERR_INVALIDCALL);
        EXPECT_EQ(effect->SetTechnique(h), ERR_INVALIDCALL);
        EXPECT_EQ(effect->ValidateTechnique(h), ERR_INVALIDCALL);
        EXPECT_EQ(effect->ApplyParameterBlock(h), ERR_INVALIDCALL);
        EXPECT_EQ(effect->GetParameterElement(h, 0), nullptr);
        EXPECT_EQ(effect->GetAnnotation(h, 0), nullptr);
        EXPECT_FALSE(effect->IsParameterUsed(h, nullptr));
    }
    // The foreign effect's own value did not change either.
    float fog = 0;
    EXPECT_EQ(other->GetFloat(foreign, &fog), S_OK);
    // 1000 is the initialiser; the loop tried to write 1 through this handle.
    EXPECT_EQ(fog, 1000.0f);
}

TEST_F(ValueTest, ValuesRoundTrip) {
    float f = 0;
    ASSERT_EQ(effect->GetFloat(P("FogEnd"), &f), S_OK);
    EXPECT_EQ(f, 1000.0f);  // the initialiser
    EXPECT_EQ(effect->SetFloat(P("FogEnd"), 250.5f), S_OK);
    EXPECT_EQ(effect->GetFloat(P("FogEnd"), &f), S_OK);
    EXPECT_EQ(f, 250.5f);

    int32_t i = 0;
    EXPECT_EQ(effect->SetInt(P("Count"), -12), S_OK);
    EXPECT_EQ(effect->GetInt(P("Count"), &i), S_OK);
    EXPECT_EQ(i, -12);
    EXPECT_EQ(effect->SetFloat(P("Count"), 3.75f), S_OK);  // scalars convert
    EXPECT_EQ(effect->GetInt(P("Count"), &i), S_OK);
    // The conversion to int drops the fraction, so 3.75 becomes 3 and is not rounded to 4.
    EXPECT_EQ(i, 3);
    // Starts as true so that the false read back must come from the getter.
    bool b = true;
    EXPECT_EQ(effect->SetBool(P("Enabled"), false), S_OK);
    EXPECT_EQ(effect->GetBool(P("Enabled"), &b), S_OK);
    EXPECT_FALSE(b);

    // A vector on a float3 writes three floats and leaves w out.
    const Vec4 dir{0.25f, -0.5f, 0.75f, 9.0f};
    EXPECT_EQ(effect->SetVector(P("LightDir"), &dir), S_OK);
    // The sevens are markers: a 12-byte read fills the first three floats and must leave the
    // fourth at 7.
    float three[4] = {7, 7, 7, 7};
    EXPECT_EQ(effect->GetValue(P("LightDir"), three, 12), S_OK);
    EXPECT_EQ(three[0], 0.25f);
    EXPECT_EQ(three[2], 0.75f);
    EXPECT_EQ(three[3], 7.0f);
    // Asking for 16 bytes of a 12-byte parameter is refused, not cut down to what is there.
    EXPECT_EQ(effect->GetValue(P("LightDir"), three, 16), ERR_INVALIDCALL);
    Vec4 back{};
    EXPECT_EQ(effect->GetVector(P("LightDir"), &back), S_OK);
    // GetVector fills the component that a float3 lacks with 0; the 9 passed to SetVector was not
    // kept.
    EXPECT_EQ(back, (Vec4{0.25f, -0.5f, 0.75f, 0.0f}));

    Matrix m{};
    // Each cell gets its own number, for example k = 6 goes to m[1][2], so a transposed or shifted
    // matrix would not compare equal.
    for (int k = 0; k < 16; ++k) m.m[k / 4][k % 4] = float(k);
    EXPECT_EQ(effect->SetMatrix(P("World"), &m), S_OK);
    Matrix got{};
    EXPECT_EQ(effect->GetMatrix(P("World"), &got), S_OK);
    EXPECT_EQ(got, m);

    const char* s = nullptr;
    EXPECT_EQ(effect->GetString(P("EffectProperty_FallbackEffect"), &s), S_OK);
    EXPECT_STREQ(s, "Fallback");
    EXPECT_EQ(effect->SetString(P("EffectProperty_FallbackEffect"), "Other"), S_OK);
    // Fetches the pointer again after the set instead of reading through the earlier one.
    EXPECT_EQ(effect->GetString(P("EffectProperty_FallbackEffect"), &s), S_OK);
    EXPECT_STREQ(s, "Other");

    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    EXPECT_EQ(effect->SetTexture(P("Diffuse0"), texture.Get()), S_OK);
    IBaseTexture* read = nullptr;
    EXPECT_EQ(effect->GetTexture(P("Diffuse0"), &read), S_OK);
    EXPECT_EQ(read, texture.Get());
    // GetTexture hands out a reference of its own, which the caller has to release.
    read->Release();
    // Null is a valid value and clears the texture. The getter then succeeds with null, and there
    // is nothing to release.
    EXPECT_EQ(effect->SetTexture(P("Diffuse0"), nullptr), S_OK);
    EXPECT_EQ(effect->GetTexture(P("Diffuse0"), &read), S_OK);
    EXPECT_EQ(read, nullptr);
}

TEST_F(ValueTest, ArraysAreBoundedByTheirElementCount) {
    // One entry more than Bones holds, so the same data serves for both the refused and the
    // accepted count.
    Vec4 bones[7];
    for (int k = 0; k < 7; ++k) bones[k] = Vec4{float(k), float(k) + 0.5f, 0, 1};
    // A count past the end is refused as a whole; the first six entries are not written either.
    EXPECT_EQ(effect->SetVectorArray(P("Bones"), bones, 7), ERR_INVALIDCALL);
    Vec4 read[6] = {};
    EXPECT_EQ(effect->GetVectorArray(P("Bones"), read, 6), S_OK);
    EXPECT_EQ(read[5], (Vec4{0, 0, 0, 0}));  // the refused set wrote nothing
    EXPECT_EQ(effect->SetVectorArray(P("Bones"), bones, 6), S_OK);
    EXPECT_EQ(effect->GetVectorArray(P("Bones"), read, 6), S_OK);
    EXPECT_EQ(read[5], bones[5]);
    EXPECT_EQ(effect->GetVectorArray(P("Bones"), read, 7), ERR_INVALIDCALL);

    const Vec4 one{9, 8, 7, 6};
    // An element handle refers to the array's own storage: the set below shows up as entry 2 of
    // Bones, and entry 3 keeps its value.
    const Handle element = effect->GetParameterElement(P("Bones"), 2);
    EXPECT_EQ(effect->SetVector(element, &one), S_OK);
    // The element counts as a single vector, so two would run on into Bones[3].
    EXPECT_EQ(effect->SetVectorArray(element, bones, 2), ERR_INVALIDCALL);
    EXPECT_EQ(effect->GetVectorArray(P("Bones"), read, 6), S_OK);
    EXPECT_EQ(read[2], one);
    EXPECT_EQ(read[3], bones[3]);

    // Six elements of four floats make 24, so 25 is the first count that is too large.
    float floats[25] = {};
    EXPECT_EQ(effect->SetFloatArray(P("Bones"), floats, 25), ERR_INVALIDCALL);
    EXPECT_EQ(effect->SetFloatArray(P("Bones"), floats, 24), S_OK);
    // A count of zero succeeds and needs no data pointer, even on a parameter that is not an
    // array.
    EXPECT_EQ(effect->SetMatrixArray(P("World"), nullptr, 0), S_OK);
    Matrix two[2] = {};
    // A parameter that is not an array takes at most one matrix.
    EXPECT_EQ(effect->SetMatrixArray(P("World"), two, 2), ERR_INVALIDCALL);
}

// A set of the wrong kind is refused and changes nothing.
TEST_F(ValueTest, KindMismatchesAreRefusedAndChangeNothing) {
    // A real texture, so that SetTexture on a float is refused for its kind and not for a null
    // argument.
    ComPtr<ITexture> texture;
    ASSERT_EQ(device->CreateTexture(4, 4, 1, 0, FMT_A8R8G8B8, POOL_MANAGED, texture.ReleaseAndGetAddressOf()), S_OK);
    const Matrix m{};
    const Vec4 v{1, 2, 3, 4};
    const float floats[16] = {};
    // The lambdas capture by reference and run in the loop below, so the values they use must
    // outlive it. The two SetValue cases are about size: 3 bytes is not a whole 4-byte word, and
    // 16 bytes is more than the 12 of LightDir.
    const struct {
        const char* what;
        std::function<Result()> set;
    } cases[] = {
        {"SetMatrix on a float3", [&] { return effect->SetMatrix(P("LightDir"), &m); }},
        {"SetVector on a float4x4", [&] { return effect->SetVector(P("World"), &v); }},
        {"SetVector on a whole array", [&] { return effect->SetVector(P("Bones"), &v); }},
        {"SetFloat on a float3", [&] { return effect->SetFloat(P("LightDir"), 1.0f); }},
        {"SetFloat on a texture", [&] { return effect->SetFloat(P("Diffuse0"), 1.0f); }},
        {"SetTexture on a float", [&] { return effect->SetTexture(P("FogEnd"), texture.Get()); }},
        {"SetString on an int", [&] { return effect->SetString(P("Count"), "3"); }},
        {"SetInt on a string", [&] { return effect->SetInt(P("EffectProperty_FallbackEffect"), 3); }},
        {"SetValue of a partial word", [&] { return effect->SetValue(P("FogEnd"), floats, 3); }},
        {"SetValue past the end", [&] { return effect->SetValue(P("LightDir"), floats, 16); }},
        {"SetFloatArray on a string", [&] { return effect->SetFloatArray(P("EffectProperty_FallbackEffect"), floats, 1); }},
    };
    for (const auto& c : cases) {
        // Cleared for each case so that the count covers this call alone: a refused set must leave
        // no Effect entry in the trace.
        device->GetTrace().Clear();
        EXPECT_EQ(c.set(), ERR_INVALIDCALL) << c.what;
        EXPECT_EQ(FxCount("Effect.*"), 0u) << c.what;
    }
    float fog = 0;
    Vec4 dir{};
    int32_t count = 0;
    const char* s = nullptr;
    IBaseTexture* t = nullptr;
    EXPECT_EQ(effect->GetFloat(P("FogEnd"), &fog), S_OK);
    EXPECT_EQ(effect->GetVector(P("LightDir"), &dir), S_OK);
    EXPECT_EQ(effect->GetInt(P("Count"), &count), S_OK);
    EXPECT_EQ(effect->GetString(P("EffectProperty_FallbackEffect"), &s), S_OK);
    EXPECT_EQ(effect->GetTexture(P("Diffuse0"), &t), S_OK);
    // These are the values the effect starts with, so none of the refused sets got through to
    // them.
    EXPECT_EQ(fog, 1000.0f);
    EXPECT_EQ(dir, (Vec4{0, 0, -1, 0}));
    EXPECT_EQ(count, 4);
    EXPECT_STREQ(s, "Fallback");
    EXPECT_EQ(t, nullptr);
}

TEST_F(ValueTest, EverySetIsTracedWithParameterAndValue) {
    // Starts the trace afresh, because the sequence below is to hold the four sets and nothing
    // from SetUp.
    device->GetTrace().Clear();
    const Vec4 dir{1, 2, 3, 4};
    effect->SetVector(P("LightDir"), &dir);
    effect->SetVector(P("LightDir"), &dir);  // the same value is still a call
    effect->SetFloat(P("FogEnd"), 5.5f);
    // An element is traced under the array's name with its index, and with all four components,
    // while the float3 above prints three.
    effect->SetVector(effect->GetParameterElement(P("Bones"), 1), &dir);
    // Each entry gives the effect's name, the parameter and then the value. Fixture comes from
    // Make's default name, Fixture.fx, without its extension.
    EXPECT_TRUE(ExpectSequence(device->GetTrace(), {"Effect.SetVector(Fixture,LightDir,1,2,3)",
                                                    "Effect.SetVector(Fixture,LightDir,1,2,3)",
                                                    "Effect.SetFloat(Fixture,FogEnd,5.5)",
                                                    "Effect.SetVector(Fixture,Bones[1],1,2,3,4)"}))
        << device->GetTrace().Dump();
}

TEST_F(ValueTest, SharedValuesLiveInThePool) {
    ComPtr<IEffectPool> pool;
    ASSERT_EQ(CreateEffectPool(pool.ReleaseAndGetAddressOf()), S_OK);
    ComPtr<IEffect> a = Make(kValueEffect, pool.Get(), "A.fx");
    // Declares the same shared matrix as the first effect, but a FogEnd that is neither shared nor
    // initialised.
    const ComPtr<IEffect> b = Make("// tw-effect 1\nshared float4x4 ViewProjection;\nfloat FogEnd;\n", pool.Get(), "B.fx");
    ASSERT_TRUE(a && b);
    Matrix vp{};
    // One cell other than zero is enough to tell the shared value from a matrix nobody has set.
    vp.m[3][0] = 42;
    EXPECT_EQ(a->SetMatrix(a->GetParameterByName(nullptr, "ViewProjection"), &vp), S_OK);
    EXPECT_EQ(a->SetFloat(a->GetParameterByName(nullptr, "FogEnd"), 7.0f), S_OK);
    Matrix read{};
    EXPECT_EQ(b->GetMatrix(b->GetParameterByName(nullptr, "ViewProjection"), &read), S_OK);
    EXPECT_EQ(read, vp);
    // Starts at -1 so that the expected 0 must have been read from b.
    float fog = -1;
    EXPECT_EQ(b->GetFloat(b->GetParameterByName(nullptr, "FogEnd"), &fog), S_OK);
    EXPECT_EQ(fog, 0.0f);  // not shared: each effect has its own

    // The pool keeps the value when the effect that set it is gone.
    a = nullptr;
    // Created after a has been released, while b is still alive. It sets nothing itself, so the 42
    // it reads can only come from the pool.
    const ComPtr<IEffect> c = Make("// tw-effect 1\nshared float4x4 ViewProjection;\n", pool.Get(), "C.fx");
    EXPECT_EQ(c->GetMatrix(c->GetParameterByName(nullptr, "ViewProjection"), &read), S_OK);
    EXPECT_EQ(read, vp);
    IEffectPool* got = nullptr;
    EXPECT_EQ(c->GetPool(&got), S_OK);
    EXPECT_EQ(got, pool.Get());
    // GetPool adds a reference, which is given back here.
    got->Release();

    // Without a pool, "shared" shares nothing.
    const ComPtr<IEffect> d = Make(kValueEffect);
    EXPECT_EQ(d->GetMatrix(d->GetParameterByName(nullptr, "ViewProjection"), &read), S_OK);
    EXPECT_EQ(read, Matrix{});
    // An effect made without a pool answers E_FAIL, so there is no reference to release.
    EXPECT_EQ(d->GetPool(&got), E_FAIL);
}

TEST_F(ValueTest, ClonesKeepTheirOwnValues) {
    // Set before cloning, so the clone must copy the current value 3 and not the initialiser 1000.
    effect->SetFloat(P("FogEnd"), 3.0f);
    ComPtr<IEffect> clone;
    ASSERT_EQ(effect->CloneEffect(device.Get(), clone.ReleaseAndGetAddressOf()), S_OK);
    float fog = 0;
    EXPECT_EQ(clone->GetFloat(clone->GetParameterByName(nullptr, "FogEnd"), &fog), S_OK);
    EXPECT_EQ(fog, 3.0f);
    EXPECT_EQ(clone->SetFloat(clone->GetParameterByName(nullptr, "FogEnd"), 8.0f), S_OK);
    // The clone now holds 8; the original must still read 3.
    EXPECT_EQ(effect->GetFloat(P("FogEnd"), &fog), S_OK);
    EXPECT_EQ(fog, 3.0f);
    EXPECT_EQ(clone->SetFloat(P("FogEnd"), 1.0f), ERR_INVALIDCALL);  // handles belong to one effect

    const auto other = Recording::Device::Create();
    ComPtr<IEffect> elsewhere;
    // A clone has to stay on the device of its source. Another device is refused, and the output
    // stays null.
    EXPECT_EQ(effect->CloneEffect(other.Get(), elsewhere.ReleaseAndGetAddressOf()), ERR_INVALIDCALL);
    EXPECT_EQ(elsewhere.Get(), nullptr);
}

TEST_F(ValueTest, ParameterBlocksRecordAndReplaySets) {
    // Ending without a block being recorded gives a null handle.
    EXPECT_EQ(effect->EndParameterBlock(), nullptr);
    ASSERT_EQ(effect->BeginParameterBlock(), S_OK);
    // Recordings do not nest. The refused call leaves the first one open, since the sets below
    // still end up in its block.
    EXPECT_EQ(effect->BeginParameterBlock(), ERR_INVALIDCALL);
    const Vec4 dir{1, 0, 0, 0};
    effect->SetFloat(P("FogEnd"), 11.0f);
    effect->SetVector(effect->GetParameterElement(P("Bones"), 4), &dir);
    effect->SetString(P("EffectProperty_FallbackEffect"), "Recorded");
    const Handle block = effect->EndParameterBlock();
    ASSERT_NE(block, nullptr);

    // Made after the recording ended, so these sets are not part of the block. They move all three
    // values away from the recorded ones, so the reads below can match only if the replay worked.
    effect->SetFloat(P("FogEnd"), 1.0f);
    const Vec4 zero{};
    effect->SetVector(effect->GetParameterElement(P("Bones"), 4), &zero);
    effect->SetString(P("EffectProperty_FallbackEffect"), "Changed");
    EXPECT_EQ(effect->ApplyParameterBlock(block), S_OK);
    float fog = 0;
    Vec4 bones[6];
    const char* s = nullptr;
    effect->GetFloat(P("FogEnd"), &fog);
    effect->GetVectorArray(P("Bones"), bones, 6);
    effect->GetString(P("EffectProperty_FallbackEffect"), &s);
    EXPECT_EQ(fog, 11.0f);
    EXPECT_EQ(bones[4], dir);
    EXPECT_STREQ(s, "Recorded");

    EXPECT_EQ(effect->DeleteParameterBlock(block), S_OK);
    // Deleting ends the handle's life: neither a replay nor a second delete accepts it any more.
    EXPECT_EQ(effect->ApplyParameterBlock(block), ERR_INVALIDCALL);
    EXPECT_EQ(effect->DeleteParameterBlock(block), ERR_INVALIDCALL);
}

TEST_F(ValueTest, AnswersItsInterfaceIds) {
    void* object = nullptr;
    for (const InterfaceId* id : {&IID_IUnknown, &IID_IBaseEffect, &IID_IEffect}) {
        ASSERT_EQ(effect->QueryInterface(*id, &object), S_OK);
        // All three ids must answer with the same address, which is also why the reference can be
        // released through effect.
        EXPECT_EQ(object, static_cast<IUnknownLike*>(effect.Get()));
        effect->Release();
    }
    EXPECT_EQ(effect->QueryInterface(IID_IEffectPool, &object), E_NOINTERFACE);
    // The pointer still held the effect from the loop, so a failed query has to reset it to null.
    EXPECT_EQ(object, nullptr);
    IDevice* d = nullptr;
    EXPECT_EQ(effect->GetDevice(&d), S_OK);
    EXPECT_EQ(d, device.Get());
    // Gives back the reference that GetDevice added.
    d->Release();
}

}  // namespace
}  // namespace Platform::Gfx::Fx::Testing
