#pragma once
// ED::CLoadedModel: one model file as the entity display uses it: the clump
// read from "Graphics\Models\<name>.dff" (the template that entities
// clone), its bounds, render flags, selection circle, ground-decal
// description and the copies of its record's flags.  ED::CModelLoader
// makes them by name from the models table (the resource manager's model
// loader); InstantiateModel clones one for an entity.

#include <cstdint>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "EDisplay/Services/Resources/ResourceNeighbours.h"
#include "EDisplay/Services/Sorting/DisplayEntityView.h"
#include "Platform/Kit/Core/Types.h"

namespace Platform::Kit {
class Atomic;
class Clump;
class Texture;
class UVAnimDictionary;
}  // namespace Platform::Kit
namespace TwRw {
class IEffects;
}

namespace ED {

class CModelsProps;
class CModelProperties;
struct CModelOutline;

// Hands a new clone's particle emitters to the display's particle
// bookkeeping, with the particle atomics that follow the wind.
using FRegisterParticles =
    std::function<void(Platform::Kit::Clump* clone, const std::vector<Platform::Kit::Atomic*>& windAtomics)>;

// The particle atomics of a clump that follow the wind: all of them unless
// the atomic's "wind" user property is 0 or less.
std::vector<Platform::Kit::Atomic*> GetWindParticleAtomics(Platform::Kit::Clump* clump);

// Model flags.
inline constexpr uint32_t kModelFlagParticles = 0x1;
inline constexpr uint32_t kModelFlagShareShadowRaster = 0x2;
inline constexpr uint32_t kModelFlagSkinned = 0x4;
inline constexpr uint32_t kModelFlagNoShadow = 0x8;
inline constexpr uint32_t kModelFlagAlphaBlending = 0x10;
inline constexpr uint32_t kModelFlagTwoPass = 0x20;
inline constexpr uint32_t kModelFlagOnePassDistance = 0x40;
inline constexpr uint32_t kModelFlagAlphaEntityMade = 0x80;
inline constexpr uint32_t kModelFlagTerrainTint = 0x100;
inline constexpr uint32_t kModelFlagSurfaceHeight = 0x200;
inline constexpr uint32_t kModelFlagSingleSkin = 0x400;
inline constexpr uint32_t kModelFlagAlphaHighQualityOnly = 0x800;
inline constexpr uint32_t kModelFlagForceVisibleList = 0x1000;

// Object-flag bits of a model's atomics (bits 5 to 7: the alpha passes).
inline constexpr uint8_t kAtomicHighQualityOnly = 0x20;
inline constexpr uint8_t kAtomicOnePass = 0x40;
inline constexpr uint8_t kAtomicTwoPass = 0x80;

// The ground decal a "decal=doodad" atomic describes: its size in decal
// cells and its texture rectangle.
struct SModelDoodad {
    int32_t CellsX = 0, CellsY = 0;
    float U0 = 0, V0 = 0, U1 = 0, V1 = 0;
};

class CLoadedModel final : public IDisplayModel {
public:
    CLoadedModel();
    CLoadedModel(const CLoadedModel&) = delete;
    CLoadedModel& operator=(const CLoadedModel&) = delete;
    // Destroys the template clump and the UV animations.
    ~CLoadedModel() override;

    Platform::Kit::Clump* GetClump() const override { return Clump; }

    // Geometry of the bounding box.
    float GetLargestSide() const;
    float GetHalfDiagonal() const;  // half of the x-y diagonal
    float GetExtentX() const { return Box.sup.x - Box.inf.x; }
    float GetExtentY() const { return Box.sup.y - Box.inf.y; }
    float GetDiagonalLength() const;  // of the x-y diagonal

    // What the scene sorter reads of the model (the clumps' display data
    // point here).
    SModelDisplayProps SortProps;

    Platform::Kit::Clump* Clump = nullptr;
    Platform::Kit::Atomic* FirstAtomic = nullptr;
    float Radius = 0.0f;
    float Height = 0.0f;
    Platform::Kit::BBox Box{{0, 0, 0}, {0, 0, 0}};
    uint32_t Flags = 0;
    Platform::Kit::UVAnimDictionary* UVAnimations = nullptr;
    float OnePassDistanceSquared = 0.0f;
    float VisibilityDistanceSquared = 0.0f;
    std::string Name;
    float LightPortion = 0.0f;
    float VertexPortion = 0.0f;
    bool HasDoodad = false;
    SModelDoodad Doodad;
    float SelectionOffsetX = 0.0f, SelectionOffsetY = 0.0f;
    float SelectionRadius = 0.0f;
    Platform::Kit::Texture* SelectionTexture = nullptr;  // not owned
    uint32_t DefaultAnimation = 0;
    bool AlignToTerrain = false;
    bool AlwaysUpright = false;
    bool HighPriorityPick = false;
    bool CloseUpModeCulling = false;
    uint32_t SeasonVisibility = 15;
    bool NonRemovableBatch = true;
    // The record's OrnamentalItem and its OrnamentalItemEffect.
    bool OrnamentalItem = false;
    std::string OrnamentalItemEffect;
    // The ground footprint of an embedded model (null for other models).
    std::unique_ptr<CModelOutline> Footprint;
    // The record's ParticlesAffectedByEnvironment, and the particle atomics
    // of the template that follow the wind for it.
    bool ParticlesAffectedByEnvironment = false;
    std::vector<Platform::Kit::Atomic*> WindAtomics;
    // Where the clones' emitters are registered (empty: nowhere).
    FRegisterParticles RegisterParticles;
};

// The loaded model a clump was made from (template or clone); null for a
// clump of another source.
CLoadedModel* GetLoadedModel(Platform::Kit::Clump* clump);

struct SModelLoaderInit {
    const CModelsProps* Models = nullptr;
    TwRw::IEffects* Effects = nullptr;  // null: effects are left as read
    // The selection texture by name (null: none).
    std::function<Platform::Kit::Texture*(const char* name)> SelectionTexture;
    // The selection radius factor of models with a decal atomic and no
    // radius of their own.
    float DecalSelectionFactor = 1.0f;
    // The size of a ground-decal cell in world units.
    float DecalCellSize = 100.0f;
    // The animation quality (0 .. 2) whose bone limit skinned models are
    // reduced to (with the display's skinning limit).
    int32_t AnimationQuality = 2;
    // The display's particle bookkeeping for the clones of models with
    // particle emitters (empty: none).
    FRegisterParticles RegisterParticles;
};

class CModelLoader final : public IDisplayModelLoader {
public:
    explicit CModelLoader(SModelLoaderInit init) : m_Init(std::move(init)) {}

    // Null for a tree name, a name the models ID manager does not know, a
    // name without a record and a file that holds no clump.  A name ending
    // in "_lo" (any case) uses the record of the name without it when that
    // name is a model.
    IDisplayModel* LoadDisplayModel(const char* name) override { return LoadModel(name); }
    CLoadedModel* LoadModel(const char* name);

private:
    const CModelProperties* FindRecord(const char* name) const;

    SModelLoaderInit m_Init;
};

// A new clump for one entity: the template cloned (geometry shared), its
// display data pointing at the same model.  A model with particle emitters
// has the clone's emitters registered, with its wind-following particle
// atomics when the model's particles are affected by the environment.
Platform::Kit::Clump* InstantiateModel(const CLoadedModel& model);
void DestroyLoadedModel(CLoadedModel* model);

}  // namespace ED
