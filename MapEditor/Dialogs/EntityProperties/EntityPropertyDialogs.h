#pragma once
// The property dialogs of placed entities (template 223, a property list
// over its list box): one per kind of entity for a single entity, three for
// a selection of several.
//
// An entity is never changed in place.  OK describes it in a creator,
// deletes it, sets the creator's fields from the dialog and creates it anew,
// all in one undo group, so that one Undo takes the edit back and the
// history follows the new entity ID from then on.  OK without changes still
// re-creates every entity (their IDs change).  When a re-creation is
// refused (the new place is not allowed), the group is undone at once, so
// the entities stand as before, and the user is told.  Cancel changes
// nothing.
//
// The dialogs are modal with the active window as parent.

#include <cstdint>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Editor {

inline constexpr int kEntityPropertiesDialogId = 223;
inline constexpr int kEntityPropertyListId = 1009;

enum EEntityDialogKind : int32_t {
    EntityDialogStandard = 0,
    EntityDialogSound = 1,
    EntityDialogResource = 2,
    EntityDialogUpgradable = 3,
    EntityDialogAIArea = 4,
    EntityDialogNoEntity = 5,
};

// Decides in this order: no such entity (5), a type with a resource good
// (2), an ambient sound entity (1), an upgradable building (3), the type
// "S_AIAreaDefinition" (4), else 0.
EEntityDialogKind ClassifyEntityForDialog(uint32_t entityID);

// The single dialog of the entity's kind; nothing for kind 5.  Answers the
// dialog's result (IDOK, IDCANCEL), 0 when none opened.
Platform::Win::INT_PTR OpenEntityProperties(uint32_t entityID);
// Nothing for an empty list.  All of one kind: that kind, else kind 0;
// kinds 0 and 2 open the standard multi dialog, 1 the sound one, 3 the
// upgradable buildings' one, kinds 4 and 5 nothing.  The list is the
// caller's (the selection's entries); it is not changed.
Platform::Win::INT_PTR OpenEntityPropertiesMulti(const std::vector<uint32_t>& entityIDs);

// The editor's selection of entities as the dialogs keep it: an entity
// leaves it before it is deleted and its re-created self joins it.
class IEntitySelectionMark {
public:
    virtual ~IEntitySelectionMark() = default;
    virtual void RemoveEntity(uint32_t entityID) = 0;
    // Only when the selection's filter admits the entity.
    virtual void AddEntity(uint32_t entityID) = 0;
};
// The process's selection (GetSelectionMark) by default and for null.
void SetEntitySelectionMark(IEntitySelectionMark* selection);

// The sound names the sound dialogs offer: the names of the ID manager
// registered under this key, from ID 1 upward (none without it).
inline constexpr uint32_t kSoundIDManagerKey = 0xCF5C276Du;

// Degrees as the dialogs show an orientation in radians, and back.
double RadiansToDialogDegrees(float radians);
float DialogDegreesToRadians(double degrees);

}  // namespace Editor
