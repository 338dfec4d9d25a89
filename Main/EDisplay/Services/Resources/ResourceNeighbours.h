#pragma once
// What the resource manager needs of its neighbours that are built
// elsewhere: the entity display's model class and loader and its property
// tables, the climate-zone manager's short names, and the game logic's
// preload hints.

#include <cstdint>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Platform::Kit {
class Clump;
}

namespace ED {

class CModelProperties;

// A model of the entity display; destroyed through its destructor.
class IDisplayModel {
public:
    virtual ~IDisplayModel() = default;
    virtual Platform::Kit::Clump* GetClump() const = 0;
};

// The entity display's loader: "Graphics\Models\" + name + ".dff" (or a
// tree model) with the model's properties applied; null when it fails.
class IDisplayModelLoader {
public:
    virtual ~IDisplayModelLoader() = default;
    virtual IDisplayModel* LoadDisplayModel(const char* name) = 0;
};

// The entity display's property tables as the manager reads them.
class IDisplayPropertyTables {
public:
    virtual ~IDisplayPropertyTables() = default;
    // The model of an entity type; false when the type has no entry.
    virtual bool GetEntityTypeModel(uint32_t entityType, uint32_t& model) const = 0;
    // Adds the type's model and animation IDs; false when it has no entry.
    virtual bool AddEntityTypeResources(uint32_t entityType, std::vector<uint32_t>& models,
                                        std::vector<uint32_t>& animations) const = 0;
    // The model of an entry of the table whose entries each name one model.
    virtual bool GetSingleModelEntry(uint32_t id, uint32_t& model) const = 0;
    // Adds an effect type's models and animations; false without an entry.
    virtual bool AddEffectResources(uint32_t effectType, std::vector<uint32_t>& models,
                                    std::vector<uint32_t>& animations) const = 0;
    // The models' property records by model ID (null without one).
    virtual const CModelProperties* GetModelProperties(uint32_t model) const = 0;
    virtual uint32_t GetModelPropertiesCount() const = 0;
};

// The climate zones' short names (the current one and all of them).
class IClimateZoneMgr {
public:
    virtual ~IClimateZoneMgr() = default;
    virtual Tw::CStr GetCurrentZoneShortName() const = 0;
    virtual std::vector<Tw::CStr> GetZoneShortNames() const = 0;
};

// The six lists of a map's preload hints.
struct SDisplayPreloadHints {
    std::vector<uint32_t> Animations;
    std::vector<uint32_t> Models;
    std::vector<uint32_t> EntityTypes;
    std::vector<uint32_t> SingleModelEntries;  // IDs of the table whose entries name one model
    std::vector<uint32_t> Unused;
    std::vector<uint32_t> EffectTypes;
};

class IPreloadHintSource {
public:
    virtual ~IPreloadHintSource() = default;
    virtual void CollectPreloadHints(SDisplayPreloadHints& hints) = 0;
};

// The hints of the process-wide game logic (none without one).
class CGameLogicPreloadHints final : public IPreloadHintSource {
public:
    void CollectPreloadHints(SDisplayPreloadHints& hints) override;
};

}  // namespace ED
