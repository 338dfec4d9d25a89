/*
 * Names the damage class table, creates its manager, and holds the static slot behind the global
 * ID manager lookup, which is null until something is published.
 */
#include "GGlue/DamageClasses/DamageClassesPropsMgr.h"

#include <new>

namespace GGlue {

const char* const g_DamageClassesFileName = "Config\\DamageClasses.xml";

Tw::CIDManager*& SDamageClassesTraits::PublishedIDManager() {
    static Tw::CIDManager* published = nullptr;
    return published;
}

IDamageClassPropsMgr* CreateDamageClassPropsMgr() { return new (std::nothrow) CDamageClassesPropsMgr(); }

Tw::CIDManager* GetDamageClassIDManager() { return SDamageClassesTraits::PublishedIDManager(); }

}  // namespace GGlue
