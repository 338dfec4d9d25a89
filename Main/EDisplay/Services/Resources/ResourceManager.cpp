/*
 * Loads and keeps models, animations and textures by ID. A request looks in the matching list
 * first, and on a miss turns the ID into a file through the ID manager and file table, reads it
 * and stores the result, null included. The lists own what they store, so callers get borrowed
 * pointers that last until the entry is replaced or the manager is destroyed. PreloadModels and
 * PreloadResources fill the same lists ahead of use, reporting checkpoints as they go. The
 * preload-all flags are shared by the whole process, not kept per manager.
 */
#include "EDisplay/Services/Resources/ResourceManager.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

#include "EDisplay/Config/AnimationSoundProps.h"
#include "EDisplay/Config/DisplayProps.h"
#include "EDisplay/Config/ModelProperties.h"
#include "EDisplay/Props/EffectDisplayProps.h"
#include "EDisplay/Services/Utils/AnimationSoundPlayer.h"
#include "EDisplay/Services/Utils/ResourceFiles.h"
#include "Platform/Kit/FS/Stream.h"
#include "Platform/Kit/Raster/Texture.h"
#include "Platform/Kit/Scene/Animation.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/System/InitCheckpoint.h"

namespace ED {

namespace Kit = Platform::Kit;

namespace {

const char* const kResourceManagerSource = "Main/EDisplay/Src/ED_ResourceManager";
constexpr uint32_t kModelCheckpointStep = 25;
constexpr uint32_t kAnimationCheckpointStep = 50;

bool g_PreloadAll = false;
bool g_AllModelsLoaded = false;
bool g_AllAnimationsLoaded = false;

// "Graphics\Animations\<name>.anm"; false for a name too long for the
// 255-character buffer the name is formatted into.
bool AnimationPath(const char* name, char (&path)[300]) {
    if (name == nullptr) name = "";
    // The folder takes 20 characters, the name at most 250, the extension 4 and the terminator 1:
    // 275 in all, so the 300 of the buffer always hold the full path.
    if (std::strlen(name) > kMaxAnimationNameLength) return false;
    std::snprintf(path, sizeof path, "Graphics\\Animations\\%s.anm", name);
    return true;
}

bool DestroyAnimation(Kit::Animation* animation) { return Kit::Animation::Destroy(animation); }
bool DestroyTexture(Kit::Texture* texture) { return Kit::Texture::Destroy(texture); }

bool ValidID(const Tw::CIDManager* ids, uint32_t id) {
    // The range is tested before the name is fetched. ID 0 and IDs with an empty name count as no
    // resource.
    return ids != nullptr && id != 0 && id < ids->GetNumberOfIDs() && !ids->GetName(id).IsEmpty();
}

// Every sound of the animation's events (not sound 0), loaded ahead.
void PreloadAnimationSounds(uint32_t animation) {
    IDisplaySound* sound = GetDisplaySound();
    const CAnimationSoundProperty* events = GetAnimationSoundProps().Find(animation);
    if (sound == nullptr || events == nullptr) return;
    for (const SAnimationSoundEvent& event : events->Events) {
        if (event.SoundID != 0) sound->PreloadSound(event.SoundID);
    }
}

void SortUnique(std::vector<uint32_t>& ids) {
    // std::unique drops only neighbouring repeats, so the sort has to come first: {7, 3, 7}
    // becomes {3, 7, 7} and then {3, 7}.
    std::sort(ids.begin(), ids.end());
    ids.erase(std::unique(ids.begin(), ids.end()), ids.end());
}

}  // namespace

void SetPreloadAll() { g_PreloadAll = true; }
bool IsPreloadAllSet() { return g_PreloadAll; }
void ResetPreloadAllForTesting() {
    g_PreloadAll = false;
    g_AllModelsLoaded = false;
    g_AllAnimationsLoaded = false;
}

CModelList::CModelList(Tw::CIDManager* ids, const CResourceFileTable* files, IDisplayModelLoader* loader)
    : m_IDs(ids), m_Files(files), m_Loader(loader) {
    m_Models.reserve(64);
    // One slot per ID known at this moment. IDs registered later lie beyond the array, and Load
    // ignores them until LoadAll or Replace has enlarged it.
    if (m_IDs != nullptr) m_Models.resize(m_IDs->GetNumberOfIDs());
}

void CModelList::Load(uint32_t id) {
    if (id == 0 || id >= m_Models.size() || m_Models[id] != nullptr) return;
    const char* file = GetResourceFile(m_IDs, m_Files, id);
    if (file[0] == '\0' || m_Loader == nullptr) return;
    // Counts attempts, not successes: a loader that returns null still raises it, and so does each
    // retry.
    ++m_LoadCount;
    // The loader gets the ID's name, not the file found above; the file only decides whether there
    // is anything to load. A null result leaves the slot empty, so the next Load tries again.
    m_Models[id].reset(m_Loader->LoadDisplayModel(m_IDs->GetName(id).c_str()));
}

void CModelList::LoadAll() {
    if (m_IDs == nullptr) return;
    const uint32_t count = m_IDs->GetNumberOfIDs();
    // The array only grows here, so models already loaded keep their slots.
    if (m_Models.size() < count) m_Models.resize(count);
    for (uint32_t id = 1; id < count; ++id) Load(id);
}

// Takes ownership of the model in every case. The model stored before is destroyed, so pointers to
// it or its clump must no longer be used; null simply empties the slot, and a later Load can fill
// it from the file again.
void CModelList::Replace(uint32_t id, IDisplayModel* model) {
    if (id >= m_Models.size() && m_IDs != nullptr && id < m_IDs->GetNumberOfIDs()) {
        m_Models.resize(m_IDs->GetNumberOfIDs());
    }
    if (id >= m_Models.size()) {
        delete model;  // not an ID of the manager: nothing keeps it
        return;
    }
    m_Models[id].reset(model);
}

CResourceManager::CResourceManager(const SResourceManagerInit& init)
    : m_Init(init),
      m_Models(init.ModelIDs, init.ModelFiles, init.ModelLoader),
      m_Animations(
          [reader = init.ReadAnimation](const char* name) -> Kit::Animation* {
              // The reader is captured by value, so this function does not depend on the init
              // struct after construction. A name that is too long gives null like a failed read.
              char path[300];
              if (!AnimationPath(name, path)) return nullptr;
              return reader != nullptr ? reader(path) : Kit::Animation::Read(path);
          },
          &DestroyAnimation),
      m_Textures(
          [reader = init.ReadTexture](const char* name) -> Kit::Texture* {
              Kit::Texture* texture = reader != nullptr ? reader(name, nullptr) : Kit::Texture::D3D9DDSRead(name, nullptr);
              if (texture != nullptr) texture->SetFilterMode(Kit::FILTER_LINEAR);
              return texture;
          },
          &DestroyTexture) {
    // Every texture the effect types name.
    if (m_Init.EffectsProps != nullptr) {
        for (uint32_t type = 1; type < m_Init.EffectsProps->GetEffectCount(); ++type) {
            const CEffectProps* props = m_Init.EffectsProps->GetEffectProps(type);
            if (props == nullptr) continue;
            for (uint32_t texture : props->Textures) {
                // The entry test also sees stored nulls, so a texture named by several effect
                // types is read once in this loop even when the read fails.
                if (!m_Textures.HasEntry(texture)) m_Textures.Set(texture, ReadTexture(texture));
            }
        }
    }
    // This texture has no ID and sits outside the texture list, so the destructor has to destroy
    // it itself.
    m_SelectionTexture = m_Init.ReadTexture != nullptr ? m_Init.ReadTexture(kSelectionTextureName, nullptr)
                                                       : Kit::Texture::D3D9DDSRead(kSelectionTextureName, nullptr);
    if (m_SelectionTexture != nullptr) {
        m_SelectionTexture->SetFilterMode(Kit::FILTER_LINEAR);
        m_SelectionTexture->SetAddressingU(Kit::ADDRESS_CLAMP);
        m_SelectionTexture->SetAddressingV(Kit::ADDRESS_CLAMP);
    }
}

CResourceManager::~CResourceManager() {
    // Only the selection texture needs this; the lists destroy their own entries when the members
    // go, after this body.
    if (m_SelectionTexture != nullptr) Kit::Texture::Destroy(m_SelectionTexture);
    m_SelectionTexture = nullptr;
}

// Reads without storing, so the caller must put the result into the list, or nothing will own it.
// An ID without a file gives null and never reaches the reader.
Kit::Texture* CResourceManager::ReadTexture(uint32_t id) {
    const char* file = GetResourceFile(m_Init.TextureIDs, m_Init.TextureFiles, id);
    if (file[0] == '\0') return nullptr;
    return m_Textures.ReadResource(file);
}

Kit::Animation* CResourceManager::GetAnimation(uint32_t id) {
    Tw::CIDManager* ids = m_Init.AnimationIDs;
    // Without an ID manager the pass stays pending, as the done flag is set only inside. IDs that
    // already have an entry are skipped, including those whose earlier read failed.
    if (g_PreloadAll && !g_AllAnimationsLoaded && ids != nullptr) {
        g_AllAnimationsLoaded = true;
        for (uint32_t i = 1; i < ids->GetNumberOfIDs(); ++i) {
            if (ValidID(ids, i) && !m_Animations.HasEntry(i)) {
                m_Animations.Insert(i, GetResourceFile(ids, m_Init.AnimationFiles, i));
            }
        }
    }
    if (Kit::Animation* found = m_Animations.Find(id)) return found;
    // ID 0 and unknown IDs read the empty name's file, which fails.
    const char* name = ids != nullptr && id < ids->GetNumberOfIDs() ? GetResourceFile(ids, m_Init.AnimationFiles, id) : "";
    Kit::Animation* read = m_Animations.ReadResource(name);
    m_Animations.Set(id, read);
    return read;
}

float CResourceManager::GetAnimationDuration(uint32_t id) {
    const Kit::Animation* animation = GetAnimation(id);
    return animation != nullptr ? animation->GetDuration() : 0.0f;
}

Kit::Texture* CResourceManager::GetTexture(uint32_t id) {
    if (Kit::Texture* found = m_Textures.Find(id)) return found;
    Kit::Texture* read = ReadTexture(id);
    m_Textures.Set(id, read);
    return read;
}

bool CResourceManager::TypeModel(uint32_t entityType, uint32_t& model) const {
    // Cleared first, so that without tables the caller sees model 0 along with the false.
    model = 0;
    return m_Init.Tables != nullptr && m_Init.Tables->GetEntityTypeModel(entityType, model);
}

// Not a plain query: asking loads the type's model when it is not there yet, and a model that
// fails to load counts as none.
bool CResourceManager::HasTypeModel(uint32_t entityType) { return GetTypeModelClump(entityType) != nullptr; }

Kit::Clump* CResourceManager::GetTypeModelClump(uint32_t entityType) {
    uint32_t model = 0;
    if (!TypeModel(entityType, model)) return nullptr;
    return GetModelClump(model);
}

IDisplayModel* CResourceManager::GetModel(uint32_t id) {
    // Only this getter starts the load-all pass; GetModelClump and LoadModel load just the one
    // model. The flag is set before the pass, which therefore runs once even if single models
    // fail.
    if (g_PreloadAll && !g_AllModelsLoaded) {
        g_AllModelsLoaded = true;
        m_Models.LoadAll();
    }
    m_Models.Load(id);
    return m_Models.GetModelAt(id);
}

Kit::Clump* CResourceManager::GetModelClump(uint32_t id) {
    m_Models.Load(id);
    const IDisplayModel* model = m_Models.GetModelAt(id);
    return model != nullptr ? model->GetClump() : nullptr;
}

const char* CResourceManager::GetModelName(uint32_t id) {
    Tw::CIDManager* ids = m_Init.ModelIDs;
    return ids != nullptr ? ids->GetName(id).c_str() : "";
}

uint32_t CResourceManager::GetLowDetailModel(uint32_t id) const {
    Tw::CIDManager* ids = m_Init.ModelIDs;
    if (ids == nullptr || id == 0 || id >= ids->GetNumberOfIDs()) return 0;
    // A copy, because Append changes the string in place.
    Tw::CStr name(ids->GetName(id));
    name.Append("_lo");
    return ids->GetIDByName(name);
}

void CResourceManager::PreloadModels() {
    Tw::CIDManager* ids = m_Init.ModelIDs;
    if (ids == nullptr || m_Init.Tables == nullptr) return;
    std::vector<Tw::CStr> otherTags;
    if (m_Init.ClimateZones != nullptr) {
        // The underscores on both sides make a zone match only as a whole part of a name. With
        // zones "AA" and "BB" and "AA" current, the only other tag is "_BB_": "Tree_BB_1" is left
        // out, while "Tree_AA_1" and "TreeBB1" stay.
        const auto tagOf = [](const Tw::CStr& zone) {
            Tw::CStr tag("_");
            tag.Append(zone.c_str());
            tag.Append("_");
            return tag;
        };
        const Tw::CStr current = tagOf(m_Init.ClimateZones->GetCurrentZoneShortName());
        for (const Tw::CStr& zone : m_Init.ClimateZones->GetZoneShortNames()) {
            Tw::CStr tag = tagOf(zone);
            if (!(tag == current)) otherTags.push_back(tag);
        }
    }
    uint32_t loaded = 0;
    const uint32_t count = m_Init.Tables->GetModelPropertiesCount();
    for (uint32_t id = 0; id < count; ++id) {
        const CModelProperties* props = m_Init.Tables->GetModelProperties(id);
        if (props == nullptr) continue;
        const Tw::CStr& name = ids->GetName(id);
        // A model qualifies by its own flag or by a name that begins with one of the listed
        // folders, whatever the case. The zone test below can still rule it out, and that one does
        // heed case.
        bool candidate = props->Preload;
        if (!candidate && m_Init.DisplayProps != nullptr) {
            for (const Tw::CStr& folder : m_Init.DisplayProps->PreLoadModels) {
                if (name.StartsWithNoCase(folder)) {
                    candidate = true;
                    break;
                }
            }
        }
        if (!candidate) continue;
        bool otherZone = false;
        for (const Tw::CStr& tag : otherTags) otherZone = otherZone || std::strstr(name.c_str(), tag.c_str()) != nullptr;
        if (otherZone) continue;
        LoadModel(id);
        // Counts the models that passed the tests, whether or not the load succeeded, so a
        // checkpoint comes after the 25th, the 50th and so on.
        if (++loaded % kModelCheckpointStep == 0) {
            Tw::InitCheckpoint(kResourceManagerSource, __LINE__, static_cast<int32_t>(loaded));
        }
    }
}

void CResourceManager::PreloadResources() {
    SDisplayPreloadHints hints;
    if (m_Init.Hints != nullptr) m_Init.Hints->CollectPreloadHints(hints);
    // References into the hints, so the IDs that the tables add below join those named directly.
    std::vector<uint32_t>& models = hints.Models;
    std::vector<uint32_t>& animations = hints.Animations;
    const IDisplayPropertyTables* tables = m_Init.Tables;
    if (tables != nullptr) {
        for (uint32_t type : hints.EntityTypes) tables->AddEntityTypeResources(type, models, animations);
        for (uint32_t id : hints.SingleModelEntries) {
            uint32_t model = 0;
            if (tables->GetSingleModelEntry(id, model) && ValidID(m_Init.ModelIDs, model)) models.push_back(model);
        }
        for (uint32_t type : hints.EffectTypes) tables->AddEffectResources(type, models, animations);
    }
    // Entity types and effects can bring in the same model many times; after this each ID is
    // visited once.
    SortUnique(models);
    for (uint32_t model : models) {
        if (!ValidID(m_Init.ModelIDs, model)) continue;
        GetModel(model);
        const CModelProperties* props = tables != nullptr ? tables->GetModelProperties(model) : nullptr;
        if (props != nullptr && ValidID(m_Init.AnimationIDs, props->DefaultAnimID)) {
            // Models add their default animations here, which is why the models are handled before
            // the animation list is sorted and loaded.
            animations.push_back(props->DefaultAnimID);
        }
    }
    SortUnique(animations);
    for (size_t i = 0; i < animations.size(); ++i) {
        if (ValidID(m_Init.AnimationIDs, animations[i])) {
            GetAnimation(animations[i]);
            // Depends only on the sound events for this ID, so the sounds are preloaded even if
            // the animation itself could not be read.
            PreloadAnimationSounds(animations[i]);
        }
        // Counts list positions, so IDs skipped as invalid move the checkpoint on too.
        if ((i + 1) % kAnimationCheckpointStep == 0) {
            Tw::InitCheckpoint(kResourceManagerSource, __LINE__, static_cast<int32_t>(i + 1));
        }
    }
}

void CResourceManager::ReplaceAnimationCopy(uint32_t id, const Kit::Animation* animation) {
    if (animation == nullptr) {
        // Emptying the entry destroys the stored animation, and the next GetAnimation reads the
        // file again.
        m_Animations.Set(id, nullptr);
        return;
    }
    // The copy is made by writing the animation to memory and reading it back, so the caller keeps
    // the original and the list owns a separate object.
    Kit::Stream* out = Kit::Stream::OpenMemory(nullptr, 0, true);
    const bool written = animation->StreamWrite(out);
    // Taken as a copy before the stream is closed, since the reading stream below needs the bytes
    // afterwards.
    const std::vector<uint8_t> bytes = out->Memory();
    out->Close();
    // A failed write leaves the stored animation in place; the stream is already closed by then.
    if (!written) return;
    Kit::Stream* in = Kit::Stream::OpenMemory(bytes.data(), static_cast<uint32_t>(bytes.size()));
    Kit::Animation* copy = Kit::Animation::StreamRead(in);
    in->Close();
    // Destroys the animation stored before, so pointers that GetAnimation gave out for this ID end
    // here.
    m_Animations.Set(id, copy);
}

}  // namespace ED
