#pragma once
// ED::CResourceManager: the display's cache of models, key-frame animations
// and textures by the IDs of the display's ID managers, plus the selection
// texture.  A resource loads on first request and stays until the manager
// goes; a failed load leaves an empty entry that the next request tries
// again.  Two passes load ahead: the models marked for preloading, and what
// the game logic's hints name for a map.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <vector>

#include "EDisplay/Services/Resources/ResourceNeighbours.h"

namespace Platform::Kit {
class Animation;
class Texture;
}  // namespace Platform::Kit
namespace Tw {
class CIDManager;
}

namespace ED {

class CDisplayProps;
class CEffectsProps;
class CResourceFileTable;

using AnimationReader = Platform::Kit::Animation* (*)(const char* path);
using TextureReader = Platform::Kit::Texture* (*)(const char* name, const char* mask);

// The longest name formatted with ".anm" (a buffer of 255 characters).
inline constexpr size_t kMaxAnimationNameLength = 250;
inline constexpr const char* kSelectionTextureName = "Selection";

// One kind of resource by ID.  Reading and destroying per kind.
template <class T>
class CResourceList {
public:
    using Reader = std::function<T*(const char* name)>;
    using Destroyer = bool (*)(T* resource);

    CResourceList(Reader reader, Destroyer destroyer) : m_Reader(std::move(reader)), m_Destroyer(destroyer) {}
    virtual ~CResourceList() {
        for (auto& [id, resource] : m_Items) {
            if (resource != nullptr) m_Destroyer(resource);
        }
    }
    CResourceList(const CResourceList&) = delete;
    CResourceList& operator=(const CResourceList&) = delete;

    // Reads the resource and inserts it when the ID has no entry yet.
    virtual void Insert(uint32_t id, const char* name) {
        if (m_Items.count(id) != 0) return;
        m_Items.emplace(id, m_Reader(name));
    }
    // Null when the ID has no entry (also for a stored null).
    virtual T* Find(uint32_t id) const {
        const auto it = m_Items.find(id);
        return it != m_Items.end() ? it->second : nullptr;
    }
    // Stores the resource, destroying the one stored there.
    virtual void Set(uint32_t id, T* resource) {
        T*& slot = m_Items[id];
        if (slot != nullptr && slot != resource) m_Destroyer(slot);
        slot = resource;
    }
    bool HasEntry(uint32_t id) const { return m_Items.count(id) != 0; }
    size_t GetCount() const { return m_Items.size(); }
    T* ReadResource(const char* name) const { return m_Reader(name); }

private:
    Reader m_Reader;
    Destroyer m_Destroyer;
    std::map<uint32_t, T*> m_Items;
};

// The models by model ID (owned).
class CModelList {
public:
    CModelList(Tw::CIDManager* ids, const CResourceFileTable* files, IDisplayModelLoader* loader);

    IDisplayModel* GetModelAt(uint32_t id) const { return id < m_Models.size() ? m_Models[id].get() : nullptr; }
    uint32_t GetSize() const { return static_cast<uint32_t>(m_Models.size()); }
    Tw::CIDManager* GetIDManager() const { return m_IDs; }
    // Nothing for 0, an ID at or beyond the array, a filled slot or an entry
    // without a file; else loads and stores (also a null result).
    void Load(uint32_t id);
    // Resizes to the ID count and loads every model with a file.
    void LoadAll();
    void Replace(uint32_t id, IDisplayModel* model);
    uint32_t GetLoadCount() const { return m_LoadCount; }

private:
    Tw::CIDManager* m_IDs;
    const CResourceFileTable* m_Files;
    IDisplayModelLoader* m_Loader;
    std::vector<std::unique_ptr<IDisplayModel>> m_Models;
    uint32_t m_LoadCount = 0;
};

struct SResourceManagerInit {
    Tw::CIDManager* AnimationIDs = nullptr;
    Tw::CIDManager* ModelIDs = nullptr;
    Tw::CIDManager* TextureIDs = nullptr;
    const CResourceFileTable* AnimationFiles = nullptr;
    const CResourceFileTable* ModelFiles = nullptr;
    const CResourceFileTable* TextureFiles = nullptr;
    const CEffectsProps* EffectsProps = nullptr;
    const IDisplayPropertyTables* Tables = nullptr;
    IDisplayModelLoader* ModelLoader = nullptr;
    const IClimateZoneMgr* ClimateZones = nullptr;
    const CDisplayProps* DisplayProps = nullptr;
    IPreloadHintSource* Hints = nullptr;
    AnimationReader ReadAnimation = nullptr;  // null: the kit's reader
    TextureReader ReadTexture = nullptr;      // null: the kit's DDS reader
};

class IResourceManager {
public:
    virtual ~IResourceManager() = default;
    virtual void Release() { delete this; }
    virtual Platform::Kit::Animation* GetAnimation(uint32_t id) = 0;
    virtual float GetAnimationDuration(uint32_t id) = 0;
    virtual Platform::Kit::Texture* GetTexture(uint32_t id) = 0;
    virtual Platform::Kit::Texture* GetSelectionTexture() = 0;
    virtual bool HasTypeModel(uint32_t entityType) = 0;
    virtual Platform::Kit::Clump* GetTypeModelClump(uint32_t entityType) = 0;
    virtual IDisplayModel* GetModel(uint32_t id) = 0;
    virtual Platform::Kit::Clump* GetModelClump(uint32_t id) = 0;
    virtual const char* GetModelName(uint32_t id) = 0;
    virtual CModelList& GetModelList() = 0;
    virtual void PreloadModels() = 0;
    virtual void LoadModel(uint32_t id) = 0;
    virtual void PreloadResources() = 0;
    virtual void ReplaceAnimationCopy(uint32_t id, const Platform::Kit::Animation* animation) = 0;
    virtual void ReplaceModel(uint32_t id, IDisplayModel* model) = 0;
};

class CResourceManager final : public IResourceManager {
public:
    explicit CResourceManager(const SResourceManagerInit& init);
    ~CResourceManager() override;

    Platform::Kit::Animation* GetAnimation(uint32_t id) override;
    float GetAnimationDuration(uint32_t id) override;
    Platform::Kit::Texture* GetTexture(uint32_t id) override;
    Platform::Kit::Texture* GetSelectionTexture() override { return m_SelectionTexture; }
    bool HasTypeModel(uint32_t entityType) override;
    Platform::Kit::Clump* GetTypeModelClump(uint32_t entityType) override;
    IDisplayModel* GetModel(uint32_t id) override;
    Platform::Kit::Clump* GetModelClump(uint32_t id) override;
    const char* GetModelName(uint32_t id) override;
    CModelList& GetModelList() override { return m_Models; }
    void PreloadModels() override;
    void LoadModel(uint32_t id) override { m_Models.Load(id); }
    void PreloadResources() override;
    void ReplaceAnimationCopy(uint32_t id, const Platform::Kit::Animation* animation) override;
    void ReplaceModel(uint32_t id, IDisplayModel* model) override { m_Models.Replace(id, model); }

    // The model ID of name + "_lo" (0 when there is none, and for ID 0).
    uint32_t GetLowDetailModel(uint32_t id) const;

private:
    bool TypeModel(uint32_t entityType, uint32_t& model) const;
    Platform::Kit::Texture* ReadTexture(uint32_t id);

    SResourceManagerInit m_Init;
    CModelList m_Models;
    CResourceList<Platform::Kit::Animation> m_Animations;
    CResourceList<Platform::Kit::Texture> m_Textures;
    Platform::Kit::Texture* m_SelectionTexture = nullptr;
};

// The preload-all flag the script function "PreloadResources" sets: the
// next model and animation requests load all models and animations, each
// pass once per process.
void SetPreloadAll();
bool IsPreloadAllSet();
// Forgets the flag and both passes (tests).
void ResetPreloadAllForTesting();

}  // namespace ED
