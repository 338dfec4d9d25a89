#pragma once
// Tw::CObjectTree: the in-memory serialization form.  An object is written
// into a tree of named nodes whose values are texts with a type code; the
// editor shows and edits those texts and reads the object back from the tree.

#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "TwLib/Strings/Str.h"

namespace Tw {

class CIDManager;
class CObjectTreeBlockNode;

enum EObjectTreeNodeKind : int32_t {
    ObjectTreeNodeCollection = 1,
    ObjectTreeNodeBlock = 2,
    ObjectTreeNodeSimpleValue = 3,
    ObjectTreeNodeIdValue = 4,
    ObjectTreeNodeClassFactory = 5,
    ObjectTreeNodeSimpleAttribute = 6,
};

// Type codes of value and attribute nodes: how the text is to be read.
enum EObjectTreeTypeCode : int32_t {
    ObjectTreeTypeBool = 0,  // also attributes of unsigned 32 bits
    ObjectTreeTypeFloat = 1,  // also string and ID attributes
    ObjectTreeTypeDouble = 2,
    ObjectTreeTypeInt8 = 3,
    ObjectTreeTypeInt16 = 4,
    ObjectTreeTypeInt32 = 5,
    ObjectTreeTypeInt64 = 6,
    ObjectTreeTypeUInt8 = 7,
    ObjectTreeTypeUInt16 = 8,
    ObjectTreeTypeUInt32 = 9,
    ObjectTreeTypeUInt64 = 10,
    ObjectTreeTypeChar = 11,
    ObjectTreeTypeStr = 12,
    ObjectTreeTypeWStr = 13,
    ObjectTreeTypeID = 14,
    ObjectTreeTypeClassID = 15,
    ObjectTreeTypeBytes = 16,  // also formatted values
};
constexpr int32_t kObjectTreeTypeAttributeUInt32 = ObjectTreeTypeBool;
constexpr int32_t kObjectTreeTypeAttributeText = ObjectTreeTypeFloat;
constexpr int32_t kObjectTreeTypeFormatted = ObjectTreeTypeBytes;

class CObjectTreeNode {
public:
    CObjectTreeNode(const CStr& name, int32_t kind, CObjectTreeBlockNode* parent)
        : m_Name(name), m_Kind(kind), m_Parent(parent) {}
    CObjectTreeNode(const CObjectTreeNode&) = delete;
    CObjectTreeNode& operator=(const CObjectTreeNode&) = delete;
    virtual ~CObjectTreeNode() = default;

    const CStr& GetName() const { return m_Name; }
    int32_t GetKind() const { return m_Kind; }
    CObjectTreeBlockNode* GetParent() const { return m_Parent; }

    // Collections, blocks and class-factory blocks.
    bool IsBlockNode() const {
        return m_Kind == ObjectTreeNodeCollection || m_Kind == ObjectTreeNodeBlock ||
               m_Kind == ObjectTreeNodeClassFactory;
    }
    // Simple and ID values.
    bool IsValueNode() const { return m_Kind == ObjectTreeNodeSimpleValue || m_Kind == ObjectTreeNodeIdValue; }

private:
    CStr m_Name;
    int32_t m_Kind;
    CObjectTreeBlockNode* m_Parent;
};

class CObjectTreeSimpleValueNode : public CObjectTreeNode {
public:
    CObjectTreeSimpleValueNode(const CStr& name, CObjectTreeBlockNode* parent, const CStr& value, int32_t typeCode)
        : CObjectTreeSimpleValueNode(name, ObjectTreeNodeSimpleValue, parent, value, typeCode) {}

    const CStr& GetValue() const { return m_Value; }
    void SetValue(const CStr& value) { m_Value = value; }
    int32_t GetTypeCode() const { return m_TypeCode; }

protected:
    CObjectTreeSimpleValueNode(const CStr& name, int32_t kind, CObjectTreeBlockNode* parent, const CStr& value,
                               int32_t typeCode)
        : CObjectTreeNode(name, kind, parent), m_Value(value), m_TypeCode(typeCode) {}

private:
    CStr m_Value;
    int32_t m_TypeCode;
};

class CObjectTreeIdValueNode final : public CObjectTreeSimpleValueNode {
public:
    CObjectTreeIdValueNode(const CStr& name, CObjectTreeBlockNode* parent, const CStr& value, CIDManager* manager)
        : CObjectTreeSimpleValueNode(name, ObjectTreeNodeIdValue, parent, value, ObjectTreeTypeID),
          m_Manager(manager) {}

    CIDManager* GetIDManager() const { return m_Manager; }

private:
    CIDManager* m_Manager;
};

class CObjectTreeSimpleAttributeNode final : public CObjectTreeNode {
public:
    CObjectTreeSimpleAttributeNode(const CStr& name, CObjectTreeBlockNode* parent, const CStr& value,
                                   int32_t typeCode)
        : CObjectTreeNode(name, ObjectTreeNodeSimpleAttribute, parent), m_Value(value), m_TypeCode(typeCode) {}

    const CStr& GetValue() const { return m_Value; }
    void SetValue(const CStr& value) { m_Value = value; }
    int32_t GetTypeCode() const { return m_TypeCode; }

private:
    CStr m_Value;
    int32_t m_TypeCode;
};

// A block: children ordered by name, at most one per name.
class CObjectTreeBlockNode : public CObjectTreeNode {
public:
    CObjectTreeBlockNode(const CStr& name, CObjectTreeBlockNode* parent)
        : CObjectTreeBlockNode(name, ObjectTreeNodeBlock, parent) {}
    ~CObjectTreeBlockNode() override;

    // Takes the node over (also when this throws) and answers it.  Throws
    // "Empty NodeName!" and "Element duplicate: %s!".
    virtual CObjectTreeNode* AddChild(std::unique_ptr<CObjectTreeNode> node);
    // The child of that name or null; throws "Empty NodeName!".
    virtual CObjectTreeNode* FindChild(const char* name);
    virtual void ResetReading() {}

    // Children ordered by name (within one name in the order of adding).
    void ForEachChild(const std::function<void(CObjectTreeNode&)>& visit) const;
    std::vector<CObjectTreeNode*> GetChildren() const;
    uint32_t GetChildCount() const { return m_ChildCount; }

    int32_t GetBaseClassCounter() const { return m_BaseClassCounter; }
    void IncrementBaseClassCounter() { ++m_BaseClassCounter; }
    void DecrementBaseClassCounter() { --m_BaseClassCounter; }

    // An empty stand-in entered for a missing optional block; it has no
    // children and everything looked up inside it is missing.
    bool IsPlaceholder() const { return m_Placeholder; }

protected:
    CObjectTreeBlockNode(const CStr& name, int32_t kind, CObjectTreeBlockNode* parent)
        : CObjectTreeNode(name, kind, parent) {}

    struct SChildGroup {
        std::vector<std::unique_ptr<CObjectTreeNode>> nodes;
        uint32_t readCounter = 0;
    };
    using ChildMap = std::map<std::string, SChildGroup, std::less<>>;

    static const char* CheckedName(const char* name);
    CObjectTreeNode* Insert(std::unique_ptr<CObjectTreeNode> node, bool allowRepeatedName);

    ChildMap m_Children;
    uint32_t m_ChildCount = 0;

private:
    friend class CObjectTree;

    int32_t m_BaseClassCounter = 0;
    bool m_Placeholder = false;
};

// A collection: children may share a name; a name's children are handed
// out one after the other by FindChild.
class CObjectTreeCollectionNode final : public CObjectTreeBlockNode {
public:
    CObjectTreeCollectionNode(const CStr& name, CObjectTreeBlockNode* parent, uint32_t count)
        : CObjectTreeBlockNode(name, ObjectTreeNodeCollection, parent), m_Count(count) {}

    CObjectTreeNode* AddChild(std::unique_ptr<CObjectTreeNode> node) override;
    // The next unread child of that name, or null when all are read.
    CObjectTreeNode* FindChild(const char* name) override;
    void ResetReading() override;

    // The item count given when the collection was written.
    uint32_t GetCount() const { return m_Count; }

private:
    uint32_t m_Count;
};

// A block of a polymorphic object, with its class identifier.
class CObjectTreeClassFactoryNode final : public CObjectTreeBlockNode {
public:
    CObjectTreeClassFactoryNode(const CStr& name, CObjectTreeBlockNode* parent, uint32_t classId)
        : CObjectTreeBlockNode(name, ObjectTreeNodeClassFactory, parent), m_ClassId(classId) {}

    uint32_t GetClassId() const { return m_ClassId; }

private:
    uint32_t m_ClassId;
};

// The root block (no parent) and the position shared by the writer and the
// reader.
class CObjectTree final : public CObjectTreeBlockNode {
public:
    explicit CObjectTree(const CStr& name) : CObjectTreeBlockNode(name, nullptr), m_Current(this) {}
    ~CObjectTree() override;

    // Rewinds: the tree itself becomes the current node.
    void ResetReading() override;

    CObjectTreeBlockNode* GetCurrentNode() const { return m_Current; }
    void SetCurrentNode(CObjectTreeBlockNode* node) { m_Current = node; }

    // Enters an empty placeholder of the given block kind below the current
    // node, and leaves it again (placeholders nest like the blocks they
    // stand for; the tree keeps them until it is rewound or deleted).
    void EnterPlaceholder(int32_t kind);
    void LeavePlaceholder();

private:
    CObjectTreeBlockNode* m_Current;
    std::vector<std::unique_ptr<CObjectTreeBlockNode>> m_Placeholders;
};

}  // namespace Tw
