#include "MapEditor/Tools/Tool.h"

#include <algorithm>

#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/ToolManager.h"

namespace {
constexpr int32_t kDefaultDialogLeft = 43;
constexpr int32_t kDefaultDialogTop = 98;
constexpr size_t kDescriptionBufferChars = 1024;
}  // namespace

void IToolDialog::PlaceAtSavedPosition(bool repaint) {
    if (!m_Saved.IsValid()) return;
    SRect owner;
    if (!GetOwnerRect(owner)) return;
    // In 64 bits: a saved rectangle far off the owner is held in range.
    const auto clamp = [](int64_t value) {
        return static_cast<int32_t>(std::clamp<int64_t>(value, INT32_MIN, INT32_MAX));
    };
    SRect screen;
    screen.Left = clamp(int64_t{owner.Left} + m_Saved.Left);
    screen.Top = clamp(int64_t{owner.Top} + m_Saved.Top);
    screen.Right = clamp(int64_t{screen.Left} + (int64_t{m_Saved.Right} - m_Saved.Left));
    screen.Bottom = clamp(int64_t{screen.Top} + (int64_t{m_Saved.Bottom} - m_Saved.Top));
    MoveTo(screen, repaint);
}

void IToolDialog::SetDefaultPosition() {
    SRect window;
    if (!GetScreenRect(window)) return;
    m_Saved.Left = kDefaultDialogLeft;
    m_Saved.Top = kDefaultDialogTop;
    m_Saved.Right = kDefaultDialogLeft + (window.Right - window.Left);
    m_Saved.Bottom = kDefaultDialogTop + (window.Bottom - window.Top);
    PlaceAtSavedPosition(false);
}

void IToolDialog::OnClose() {
    if (CToolManager* manager = GetToolManager()) manager->ShowCurrentToolDialog(false);
}

ITool::ITool(uint32_t nameString, uint32_t descriptionString, IToolDialog* dialog)
    : m_Dialog(dialog),
      m_Name(nameString != 0 ? Editor::LoadResourceString(nameString) : std::u16string()),
      m_DescriptionString(descriptionString) {}

ITool::ITool(std::u16string name, uint32_t descriptionString, IToolDialog* dialog)
    : m_Dialog(dialog), m_Name(std::move(name)), m_DescriptionString(descriptionString) {}

const char16_t* ITool::GetDescription() const {
    static char16_t buffer[kDescriptionBufferChars];
    const std::u16string text = m_DescriptionString != 0 ? Editor::LoadResourceString(m_DescriptionString) : u"";
    const size_t count = std::min(text.size(), kDescriptionBufferChars - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return buffer;
}
