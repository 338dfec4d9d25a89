/*
 * Shows one cutscene event as an editable property list by way of an intermediate object tree. The
 * event serializes itself into the tree, and the tree's simple values become list items that each
 * carry a pointer to their tree node. An edit travels the other way: the item's text goes into its
 * node, the whole tree is read back into the event, and the owner gets a command. Since the items
 * point into the tree, the list has to be refilled whenever the tree is replaced.
 */
#include "MapEditor/Tools/Cutscene/CutsceneEventDialog.h"

#include <cstdio>
#include <cstdlib>
#include <exception>
#include <string>

#include "Camera/Core/CameraCallbacks.h"
#include "Camera/Cutscene/CutsceneEvent.h"
#include "Platform/Kit/Scene/Camera.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Platform/Win/Ui/Window.h"
#include "TwLib/Core/ClassFactory.h"
#include "TwLib/Errors/Exception.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Serialization/ObjectTree/ObjectTree.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationReader.h"
#include "TwLib/Serialization/ObjectTree/ObjectTreeSerializationWriter.h"
#include "TwLib/Strings/Utf.h"

namespace Editor {

namespace W = Platform::Win;

namespace {

// The most characters an edited value keeps.
constexpr W::UINT kCutsceneEventValueChars = 512;

// Floating-point values are shown with two decimals, so a stored "1.23456" appears as "1.23". Only
// the display is rounded: the node keeps its full text until that very item is edited. Other types
// are shown as stored.
std::u16string CutsceneEventValueText(const Tw::CObjectTreeSimpleValueNode& node) {
    const int32_t type = node.GetTypeCode();
    if (type == Tw::ObjectTreeTypeFloat || type == Tw::ObjectTreeTypeDouble) {
        char text[64];
        std::snprintf(text, sizeof text, "%.2f", std::strtod(node.GetValue().c_str(), nullptr));
        return Tw::Utf8ToUtf16(text);
    }
    return Tw::Utf8ToUtf16(node.GetValue().c_str());
}

}  // namespace

// The dialog is built on the first call and lives until the process ends.
CTool_CutsceneEventStandard& GetCutsceneEventDialog() {
    static CTool_CutsceneEventStandard dialog;
    return dialog;
}

CTool_CutsceneEventStandard::CTool_CutsceneEventStandard() = default;

// The window may already have gone with its parent, so the handle is checked before it is
// destroyed.
CTool_CutsceneEventStandard::~CTool_CutsceneEventStandard() {
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) DestroyWindow();
}

// A second call while the window exists does nothing, even with another parent.
void CTool_CutsceneEventStandard::Create(W::HWND parent) {
    if (m_hWnd != nullptr && W::IsWindow(m_hWnd)) return;
    CDialogImpl::Create(parent);
}

// The event is held by plain pointer and not owned, so a caller has to set another event or null
// before destroying it. Setting the same pointer again does nothing; changes inside that event
// need Refresh.
void CTool_CutsceneEventStandard::SetEvent(ECam::CCutsceneEvent* event) {
    if (event == m_Event) return;
    m_Event = event;
    BuildTree();
    RebuildPropertyList();
}

void CTool_CutsceneEventStandard::Refresh() {
    BuildTree();
    RebuildPropertyList();
}

// The old tree is dropped first, which leaves the list items pointing at freed nodes until
// RebuildPropertyList runs. Both callers call it straight afterwards.
void CTool_CutsceneEventStandard::BuildTree() {
    m_Tree.reset();
    if (m_Event == nullptr) return;
    const char* className = Tw::GetClassFactory()->GetClassName(m_Event->GetClassIdentifier());
    m_Tree = std::make_unique<Tw::CObjectTree>(className != nullptr ? className : "");
    try {
        Tw::CObjectTreeSerializationWriter writer(m_Tree.get());
        m_Event->Serialize(&writer, m_Event->GetSerializationVersion());
    } catch (const Tw::CException& error) {
        Tw::LogPrintf("The cutscene event cannot be shown: %s\n", error.GetMessage().c_str());
        // A half-written tree is discarded, so the list stays empty rather than showing only some
        // of the values.
        m_Tree.reset();
    }
}

// Walks the tree depth first. Each nested block gets its own category, added without reference to
// the enclosing one, so deeper levels appear as further categories and not as a hierarchy. Values
// directly under the root have a null category.
void CTool_CutsceneEventStandard::AddNodes(const Tw::CObjectTreeBlockNode& block, W::HPROPERTY category) {
    for (Tw::CObjectTreeNode* node : block.GetChildren()) {
        const int32_t kind = node->GetKind();
        if (kind == Tw::ObjectTreeNodeBlock || kind == Tw::ObjectTreeNodeClassFactory) {
            const W::HPROPERTY header = m_List.AddCategory(Tw::Utf8ToUtf16(node->GetName().c_str()));
            AddNodes(static_cast<Tw::CObjectTreeBlockNode&>(*node), header);
            continue;
        }
        if (kind != Tw::ObjectTreeNodeSimpleValue) continue;
        // The event is asked by the bare node name, without the block it sits in.
        if (!m_Event->HasProperty(node->GetName().c_str())) continue;
        auto& value = static_cast<Tw::CObjectTreeSimpleValueNode&>(*node);
        const int32_t type = value.GetTypeCode();
        const std::u16string name = Tw::Utf8ToUtf16(node->GetName().c_str());
        W::HPROPERTY item = nullptr;
        if (type == Tw::ObjectTreeTypeBool) {
            item = m_List.AddItem(category, name, W::PROPKIND_BOOL, value.GetValue() == "true" ? u"True" : u"False");
        } else if (type == Tw::ObjectTreeTypeFloat || type == Tw::ObjectTreeTypeDouble) {
            item = m_List.AddItem(category, name, W::PROPKIND_TEXT, CutsceneEventValueText(value));
        } else if (type >= Tw::ObjectTreeTypeInt8 && type <= Tw::ObjectTreeTypeUInt64) {
            item = m_List.AddItem(category, name, W::PROPKIND_INTEGER, CutsceneEventValueText(value));
        } else if (type == Tw::ObjectTreeTypeStr) {
            item = m_List.AddItem(category, name, W::PROPKIND_TEXT, CutsceneEventValueText(value));
        }
        // OnItemChanged gets the node back from this item data. A value of a type not handled
        // above has no item and is left out of the list.
        if (item != nullptr) m_List.SetItemData(item, reinterpret_cast<W::LPARAM>(&value));
    }
}

void CTool_CutsceneEventStandard::RebuildPropertyList() {
    // An event may be set before the window exists. Nothing is listed then, and OnInitDialog fills
    // the list once the control is attached.
    if (m_List.m_hWnd == nullptr) return;
    m_List.ResetContent();
    if (m_Event == nullptr || m_Tree == nullptr) return;
    AddNodes(*m_Tree, nullptr);
}

// Copies the render camera's position into the event. Any missing link from callbacks to frame
// leaves the event unchanged.
void CTool_CutsceneEventStandard::UpdateFromCamera() {
    if (m_Event == nullptr) return;
    ECam::ICameraCallbacks* callbacks = ECam::GetCameraCallbacks();
    Platform::Kit::Camera* camera = callbacks != nullptr ? callbacks->GetRenderCamera() : nullptr;
    Platform::Kit::Frame* frame = camera != nullptr ? camera->GetFrame() : nullptr;
    if (frame == nullptr) return;
    const Platform::Kit::Matrix* m = frame->GetMatrix();
    m_Event->SetPosition({m->pos.x, m->pos.y, m->pos.z});
    if (m_Event->GetClassIdentifier() == ECam::CCutsceneEventCamera::kClassId) {
        // A camera event also needs a point to look at, taken 100 units ahead along the view
        // direction. From (10, 20, 30) facing (0, 0, 1) that gives (10, 20, 130).
        m_Event->SetLookAt({m->pos.x + 100.0f * m->at.x, m->pos.y + 100.0f * m->at.y, m->pos.z + 100.0f * m->at.z});
    }
    Refresh();
}

W::LRESULT CTool_CutsceneEventStandard::OnInitDialog(UINT, WPARAM, LPARAM, BOOL&) {
    // The control has to be attached before the style is set and the list filled, because
    // RebuildPropertyList returns early without a list window.
    m_List.SubclassWindow(GetDlgItem(kCutsceneEventListId));
    m_List.SetExtendedListStyle(W::PLS_EX_CATEGORIZED);
    RebuildPropertyList();
    return W::TRUE;
}

W::LRESULT CTool_CutsceneEventStandard::OnSize(UINT, WPARAM, LPARAM, BOOL& handled) {
    // The list fills the dialog below the button.
    W::HWND list = GetDlgItem(kCutsceneEventListId);
    if (list != nullptr) {
        W::RECT client;
        GetClientRect(&client);
        W::RECT listRect;
        W::GetWindowRect(list, &listRect);
        ScreenToClient(&listRect);
        // The list keeps its top edge and takes the rest. With its top at 30 in a client area of
        // 200 by 300, it becomes 200 wide and 270 high.
        W::MoveWindow(list, 0, listRect.top, client.Width(), client.bottom - listRect.top, W::TRUE);
    }
    handled = W::FALSE;
    return 0;
}

W::LRESULT CTool_CutsceneEventStandard::OnFromCamera(W::WORD, W::WORD, W::HWND, BOOL&) {
    UpdateFromCamera();
    return 0;
}

W::LRESULT CTool_CutsceneEventStandard::OnItemChanging(int, W::NMHDR*, BOOL&) {
    // Non-zero refuses the change.
    return m_Event == nullptr ? 1 : 0;
}

W::LRESULT CTool_CutsceneEventStandard::OnItemChanged(int, W::NMHDR* header, BOOL&) {
    if (m_Event == nullptr || m_Tree == nullptr) return 0;
    const auto* change = reinterpret_cast<const W::NMPROPERTYITEM*>(header);
    // Text, node and kind are all fetched through change->prop before the list is rebuilt below,
    // since ResetContent removes that item.
    const std::u16string text = m_List.GetItemValue(change->prop, kCutsceneEventValueChars);
    auto* node = reinterpret_cast<Tw::CObjectTreeNode*>(m_List.GetItemData(change->prop));
    if (node != nullptr && node->IsValueNode()) {
        std::string value = Tw::Utf16ToUtf8(text);
        // The list says "True" or "False", while the tree stores the lower-case words that
        // AddNodes compares with.
        if (m_List.GetItemKind(change->prop) == W::PROPKIND_BOOL) value = text == u"True" ? "true" : "false";
        static_cast<Tw::CObjectTreeSimpleValueNode*>(node)->SetValue(Tw::CStr(value.c_str()));
    }
    try {
        // Reading has to start at the beginning of the tree for every edit, because the event
        // reads all its values again and not just the changed one.
        m_Tree->ResetReading();
        Tw::CObjectTreeSerializationReader reader(m_Tree.get());
        m_Event->Serialize(&reader, m_Event->GetSerializationVersion());
    } catch (const Tw::CException& error) {
        // A value the event cannot take: the event keeps what it read so far.
        Tw::LogPrintf("The cutscene event's value was refused: %s\n", error.GetMessage().c_str());
    }
    // The tree stays the same here and only the items are made anew, which brings the edited text
    // into display form: "3" typed for a float comes back as "3.00".
    RebuildPropertyList();
    W::HWND owner = GetParent();
    // SendMessage returns only after the owner has handled the command, and by then the event has
    // been read back.
    if (owner != nullptr) W::SendMessage(owner, W::WM_COMMAND, kCutsceneUpdateCommand, 0);
    return 0;
}

}  // namespace Editor
