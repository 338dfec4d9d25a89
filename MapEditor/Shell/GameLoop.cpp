/*
 * Runs the editor's message loop and the work of one idle pass. Run empties the message queue
 * before it does idle work. CEditorFrame::OnIdle then updates the tools, draws a frame, deletes
 * queued objects and feeds the sound, in that order. The clocks and the frame rate live in the one
 * object behind GetEditorFrame, so they carry over from pass to pass.
 */
#include "MapEditor/Shell/GameLoop.h"

#include "Camera/Manager/CameraManager.h"
#include "EDisplay/Services/Display/Display.h"
#include "EGameLogic/GameLogic/GameLogic.h"
#include "Platform/Win/System/Time.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"

namespace Editor {

int CGameLoop::Run() {
    bool idle = true;
    for (;;) {
        if (Platform::Win::PeekMessage(&m_msg, nullptr, 0, 0, Platform::Win::PM_REMOVE)) {
            if (m_msg.message == Platform::Win::WM_QUIT) return static_cast<int>(m_msg.wParam);
            if (IsIdleMessage(&m_msg)) idle = true;
            if (!PreTranslateMessage(&m_msg)) {
                Platform::Win::TranslateMessage(&m_msg);
                Platform::Win::DispatchMessage(&m_msg);
            }
            continue;
        }
        // OnIdle runs once after a message that counts for idling; further empty polls call m_Idle
        // until the next such message.
        if (idle) {
            OnIdle(0);
            idle = false;
        } else if (m_Idle) {
            m_Idle();
        }
    }
}

int CEditorFrame::OnIdle(const SEditorFrameHost& host) {
    if (host.ShouldSleep && host.ShouldSleep()) Platform::Win::Sleep(kIdleSleepMilliseconds);
    if (!host.HasDocument) return 0;
    const uint32_t now = Platform::Win::timeGetTime();
    if (!m_IdleStarted) {
        // The first pass starts the clock: the tools see no elapsed time.
        m_IdleStarted = true;
        m_StartTime = now;
        m_LastIdle = now;
    }
    // Unsigned subtraction survives the wrap of the millisecond counter: from 0xFFFFFFFB to 5 is
    // 10 ms, or 0.01 s.
    const float seconds = static_cast<float>(static_cast<uint32_t>(now - m_LastIdle)) / 1000.0f;
    if (host.Tools != nullptr) host.Tools->Update(seconds);
    RenderFrame(host);
    // After drawing, so objects queued by the tools in this pass still exist while the frame is
    // rendered.
    if (host.Logic != nullptr) host.Logic->DeleteQueuedObjects();
    if (host.Sound != nullptr && host.Display != nullptr && host.Camera != nullptr) {
        // Layout: 0-2 position, 3-5 look-at point, 6-8 up, 9-11 listener target, 12-13 field of
        // view, 14 zoom factor.
        float values[15] = {};
        host.Display->GetCameraPosition(values[0], values[1], values[2]);
        host.Display->GetCameraAt(values[3], values[4], values[5]);
        host.Display->GetCameraUp(values[6], values[7], values[8]);
        host.Camera->GetListenerTarget(values[9], values[10], values[11]);
        host.Display->GetCameraFieldOfView(values[12], values[13]);
        float minimum = 0.0f;
        float maximum = 0.0f;
        host.Camera->GetZoomFactorRange(values[14], minimum, maximum);
        host.Sound->UpdateListener(values);
        host.Sound->Update(0, static_cast<float>(static_cast<uint32_t>(now - m_StartTime)) / 1000.0f);
    }
    // Uses the time taken before the work, so this pass's own duration counts in the next one.
    m_LastIdle = now;
    return 0;
}

int CEditorFrame::RenderFrame(const SEditorFrameHost& host) {
    if (host.Display == nullptr) return kNoDisplayResult;
    const uint32_t now = Platform::Win::GetTickCount();
    const uint32_t elapsed = m_FrameStarted ? static_cast<uint32_t>(now - m_LastFrameTick) : 0u;
    m_DisplaySeconds += static_cast<double>(elapsed) / 1000.0;
    const float t = static_cast<float>(m_DisplaySeconds);
    if (host.Camera != nullptr) host.Camera->Update(0, t, m_DisplaySeconds);
    // While the cutscene editor is current, only this update is skipped; the camera still moves
    // and the view is still drawn.
    if (host.Tools == nullptr || !host.Tools->IsCutsceneEditorCurrent()) {
        host.Display->Update(0, t, m_DisplaySeconds, true);
    }
    host.Display->RenderMainView(t);
    host.Display->ShowFrame();

    // The first frame opens the first sampling interval.
    if (m_FrameStarted) {
        m_Accumulated += elapsed;
        ++m_FrameCount;
    }
    m_FrameStarted = true;
    m_LastFrameTick = now;
    if (m_Accumulated > kFrameRateSampleMilliseconds) {
        // Frames per second from milliseconds: 30 frames in 1200 ms give 25.
        m_FramesPerSecond = static_cast<float>(m_FrameCount) * 1000.0f / static_cast<float>(m_Accumulated);
        m_Accumulated = 0;
        m_FrameCount = 0;
    }
    return 0;
}

CEditorFrame& GetEditorFrame() {
    static CEditorFrame frame;
    return frame;
}

float GetFramesPerSecond() { return GetEditorFrame().GetFramesPerSecond(); }

}  // namespace Editor
