#pragma once
// EGL::IEntitiesEditing: the editor's door to the entities of the game
// logic: create, delete, inspect and move them.  EGL::CEntitiesEditing
// holds no data; every call acts on the global game logic at once.  An
// unknown entity ID is answered with the operation's neutral value.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CEntity;
class CEntityCreator;
class CEntityIterator;

class IEntitiesEditing {
public:
    virtual ~IEntitiesEditing() = default;
    // The caller deletes the iterators (Release).
    virtual CEntityIterator* CreateAreaIterator(const C2DVector& first, const C2DVector& second) = 0;
    virtual CEntityIterator* CreateIterator() = 0;
    virtual bool DoesPlayerExist(int32_t player) = 0;
    virtual bool IsValidEntity(uint32_t id) = 0;
    virtual CEntity* GetEntity(uint32_t id) = 0;
    virtual bool FillEntityCreator(uint32_t id, CEntityCreator& creator) = 0;
    // The new entity's ID (its script command line and post-creation hook
    // run), or 0.
    virtual uint32_t CreateEntity(const CEntityCreator& creator) = 0;
    // Always true.
    virtual bool DeleteEntity(uint32_t id) = 0;
    virtual uint32_t GetEntityType(uint32_t id) = 0;
    // Null for an ID without entity.
    virtual const char* GetScriptName(uint32_t id) = 0;
    virtual int32_t GetPlayerID(uint32_t id) = 0;
    virtual bool DoesTypeNeedPlayer(uint32_t id) = 0;
    virtual bool GetPlacement(uint32_t id, C2DVector& position, float& orientation) = 0;
    // A null name counts as empty.
    virtual bool SetScriptName(uint32_t id, const char* name) = 0;
    // False when the position's square lies outside the landscape.
    virtual bool SetPosition(uint32_t id, const C2DVector& position) = 0;
    virtual bool SetOrientation(uint32_t id, float radians) = 0;
    // Stored as it is: the display is not told.
    virtual bool SetScale(uint32_t id, float scale) = 0;
};

class CEntitiesEditing final : public IEntitiesEditing {
public:
    // The plain event an entity gets before the editor deletes it.
    static constexpr uint32_t kEventEditorDelete = 0x20024;

    CEntityIterator* CreateAreaIterator(const C2DVector& first, const C2DVector& second) override;
    CEntityIterator* CreateIterator() override;
    bool DoesPlayerExist(int32_t player) override;
    bool IsValidEntity(uint32_t id) override;
    CEntity* GetEntity(uint32_t id) override;
    bool FillEntityCreator(uint32_t id, CEntityCreator& creator) override;
    uint32_t CreateEntity(const CEntityCreator& creator) override;
    bool DeleteEntity(uint32_t id) override;
    uint32_t GetEntityType(uint32_t id) override;
    const char* GetScriptName(uint32_t id) override;
    int32_t GetPlayerID(uint32_t id) override;
    bool DoesTypeNeedPlayer(uint32_t id) override;
    bool GetPlacement(uint32_t id, C2DVector& position, float& orientation) override;
    bool SetScriptName(uint32_t id, const char* name) override;
    bool SetPosition(uint32_t id, const C2DVector& position) override;
    bool SetOrientation(uint32_t id, float radians) override;
    bool SetScale(uint32_t id, float scale) override;
};

}  // namespace EGL
