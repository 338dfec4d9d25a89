// The window part of the editor start-up benchmark's floor
// (bench/StartUpBench.cpp): the least a program of ours does to show a
// frame with a GL canvas and draw one picture on it.  It opens a frame
// window with a view filling it through the window layer (on the screen
// when there is one, else headless, as the editor), starts the kit's engine
// on the GL device at the view's size (on the view's canvas on screen, off
// screen headless), clears, draws one triangle and presents, then closes.
// Exits 0 when the picture was drawn, 1 otherwise.

#include <cstdint>
#include <cstdio>
#include <cstdlib>

#include "Platform/Common/ComPtr.h"
#include "Platform/Common/ProcessHeap.h"
#include "Platform/Gfx/Backends/GL/GLDevice.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Wx/WxBackend.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Window.h"

namespace {

namespace Win = Platform::Win;
namespace Gfx = Platform::Gfx;
namespace Kit = Platform::Kit;
using namespace Platform::Win;  // the message-map macros name its types plainly

// The canvas paints itself: no background erase.
class CCanvasView : public Win::CWindowImpl<CCanvasView> {
public:
    BEGIN_MSG_MAP(CCanvasView)
        MESSAGE_HANDLER(Win::WM_ERASEBKGND, OnErase)
    END_MSG_MAP()

    LRESULT OnErase(Win::UINT, Win::WPARAM, Win::LPARAM, Win::BOOL&) { return 1; }
};

// The view fills the frame.
class CCanvasFrame : public Win::CWindowImpl<CCanvasFrame> {
public:
    CCanvasView* view = nullptr;

    BEGIN_MSG_MAP(CCanvasFrame)
        MESSAGE_HANDLER(Win::WM_SIZE, OnSize)
    END_MSG_MAP()

    LRESULT OnSize(Win::UINT, Win::WPARAM, Win::LPARAM lParam, Win::BOOL&) {
        if (view != nullptr && view->IsWindow()) view->MoveWindow(0, 0, Win::LOWORD(lParam), Win::HIWORD(lParam), TRUE);
        return 0;
    }
};

struct SCanvasVertex {
    float x, y, z, rhw;
    uint32_t colour;
};

// One frame: cleared, a triangle, presented.
bool DrawOneFrame(uint32_t width, uint32_t height) {
    Gfx::IDevice* device = Kit::Engine::GetDevice();
    if (device == nullptr) return false;
    const float w = static_cast<float>(width), h = static_cast<float>(height);
    const SCanvasVertex triangle[3] = {
        {0.1f * w, 0.9f * h, 0.5f, 1, 0xFF3080C0}, {0.5f * w, 0.1f * h, 0.5f, 1, 0xFF3080C0},
        {0.9f * w, 0.9f * h, 0.5f, 1, 0xFF3080C0}};
    device->BeginScene();
    device->Clear(0, nullptr, Gfx::CLEAR_TARGET | Gfx::CLEAR_ZBUFFER, 0xFF202020, 1.0f, 0);
    device->SetFVF(Gfx::FVF_XYZRHW | Gfx::FVF_DIFFUSE);
    device->SetRenderState(Gfx::RS_LIGHTING, 0);
    const bool drawn =
        Platform::Succeeded(device->DrawPrimitiveUP(Gfx::PT_TRIANGLELIST, 1, triangle, sizeof(SCanvasVertex)));
    device->EndScene();
    return drawn && Platform::Succeeded(device->Present(nullptr));
}

}  // namespace

int main(int argc, char** argv) {
    // The process's heap as the editor sets it up.
    Platform::SetUpProcessHeap();
    const char* display = std::getenv("DISPLAY");
    bool onScreen = false;
    if (display != nullptr && display[0] != '\0') {
        Win::Wx::Link();
        onScreen = Win::InitBackend(Win::Backend::Wx, argc, argv);
    }
    bool drawn = false;
    {
        CCanvasFrame frame;
        CCanvasView view;
        frame.view = &view;
        frame.Create(nullptr, Win::RECT{0, 0, 1024, 768}, u"StartUpCanvas", Win::WS_OVERLAPPEDWINDOW);
        Win::RECT client{};
        frame.GetClientRect(&client);
        view.Create(frame, client, u"", Win::WS_CHILD | Win::WS_VISIBLE);
        const uint32_t width = static_cast<uint32_t>(client.right > 16 ? client.right : 16);
        const uint32_t height = static_cast<uint32_t>(client.bottom > 16 ? client.bottom : 16);
        Platform::Profile profile;
        if (Gfx::GL::ContextProfile(nullptr, &profile)) {
            Kit::Engine::SetDeviceBackend(Gfx::BackendKind::GL, &profile);
            Kit::EngineOpenParams open;
            open.width = width;
            open.height = height;
            open.displayID = onScreen ? Win::ToNativeWindow(view) : nullptr;
            if (Kit::Engine::Init(nullptr, 0, 16u << 20) && Kit::Engine::Open(&open) && Kit::Engine::Start()) {
                if (onScreen) frame.ShowWindow(Win::SW_SHOW);
                drawn = DrawOneFrame(width, height);
            }
        }
        if (Kit::Engine::GetState() == Kit::EngineState::Started) Kit::Engine::Stop();
        if (Kit::Engine::GetState() == Kit::EngineState::Opened) Kit::Engine::Close();
        if (Kit::Engine::GetState() == Kit::EngineState::Initialised) Kit::Engine::Term();
        if (frame.IsWindow()) frame.DestroyWindow();
    }
    if (onScreen) Win::ShutdownBackend();
    if (!drawn) fprintf(stderr, "StartUpCanvas: the frame could not be drawn\n");
    return drawn ? 0 : 1;
}
