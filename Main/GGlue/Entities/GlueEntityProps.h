#pragma once
// GGlue::CGlueEntityProps: one entity type as read from its file
// "Config\Entities\<type>.xml": the logic props, the display props, the
// behaviors as pairs of a logic and a display behavior props object (either
// half may be missing), and the editor's per-type block "MapEditor", which
// only the editor's installed hook reads.
//
// Copies are shallow: they share the props.  The entities props manager owns
// every props object it keeps (DeleteParts frees a record's parts).

#include <cstdint>
#include <vector>

#include "TwLib/Core/Object.h"

namespace Tw {
class ISerializer;
}

namespace EGL {
class CBehaviorProps;
class CEntityProps;
}  // namespace EGL

namespace ED {
class CBehaviorProps;
class CEntityProps;
}  // namespace ED

namespace GGlue {

// The editor's per-type hook: called with (entity type ID, serializer,
// "MapEditorProps", 1) while a type file is read or written, at the place
// of the block "MapEditor".
using EditorPropsHook = void (*)(uint32_t typeId, Tw::ISerializer* serializer, const char* name, uint32_t version);

// Installs the hook (null removes it); answers the previous one.
EditorPropsHook SetEditorPropsHook(EditorPropsHook hook);
EditorPropsHook GetEditorPropsHook();

class IGlueEntityProps {
public:
    virtual ~IGlueEntityProps() = default;
};

struct SBehaviorPropsPair {
    EGL::CBehaviorProps* Logic = nullptr;
    ED::CBehaviorProps* Display = nullptr;
};

class CGlueEntityProps : public IGlueEntityProps, public Tw::IObject {
public:
    static constexpr uint32_t kClassId = 0x0D397707u;

    CGlueEntityProps() = default;
    explicit CGlueEntityProps(uint32_t typeId) : TypeID(typeId) {}
    CGlueEntityProps(const CGlueEntityProps&) = default;
    CGlueEntityProps& operator=(const CGlueEntityProps&) = default;
    ~CGlueEntityProps() override = default;

    uint32_t GetClassIdentifier() const override { return kClassId; }
    // Logic, Display, the collection Behaviors of Behavior blocks, then the
    // editor hook.  A class name the factory does not know (or a class of
    // the wrong kind) gives no object.
    void Serialize(Tw::ISerializer* serializer, uint32_t version) override;
    uint32_t GetSerializationVersion() const override { return 1; }

    // Deletes the display props, the logic props and each pair's halves, and
    // leaves the record empty.
    void DeleteParts();

    uint32_t TypeID = 0;
    EGL::CEntityProps* Logic = nullptr;
    ED::CEntityProps* Display = nullptr;
    std::vector<SBehaviorPropsPair> Behaviors;
};

}  // namespace GGlue
