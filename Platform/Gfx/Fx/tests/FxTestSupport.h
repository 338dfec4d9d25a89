/*
 * Compiles effect text for the tests and records what the compiled effects do. FxTest makes a
 * device in SetUp, which must run before its other methods; Make and Fail then pass that device
 * and the include map to CreateEffect, one expecting success and the other an error text. Tests
 * fill the map's files before they compile, and afterwards read the device's trace or the map's
 * counters. ListStateManager stands apart from the fixture: it notes calls as text and forwards
 * none of them to a device.
 */
#pragma once
// Shared pieces of the effect tests: include files from an in-memory map,
// a state manager that writes down what it is given, and effect creation
// on a recording device.

#include <gtest/gtest.h>

#include <map>
#include <set>
#include <string>
#include <vector>

#include "Platform/Common/ComPtr.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Gfx/Fx/Effect.h"
#include "Platform/Gfx/Fx/Testing/FxFixtures.h"
#include "Platform/Gfx/Names.h"

namespace Platform::Gfx::Fx::Testing {

// Include files by name; counts opens and closes and remembers what is open.
class MapInclude final : public IInclude {
public:
    // Open hands out pointers into these strings, so an entry must not be changed or removed while
    // it is open.
    std::map<std::string, std::string> files;
    std::vector<std::string> opened;  // names, in order
    int closes = 0;
    // Holds the data addresses handed out and not yet closed; anything left after a compile is a
    // buffer that was not given back.
    std::set<const void*> open;

    Result Open(uint32_t, const char* name, const void*, const void** data, uint32_t* bytes) override {
        // The name must match a key exactly, including case and any path. A miss gives E_FAIL and
        // is not listed in opened.
        const auto it = files.find(name);
        if (it == files.end()) return E_FAIL;
        opened.push_back(name);
        *data = it->second.data();
        *bytes = static_cast<uint32_t>(it->second.size());
        open.insert(*data);
        return S_OK;
    }
    Result Close(const void* data) override {
        ++closes;
        // Erase finds the address only if it is open, so an unknown pointer or a repeated close
        // gives E_INVALIDARG. Such calls still add to closes.
        return open.erase(data) == 1 ? S_OK : E_INVALIDARG;
    }
};

// Writes each call down as "Op(args)" (names as the device trace prints them).
class ListStateManager final : public RefCounted<IStateManager> {
public:
    // The constructor is private, so this is the way to get one, and the object is held by a
    // ComPtr from the start.
    static ComPtr<ListStateManager> Create() { return ComPtr<ListStateManager>::Adopt(new ListStateManager()); }
    std::vector<std::string> calls;

    Result QueryInterface(const InterfaceId& id, void** object) override {
        return AnswerQuery(this, id, object, {&IID_IStateManager});
    }
    // Methods that record a bare name drop their arguments; a test can see that the call was made,
    // but not with what.
    Result SetTransform(uint32_t, const Matrix*) override { return Add("SetTransform"); }
    Result SetMaterial(const void*) override { return Add("SetMaterial"); }
    Result SetLight(uint32_t, const void*) override { return Add("SetLight"); }
    Result LightEnable(uint32_t, bool) override { return Add("LightEnable"); }
    Result SetRenderState(uint32_t state, uint32_t value) override {
        return Add("SetRenderState(" + RenderStateName(state) + "," + std::to_string(value) + ")");
    }
    Result SetTexture(uint32_t stage, IBaseTexture* texture) override {
        // Shows whether a texture was set or cleared, not which one it was.
        return Add("SetTexture(" + std::to_string(stage) + "," + (texture != nullptr ? "tex" : "null") + ")");
    }
    Result SetTextureStageState(uint32_t stage, uint32_t type, uint32_t value) override {
        return Add("SetTextureStageState(" + std::to_string(stage) + "," + StageStateName(type) + "," +
                   std::to_string(value) + ")");
    }
    Result SetSamplerState(uint32_t sampler, uint32_t type, uint32_t value) override {
        return Add("SetSamplerState(" + std::to_string(sampler) + "," + SamplerStateName(type) + "," +
                   std::to_string(value) + ")");
    }
    Result SetNPatchMode(float) override { return Add("SetNPatchMode"); }
    Result SetFVF(uint32_t) override { return Add("SetFVF"); }
    Result SetVertexShader(IVertexShader* shader) override {
        return Add("SetVertexShader(" + (shader != nullptr ? std::string(shader->GetLabel()) : "null") + ")");
    }
    Result SetVertexShaderConstantF(uint32_t start, const float* data, uint32_t count) override {
        std::string values;
        // A register is four floats, so count registers mean count x 4 values. Start 4, count 1
        // and the data 1, 0, 0, 0.5 are written as SetVertexShaderConstantF(4,1,1,0,0,0.5).
        for (uint32_t i = 0; i < count * 4; ++i) values += "," + Number(data[i]);
        return Add("SetVertexShaderConstantF(" + std::to_string(start) + "," + std::to_string(count) + values + ")");
    }
    Result SetVertexShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return Add("SetVertexShaderConstantI"); }
    Result SetVertexShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return Add("SetVertexShaderConstantB"); }
    Result SetPixelShader(IPixelShader* shader) override {
        return Add("SetPixelShader(" + (shader != nullptr ? std::string(shader->GetLabel()) : "null") + ")");
    }
    // Unlike the vertex version, this leaves out the values and notes only the range.
    Result SetPixelShaderConstantF(uint32_t start, const float*, uint32_t count) override {
        return Add("SetPixelShaderConstantF(" + std::to_string(start) + "," + std::to_string(count) + ")");
    }
    Result SetPixelShaderConstantI(uint32_t, const int32_t*, uint32_t) override { return Add("SetPixelShaderConstantI"); }
    Result SetPixelShaderConstantB(uint32_t, const int32_t*, uint32_t) override { return Add("SetPixelShaderConstantB"); }

private:
    ListStateManager() = default;
    static std::string Number(float f) {
        char buffer[32];
        // %g keeps six significant digits and drops trailing zeros, so 1.0f prints as 1 and 5.5f
        // as 5.5. Expected strings have to be written the same way.
        std::snprintf(buffer, sizeof buffer, "%g", static_cast<double>(f));
        return buffer;
    }
    Result Add(std::string call) {
        calls.push_back(std::move(call));
        return S_OK;
    }
};

// Effects on a recording device.
class FxTest : public ::testing::Test {
public:
    // A new device for each test, so its trace starts without entries from another test. A fixture
    // that overrides this must call it first.
    void SetUp() override { device = Recording::Device::Create(); }

    // Compiles `text`; fails the test (and answers null) when it does not.
    ComPtr<IEffect> Make(const std::string& text, IEffectPool* pool = nullptr, const std::string& name = "Fixture.fx",
                         uint32_t flags = 0, const Macro* macros = nullptr) {
        ComPtr<IEffect> effect;
        std::string errors;
        const Result r = CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), macros, &include,
                                      flags, pool, effect.ReleaseAndGetAddressOf(), &errors, name);
        // ASSERT_EQ can't be used in a function that returns a value, so execution goes on after a
        // failure and the caller has to check the pointer before using it.
        EXPECT_EQ(r, S_OK) << errors;
        return effect;
    }

    // Compiles `text`, which must fail; answers the error text.
    std::string Fail(const std::string& text, const std::string& name = "Bad.fx", IEffectPool* pool = nullptr) {
        ComPtr<IEffect> effect;
        std::string errors;
        const Result r = CreateEffect(device.Get(), text.data(), static_cast<uint32_t>(text.size()), nullptr, &include,
                                      0, pool, effect.ReleaseAndGetAddressOf(), &errors, name);
        EXPECT_EQ(r, E_FAIL) << text;
        // A failed compile must leave the output null as well as report an error.
        EXPECT_EQ(effect.Get(), nullptr);
        return errors;
    }

    size_t FxCount(std::string_view pattern) const { return Count(device->GetTrace(), pattern); }

    ComPtr<Recording::Device> device;
    MapInclude include;
};

}  // namespace Platform::Gfx::Fx::Testing
