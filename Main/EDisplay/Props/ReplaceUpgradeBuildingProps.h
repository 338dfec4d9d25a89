#pragma once
// ED::CReplaceUpgradeBuildingProps: the display props of a building that
// shows each upgrade level with a model of its own (levels 0 .. 4): the
// main model, the upgrade scaffold, the destroyed model and the night
// model of each level, how dark damage makes it and when the destroyed
// model shows; then the banner of each level (ED::CBannerProps: a model
// and its animations for no, normal and strong wind) and the models that
// the owner's knight chooses (ED::CKnightModelProps).

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/BuildingProps.h"
#include "EDisplay/Props/FloatColorRGBA.h"

namespace ED {

class CBannerProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xC78FC5B5u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "Model", "AnimationNoWind", "AnimationNormalWind" and
    // "AnimationStrongWind", each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t Model = 0;
    uint32_t AnimationNoWind = 0;
    uint32_t AnimationNormalWind = 0;
    uint32_t AnimationStrongWind = 0;
};

class CKnightModelProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0xDA9A6B25u;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // "Model" and "KnightEntity" (an entity type), each optional.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;

    uint32_t Model = 0;
    uint32_t KnightEntity = 0;
};

class CReplaceUpgradeBuildingProps : public CBuildingProps {
public:
    static constexpr uint32_t kClassId = 0x72337761u;
    static constexpr uint32_t kLevels = 5;
    // Wind strengths from which the banner waves normally and strongly.
    static constexpr float kNormalWind = 0.2f;
    static constexpr float kStrongWind = 0.7f;

    CReplaceUpgradeBuildingProps();
    ~CReplaceUpgradeBuildingProps() override;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // The building props as a base-class block, the members, then the
    // collections "BannersPerUpgrade" (blocks "Banner") and "KnightModels"
    // (blocks "Mapping"); a block of another class is refused.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    // The building props' models, every model member that is not 0 and
    // every banner's model.
    void CollectModelIDs(std::set<uint32_t>& models) const override;
    // The base's, then each banner's three animations.
    void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const override;

    // The lookups by level (0 .. 4; any other level is level 0), each from
    // its own row without falling back.
    uint32_t GetMainModel(uint32_t level) const;
    uint32_t GetScaffold(uint32_t level) const;
    uint32_t GetDestroyedModel(uint32_t level) const;
    uint32_t GetNightModel(uint32_t level) const;
    // The banner of a level (0 beyond the banners).
    uint32_t GetBannerModel(uint32_t level) const;
    // Its animation for a wind strength: no wind below 0.2, normal wind
    // below 0.7, strong wind from there (0 beyond the banners).
    uint32_t GetBannerAnimation(uint32_t level, float wind) const;
    // The model of the first mapping for the knight type (0: none, also
    // for no knight).
    uint32_t GetKnightModel(uint32_t knightType) const;

    // Level 1 .. 4 in [0 .. 3]; level 0 is the entity model or the member
    // without a number.
    uint32_t Upgrades[kLevels - 1] = {};
    uint32_t UpgradeSite = 0;
    uint32_t UpgradeSites[kLevels - 1] = {};
    uint32_t Destroyed = 0;
    uint32_t DestroyedModels[kLevels - 1] = {};
    uint32_t LightModel = 0;
    uint32_t LightModels[kLevels - 1] = {};
    float MaxDarknessFactor = 0.5f;
    float ShowDestroyedModelAt = 0.1f;
    bool ExplodeOnDestroyedModel = true;
    CFloatColorRGBA DirtColor{0.4f, 0.7f, 0.2f, 0.0f};
    std::vector<std::unique_ptr<CBannerProps>> Banners;
    std::vector<std::unique_ptr<CKnightModelProps>> KnightModels;
};

}  // namespace ED
