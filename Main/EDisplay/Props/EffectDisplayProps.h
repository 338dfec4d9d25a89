#pragma once
// Display props of the effect types: ED::CEffectProps (the display effect
// class and its textures) and the display's effects table ED::CEffectsProps
// by effect type ID.  Only the data is kept here.

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class CIDManager;
}

namespace ED {

constexpr uint32_t kEffectTexturesIDManagerKey = 0x87B4AAD4u;

class CEffectProps : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x1B2E185Du;

    uint32_t Class = 0;  // display effect class; 0: the effect type has no display
    std::vector<uint32_t> Textures;  // names of the effect texture ID manager

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Class, then the collection "Textures" of "Texture" names (registered
    // in the effect texture ID manager).
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Appends the models and animations the effect draws with (nothing
    // here; the effect classes with models add theirs).
    virtual void CollectResourceIDs(std::vector<uint32_t>& models, std::vector<uint32_t>& animations) const;
};

class CEffectsProps {
public:
    CEffectsProps() = default;
    CEffectsProps(const CEffectsProps&) = delete;
    CEffectsProps& operator=(const CEffectsProps&) = delete;

    // No serialized members.
    void Serialize(Tw::ISerializer* serializer, uint32_t version);

    Tw::CIDManager* GetEffectTypeIDManager() const { return m_IDManager; }
    void SetEffectTypeIDManager(Tw::CIDManager* manager) { m_IDManager = manager; }

    // The props by effect type ID (not owned).
    void AppendEffectProps(CEffectProps* props) { m_Effects.push_back(props); }
    void ClearEffectProps() { m_Effects.clear(); }
    uint32_t GetEffectCount() const { return static_cast<uint32_t>(m_Effects.size()); }
    // Null for an ID beyond the list.
    const CEffectProps* GetEffectProps(uint32_t effectType) const {
        return effectType < m_Effects.size() ? m_Effects[effectType] : nullptr;
    }

private:
    Tw::CIDManager* m_IDManager = nullptr;
    std::vector<CEffectProps*> m_Effects;
};

}  // namespace ED
