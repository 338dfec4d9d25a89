#pragma once
// Tw::CObjectTreeSerializationWriter: writes an object into a Tw::CObjectTree
// at the tree's current node.  Blocks, collections and class-factory blocks
// become block nodes, every value a node with its text and type code.
// Flags are ignored (member objects pass theirs on); nothing is omitted.

#include <cstdint>

#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/Serializer.h"

namespace Tw {

class CObjectTreeSerializationWriter : public ISerializationWriter {
public:
    // The tree stays with the caller.
    explicit CObjectTreeSerializationWriter(CObjectTree* tree);

    TW_SERIALIZER_OPERATIONS_OVERRIDE
    // Plain values are written with flags 0.
    void SerializeMembers(void* object, SMemberDescriptor* table, int32_t tableIndex) override;

    // The tree has no stream output to close on a saved state.
    void CloseBlockOnState(IStream& stream, CState* state) override;
    void CloseCollectionOnState(IStream& stream, CState* state) override;
    CState* SaveState() override;
    void FreeState(CState* state) override;

    // Adds a value or attribute node to the current node.
    virtual void AddValueNode(const char* name, const CStr& text, int32_t typeCode);
    virtual void AddAttributeNode(const char* name, const CStr& text, int32_t typeCode);

    CObjectTree* GetTree() const { return m_Tree; }

private:
    CObjectTreeBlockNode* Current() const;
    void LeaveToParent();

    CObjectTree* m_Tree;
};

}  // namespace Tw
