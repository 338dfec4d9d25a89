#pragma once
// GGlue::CEffectsPropsMgr: reads the effect types (Config\Effects.xml and
// Config\EffectsEx1.xml) into the logic's and the display's effects props,
// one logic and one display props object per effect type ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EDisplay/Props/EffectDisplayProps.h"
#include "EGameLogic/Diagnostics/CheckData.h"
#include "EGameLogic/Props/EffectProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kEffectTypesIDManagerKey = 0x94849E7Du;
constexpr uint32_t kEffectTexturesIDManagerKey = 0x87B4AAD4u;

extern const char* const g_EffectsFileName;    // "Config\Effects.xml"
extern const char* const g_EffectsExFileName;  // "Config\EffectsEx1.xml"

class IEffectsPropsMgr : public ECore::ICheckData {
public:
    ~IEffectsPropsMgr() override = default;
    // Creates the data check manager and deletes it again; answers true.
    virtual bool CheckData() = 0;
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetEffectTypeIDManager() const = 0;
    virtual Tw::CIDManager* GetEffectTextureIDManager() const = 0;
    virtual EGL::CEffectsProps* GetLogicEffectsProps() = 0;
    virtual ED::CEffectsProps* GetDisplayEffectsProps() = 0;
    virtual void LoadEffects(const Tw::CStr& path) = 0;

    bool CheckData(const char* /*context*/) override { return CheckData(); }
};

class CEffectsPropsMgr final : public IEffectsPropsMgr {
public:
    // Creates the effect (key 0x94849E7D) and effect texture (key 0x87B4AAD4)
    // ID managers and publishes them.
    CEffectsPropsMgr();
    CEffectsPropsMgr(const CEffectsPropsMgr&) = delete;
    CEffectsPropsMgr& operator=(const CEffectsPropsMgr&) = delete;
    ~CEffectsPropsMgr() override;

    using IEffectsPropsMgr::CheckData;
    bool CheckData() override;
    void Delete() override { delete this; }
    Tw::CIDManager* GetEffectTypeIDManager() const override { return m_EffectTypes.get(); }
    Tw::CIDManager* GetEffectTextureIDManager() const override { return m_EffectTextures.get(); }
    EGL::CEffectsProps* GetLogicEffectsProps() override { return &m_LogicProps; }
    ED::CEffectsProps* GetDisplayEffectsProps() override { return &m_DisplayProps; }
    // Reads the base file and, when it exists, Config\EffectsEx1.xml; every
    // effect ID without a part gets default props (index 0 among them) and
    // every logic part its duration in turns.
    void LoadEffects(const Tw::CStr& path) override;

    // The manager's member table: Logic and Display, both optional.
    void SerializeMembers(Tw::ISerializer& serializer);

private:
    struct SEffectPair {
        std::unique_ptr<EGL::CEffectProps> Logic;
        std::unique_ptr<ED::CEffectProps> Display;
    };

    std::unique_ptr<Tw::CIDManager> m_EffectTypes;
    std::unique_ptr<Tw::CIDManager> m_EffectTextures;
    EGL::CEffectsProps m_LogicProps;
    ED::CEffectsProps m_DisplayProps;
    std::vector<SEffectPair> m_Pairs;
};

// Null when the allocation fails.
IEffectsPropsMgr* CreateEffectsPropsMgr();

Tw::CIDManager* GetEffectTypeIDManager();
Tw::CIDManager* GetEffectTextureIDManager();

}  // namespace GGlue
