/*
 * Measures between two left clicks, with m_StartPlaced telling which of the two comes next.
 * HandleInput takes the picked surface point, snaps it when grid alignment is on, and on the
 * second click shows the distance and copies the text from FormatMeasurement. Render marks both
 * points only between measurements.
 */
#include "MapEditor/Tools/GetDistance/ToolGetDistance.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>

#include "MapEditor/Settings/ConfigManager.h"
#include "MapEditor/Shell/ShellServices.h"
#include "MapEditor/Tools/SupportMouse.h"
#include "MapEditor/Tools/SupportTerrainBrush.h"
#include "MapEditor/Tools/ToolDisplay.h"
#include "Platform/Win/System/Clipboard.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Events/InputEvents.h"
#include "TwLib/IDManager/IDManager.h"
#include "TwLib/Strings/Utf.h"

namespace W = Platform::Win;

namespace {

constexpr const char* kDistanceMarkerModel = "XD_CoordinateEntity";

// To the nearest multiple of 100, halves up.
float DistanceSnap(float value) { return std::floor(value * 0.01f + 0.5f) * 100.0f; }

void DistanceRenderMarker(const EGL::C2DVector& at) {
    const SToolDisplay& display = GetToolDisplay();
    if (display.ModelIDs == nullptr) return;
    ITool::RenderModelPreviewAt(display.ModelIDs->GetIDByName(kDistanceMarkerModel), at.X, at.Y, 0.0f, true);
}

}  // namespace

CTool_GetDistance::CTool_GetDistance() : ITool(304, 324) {}

void CTool_GetDistance::Activate() {
    GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
    // Deactivate doesn't reset this, so a measurement left half done is dropped here and the next
    // click sets a start.
    m_StartPlaced = false;
}

void CTool_GetDistance::Deactivate() { GetTerrainBrush().SetVisible(ERwTools::RenderableHidden); }

void CTool_GetDistance::Render() {
    // While a start waits for its end, m_End still belongs to the previous measurement, so neither
    // marker is drawn.
    if (m_StartPlaced) return;
    DistanceRenderMarker(m_Start);
    DistanceRenderMarker(m_End);
}

std::u16string CTool_GetDistance::FormatMeasurement(const EGL::C2DVector& start, const EGL::C2DVector& end,
                                                    bool aligned) {
    const double distance = std::hypot(static_cast<double>(end.X) - start.X, static_cast<double>(end.Y) - start.Y);
    char text[1024];
    if (!aligned) {
        std::snprintf(text, sizeof text, "(%.2f, %.2f)-(%.2f, %.2f)  %.2f", start.X, start.Y, end.X, end.Y, distance);
        return Tw::Utf8ToUtf16(text);
    }
    // Snapped points are whole multiples of 100, so the cast to int loses nothing.
    const int sx = static_cast<int>(start.X), sy = static_cast<int>(start.Y);
    const int ex = static_cast<int>(end.X), ey = static_cast<int>(end.Y);
    // Absolute spans make the order of the clicks irrelevant. From (100, 200) to (500, 500) the
    // spans are 400 and 300, the distance 500.00, and the corners (-200, -150) and (200, 150).
    const int gx = std::abs(sx - ex), gy = std::abs(sy - ey);
    std::snprintf(text, sizeof text,
                  "(%i, %i)-(%i, %i)  %.2f\n\n%s \n%s \n%s \n%s%i%s \n%s%i%s \n%s \n%s \n%s%i%s \n%s%i%s \n%s \n%s \n%s", sx,
                  sy, ex, ey, distance, "<BlockingAreas>", "  <BlockingArea>", "    <Blocked1>", "      <X>", -(gx / 2),
                  "</X>", "      <Y>", -(gy / 2), "</Y>", "    </Blocked1>", "    <Blocked2>", "      <X>", gx / 2, "</X>",
                  "      <Y>", gy / 2, "</Y>", "    </Blocked2>", "  </BlockingArea>", "</BlockingAreas>");
    return Tw::Utf8ToUtf16(text);
}

bool CTool_GetDistance::HandleInput(const Tw::CInputEvent& event) {
    const auto* mouse = dynamic_cast<const Tw::CMouseEvent*>(&event);
    // Only the release of the left button counts; for other events false reports them as not
    // handled.
    if (event.GetEventId() != Tw::EventMouseButtonUp || mouse == nullptr ||
        (mouse->m_KeyData & Tw::kMouseButtonLeft) == 0) {
        return false;
    }
    const bool aligned = GetConfigManager().Get(ConfigAlignToGrid) != 0;
    EGL::C2DVector point(SurfacePick.X, SurfacePick.Y);
    // Each axis snaps by itself: 1240 becomes 1200 and 1260 becomes 1300.
    if (aligned) point = EGL::C2DVector(DistanceSnap(point.X), DistanceSnap(point.Y));
    if (!m_StartPlaced) {
        GetTerrainBrush().SetVisible(ERwTools::RenderableHidden);
        m_Start = point;
        m_StartPlaced = true;
        return true;
    }
    m_End = point;
    const double distance = std::hypot(static_cast<double>(m_End.X) - m_Start.X, static_cast<double>(m_End.Y) - m_Start.Y);
    char message[128];
    std::snprintf(message, sizeof message, "Distance: %f\n(all data is copied to clipboard)", distance);
    Editor::EditorMessageBox(Tw::Utf8ToUtf16(message), u"Message", W::MB_OK);
    const std::u16string text = FormatMeasurement(m_Start, m_End, aligned);
    // When the clipboard can't be opened the text is dropped, yet the measurement still ends. Once
    // opened it has to be closed again, or other programs can't use it.
    if (W::OpenClipboard()) {
        W::EmptyClipboard();
        W::SetClipboardText(text);
        W::CloseClipboard();
    }
    // The next click starts a new pair, and Render shows the markers of this one until then.
    m_StartPlaced = false;
    return true;
}
