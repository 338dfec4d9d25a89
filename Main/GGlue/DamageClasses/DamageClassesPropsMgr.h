#pragma once
// GGlue::CDamageClassesPropsMgr: reads the damage classes
// (Config\DamageClasses.xml) into the logic's damage class props, one props
// object per damage class ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Props/DamageClassProps.h"
#include "TwLib/Strings/Str.h"

namespace Tw {
class CIDManager;
class ISerializer;
}  // namespace Tw

namespace GGlue {

constexpr uint32_t kDamageClassesIDManagerKey = 0xF198A5F4u;

extern const char* const g_DamageClassesFileName;  // "Config\DamageClasses.xml"

class IDamageClassPropsMgr {
public:
    virtual void Delete() = 0;
    virtual Tw::CIDManager* GetDamageClassIDManager() const = 0;
    virtual EGL::CDamageClassesProps* GetDamageClassesProps() = 0;
    virtual void LoadDamageClasses(const Tw::CStr& path) = 0;
    virtual ~IDamageClassPropsMgr() = default;
    // Writes the manager-wide block and every damage class (with its number)
    // as a complete file; the file that was there is replaced only once the
    // new one is complete.
    virtual void SaveDamageClasses(const Tw::CStr& path) = 0;
};

class CDamageClassesPropsMgr final : public IDamageClassPropsMgr {
public:
    // Creates the damage class ID manager (key 0xF198A5F4) and publishes it.
    CDamageClassesPropsMgr();
    CDamageClassesPropsMgr(const CDamageClassesPropsMgr&) = delete;
    CDamageClassesPropsMgr& operator=(const CDamageClassesPropsMgr&) = delete;
    ~CDamageClassesPropsMgr() override;

    void Delete() override { delete this; }
    Tw::CIDManager* GetDamageClassIDManager() const override { return m_IDManager.get(); }
    EGL::CDamageClassesProps* GetDamageClassesProps() override { return &m_Props; }
    // Reads the collection "DamageClasses" of "DamageClass" elements (each
    // with a required Logic block); every ID without data gets default props
    // (all factors 0).
    void LoadDamageClasses(const Tw::CStr& path) override;
    void SaveDamageClasses(const Tw::CStr& path) override;

    // The manager's member table: Logic, optional.
    void SerializeMembers(Tw::ISerializer& serializer);

private:
    std::unique_ptr<Tw::CIDManager> m_IDManager;
    EGL::CDamageClassesProps m_Props;
    std::vector<std::unique_ptr<EGL::CDamageClassProps>> m_Reading;
};

// Null when the allocation fails.
IDamageClassPropsMgr* CreateDamageClassPropsMgr();

Tw::CIDManager* GetDamageClassIDManager();

}  // namespace GGlue
