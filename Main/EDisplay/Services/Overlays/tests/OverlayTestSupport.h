#pragma once
// The ground overlays' test fixture: the render engine started on the
// recording device (with its shared index ring and device signals), its
// effects read from memory (the data's shared include file, a trivial
// "Default" and the effects the test adds), frames as scenes, and the
// values an effect was last given.

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "EDisplay/Services/Culling/VisibleCellSet.h"
#include "Platform/Gfx/Backends/Recording/RecordingDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Kit/Scene/Geometry.h"
#include "Platform/Kit/Scene/Material.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/Effect.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Effects/tests/EffectTestSupport.h"
#include "TwRwExt/Engine/Engine.h"

namespace OverlayTest {

// An effect with one pass and no shaders, declaring the textures the
// overlays bind and the parameters given.
inline std::string TrivialEffect(const std::string& declarations) {
    return "// tw-effect 1\n#include \"Common.fxh\"\n" + declarations +
           "\ntexture Diffuse0 : Diffuse0;\ntexture Diffuse1 : Diffuse1;\ntexture Diffuse2 : Diffuse2;\n"
           "technique T { pass P0 { } }\n";
}

// A frame's visible cells, in the order given.
inline ED::CVisibleCellSet VisibleCells(std::initializer_list<std::pair<int, int>> cells) {
    ED::CVisibleCellSet set;
    set.BeginFrame();
    for (const auto& [column, row] : cells) set.Mark(column, row, {32 * column, 32 * row, 32 * column + 31, 32 * row + 31}, 1);
    return set;
}

// A clump of one atomic made of the triangles (vertex indices), all of one
// material with the texture (may be null); the clump keeps the geometry.
inline Platform::Kit::Clump* ClumpOfTriangles(Platform::Kit::Geometry* geometry,
                                              const std::vector<std::array<uint16_t, 3>>& triangles,
                                              Platform::Kit::Texture* texture = nullptr) {
    namespace Kit = Platform::Kit;
    Kit::Material* material = Kit::Material::Create();
    if (texture != nullptr) material->SetTexture(texture);
    for (size_t t = 0; t < triangles.size(); ++t) {
        Kit::Triangle* triangle = geometry->GetTriangles() + t;
        geometry->TriangleSetVertexIndices(triangle, triangles[t][0], triangles[t][1], triangles[t][2]);
        geometry->TriangleSetMaterial(triangle, material);
    }
    Kit::Material::Destroy(material);
    Kit::Clump* clump = Kit::Clump::Create();
    clump->SetFrame(Kit::Frame::Create());
    Kit::Atomic* atomic = Kit::Atomic::Create();
    atomic->SetGeometry(geometry, 0)->SetFrame(clump->GetFrame());
    Kit::Geometry::Destroy(geometry);
    clump->AddAtomic(atomic);
    return clump;
}

class CRecordingEngineTest : public ::testing::Test {
protected:
    // Before SetUp: an effect file of the test.
    void AddEffect(const std::string& name, const std::string& text) { m_EffectTexts[name] = text; }

    void SetUp() override {
        TwRwTest::ResetEffectWorld();
        auto folder = std::make_unique<TwRwTest::CEffectFolder>();
        m_EffectTexts.emplace("Common.fxh", TwRwTest::DataCommonInclude());
        m_EffectTexts.emplace("Default.fx", TwRwTest::TestDefaultEffect());
        for (const auto& [name, text] : m_EffectTexts) {
            folder->files[std::string(TwRw::kEffectFolder) + name] = text;
            folder->files[std::string(TwRw::kEffectFolderPS13) + name] = text;
        }
        Tw::GetFileSystemMgr()->Mount(std::move(folder), true);
        Platform::Kit::Engine::SetDeviceBackend(Platform::Gfx::BackendKind::Recording, nullptr);
        TwRw::CEngineOptions options;
        options.Display.GammaEnabled = 0;
        try {
            m_Engine = TwRw::CreateEngine(&options);
        } catch (const Tw::CException& e) {
            FAIL() << e.GetMessage().c_str();
        }
        ASSERT_NE(m_Engine, nullptr);
    }
    void TearDown() override {
        m_Engine = nullptr;
        TwRwTest::ResetEffectWorld();
    }

    TwRw::IEffects* Effects() const { return m_Engine->m_Effects; }
    Tw::CSignal0* DeviceLost() const { return &m_Engine->m_DeviceLost; }
    static Platform::Gfx::Recording::Device* Device() {
        return Platform::Gfx::Recording::Device::From(Platform::Kit::Engine::GetDevice());
    }
    static Platform::Trace& DeviceTrace() { return Device()->GetTrace(); }
    static void Frame(const std::function<void()>& draw) {
        Device()->BeginScene();
        draw();
        Device()->EndScene();
    }
    // The value the named effect's parameter holds now.
    Platform::Gfx::Vec4 EffectVector(const char* effectName, const char* parameter) const {
        Platform::Gfx::Vec4 value{-1, -1, -1, -1};
        TwRw::CEffect* effect = Tw::ResolveResourceProxy(Effects()->GetProxyByName(effectName));
        if (effect == nullptr || effect->GetD3DXEffect() == nullptr) return value;
        Platform::Gfx::Fx::IEffect* fx = effect->GetD3DXEffect();
        fx->GetVector(fx->GetParameterByName(nullptr, parameter), &value);
        return value;
    }

    std::map<std::string, std::string> m_EffectTexts;
    TwRw::CEngine* m_Engine = nullptr;
};

}  // namespace OverlayTest
