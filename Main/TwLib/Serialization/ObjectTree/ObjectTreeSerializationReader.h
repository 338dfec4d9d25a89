#pragma once
// Tw::CObjectTreeSerializationReader: reads an object back from a
// Tw::CObjectTree, starting at the tree's current node (rewind the tree
// first).  The texts may have been edited by the user: every text is parsed
// and range-checked, and an empty text counts as a missing value.

#include <cstdint>

#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/Serializer.h"

namespace Tw {

class CObjectTreeSerializationReader : public ISerializationReader {
public:
    // The tree stays with the caller.
    explicit CObjectTreeSerializationReader(CObjectTree* tree);

    TW_SERIALIZER_OPERATIONS_OVERRIDE

    // The attribute or value node of that name below the current node, after
    // checking its type code; null when it is missing and that is allowed
    // (optional, or inside a missing optional block).  Throws "Element not
    // found: %s!" and "Type mismatch in element: %s!".
    virtual const CStr* ReadAttributeNode(int32_t typeCode, const char* name, uint32_t flags);
    virtual const CStr* ReadValueNode(int32_t typeCode, const char* name, uint32_t flags);

    CObjectTree* GetTree() const { return m_Tree; }

private:
    CObjectTreeBlockNode* Current() const;
    // The child of that name, or null inside a placeholder.
    CObjectTreeNode* Lookup(const char* name) const;
    // The text of a value node; null when the node may be missing and is,
    // or when its text is empty (an empty text counts as missing).
    const char* ValueText(int32_t typeCode, const char* name, uint32_t flags);
    // Leaves the current block or placeholder.
    void Leave(const char* mismatchMessage);

    CObjectTree* m_Tree;
};

}  // namespace Tw
