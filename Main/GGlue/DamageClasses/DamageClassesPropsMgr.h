#pragma once
// GGlue::CDamageClassesPropsMgr: reads the damage classes
// (Config\DamageClasses.xml) into the logic's damage class props, one props
// object per damage class ID.

#include <cstdint>
#include <memory>
#include <vector>

#include "EGameLogic/Props/DamageClassProps.h"
#include "GGlue/Loading/SingleTableMgr.h"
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

struct SDamageClassesTraits {
    static constexpr uint32_t kIDManagerKey = kDamageClassesIDManagerKey;
    static constexpr const char* kCollection = "DamageClasses";
    static constexpr const char* kElement = "DamageClass";
    static std::vector<EGL::CDamageClassProps*>& Items(EGL::CDamageClassesProps& props) {
        return props.GetDamageClasses();
    }
    static Tw::CIDManager*& PublishedIDManager();
};

class CDamageClassesPropsMgr final
    : public TSingleTableMgr<IDamageClassPropsMgr, EGL::CDamageClassesProps, EGL::CDamageClassProps, SDamageClassesTraits> {
public:
    Tw::CIDManager* GetDamageClassIDManager() const override { return IDManager(); }
    EGL::CDamageClassesProps* GetDamageClassesProps() override { return &GetProps(); }
    // Missing damage classes get default props (all factors 0).
    void LoadDamageClasses(const Tw::CStr& path) override { Load(path); }
    void SaveDamageClasses(const Tw::CStr& path) override { Save(path); }
};

// Null when the allocation fails.
IDamageClassPropsMgr* CreateDamageClassPropsMgr();

Tw::CIDManager* GetDamageClassIDManager();

}  // namespace GGlue
