/*
 * Starts the render extension's engine on the data folder around a model, loads the model through
 * that engine's virtual file system and gives its atomics their effects, then hands over to
 * SetUpCamera for the framing. The engine, the file system mount and the current UV animation
 * dictionary are process-wide, so one scene holds them at a time. StopEffectEngine takes the three
 * down again after the scene has destroyed its clump. While a frame is drawn, EffectCameraChanged
 * passes the begun camera on to the effects before the clump renders.
 */
#include "View/EffectView.h"

#include <filesystem>
#include <vector>

#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Kit/Core/Error.h"
#include "Platform/Kit/Scene/Atomic.h"
#include "Platform/Kit/Scene/Clump.h"
#include "Platform/Kit/Scene/HAnim.h"
#include "Platform/Kit/Scene/UVAnim.h"
#include "TwLib/FileSystem/FileSystemMgr.h"
#include "TwRwExt/Effects/Effects.h"
#include "TwRwExt/Engine/Engine.h"
#include "TwRwExt/Models/AtomicCallbacks.h"
#include "TwRwExt/Models/AtomicEffects.h"
#include "TwRwExt/Models/BoneReduction.h"
#include "TwRwExt/Models/ModelHierarchy.h"
#include "TwRwExt/Models/ModelLoader.h"
#include "TwRwExt/Models/ParticleRenderer.h"
#include "TwRwExt/Pipeline/EffectPipeline.h"
#include "View/ModelView.h"

namespace KitView {
namespace {

namespace fs = std::filesystem;
using namespace Platform;
using namespace Platform::Kit;

// Null while there is no engine, and also when the engine has no effects, so callers test the
// result or run after OpenWithEffects has checked it.
TwRw::IEffects* EvEffects() {
    TwRw::CEngine* engine = TwRw::GetEngine();
    return engine != nullptr ? static_cast<TwRw::IEffects*>(engine->m_Effects) : nullptr;
}

// The dictionary beside the model ("<name>.uva"), made current while the
// model is read; null when there is none.
UVAnimDictionary* EvDictionary(const fs::path& model) {
    fs::path dictionary = model;
    dictionary.replace_extension(".uva");
    std::error_code ec;
    // With the error code form, a path that cannot be examined counts as having no dictionary
    // instead of throwing.
    if (!fs::exists(dictionary, ec)) return nullptr;
    return TwRw::ReadUVAnimDictionary(dictionary.string().c_str());
}

// The skinned atomics' poses: every hierarchy attached to its frames and
// its matrices written from them.
Atomic* EvPose(Atomic* atomic, void*) {
    // Atomics without a hierarchy pass through unchanged.
    if (HAnimHierarchy* h = atomic->GetHAnimHierarchy()) {
        h->Attach();
        h->UpdateMatrices();
    }
    return atomic;
}

}  // namespace

void EffectCameraChanged() {
    if (TwRw::IEffects* effects = EvEffects()) effects->UpdateCameraMatrices();
}

void StopEffectEngine() {
    if (TwRw::CEngine* engine = TwRw::GetEngine()) engine->Release();
    // The dictionary is taken out of the current slot before it is destroyed, so the slot is not
    // left pointing at freed memory.
    UVAnimDictionary* dictionary = UVAnimDictionary::GetCurrent();
    UVAnimDictionary::SetCurrent(nullptr);
    UVAnimDictionary::Destroy(dictionary);
    Tw::GetFileSystemMgr()->UnmountAll();
}

bool ModelScene::OpenWithEffects(const std::string& path, uint32_t size, std::string* error) {
    // Set before anything can fail, so the destructor runs StopEffectEngine after a failed open
    // too.
    m_ThroughEffects = true;
    // The data folder: the one holding "graphics/models/<model>" and
    // "graphics/effects".
    std::error_code ec;
    // Made absolute so that there are parents to climb: from "/data/graphics/models/house.dff"
    // three steps lead to "/data", while a bare "house.dff" would run out at once.
    const fs::path model = fs::absolute(fs::path(path), ec);
    const fs::path root = model.parent_path().parent_path().parent_path();
    if (!fs::is_regular_file(model, ec)) {
        *error = "cannot be read";
        return false;
    }
    if (!fs::is_directory(root / "graphics" / "effects", ec)) {
        *error = "no effect folder (graphics/effects) two folders above the model";
        return false;
    }
    Tw::GetFileSystemMgr()->UnmountAll();
    if (!Tw::GetFileSystemMgr()->MountDirectory(root.string().c_str(), false, {})) {
        *error = "the data folder cannot be mounted";
        return false;
    }
    Profile profile;
    if (!Gfx::GL::ContextProfile(nullptr, &profile)) {
        *error = Gfx::GL::LastCreateError();
        return false;
    }
    Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
    TwRw::CEngineOptions options;
    options.Display.Width = static_cast<int32_t>(size);
    options.Display.Height = static_cast<int32_t>(size);
    options.Display.GammaEnabled = 0;
    // Testing EvEffects here as well lets the lines below use it without a check.
    if (TwRw::CreateEngine(&options) == nullptr || EvEffects() == nullptr) {
        *error = "the engine does not start: " + GetLastErrorMessage();
        return false;
    }
    // A light from the viewer's side and above, over a grey hemisphere.
    const float direction[3] = {-0.45f, 0.55f, -0.7f};
    EvEffects()->SetAmbientColors({0.55f, 0.55f, 0.58f, 1.0f}, {0.3f, 0.3f, 0.28f, 1.0f});
    EvEffects()->SetDirectionalLights({0.6f, 0.58f, 0.52f, 1.0f}, direction, 1.0f, {0, 0, 0, 1}, direction, 0.0f);
    UVAnimDictionary::SetCurrent(EvDictionary(model));
    const std::string inData = fs::relative(model, root, ec).string();
    std::string vfsPath;
    // The virtual path is written with backslashes: "graphics/models/house.dff" becomes
    // "graphics\models\house.dff".
    for (char c : inData) vfsPath += c == '/' ? '\\' : c;
    m_Clump = TwRw::LoadModel(vfsPath.c_str(), false);
    if (m_Clump == nullptr) {
        *error = "cannot be read as a model";
        return false;
    }
    TwRw::SAssignEffectArgs assign{EvEffects(), {}};
    m_Clump->ForAllAtomics(&TwRw::AssignAtomicEffectFromUserData, &assign);
    m_Clump->ForAllAtomics(&TwRw::UseParticleRenderer, nullptr);
    m_Clump->ForAllAtomics(&TwRw::ResetUVAnimations, nullptr);
    std::vector<TwRw::SBoneRemap> remap;
    TwRw::ReduceSkinBones(m_Clump, static_cast<int>(TwRw::kMaxPaletteBones), static_cast<int>(TwRw::kMaxPaletteBones),
                          remap, model.filename().string().c_str());
    m_Clump->ForAllAtomics(&EvPose, nullptr);
    return SetUpCamera(size, error);
}

}  // namespace KitView
