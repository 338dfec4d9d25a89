/*
 * Holds one runtime class object for each tool class and finds it by class identifier. InitRwTools
 * must run first; until then lookups give null and ForgetRwToolInstance does nothing. The tools
 * use the lookup when cast to their runtime class, and some of their destructors report back here
 * so that no pointer to a dead tool is kept.
 */
#include "Tools/RwTools/RwToolsClasses.h"

#include "Tools/Runtime/ToolRuntimeClass.h"
#include "Tools/RwTools/Mover.h"
#include "Tools/RwTools/Painter.h"
#include "Tools/RwTools/Picker.h"
#include "Tools/RwTools/Placer.h"

namespace ERwTools {
namespace {

// Made in this order, each registering with the class factory.
struct SRwToolsClasses {
    EToolsManager::CToolRuntimeClass<CRwMover> Mover;
    EToolsManager::CToolRuntimeClass<CRwPlacer> Placer;
    EToolsManager::CToolRuntimeClass<CRwPlacer_NoSingelton> PlacerNoSingleton;
    EToolsManager::CToolRuntimeClass<CRwPicker> Picker;
    EToolsManager::CToolRuntimeClass<CRwPainter> Painter;
};

// Kept until the process ends.
SRwToolsClasses* g_RwToolsClasses = nullptr;

}  // namespace

void InitRwTools() {
    if (g_RwToolsClasses != nullptr) return;
    // Built by the first call only. The pointer is set once all members exist, so a lookup during
    // their construction still gives null.
    static SRwToolsClasses classes;
    g_RwToolsClasses = &classes;
}

Tw::IObject* GetRwToolsRuntimeClass(uint32_t classId) {
    if (g_RwToolsClasses == nullptr) return nullptr;
    switch (classId) {
        case CRwMover::kClassId: return &g_RwToolsClasses->Mover;
        case CRwPlacer::kClassId: return &g_RwToolsClasses->Placer;
        case CRwPlacer_NoSingelton::kClassId: return &g_RwToolsClasses->PlacerNoSingleton;
        case CRwPicker::kClassId: return &g_RwToolsClasses->Picker;
        case CRwPainter::kClassId: return &g_RwToolsClasses->Painter;
        default: return nullptr;
    }
}

void ForgetRwToolInstance(uint32_t classId, const Tw::IObject* instance) {
    // Tools can be built directly without InitRwTools, and their destructors still come here.
    if (g_RwToolsClasses == nullptr) return;
    if (classId == CRwPlacer::kClassId) {
        // The cast works because the destructor of the named class itself makes the call, while
        // the object still has that type; from a base destructor it would give null.
        g_RwToolsClasses->Placer.ForgetInstance(dynamic_cast<const CRwPlacer*>(instance));
    } else if (classId == CRwMover::kClassId) {
        g_RwToolsClasses->Mover.ForgetInstance(dynamic_cast<const CRwMover*>(instance));
    } else if (classId == CRwPainter::kClassId) {
        g_RwToolsClasses->Painter.ForgetInstance(dynamic_cast<const CRwPainter*>(instance));
    }
}

}  // namespace ERwTools
