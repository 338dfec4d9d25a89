// The effect files of the sample data (TW_DATA_ROOT): every one compiled as
// the engine compiles them (one pool per folder, "Default" first, includes
// from the effect's own folder) on a recording device with a modern and a
// pixel-shader 1.4 capability profile, then begun and drawn through; and
// what the engine looks up in them: the shared parameters in "Default",
// the per-object parameters and the effect properties in the seven effects
// the engine declares itself.

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <filesystem>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "Gen/Output.h"
#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Caps.h"
#include "Platform/Gfx/Fx/Effect.h"

namespace {

namespace fs = std::filesystem;
using namespace Platform;
using namespace Platform::Gfx;
using namespace Platform::Gfx::Fx;

// Both folders hang off TW_DATA_ROOT; when that is not set the path becomes relative and resolves
// against the working directory. The ps13 folder lies inside the main one, so a listing of the
// main folder meets it as a directory entry, which EffectFolderRun has to step over.
fs::path EffectFolder(bool ps13) {
    const char* root = std::getenv("TW_DATA_ROOT");
    const fs::path folder = fs::path(root != nullptr ? root : "") / "base/shr/graphics/effects";
    return ps13 ? folder / "ps13" : folder;
}

// Includes from one folder of the data, by lower-cased name, as the
// engine's include manager reads them through the data's file system.
class FolderInclude final : public IInclude {
public:
    explicit FolderInclude(fs::path folder) : m_Folder(std::move(folder)) {}
    // The names as the effects spelled them, not lower-cased, in the order they were opened; a
    // file included by several effects appears once per opening.
    std::vector<std::string> opened;

    // Reads the file into a heap buffer and hands out a pointer into it, which stays valid until
    // Close gets the same pointer back or this object dies. The include type and the parent's data
    // are ignored, so a nested include is looked up in the same folder as a direct one.
    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        std::string file(name);
        // A name with a path separator is refused outright, which keeps an effect to its own
        // folder: from the main folder, "ps13/common.fxh" fails even though such a file exists.
        if (file.find('/') != std::string::npos || file.find('\\') != std::string::npos) return E_FAIL;
        // Lower-casing lets "Common.fxh" find common.fxh on a case-sensitive file system too; the
        // data files therefore have to carry lower-case names.
        std::transform(file.begin(), file.end(), file.begin(), [](char c) { return char(std::tolower(c)); });
        if (!fs::is_regular_file(m_Folder / file)) return E_FAIL;
        auto* buffer = new std::vector<uint8_t>(AssetGen::ReadWholeFile(m_Folder / file));
        // The data pointer is all that Close gets back, so it is the key that leads to the vector
        // owning the bytes.
        m_Open[buffer->data()] = buffer;
        opened.push_back(name);
        *data = buffer->data();
        *bytes = static_cast<uint32_t>(buffer->size());
        return S_OK;
    }
    // A pointer that is not open is answered with E_INVALIDARG. That holds for a second Close of
    // the same pointer too, because the first one erased its entry.
    Result Close(const void* data) override {
        const auto it = m_Open.find(data);
        if (it == m_Open.end()) return E_INVALIDARG;
        delete it->second;
        m_Open.erase(it);
        return S_OK;
    }
    // Frees whatever was opened but not closed by the time the run ends.
    ~FolderInclude() {
        for (auto& [data, buffer] : m_Open) delete buffer;
    }

private:
    fs::path m_Folder;
    // Owns the vectors: each entry is deleted exactly once, either by Close, which also erases it,
    // or by the destructor.
    std::map<const void*, std::vector<uint8_t>*> m_Open;
};

// The seven effects the engine declares itself.
const char* const kEngineEffects[] = {"Default",        "SimpleObject",          "SimpleObjectUVAnim", "SkinnedObject",
                                      "Fallback",       "SimpleParticle",        "SimpleParticleAdditive"};

// What came of one effect file. The technique stays null when the compile fails or when no
// technique validates on the device, so a test has to check both handles before it draws; errors
// holds the compiler's text for the failure message.
struct Compiled {
    ComPtr<IEffect> effect;
    Handle technique = nullptr;
    std::string errors;
};

// Every effect of a folder compiled on one device into one pool, "Default"
// first, each with its first valid technique chosen.
class EffectFolderRun {
public:
    // Does all the work up front: device, then pool, then the sorted files compiled one after the
    // other. m_Include is already built by the initialiser list when the body starts compiling.
    // The profile name must be one that MakeProfile knows, since its result is dereferenced
    // directly.
    EffectFolderRun(const char* profileName, bool ps13) : m_Include(EffectFolder(ps13)) {
        const std::optional<Profile> profile = MakeProfile(profileName);
        DeviceParams params;
        params.profile = &*profile;
        device = Recording::Device::Create(params);
        CreateEffectPool(pool.ReleaseAndGetAddressOf());
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(EffectFolder(ps13))) {
            const std::string file = entry.path().filename().string();
            // The extension must be exactly ".fx", which leaves out the ".fxh" headers; the
            // regular-file test leaves out the ps13 directory.
            if (entry.is_regular_file() && entry.path().extension() == ".fx") names.push_back(file);
        }
        // A directory listing has no defined order, so the names are sorted to make runs
        // repeatable. When just one of the two names is "default.fx" that one goes first,
        // otherwise the alphabet decides: "building.fx" and "default.fx" come out as "default.fx",
        // "building.fx". Two equal names compare false, as std::sort requires.
        std::sort(names.begin(), names.end(), [](const std::string& a, const std::string& b) {
            return (a == "default.fx") != (b == "default.fx") ? a == "default.fx" : a < b;
        });
        for (const std::string& file : names) {
            // Cutting three characters drops ".fx", so "simpleobject.fx" is stored under
            // "simpleobject". The record is made before the compile, so a file that fails still
            // has an entry with its error text. Map references stay valid while later files are
            // inserted.
            Compiled& c = effects[file.substr(0, file.size() - 3)];
            const std::vector<uint8_t> text = AssetGen::ReadWholeFile(EffectFolder(ps13) / file);
            // The same pool goes into every call, which is what ties the shared parameters of the
            // effects together. The file name is passed along with the text, as the text alone
            // does not say where it came from.
            const Result r = CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), nullptr,
                                          &m_Include, 0x8000, pool.Get(), c.effect.ReleaseAndGetAddressOf(),
                                          &c.errors, file);
            // Starting from null asks for the first technique that validates on this device, so
            // the same file can give a different choice under another profile.
            if (Succeeded(r)) c.effect->FindNextValidTechnique(nullptr, &c.technique);
        }
    }

    // By effect name (any case).
    Compiled& Get(const std::string& name) {
        // The keys come from the file names, which are lower-case, so "SkinnedObject" has to
        // become "skinnedobject" before the lookup.
        std::string lower = name;
        std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return char(std::tolower(c)); });
        // The subscript inserts an empty record for a name that has no file, so the caller sees a
        // null effect instead of an exception. It also means that a lookup can make the map grow.
        return effects[lower];
    }

    // Members are destroyed in reverse order of declaration, so the effects let go of their
    // references before the pool, and the pool before the device. Keep this order when adding
    // members.
    ComPtr<Recording::Device> device;
    ComPtr<IEffectPool> pool;
    std::map<std::string, Compiled> effects;  // by lower-case file name without ".fx"

private:
    FolderInclude m_Include;
};

// Gives an empty string for a null handle or a failed query, so a comparison with an expected name
// fails cleanly and shows the mismatch.
std::string TechniqueName(IEffect* effect, Handle technique) {
    TechniqueDesc desc{};
    return technique != nullptr && Succeeded(effect->GetTechniqueDesc(technique, &desc)) ? desc.Name : "";
}

// Two profiles times two folders make four runs, each with a fresh device and pool. A failed
// ASSERT leaves the whole test, including the runs still to come, while a failed EXPECT lets the
// remaining effects be checked; the SCOPED_TRACE lines tell which run and effect a message belongs
// to.
TEST(EffectData, EveryEffectCompilesValidatesAndDrawsOnBothProfiles) {
    for (const char* profile : {"default", "ps14"}) {
        for (bool ps13 : {false, true}) {
            SCOPED_TRACE(std::string(profile) + (ps13 ? " ps13 folder" : " main folder"));
            EffectFolderRun run(profile, ps13);
            // The count must be taken before the Get calls below, which would add an empty record
            // for a missing effect and so hide it from this check.
            ASSERT_GE(run.effects.size(), 7u);
            for (const char* name : kEngineEffects) EXPECT_NE(run.Get(name).effect.Get(), nullptr) << name;
            for (auto& [name, c] : run.effects) {
                SCOPED_TRACE(name);
                ASSERT_NE(c.effect.Get(), nullptr) << c.errors;
                ASSERT_NE(c.technique, nullptr) << "no technique validates";
                // Shader model 2 cards get per-pixel light outside the ps13
                // folder; every other case the reduced technique.
                const std::string technique = TechniqueName(c.effect.Get(), c.technique);
                // The map's names are lower-case, so this matches both "simpleparticle" and
                // "simpleparticleadditive". Particle effects use one technique name under both
                // profiles and in both folders.
                if (name.find("particle") != std::string::npos) {
                    EXPECT_EQ(technique, "Particles");
                } else {
                    // The && binds before the ?:, so of the four runs just the "default" profile
                    // on the main folder expects "Shader20"; "ps14" on the main folder and both
                    // ps13 runs expect "Shader13".
                    EXPECT_EQ(technique, !ps13 && std::string(profile) == "default" ? "Shader20" : "Shader13");
                }
                // Drawn through: every pass begins, binds its two programs and
                // ends, leaving no violation on the device.
                ASSERT_EQ(c.effect->SetTechnique(c.technique), S_OK);
                uint32_t passes = 0;
                // Begin works on the technique set just before and reports its number of passes.
                // With this flag it does not save the device state, so End has nothing to put back
                // and the states set by one effect are still there when the next begins.
                ASSERT_EQ(c.effect->Begin(&passes, FX_DONOTSAVESTATE), S_OK);
                ASSERT_GE(passes, 1u);
                for (uint32_t pass = 0; pass < passes; ++pass) {
                    ASSERT_EQ(c.effect->BeginPass(pass), S_OK);
                    // Fresh pointers for each pass start out null, so a result from the pass
                    // before cannot stand in for this one. The getters hand over a reference,
                    // which the ComPtr releases at the end of the pass.
                    ComPtr<IVertexShader> vs;
                    ComPtr<IPixelShader> ps;
                    run.device->GetVertexShader(vs.ReleaseAndGetAddressOf());
                    run.device->GetPixelShader(ps.ReleaseAndGetAddressOf());
                    EXPECT_NE(vs.Get(), nullptr);
                    EXPECT_NE(ps.Get(), nullptr);
                    const Handle passHandle = c.effect->GetPass(c.technique, pass);
                    // The flag picks the stage: true for the vertex program, false for the pixel
                    // program. The generated text has to contain the call that ties the effect's
                    // own function to the stage's output, so an empty or half-generated source
                    // fails here.
                    const std::string vertex = Effect::From(c.effect.Get())->PassSource(passHandle, true);
                    const std::string fragment = Effect::From(c.effect.Get())->PassSource(passHandle, false);
                    EXPECT_NE(vertex.find("tw_Output("), std::string::npos);
                    EXPECT_NE(fragment.find("tw_FragColor = tw_Fragment("), std::string::npos);
                    EXPECT_EQ(c.effect->EndPass(), S_OK);
                }
                EXPECT_EQ(c.effect->End(), S_OK);
            }
        }
    }
}

// Looks each row up in the "Default" effect of both folders, then proves that the pool really
// shares values, and last that both folders declare the same shared set. This one runs on the
// "default" profile alone, as declarations are checked here and not drawing.
TEST(EffectData, DefaultDeclaresEverySharedParameter) {
    // (name or semantic, found by semantic, class, rows, columns, elements)
    const struct {
        const char* lookup;
        // Chooses between the two lookups: true searches by semantic, false by the parameter's own
        // name.
        bool bySemantic;
        uint32_t type;
        // An elements value of 0 means a plain value and not an array; g_ScatterTerms, with 5, is
        // the array in this table. The zero rows and columns of the textures are fillers that are
        // not compared.
        uint32_t rows, columns, elements;
    } table[] = {
        {"FogEnd", true, PT_FLOAT, 1, 1, 0},
        {"FogStart", true, PT_FLOAT, 1, 1, 0},
        {"View", true, PT_FLOAT, 4, 4, 0},
        {"ViewInverse", true, PT_FLOAT, 4, 4, 0},
        {"Projection", true, PT_FLOAT, 4, 4, 0},
        {"ViewProjection", true, PT_FLOAT, 4, 4, 0},
        {"ShadowMapViewProjection", true, PT_FLOAT, 4, 4, 0},
        {"ShadowMap", true, PT_TEXTURE, 0, 0, 0},
        {"g_SkyColor", false, PT_FLOAT, 1, 4, 0},
        {"g_GroundColor", false, PT_FLOAT, 1, 4, 0},
        {"g_ScatteringParameter", false, PT_FLOAT, 1, 4, 0},
        {"ScatteringTexture", true, PT_TEXTURE, 0, 0, 0},
        {"g_ScatterTerms", false, PT_FLOAT, 1, 4, 5},
        {"g_ScatterLightDirection", false, PT_FLOAT, 1, 3, 0},
        {"g_WeatherValues", false, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_DIFFUSE_0", true, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_DIFFUSE_1", true, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_DIR_0", true, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_DIR_1", true, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_INTENSITY_0", true, PT_FLOAT, 1, 4, 0},
        {"LIGHT_DIRECT_INTENSITY_1", true, PT_FLOAT, 1, 4, 0},
        {"g_ShadowLightDirection", false, PT_FLOAT, 1, 4, 0},
        {"g_LightApproximation", false, PT_FLOAT, 1, 4, 0},
        {"g_SkywardColorDiffuse", false, PT_FLOAT, 1, 4, 0},
        {"g_SkywardColorGlobal", false, PT_FLOAT, 1, 4, 0},
        {"g_SkywardColorGlobalEx", false, PT_INT, 1, 1, 0},
        {"Time", true, PT_FLOAT, 1, 1, 0},
        {"g_DepthBias", false, PT_FLOAT, 1, 1, 0},
        {"g_DepthBiasEx", false, PT_FLOAT, 1, 1, 0},
        {"g_SlopeScaleDepthBias", false, PT_FLOAT, 1, 1, 0},
        {"g_SlopeScaleDepthBiasEx", false, PT_FLOAT, 1, 1, 0},
    };
    // One map per folder, indexed by the bool: 0 for the main folder, 1 for ps13. Both are filled
    // in the loop and compared after it.
    std::map<std::string, std::string> sharedSets[2];
    for (bool ps13 : {false, true}) {
        EffectFolderRun run("default", ps13);
        IEffect* defaults = run.Get("Default").effect.Get();
        ASSERT_NE(defaults, nullptr);
        for (const auto& row : table) {
            SCOPED_TRACE(row.lookup);
            const Handle h = row.bySemantic ? defaults->GetParameterBySemantic(nullptr, row.lookup)
                                            : defaults->GetParameterByName(nullptr, row.lookup);
            ASSERT_NE(h, nullptr);
            ParameterDesc desc{};
            ASSERT_EQ(defaults->GetParameterDesc(h, &desc), S_OK);
            // Masked before comparing, because other flag bits may be set beside the shared one.
            EXPECT_EQ(desc.Flags & PARAMETER_SHARED, PARAMETER_SHARED);
            EXPECT_EQ(desc.Type, row.type);
            if (row.type != PT_TEXTURE) {
                EXPECT_EQ(desc.Rows, row.rows);
                EXPECT_EQ(desc.Columns, row.columns);
            }
            EXPECT_EQ(desc.Elements, row.elements);
        }
        // A shared value set through "Default" is the one every other effect
        // of the pool sees.
        const Matrix vp = {{{1, 2, 3, 4}, {5, 6, 7, 8}, {9, 10, 11, 12}, {13, 14, 15, 16}}};
        // All sixteen values differ, so a mix-up of rows and columns would show: m[3][1] is 14
        // here, while a transposed matrix would give 8 in that place.
        ASSERT_EQ(defaults->SetMatrix(defaults->GetParameterBySemantic(nullptr, "ViewProjection"), &vp), S_OK);
        // Both effects were compiled before the value was set, so finding it here shows storage
        // that is shared for good and not a copy taken when the effect was created.
        IEffect* skinned = run.Get("SkinnedObject").effect.Get();
        Matrix seen{};
        ASSERT_EQ(skinned->GetMatrix(skinned->GetParameterBySemantic(nullptr, "ViewProjection"), &seen), S_OK);
        EXPECT_EQ(seen.m[3][1], 14.0f);
        // What both folders share is the same set.
        EffectDesc effectDesc{};
        defaults->GetDesc(&effectDesc);
        for (uint32_t i = 0; i < effectDesc.Parameters; ++i) {
            ParameterDesc desc{};
            defaults->GetParameterDesc(defaults->GetParameter(nullptr, i), &desc);
            // Parameters that are not shared may differ between the folders and stay out of the
            // comparison.
            if ((desc.Flags & PARAMETER_SHARED) == 0) continue;
            // Packs semantic, type, size and element count into one string, so a single map
            // comparison covers them all; the entry for g_ScatterTerms ends in "1x4[5]". A null
            // semantic is written as an empty one, since a std::string must not be built from
            // null.
            sharedSets[ps13][desc.Name] = std::string(desc.Semantic != nullptr ? desc.Semantic : "") + " " +
                                          std::to_string(desc.Type) + " " + std::to_string(desc.Rows) + "x" +
                                          std::to_string(desc.Columns) + "[" + std::to_string(desc.Elements) + "]";
        }
    }
    // Comparing whole maps also catches a parameter that is declared in just one of the folders,
    // not merely one whose shape differs.
    EXPECT_EQ(sharedSets[0], sharedSets[1]);
    for (const char* file : {"common.fxh", "properties.fxh", "particle.fxh"}) {
        // The headers must match byte for byte, so an edit to one of these three has to be made in
        // both folders. Going through EXPECT_TRUE makes a mismatch print the file's name instead
        // of two byte arrays.
        EXPECT_TRUE(AssetGen::ReadWholeFile(EffectFolder(false) / file) ==
                    AssetGen::ReadWholeFile(EffectFolder(true) / file))
            << file << " differs between the folders";
    }
}

// Each row is checked in both folders on the "default" profile. The chosen technique differs
// between them, "Shader20" in one and "Shader13" in the other for the object effects, so a "+" or
// "=" has to hold for both techniques.
TEST(EffectData, TheEnginesEffectsDeclareWhatTheEngineSetsAndReads) {
    // Parameters the effect pipeline and the particle renderer set, by
    // semantic: used by the chosen technique (+), declared but not used
    // (=), or not declared (-).
    const struct {
        const char* effect;
        // The first character is the expectation and the rest is the semantic, so each entry needs
        // its sign: without one, the first letter of the semantic would be cut off.
        std::vector<std::string> parameters;
        bool isUnit, occlusionCaster, particle;
        // Empty for an effect that names no fallback. "Fallback" itself is one of these, which
        // ends the chain.
        const char* fallback;
    } table[] = {
        {"Default",
         {"+World", "+WorldView", "+WorldViewProjection", "+Diffuse0", "+MaterialDiffuseAmbient", "+Luminance",
          "+TextureCoordinateMultiplyer", "=PlayerColor", "=BoundingSphere", "=ObjectSpaceLightDirection",
          "=ObjectSpaceEyePosition", "-Bones", "-TextureTransform0"},
         false, false, false, "Fallback"},
        {"SimpleObject",
         {"+World", "+WorldView", "+WorldViewProjection", "+Diffuse0", "+MaterialDiffuseAmbient",
          "+MaterialEmissive", "+TextureCoordinateMultiplyer", "=PlayerColor", "=BoundingSphere", "-Bones",
          "-TextureTransform0", "-PrtConstantColor"},
         false, true, false, "Fallback"},
        // Buildings take their dirt, snow and colour (the colour's alpha
        // fades their luxury items) from the main pass.
        {"Building",
         {"+World", "+WorldViewProjection", "+Diffuse0", "+MultiplyColor", "+HygieneValues", "+SnowFactor", "-Bones"},
         false, true, false, "Fallback"},
        {"Well", {"+WorldViewProjection", "+Diffuse0", "+MultiplyColor", "-HygieneValues", "-Bones"}, false, false, false,
         "Fallback"},
        {"SimpleObjectUVAnim",
         {"+WorldViewProjection", "+Diffuse0", "+TextureTransform0", "+TextureCoordinateMultiplyer", "-Bones"},
         false, false, false, "Fallback"},
        {"SkinnedObject",
         {"+Bones", "+BoneLodOffset", "+ViewProjection", "+View", "+Diffuse0", "+MaterialDiffuseAmbient",
          "=World", "=WorldViewProjection", "-TextureTransform0"},
         true, true, false, "Fallback"},
        {"Fallback",
         {"+WorldViewProjection", "+MaterialDiffuseAmbient", "-Diffuse0", "-Bones", "-TextureTransform0"},
         false, false, false, ""},
        {"SimpleParticle",
         {"+WorldViewProjection", "+Diffuse0", "+PrtConstantColor", "+PrtConstantColorEnable",
          "+PrtVertexColorEnable", "-Bones"},
         false, false, true, ""},
        {"SimpleParticleAdditive",
         {"+WorldViewProjection", "+Diffuse0", "+PrtConstantColor", "+PrtConstantColorEnable",
          "+PrtVertexColorEnable"},
         false, false, true, ""},
    };
    // Each effect in the table has to declare all of these, whatever their value; a few values are
    // compared further down.
    const char* const boolProperties[] = {
        "EffectProperty_DoNotSaveStates",    "EffectProperty_SaveStates2",     "EffectProperty_SaveShaderState",
        "EffectProperty_IsUnit",             "EffectProperty_OcclusionReceiver", "EffectProperty_OcclusionCaster",
        "EffectProperty_RequiresTangents",   "EffectProperty_PostEffect",      "EffectProperty_Decal",
        "EffectProperty_ParticleEffect"};
    const char* const stringProperties[] = {"EffectProperty_PS13Effect", "EffectProperty_FallbackEffect",
                                            "EffectProperty_ShadowMapEffect", "EffectProperty_PlanarShadowEffect",
                                            "EffectProperty_FoWEffect"};
    for (bool ps13 : {false, true}) {
        EffectFolderRun run("default", ps13);
        for (const auto& row : table) {
            SCOPED_TRACE(std::string(row.effect) + (ps13 ? " (ps13)" : ""));
            const Compiled& c = run.Get(row.effect);
            IEffect* e = c.effect.Get();
            ASSERT_NE(e, nullptr);
            for (const std::string& p : row.parameters) {
                const Handle h = e->GetParameterBySemantic(nullptr, p.substr(1).c_str());
                // An undeclared parameter has no handle to ask about use, so the row ends here.
                if (p[0] == '-') {
                    EXPECT_EQ(h, nullptr) << p;
                    continue;
                }
                ASSERT_NE(h, nullptr) << p;
                // The right side is true for "+" alone, so "=" demands that the parameter exists
                // and is not used: "=World" on SkinnedObject fails both when World is missing and
                // when the technique starts reading it.
                EXPECT_EQ(e->IsParameterUsed(h, c.technique), p[0] == '+') << p;
            }
            for (const char* name : boolProperties) {
                bool value = false;
                EXPECT_EQ(e->GetBool(e->GetParameterByName(nullptr, name), &value), S_OK) << name;
            }
            for (const char* name : stringProperties) {
                const char* value = nullptr;
                EXPECT_EQ(e->GetString(e->GetParameterByName(nullptr, name), &value), S_OK) << name;
            }
            // Starts at -1, so a read that leaves it untouched cannot pass for the expected 0.
            int32_t priority = -1;
            EXPECT_EQ(e->GetInt(e->GetParameterByName(nullptr, "EffectProperty_Priority"), &priority), S_OK);
            EXPECT_EQ(priority, 0);
            // Drops the result code, which is fine for the names used below: all of them are in
            // boolProperties and had their reads checked in the loop above.
            const auto boolOf = [&](const char* name) {
                bool value = false;
                e->GetBool(e->GetParameterByName(nullptr, name), &value);
                return value;
            };
            EXPECT_EQ(boolOf("EffectProperty_IsUnit"), row.isUnit);
            EXPECT_EQ(boolOf("EffectProperty_OcclusionCaster"), row.occlusionCaster);
            EXPECT_EQ(boolOf("EffectProperty_ParticleEffect"), row.particle);
            EXPECT_FALSE(boolOf("EffectProperty_DoNotSaveStates"));
            const char* fallback = nullptr;
            e->GetString(e->GetParameterByName(nullptr, "EffectProperty_FallbackEffect"), &fallback);
            // EXPECT_STREQ tells null from an empty string, so an effect without a fallback has to
            // hold "" and not a null pointer.
            EXPECT_STREQ(fallback, row.fallback);
            const char* ps13Name = nullptr;
            e->GetString(e->GetParameterByName(nullptr, "EffectProperty_PS13Effect"), &ps13Name);
            // In both folders each effect names itself here, in the spelling of the table; unlike
            // Get, this comparison minds upper and lower case.
            EXPECT_STREQ(ps13Name, row.effect);
        }
        // Buildings receive snow; the well's water reads its level.
        {
            IEffect* building = run.Get("Building").effect.Get();
            bool snow = false;
            // This property is not in boolProperties, so both the read and the value are checked
            // here. The lookup needs the name exactly as the effect files spell it.
            EXPECT_EQ(building->GetBool(building->GetParameterByName(nullptr, "EffectProperty_SnowReciever"), &snow), S_OK);
            EXPECT_TRUE(snow);
            const Compiled& well = run.Get("Well");
            const Handle level = well.effect->GetParameterByName(nullptr, "g_WaterLevel");
            ASSERT_NE(level, nullptr);
            // Being declared is not enough: the technique chosen for this folder has to read the
            // level.
            EXPECT_TRUE(well.effect->IsParameterUsed(level, well.technique));
        }
        // The two particle effects blend differently: over the scene, and
        // adding light.
        for (const auto& [name, destBlend] : {std::pair<const char*, uint32_t>{"SimpleParticle", BLEND_INVSRCALPHA},
                                              std::pair<const char*, uint32_t>{"SimpleParticleAdditive", BLEND_ONE}}) {
            const Compiled& c = run.Get(name);
            ASSERT_EQ(c.effect->SetTechnique(c.technique), S_OK);
            uint32_t passes = 0;
            ASSERT_EQ(c.effect->Begin(&passes, FX_DONOTSAVESTATE), S_OK);
            // BeginPass is what puts the pass's render states on the device, so they are read
            // after it and before EndPass.
            ASSERT_EQ(c.effect->BeginPass(0), S_OK);
            uint32_t value = 0, enabled = 0;
            run.device->GetRenderState(RS_DESTBLEND, &value);
            run.device->GetRenderState(RS_ALPHABLENDENABLE, &enabled);
            EXPECT_EQ(value, destBlend) << name;
            // Without blending switched on, the destination factor checked above would have no
            // effect on the picture.
            EXPECT_EQ(enabled, 1u) << name;
            // Closes the pass and then the effect, so that the second particle effect begins on
            // the same device with nothing left open.
            c.effect->EndPass();
            c.effect->End();
        }
    }
}

}  // namespace
