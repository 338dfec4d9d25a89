#pragma once
// EGL::CEntityCreator: the value record an entity is made from: its type,
// placement, player, health, names and creation flags.  Map files store one
// per entity, the editor keeps them in undo actions and templates, and a
// live entity writes one back to be re-created.
//
// Two stored forms: version 1 with long member names ("Type", "Position",
// ...) and version 2 with short ones ("T", "P", ...); the orientation is
// kept in radians and stored in degrees in the text forms.  The XML form
// keeps no versions, so its reader tells the two forms apart by their
// names.

#include <cstdint>

#include "EGameLogic/Core/2DVector.h"
#include "TwLib/Core/Object.h"
#include "TwLib/Strings/Str.h"

namespace EGL {

class CEntityCreator : public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x0753286Du;
    // Flags: the entity does not take part in the region lists.
    static constexpr int32_t kFlagNotInRegionLists = 0x1;

    CEntityCreator() = default;
    CEntityCreator(const CEntityCreator& other) = default;
    CEntityCreator& operator=(const CEntityCreator& other);
    ~CEntityCreator() override = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Version 1: the long names; any other: the short names, and a scale
    // that is not above 0 reads back as 1.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 2; }

    // Position, orientation and scale are finite numbers (a file may hold
    // "nan", "inf" or a value beyond the float range); a creator without
    // makes no entity.
    bool HasFinitePlacement() const;

    uint32_t EntityType = 0;
    C2DVector Position;
    float Orientation = 0.0f;  // radians
    int32_t Flags = 0;
    int32_t PlayerID = 0;
    int32_t Health = -1;  // -1: the type's maximum
    Tw::CStr Name;
    Tw::CStr ScriptCommandLine;
    float Scale = 1.0f;
    // Kept for the AI players; the entity does not read it.
    int32_t AIBuildingOrder = 0;
    bool FB = false;  // becomes entity flag 0x100000

protected:
    // The version of what is being read: the serializer's, except that a
    // block of the XML form (which stores no versions) without the long
    // form's required member longName is read as version 2.
    static uint32_t GetStoredVersion(Tw::ISerializer* serializer, uint32_t version, const char* longName);
};

}  // namespace EGL
