/*
 * Holds the two runtime classes for the process and makes input handlers through the class
 * factory. Constructing the holder registers both classes, so InitToolsManagerClasses has to run
 * before CreateInputHandler can succeed.
 */
#include "Tools/Runtime/ToolsManagerClasses.h"

#include <memory>

#include "Tools/Input/AcceleratorsManager.h"
#include "Tools/Input/InputHandler.h"
#include "Tools/Runtime/ToolRuntimeClass.h"

namespace EToolsManager {

bool TableImplementsInterface(const uint32_t* table, uint32_t interfaceId) {
    if (table == nullptr) return false;
    // Only the identifier place is tested for the end, so a pair's second value may be 0, while
    // identifier 0 itself is never found.
    for (const uint32_t* pair = table; pair[0] != 0; pair += 2) {
        if (pair[0] == interfaceId) return true;
    }
    return false;
}

namespace {

struct SToolsManagerClasses {
    CToolRuntimeClass<CInputHandler> InputHandler;
    CToolRuntimeClass<CAcceleratorsManager> AcceleratorsManager;
};

// Kept until the process ends.
SToolsManagerClasses* g_Classes = nullptr;

}  // namespace

void InitToolsManagerClasses() {
    if (g_Classes != nullptr) return;
    static SToolsManagerClasses classes;
    g_Classes = &classes;
}

Tw::IObject* GetToolsManagerRuntimeClass(uint32_t classId) {
    if (g_Classes == nullptr) return nullptr;
    if (classId == CInputHandler::kClassId) return &g_Classes->InputHandler;
    if (classId == CAcceleratorsManager::kClassId) return &g_Classes->AcceleratorsManager;
    return nullptr;
}

IInputHandler* CreateInputHandler(Tw::IObject** object) {
    Tw::IObject* made = Tw::GetClassFactory()->CreateObject(CInputHandler::kClassId);
    auto* handler = made != nullptr ? static_cast<IInputHandler*>(made->CastToIdentifier(kInputHandlerId)) : nullptr;
    // An object without the handler interface is deleted here, so the caller gets null both as the
    // result and in *object.
    if (handler == nullptr) {
        delete made;
        made = nullptr;
    }
    if (object != nullptr) *object = made;
    return handler;
}

}  // namespace EToolsManager
