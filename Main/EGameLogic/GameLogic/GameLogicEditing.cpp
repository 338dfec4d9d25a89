// The game logic's editing facades.

#include "EGameLogic/Editing/EditingInterfaces.h"
#include "EGameLogic/GameLogic/GameLogic.h"

namespace EGL {

// Creates the editing facades on first request and keeps them for later calls; the second accessor
// goes through the first, needing no setup.
IEditingInterfaces* CGameLogic::GetEditingInterfaces() {
    if (m_EditingInterfaces == nullptr) m_EditingInterfaces = std::make_unique<CEditingInterfaces>();
    return m_EditingInterfaces.get();
}

IEntitiesEditing* CGameLogic::GetEditingInterfacesEx() { return GetEditingInterfaces()->GetEntitiesEditing(); }

}  // namespace EGL
