#pragma once
// ED::CEntityProps: the display half of an entity type, read from the
// `Display` block of the type's file (or default-constructed when the block
// is missing), with the type's display behavior props in ascending priority.
// ED::CEntitiesProps: the display's table of these props by entity type ID.
//
// Only the data is kept here; models are not loaded.

#include <cstdint>
#include <set>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace ED {

class CBehaviorProps;

constexpr uint32_t kModelsIDManagerKey = 0xC861F72Du;
constexpr uint32_t kTreeModelsIDManagerKey = 0xF4AEB107u;
constexpr uint32_t kAnimationsIDManagerKey = 0xA0773D5Du;
constexpr uint32_t kSeasonColorSetsIDManagerKey = 0x587219F7u;

class CEntityProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x20E25C5Du;

    CEntityProps() = default;
    CEntityProps(const CEntityProps&) = delete;
    CEntityProps& operator=(const CEntityProps&) = delete;
    // The behavior props are owned by the type's record, not by this object.
    ~CEntityProps() override = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Inserts the props by priority: after every entry whose priority is not
    // greater (equal priorities keep their order).
    void InsertBehaviorByPriority(CBehaviorProps* props);
    void AppendBehavior(CBehaviorProps* props) { Behaviors.push_back(props); }
    // The entry at index, or null beyond the list.
    CBehaviorProps* GetBehavior(uint32_t index) const {
        return index < Behaviors.size() ? Behaviors[index] : nullptr;
    }

    // Inserts Model .. Model4, SpeedTree and the LOD model, each when not 0.
    virtual void CollectModelIDs(std::set<uint32_t>& models) const;
    // The IDs of CollectModelIDs and the Anims, then what every behavior
    // props adds.
    virtual void CollectPreloadHints(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const;

    uint32_t Model = 0;
    uint32_t Model2 = 0;
    uint32_t Model3 = 0;
    uint32_t Model4 = 0;
    uint32_t SpeedTree = 0;
    bool DrawPlayerColor = false;
    bool CastShadow = true;
    bool RenderInFoW = false;
    bool HighQualityOnly = false;
    bool AlignToTerrain = false;
    float OnScreenOffset = 0.0f;
    float SnowFactor = 1.85f;
    float LodDistance = 0.0f;
    bool SquareAura = false;
    float AuraXScale = 1.0f;
    float AuraYScale = 1.0f;
    bool PermanentParticleEmitter = false;
    bool HasMapEditorModel = false;
    uint32_t SeasonColorSet = 0;
    uint32_t Class = 0;
    std::vector<uint32_t> Anims;
    uint32_t LodModel = 0;  // Model's name + "_lo" when LodDistance > 0
    std::vector<CBehaviorProps*> Behaviors;
};

class CEntitiesProps {
public:
    CEntitiesProps() = default;
    CEntitiesProps(const CEntitiesProps&) = delete;
    CEntitiesProps& operator=(const CEntitiesProps&) = delete;

    // The `Display` block of "Config\Entities.xml" (no members yet).
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    void SetEntityTypeIDManager(Tw::CIDManager* manager) { m_EntityTypes = manager; }
    Tw::CIDManager* GetEntityTypeIDManager() const { return m_EntityTypes; }

    // The props of a type, or null for an ID beyond the table.
    CEntityProps* GetProps(uint32_t typeId) const { return typeId < m_Props.size() ? m_Props[typeId] : nullptr; }
    void Resize(uint32_t count) { m_Props.resize(count, nullptr); }
    void SetProps(uint32_t typeId, CEntityProps* props);
    uint32_t GetCount() const { return static_cast<uint32_t>(m_Props.size()); }
    void Clear() { m_Props.clear(); }

private:
    Tw::CIDManager* m_EntityTypes = nullptr;
    std::vector<CEntityProps*> m_Props;  // not owned
};

}  // namespace ED
