/*
 * Stores the children of a block in groups keyed by node name, each group owning its nodes in
 * insertion order. Plain blocks refuse a second child of the same name, while collections accept
 * it and hand the nodes out one by one as they are read. The tree keeps a current block, which can
 * also be a temporary placeholder that hangs below its parent without being among the parent's
 * children.
 */
#include "TwLib/Serialization/ObjectTree/ObjectTree.h"

#include "TwLib/Errors/Exception.h"

namespace Tw {

// ---------------------------------------------------------------------------
// Blocks

CObjectTreeBlockNode::~CObjectTreeBlockNode() = default;

const char* CObjectTreeBlockNode::CheckedName(const char* name) {
    if (name == nullptr || name[0] == '\0') ThrowFormattedError("Empty NodeName!");
    return name;
}

CObjectTreeNode* CObjectTreeBlockNode::Insert(std::unique_ptr<CObjectTreeNode> node, bool allowRepeatedName) {
    if (node == nullptr) return nullptr;
    const char* name = CheckedName(node->GetName().c_str());
    auto found = m_Children.find(name);
    // A refused duplicate is destroyed with the node parameter when the throw unwinds; a null node
    // was already turned away without an error.
    if (found == m_Children.end()) {
        found = m_Children.emplace(std::string(name, node->GetName().GetLength()), SChildGroup()).first;
    } else if (!allowRepeatedName) {
        ThrowFormattedError("Element duplicate: %s!", name);
    }
    CObjectTreeNode* added = node.get();
    found->second.nodes.push_back(std::move(node));
    ++m_ChildCount;
    return added;
}

CObjectTreeNode* CObjectTreeBlockNode::AddChild(std::unique_ptr<CObjectTreeNode> node) {
    return Insert(std::move(node), false);
}

CObjectTreeNode* CObjectTreeBlockNode::FindChild(const char* name) {
    const auto found = m_Children.find(CheckedName(name));
    return found != m_Children.end() ? found->second.nodes.front().get() : nullptr;
}

// Goes group by group, so nodes sharing a name come out together, whatever was added between them.
void CObjectTreeBlockNode::ForEachChild(const std::function<void(CObjectTreeNode&)>& visit) const {
    for (const auto& [name, group] : m_Children) {
        for (const auto& node : group.nodes) visit(*node);
    }
}

std::vector<CObjectTreeNode*> CObjectTreeBlockNode::GetChildren() const {
    std::vector<CObjectTreeNode*> children;
    children.reserve(m_ChildCount);
    ForEachChild([&](CObjectTreeNode& node) { children.push_back(&node); });
    return children;
}

// ---------------------------------------------------------------------------
// Collections

CObjectTreeNode* CObjectTreeCollectionNode::AddChild(std::unique_ptr<CObjectTreeNode> node) {
    return Insert(std::move(node), true);
}

CObjectTreeNode* CObjectTreeCollectionNode::FindChild(const char* name) {
    if (name == nullptr) return nullptr;
    const auto found = m_Children.find(name);
    if (found == m_Children.end()) return nullptr;
    SChildGroup& group = found->second;
    // With two nodes named "Item", the calls return index 0, then index 1, then null, since the
    // counter has reached 2. ResetReading starts again at 0.
    if (group.readCounter >= group.nodes.size()) return nullptr;
    return group.nodes[group.readCounter++].get();
}

void CObjectTreeCollectionNode::ResetReading() {
    for (auto& [name, group] : m_Children) group.readCounter = 0;
}

// ---------------------------------------------------------------------------
// The tree

CObjectTree::~CObjectTree() = default;

void CObjectTree::ResetReading() {
    // Moved to the root first, so it does not point at a placeholder that the clear destroys.
    m_Current = this;
    m_Placeholders.clear();
}

void CObjectTree::EnterPlaceholder(int32_t kind) {
    std::unique_ptr<CObjectTreeBlockNode> node;
    if (kind == ObjectTreeNodeCollection) {
        node = std::make_unique<CObjectTreeCollectionNode>(CStr(), m_Current, 0);
    } else if (kind == ObjectTreeNodeClassFactory) {
        node = std::make_unique<CObjectTreeClassFactoryNode>(CStr(), m_Current, 0);
    } else {
        node = std::make_unique<CObjectTreeBlockNode>(CStr(), m_Current);
    }
    // Only m_Placeholders owns this node. It has an empty name, which Insert would reject, and
    // knows its parent just to find the way back.
    node->m_Placeholder = true;
    m_Current = node.get();
    m_Placeholders.push_back(std::move(node));
}

void CObjectTree::LeavePlaceholder() {
    CObjectTreeBlockNode* placeholder = m_Current;
    if (placeholder == nullptr || !placeholder->IsPlaceholder()) return;
    // The parent must be read before pop_back, which destroys the placeholder. On a real node this
    // method has already returned, leaving the position as it was.
    m_Current = placeholder->GetParent();
    if (!m_Placeholders.empty() && m_Placeholders.back().get() == placeholder) m_Placeholders.pop_back();
}

}  // namespace Tw
