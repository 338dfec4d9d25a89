#pragma once
// The editor's message loop and its idle frame.  The editor has no timer:
// CGameLoop polls its queue and, whenever it is empty, calls the idle
// callback (OnEditorIdle), which updates the tools, renders a frame (camera,
// display, frame counting), lets the logic delete its queued objects and
// moves the sound listener to the camera.
//
// Times: the tools get the seconds since the previous idle pass (0 on the
// first pass); the camera and the display get the seconds since the first
// frame, kept in double and summed from wrap-safe 32-bit differences, so
// neither the time since boot nor the counter's wrap shows.

#include <cstdint>
#include <functional>

#include "Platform/Win/Ui/MessageLoop.h"

namespace ED {
class IDisplay;
}
namespace ECam {
class CCameraManager;
}
namespace EGL {
class CGameLogic;
}

namespace Editor {

class CGameLoop : public Platform::Win::CMessageLoop {
public:
    using IdleCallback = std::function<void()>;
    explicit CGameLoop(IdleCallback idle) : m_Idle(std::move(idle)) {}
    // Until the quit message; answers its parameter.  Never waits: with an
    // empty queue, OnIdle runs once after a burst of input, then the idle
    // callback runs on every turn.
    int Run() override;

private:
    IdleCallback m_Idle;
};

// The tools as the idle pass uses them.
class IEditorTools {
public:
    virtual ~IEditorTools() = default;
    virtual void Update(float seconds) = 0;
    // The cutscene editor drives the display itself while it is current.
    virtual bool IsCutsceneEditorCurrent() const = 0;
};

// The sound listener: 15 floats (position, the display's listener triple,
// up vector, the camera's listener target, the display's listener pair, the
// zoom factor), then the sound's own update.
class ISoundListener {
public:
    virtual ~ISoundListener() = default;
    virtual void UpdateListener(const float (&values)[15]) = 0;
    virtual void Update(int32_t flags, float secondsSinceStart) = 0;
};

// What an idle pass works on; any member may be missing.
struct SEditorFrameHost {
    bool HasDocument = false;
    ED::IDisplay* Display = nullptr;
    ECam::CCameraManager* Camera = nullptr;
    IEditorTools* Tools = nullptr;
    EGL::CGameLogic* Logic = nullptr;
    ISoundListener* Sound = nullptr;
    // The idle pass sleeps 250 ms while it answers true (no main window, or
    // a minimised one).
    std::function<bool()> ShouldSleep;
};

inline constexpr int kNoDisplayResult = 66;
inline constexpr uint32_t kIdleSleepMilliseconds = 250;
inline constexpr uint32_t kFrameRateSampleMilliseconds = 500;

// The frame state of the process: times and the frame counter.
class CEditorFrame {
public:
    // The idle pass; answers 0.
    int OnIdle(const SEditorFrameHost& host);
    // Camera update, display update (not while the cutscene editor is
    // current), main view, present, frame counting.  66 without a display.
    int RenderFrame(const SEditorFrameHost& host);

    float GetFramesPerSecond() const { return m_FramesPerSecond; }
    uint32_t GetFrameCount() const { return m_FrameCount; }
    uint32_t GetAccumulatedMilliseconds() const { return m_Accumulated; }
    // The time the camera and display were last given.
    double GetDisplaySeconds() const { return m_DisplaySeconds; }
    void Reset() { *this = CEditorFrame(); }

private:
    bool m_IdleStarted = false;
    uint32_t m_LastIdle = 0;
    uint32_t m_StartTime = 0;
    bool m_FrameStarted = false;
    uint32_t m_LastFrameTick = 0;
    double m_DisplaySeconds = 0.0;
    uint32_t m_Accumulated = 0;
    uint32_t m_FrameCount = 0;
    float m_FramesPerSecond = 0.0f;
};

// The process's frame state.
CEditorFrame& GetEditorFrame();
float GetFramesPerSecond();

}  // namespace Editor
