// kitview --headless [--effects] <model.dff> <out.png> [--size N]: draws a model through
// the kit's default pipeline on the GL device (EGL, no display needed),
// framed by its bounding sphere, and writes the picture as PNG (N x N
// pixels, 256 by default).  With --effects the model is drawn as the
// display draws it: the render extension's engine on the data folder the
// model sits in, the model loaded with LoadModel and drawn through the
// effect pipeline.  Exits 0; on a model that cannot be read or
// drawn, or a picture that cannot be written, exits 1 after one line
// "kitview: <file>: <reason>"; on bad arguments exits 2 with the usage.
//
// kitview <model.dff> [--size N]: shows the model in a window (the window
// system's windowed backend, the kit's engine started on the window's GL
// view).  The picture follows the window's size, unstretched.  Closing the
// window exits 0; without a display, or with a model that cannot be read,
// exits 1 after one line.

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>
#include <vector>

#include "Platform/Common/Utf16.h"

#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image/Png.h"
#include "Platform/Kit/Core/Engine.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Ui/MessageLoop.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"
#include "View/ModelView.h"

namespace {

namespace Win = Platform::Win;
using namespace Platform::Win;  // the message-map macros name its types plainly

int Usage() {
    std::fprintf(stderr, "usage: kitview --headless [--effects] <model.dff> <out.png> [--size N]\n"
                         "       kitview <model.dff> [--size N]\n");
    return 2;
}

// The view: the model drawn on each paint, at the view's size.
class CModelView : public Win::CWindowImpl<CModelView> {
public:
    KitView::ModelScene* scene = nullptr;

    BEGIN_MSG_MAP(CModelView)
        MESSAGE_HANDLER(Win::WM_PAINT, OnPaint)
        MESSAGE_HANDLER(Win::WM_ERASEBKGND, OnErase)
        MESSAGE_HANDLER(Win::WM_SIZE, OnSize)
    END_MSG_MAP()

    LRESULT OnPaint(Win::UINT, Win::WPARAM, Win::LPARAM, Win::BOOL&) {
        Win::PAINTSTRUCT ps;
        Win::BeginPaint(m_hWnd, &ps);
        Platform::Gfx::IDevice* device = Platform::Kit::Engine::GetDevice();
        if (scene != nullptr && device != nullptr && scene->Draw(true)) device->Present(nullptr);
        Win::EndPaint(m_hWnd, &ps);
        return 0;
    }
    LRESULT OnErase(Win::UINT, Win::WPARAM, Win::LPARAM, Win::BOOL&) { return 1; }
    LRESULT OnSize(Win::UINT, Win::WPARAM, Win::LPARAM lParam, Win::BOOL&) {
        const uint32_t width = Win::LOWORD(lParam), height = Win::HIWORD(lParam);
        if (scene != nullptr && width > 0 && height > 0) scene->Resize(width, height);
        Invalidate(FALSE);
        return 0;
    }
};

// The frame: the view fills it; closing it ends the program.
class CViewFrame : public Win::CWindowImpl<CViewFrame> {
public:
    CModelView* view = nullptr;

    BEGIN_MSG_MAP(CViewFrame)
        MESSAGE_HANDLER(Win::WM_SIZE, OnSize)
        MESSAGE_HANDLER(Win::WM_DESTROY, OnDestroy)
    END_MSG_MAP()

    LRESULT OnSize(Win::UINT, Win::WPARAM, Win::LPARAM lParam, Win::BOOL&) {
        if (view != nullptr && view->IsWindow()) view->MoveWindow(0, 0, Win::LOWORD(lParam), Win::HIWORD(lParam), TRUE);
        return 0;
    }
    LRESULT OnDestroy(Win::UINT, Win::WPARAM, Win::LPARAM, Win::BOOL&) {
        Win::PostQuitMessage(0);
        return 0;
    }
};

int ShowInWindow(const std::string& model, uint32_t size, int argc, char** argv) {
    if (!Win::InitBackend(Win::Backend::Wx, argc, argv)) {
        std::fprintf(stderr, "kitview: %s: no window can be opened (no display)\n", model.c_str());
        return 1;
    }
    int status = 0;
    {
        CViewFrame frame;
        CModelView view;
        frame.view = &view;
        const std::string title = "kitview - " + model;
        frame.Create(nullptr, Win::RECT{0, 0, static_cast<int>(size), static_cast<int>(size)},
                     Platform::Utf8ToUtf16(title), Win::WS_OVERLAPPEDWINDOW);
        Win::RECT client{};
        frame.GetClientRect(&client);
        view.Create(frame, client, u"", Win::WS_CHILD | Win::WS_VISIBLE);
        // The engine starts on the view while the frame is still hidden.
        KitView::ModelScene scene;
        std::string error;
        if (!scene.Open(model, static_cast<uint32_t>(client.right), &error, Win::ToNativeWindow(view)) ||
            !scene.Resize(static_cast<uint32_t>(client.right), static_cast<uint32_t>(client.bottom))) {
            std::fprintf(stderr, "kitview: %s: %s\n", model.c_str(), error.empty() ? "cannot be drawn" : error.c_str());
            status = 1;
        } else {
            view.scene = &scene;
            frame.ShowWindow(Win::SW_SHOW);
            Win::CMessageLoop loop;
            loop.Run();
        }
        // The window goes before the engine stops.
        view.scene = nullptr;
        if (frame.IsWindow()) frame.DestroyWindow();
    }
    Win::ShutdownBackend();
    return status;
}

}  // namespace

int main(int argc, char** argv) {
    bool headless = false, effects = false;
    std::vector<std::string> files;
    uint32_t size = 256;
    for (int i = 1; i < argc; ++i) {
        const std::string arg = argv[i];
        if (arg == "--headless") {
            headless = true;
        } else if (arg == "--effects") {
            effects = true;
        } else if (arg == "--size" && i + 1 < argc) {
            char* end = nullptr;
            const unsigned long n = std::strtoul(argv[++i], &end, 10);
            if (end == argv[i] || *end != '\0' || n < 16 || n > 4096) return Usage();
            size = static_cast<uint32_t>(n);
        } else if (!arg.empty() && arg[0] != '-') {
            files.push_back(arg);
        } else {
            return Usage();
        }
    }
    if (!headless) return files.size() == 1 && !effects ? ShowInWindow(files[0], size, argc, argv) : Usage();
    if (files.size() != 2) return Usage();
    KitView::ModelPicture picture;
    std::string error;
    if (!KitView::DrawModel(files[0], size, &picture, &error, effects)) {
        std::fprintf(stderr, "kitview: %s: %s\n", files[0].c_str(), error.c_str());
        return 1;
    }
    std::vector<uint8_t> png;
    std::string why;
    if (Platform::Failed(Platform::Gfx::EncodePng(picture.image, &png, &why))) {
        std::fprintf(stderr, "kitview: %s: %s\n", files[1].c_str(), why.c_str());
        return 1;
    }
    std::ofstream out(files[1], std::ios::binary | std::ios::trunc);
    out.write(reinterpret_cast<const char*>(png.data()), static_cast<std::streamsize>(png.size()));
    out.close();
    if (!out) {
        std::fprintf(stderr, "kitview: %s: cannot be written\n", files[1].c_str());
        return 1;
    }
    return 0;
}
