/*
 * Places tool dialogs relative to their owner window, loads a tool's name and help text, and draws
 * model previews in the 3D view. The preview calls meet in ToolPreviewOf, which takes the world
 * and the models from the shared SToolDisplay and keeps one renderable, copying a model again only
 * when the ID changes. The caller then sets the renderable's frame and hands it to
 * DrawToolPreview. The tool world has to be set before that, and ReleaseToolModelPreview drops the
 * renderable and its remembered ID together.
 */
#include "MapEditor/Tools/Tool.h"

#include <algorithm>
#include <cmath>
#include <memory>

#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/Editing/RecordedEditing.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "MapEditor/Tools/ToolManager.h"
#include "Platform/Kit/Scene/Frame.h"
#include "Tools/Renderables/ClumpRenderable.h"
#include "TwLib/IDManager/IDManager.h"

namespace {
constexpr int32_t kDefaultDialogLeft = 43;
constexpr int32_t kDefaultDialogTop = 98;
constexpr size_t kDescriptionBufferChars = 1024;
constexpr float kToolPreviewDegreesPerRadian = 57.29578f;
constexpr const char* kToolPreviewFallbackModel = "XD_DummyTree";

// The tools' model preview and the model it shows.
struct SToolModelPreview {
    std::unique_ptr<ERwTools::CRpClumpRenderable> Renderable;
    uint32_t Model = 0;
};
SToolModelPreview& ToolModelPreview() {
    static SToolModelPreview preview;
    return preview;
}

Platform::Kit::Clump* ToolPreviewSource(const SToolDisplay& display, uint32_t model) {
    Platform::Kit::Clump* source = display.GetModel ? display.GetModel(model) : nullptr;
    if (source != nullptr || !display.GetModel || display.ModelIDs == nullptr) return source;
    const uint32_t fallback = display.ModelIDs->GetIDByName(kToolPreviewFallbackModel);
    return fallback != 0 ? display.GetModel(fallback) : nullptr;
}

}  // namespace

SToolDisplay& GetToolDisplay() {
    static SToolDisplay display;
    return display;
}

const ERwTools::CRpClumpRenderable* GetToolModelPreview() { return ToolModelPreview().Renderable.get(); }

void ReleaseToolModelPreview() {
    ToolModelPreview().Renderable.reset();
    // Without this reset, the next preview of the same ID would get a new renderable, find the ID
    // unchanged and skip Create, leaving it empty.
    ToolModelPreview().Model = 0;
}

// With the owner at (100, 50) and a saved rectangle of (43, 98, 343, 298), the window goes to
// (143, 148, 443, 348).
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
    // Right and bottom are measured from the clamped corner, so the window keeps its saved size
    // when the corner had to be held in range.
    screen.Right = clamp(int64_t{screen.Left} + (int64_t{m_Saved.Right} - m_Saved.Left));
    screen.Bottom = clamp(int64_t{screen.Top} + (int64_t{m_Saved.Bottom} - m_Saved.Top));
    MoveTo(screen, repaint);
}

// Needs an existing window, since the size comes from its present screen rectangle: a 300 by 200
// window saves (43, 98, 343, 298). Without one the saved rectangle stays as it was.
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

// The description is kept as a string number and loaded at each GetDescription, unlike the name.
// The dialog pointer is only held; the tool does not delete it.
ITool::ITool(uint32_t nameString, uint32_t descriptionString, IToolDialog* dialog)
    : m_Dialog(dialog),
      m_Name(nameString != 0 ? Editor::LoadResourceString(nameString) : std::u16string()),
      m_DescriptionString(descriptionString) {}

ITool::ITool(std::u16string name, uint32_t descriptionString, IToolDialog* dialog)
    : m_Dialog(dialog), m_Name(std::move(name)), m_DescriptionString(descriptionString) {}

const char16_t* ITool::GetDescription() const {
    static char16_t buffer[kDescriptionBufferChars];
    const std::u16string text = m_DescriptionString != 0 ? Editor::LoadResourceString(m_DescriptionString) : u"";
    // One place is kept for the terminator, so a text of 2000 characters is cut to 1023.
    const size_t count = std::min(text.size(), kDescriptionBufferChars - 1);
    std::copy_n(text.begin(), count, buffer);
    buffer[count] = 0;
    return buffer;
}

namespace {

// The preview's copy of the model, made or kept; null when nothing can be
// drawn.
ERwTools::CRpClumpRenderable* ToolPreviewOf(uint32_t model) {
    const SToolDisplay& display = GetToolDisplay();
    if (display.ToolWorld == nullptr || model == 0) return nullptr;
    SToolModelPreview& preview = ToolModelPreview();
    if (preview.Renderable == nullptr) preview.Renderable = std::make_unique<ERwTools::CRpClumpRenderable>();
    ERwTools::CRpClumpRenderable& renderable = *preview.Renderable;
    if (renderable.GetWorld() != display.ToolWorld) renderable.SetWorld(display.ToolWorld);
    if (model != preview.Model) {
        // The ID is remembered even when no source is found, so repeated draws of a missing model
        // do not repeat the lookup.
        preview.Model = model;
        renderable.Create(ToolPreviewSource(display, model), 0.0f);
    }
    return renderable.GetFrame() != nullptr ? &renderable : nullptr;
}

// The renderable is left hidden after its own draw, so each preview has to be asked for again in
// the next frame.
void DrawToolPreview(ERwTools::CRpClumpRenderable& renderable, bool valid) {
    renderable.SetVisible(valid ? ERwTools::RenderableShown : ERwTools::RenderableTinted);
    renderable.Render();
    renderable.SetVisible(ERwTools::RenderableHidden);
}

Platform::Kit::Vec3 ToolPreviewCross(const Platform::Kit::Vec3& a, const Platform::Kit::Vec3& b) {
    return {a.y * b.z - a.z * b.y, a.z * b.x - a.x * b.z, a.x * b.y - a.y * b.x};
}

Platform::Kit::Vec3 ToolPreviewScaled(const Platform::Kit::Vec3& v, float length) {
    const float norm = std::sqrt(v.x * v.x + v.y * v.y + v.z * v.z);
    // A vector without length gives the zero vector instead of a division by zero.
    const float factor = norm > 0.0f ? length / norm : 0.0f;
    return {v.x * factor, v.y * factor, v.z * factor};
}

}  // namespace

void ITool::RenderModelPreview(uint32_t model, float x, float y, float z, float angle, bool valid) {
    ERwTools::CRpClumpRenderable* renderable = ToolPreviewOf(model);
    if (renderable == nullptr) return;
    Platform::Kit::Frame* frame = renderable->GetFrame();
    // Replace discards the pose of the previous preview. The rotation comes before the translation
    // so that the model turns about its own origin and not about the world's; an angle of 1.5708
    // becomes 90 degrees.
    frame->Rotate({0.0f, 0.0f, 1.0f}, angle * kToolPreviewDegreesPerRadian, Platform::Kit::Combine::Replace);
    frame->Translate({x, y, z}, Platform::Kit::Combine::PostConcat);
    DrawToolPreview(*renderable, valid);
}

void ITool::RenderModelPreviewLookingAt(uint32_t model, const Platform::Kit::Vec3& position,
                                        const Platform::Kit::Vec3& lookAt, float scale, bool valid) {
    ERwTools::CRpClumpRenderable* renderable = ToolPreviewOf(model);
    if (renderable == nullptr) return;
    Platform::Kit::Vec3 forward{lookAt.x - position.x, lookAt.y - position.y, lookAt.z - position.z};
    // Looking at its own place, it looks along x.
    if (forward.x == 0.0f && forward.y == 0.0f && forward.z == 0.0f) forward = {1.0f, 0.0f, 0.0f};
    // Straight up or down, x stands in for up.
    const bool upright = forward.x == 0.0f && forward.y == 0.0f;
    const Platform::Kit::Vec3 up = upright ? Platform::Kit::Vec3{1.0f, 0.0f, 0.0f} : Platform::Kit::Vec3{0.0f, 0.0f, 1.0f};
    // For forward (0, 2, 0) and up (0, 0, 1), side is (-2, 0, 0) and forward cross side is (0, 0,
    // 4). ToolPreviewScaled then brings each axis to the length of scale, so the distance to the
    // target has no effect on the size.
    const Platform::Kit::Vec3 side = ToolPreviewCross(up, forward);
    Platform::Kit::Matrix m = Platform::Kit::MatrixIdentityKit();
    m.right = ToolPreviewScaled(forward, scale);
    m.up = ToolPreviewScaled(side, scale);
    m.at = ToolPreviewScaled(ToolPreviewCross(forward, side), scale);
    m.pos = position;
    m.flags = 0;
    renderable->GetFrame()->Transform(m, Platform::Kit::Combine::Replace);
    DrawToolPreview(*renderable, valid);
}

void ITool::RenderModelPreviewAt(uint32_t model, float x, float y, float angle, bool valid) {
    // Terrain squares are 100 world units wide, so x = 250 reads the height of square 2.
    const int32_t height = GetTerrainHeight(static_cast<int32_t>(x / 100.0f), static_cast<int32_t>(y / 100.0f));
    RenderModelPreview(model, x, y, static_cast<float>(height), angle, valid);
}
