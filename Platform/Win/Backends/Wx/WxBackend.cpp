#include "Platform/Win/Backends/Wx/WxBackend.h"

#include <wx/wx.h>

#include <wx/colordlg.h>
#include <wx/dirdlg.h>
#include <wx/evtloop.h>
#include <wx/filedlg.h>
#include <wx/glcanvas.h>
// wx brings C macros of these names; the window model has constants.
#undef TRUE
#undef FALSE

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <set>
#include <memory>
#include <string>

#include "Platform/Common/Utf16.h"
#include "Platform/Win/Backends/Wx/WxText.h"
#include "Platform/Gfx/Backends/GL/ContextProvider.h"
#include "Platform/Gfx/Device.h"
#include "Platform/Gfx/Image/Image.h"
#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/Backends/Null/NullBackend.h"
#include "Platform/Win/Backends/Wx/WxControls.h"
#include "Platform/Win/Backends/Wx/WxGdi.h"
#include "Platform/Win/Backends/Wx/WxImages.h"
#include "Platform/Win/Backends/Wx/WxInput.h"
#include "Platform/Win/Backends/Wx/WxMenus.h"
#include "Platform/Win/Backends/Wx/WxMessageBox.h"
#include "Platform/Win/Backends/Wx/WxViews.h"
#include "Platform/Win/Ui/CommandBar.h"
#include "Platform/Win/Ui/CommonDialogs/CommonDialogs.h"
#include "Platform/Win/Ui/ControlStates.h"
#include "Platform/Win/Ui/Cursor.h"
#include "Platform/Win/Ui/Image.h"
#include "Platform/Win/Ui/Menu.h"
#include "Platform/Win/Ui/MessageQueue.h"
#include "Platform/Win/Ui/Messages.h"
#include "Platform/Win/Ui/Paint.h"
#include "Platform/Win/Ui/Window.h"
#include "Platform/Win/Ui/WindowModel.h"

// X's headers last: their macros (None, True, Status, ...) would clash with
// names above.
#include <GL/glx.h>
#include <X11/Xutil.h>
#include <X11/keysym.h>
#include <gdk/gdkx.h>
#include <gtk/gtk.h>

namespace Platform::Win::Wx {
namespace {

// The native events one pump handles at most.
constexpr int kPumpedEventsPerCall = 64;


// The application object wx needs; its loop is never run.
class CApp final : public wxApp {
public:
    bool OnInit() override { return true; }
};

class CBackend;
CBackend* g_Backend = nullptr;

// A test that answers modal dialogs, boxes, menus and choosers by script.
bool ScriptedUi() {
    const char* value = std::getenv("TW_TEST_UI");
    return value != nullptr && std::string(value) == "1";
}

// The modifier keys as the X server has them now: the model's key state
// follows (see SyncKeyState).  Called when a native loop ends and when a
// top-level window becomes active again.
void SyncModifierKeys();

// ------------------------------------------------------------ the GL view

// The context of a view's canvas.  It outlives the canvas while a device
// holds it: without its window it is made current with no drawable (GL 3.3
// core contexts allow that), so the device can release what it made.
class CCanvasContext final : public Gfx::IGLContextProvider {
public:
    CCanvasContext(wxGLCanvas* canvas, std::unique_ptr<wxGLContext> context)
        : m_Canvas(canvas), m_Context(std::move(context)) {}
    ~CCanvasContext() override {
        if (m_Glx != nullptr && glXGetCurrentContext() == m_Glx) glXMakeContextCurrent(m_Display, None, None, nullptr);
        // wxGLContext's destructor destroys the GLX context.
        m_Context.reset();
    }

    bool MakeCurrent() override {
        if (m_Canvas != nullptr) {
            if (!m_Context->SetCurrent(*m_Canvas)) return false;
            m_Glx = glXGetCurrentContext();
            m_Display = glXGetCurrentDisplay();
            return true;
        }
        return m_Glx != nullptr && glXMakeContextCurrent(m_Display, None, None, m_Glx) == True;
    }
    bool IsCurrent() override { return m_Glx != nullptr && glXGetCurrentContext() == m_Glx; }
    void SwapBuffers() override {
        if (m_Canvas != nullptr) m_Canvas->SwapBuffers();
    }
    void Size(uint32_t* width, uint32_t* height) override {
        wxSize size = m_Canvas != nullptr ? m_Canvas->GetClientSize() : wxSize(0, 0);
        const double scale = m_Canvas != nullptr ? m_Canvas->GetContentScaleFactor() : 1.0;
        if (width != nullptr) *width = static_cast<uint32_t>(std::max(0, size.x) * scale + 0.5);
        if (height != nullptr) *height = static_cast<uint32_t>(std::max(0, size.y) * scale + 0.5);
    }
    bool HasWindow() override { return m_Canvas != nullptr; }

    // The canvas is being destroyed.
    void LoseWindow() {
        if (m_Canvas != nullptr && IsCurrent()) glXMakeContextCurrent(m_Display, None, None, m_Glx);
        m_Canvas = nullptr;
    }

private:
    wxGLCanvas* m_Canvas;
    std::unique_ptr<wxGLContext> m_Context;
    GLXContext m_Glx = nullptr;
    Display* m_Display = nullptr;
};

// ------------------------------------------------------------ the backend

wxCursor StockCursor(int id) {
    switch (id) {
        case IDC_IBEAM: return wxCursor(wxCURSOR_IBEAM);
        case IDC_WAIT: return wxCursor(wxCURSOR_WAIT);
        case IDC_CROSS: return wxCursor(wxCURSOR_CROSS);
        case IDC_SIZEALL: return wxCursor(wxCURSOR_SIZING);
        case IDC_NO: return wxCursor(wxCURSOR_NO_ENTRY);
        case IDC_HAND: return wxCursor(wxCURSOR_HAND);
        case IDC_APPSTARTING: return wxCursor(wxCURSOR_ARROWWAIT);
        default: return wxCursor(wxCURSOR_ARROW);
    }
}

struct SMirror {
    wxWindow* widget = nullptr;   // what shows the window
    wxGLCanvas* canvas = nullptr;  // a view's GL canvas, of the window's client size
    std::shared_ptr<CCanvasContext> context;
    std::shared_ptr<CMenuBarMirror> menuBar;  // frames
    bool paintsPicture = false;  // windows of the program's own drawing
};

class CBackend final : public IBackend {
public:
    CBackend() : m_Loop(new wxGUIEventLoop) { wxEventLoopBase::SetActive(m_Loop.get()); }
    ~CBackend() override = default;

    Backend Kind() const override { return Backend::Wx; }
    bool TypesCharacters() const override { return true; }
    char16_t TypedCharacter(const MSG& keyDown) override { return TakeTypedCharacter(keyDown); }

    // The system's clipboard (in memory under a scripted test, so tests
    // touch nothing of the desktop's).  Text from other programs is outside
    // input: ill-formed UTF-8 arrives with replacement characters.
    bool SetClipboardText(std::u16string_view text) override {
        if (ScriptedUi()) return GetNullBackend().SetClipboardText(text);
        const std::string utf8 = Platform::Utf16ToUtf8(text);
        GtkClipboard* clipboard = gtk_clipboard_get(GDK_SELECTION_CLIPBOARD);
        gtk_clipboard_set_text(clipboard, utf8.data(), static_cast<gint>(utf8.size()));
        gtk_clipboard_store(clipboard);
        return true;
    }
    bool GetClipboardText(std::u16string& text) override {
        if (ScriptedUi()) return GetNullBackend().GetClipboardText(text);
        text.clear();
        gchar* utf8 = gtk_clipboard_wait_for_text(gtk_clipboard_get(GDK_SELECTION_CLIPBOARD));
        if (utf8 == nullptr) return true;
        text = Platform::Utf8ToUtf16(utf8);
        g_free(utf8);
        return true;
    }
    // Launches stay recorded, as headless, until the windowed form exists.
    bool LaunchProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) override {
        return GetNullBackend().LaunchProcess(spec, info);
    }

    // Handles the native events pending now, until one brings a message or
    // a quit into our queue (the answer then is true).  All of them, not
    // one: GDK hands out one event a dispatch and keeps the pointer's
    // motion until its frame clock has run, at a priority below the
    // events', so a loop that draws a frame after each single event (and
    // makes new events with each frame) would starve the clock and see the
    // mouse move a few times a minute.  A bounded number: wx's idle work
    // counts as pending for GTK and may ask for more of itself without end;
    // the loop comes back through WaitForNativeEvent.
    bool PumpNativeEvent() override {
        const SMessageState& state = MessageState();
        const size_t queued = state.queue.size();
        const bool quit = state.quitPosted;
        for (int event = 0; event < kPumpedEventsPerCall; ++event) {
            if (m_Loop->Pending()) {
                m_Loop->Dispatch();
            } else if (wxTheApp != nullptr && wxTheApp->HasPendingEvents()) {
                wxTheApp->ProcessPendingEvents();
            } else {
                break;
            }
            if (state.queue.size() != queued || state.quitPosted != quit) return true;
        }
        return false;
    }
    bool WaitForNativeEvent() override {
        // wx's queued calls and deferred work (window deletion, property-grid
        // updates) run before the loop sleeps; more of it means no sleep.
        if (wxTheApp != nullptr && wxTheApp->HasPendingEvents()) {
            wxTheApp->ProcessPendingEvents();
            return true;
        }
        if (m_Loop->ProcessIdle()) return true;
        if (m_Woken) {
            m_Woken = false;
            return true;
        }
        if (wxTheApp != nullptr && wxTheApp->HasPendingEvents()) return true;
        m_Loop->Dispatch();
        return true;
    }
    void WakeUp() override {
        m_Woken = true;
        wxWakeUpIdle();
    }

    // A modal dialog runs in our own nested loop (DoModal), shown as a real
    // window.  Under a scripted test (TW_TEST_UI=1) the installed headless
    // responder answers it, as it answers boxes, popup menus and choosers;
    // otherwise the person at the screen does.  Message boxes are a dialog
    // of our own (WxMessageBox.h); popup menus are wx's; the file, folder
    // and colour choosers are GTK's own, which run their own loop until the
    // person answers (nothing else of the program runs meanwhile).
    void RunModal(HWND dialog, int resourceId) override {
        if (ScriptedUi()) GetNullBackend().RunModal(dialog, resourceId);
    }
    void ModalLeftOpen(HWND dialog, int resourceId) override {
        if (ScriptedUi()) GetNullBackend().ModalLeftOpen(dialog, resourceId);
    }
    int ShowMessageBox(HWND owner, std::u16string_view text, std::u16string_view caption, UINT type) override {
        if (ScriptedUi()) return GetNullBackend().ShowMessageBox(owner, text, caption, type);
        const int answer = RunMessageBox(WidgetOf(GetAncestorOrSelf(owner)), text, caption, type);
        SyncModifierKeys();
        return answer;
    }
    int TrackPopupMenu(HMENU menu, UINT flags, POINT at, HWND owner) override {
        if (ScriptedUi()) return GetNullBackend().TrackPopupMenu(menu, flags, at, owner);
        wxWindow* widget = WidgetOf(owner);
        if (widget == nullptr) widget = WidgetOf(GetAncestorOrSelf(owner));
        const int chosen = RunPopupMenu(menu, at, widget);
        SyncModifierKeys();
        return chosen;
    }
    std::optional<std::u16string> ShowFileDialog(const FileDialogRequest& request) override {
        if (ScriptedUi()) return GetNullBackend().ShowFileDialog(request);
        wxString wildcard;
        for (const FileFilter& filter : request.filters) {
            if (!wildcard.empty()) wildcard += "|";
            wildcard += ToWx(filter.name) + "|" + ToWx(filter.pattern);
        }
        long style = request.open ? wxFD_OPEN : wxFD_SAVE;
        if (request.open && (request.flags & OFN_FILEMUSTEXIST) != 0) style |= wxFD_FILE_MUST_EXIST;
        if (!request.open && (request.flags & OFN_OVERWRITEPROMPT) != 0) style |= wxFD_OVERWRITE_PROMPT;
        wxFileDialog chooser(WidgetOf(GetAncestorOrSelf(request.owner)),
                             request.title.empty() ? wxString(wxFileSelectorPromptStr) : ToWx(request.title),
                             ToWx(request.initialFolder), ToWx(request.fileName),
                             wildcard.empty() ? wxString(wxFileSelectorDefaultWildcardStr) : wildcard, style);
        const int answer = chooser.ShowModal();
        SyncModifierKeys();
        if (answer != wxID_OK) return std::nullopt;
        return FromWx(chooser.GetPath());
    }
    std::optional<std::u16string> ShowFolderDialog(const FolderDialogRequest& request) override {
        if (ScriptedUi()) return GetNullBackend().ShowFolderDialog(request);
        wxDirDialog chooser(WidgetOf(GetAncestorOrSelf(request.owner)),
                            request.title.empty() ? wxString(wxDirSelectorPromptStr) : ToWx(request.title),
                            ToWx(request.initialFolder),
                            wxDD_DEFAULT_STYLE | ((request.flags & BIF_NONEWFOLDERBUTTON) != 0 ? wxDD_DIR_MUST_EXIST : 0));
        const int answer = chooser.ShowModal();
        SyncModifierKeys();
        if (answer != wxID_OK) return std::nullopt;
        return FromWx(chooser.GetPath());
    }
    std::optional<COLORREF> ShowColourDialog(const ColourDialogRequest& request) override {
        if (ScriptedUi()) return GetNullBackend().ShowColourDialog(request);
        wxColourData data;
        data.SetChooseFull((request.flags & CC_FULLOPEN) != 0);
        if ((request.flags & CC_RGBINIT) != 0) {
            data.SetColour(ToColour(request.initial));
        }
        wxColourDialog chooser(WidgetOf(GetAncestorOrSelf(request.owner)), &data);
        const int answer = chooser.ShowModal();
        SyncModifierKeys();
        if (answer != wxID_OK) return std::nullopt;
        const wxColour chosen = chooser.GetColourData().GetColour();
        return static_cast<COLORREF>(chosen.Red() | (chosen.Green() << 8) | (chosen.Blue() << 16));
    }
    // Drawn into the window's (or memory bitmap's) picture, and recorded.
    void Draw(const SDcCall& call) override {
        GetNullBackend().Draw(call);
        m_Gdi.Draw(call);
    }
    void BitmapChanged(HBITMAP bitmap, uint32_t what) override {
        if ((what & GdiChangeDeleted) != 0) m_Gdi.ForgetBitmap(bitmap);
    }
    // Painting done outside the widget's own paint (UpdateWindow, a DC of
    // GetDC) shows before the call returns.
    void WindowPainted(HWND window) override {
        if (window == m_NativePaint) return;
        SMirror* mirror = Find(window);
        if (mirror == nullptr || mirror->canvas != nullptr || !mirror->paintsPicture || !mirror->widget->IsShown()) {
            return;
        }
        m_Fresh.insert(window);
        mirror->widget->Refresh(false);
        mirror->widget->Update();
    }
    // The toolkit maps and draws only from its loop: its events are handled
    // until the window is on the screen and nothing is left to draw (two
    // seconds at most).
    void ShowOnScreenNow(HWND window) override {
        SMirror* mirror = Find(window);
        if (mirror == nullptr || m_NativePaint != nullptr || m_InShowNow) return;
        m_InShowNow = true;
        wxWindow* widget = mirror->widget;
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(2);
        bool drawn = false;
        while (std::chrono::steady_clock::now() < deadline) {
            if (gtk_events_pending()) {
                gtk_main_iteration_do(FALSE);
                continue;
            }
            if (!widget->IsShownOnScreen()) {
                g_usleep(1000);
                continue;
            }
            if (drawn) break;
            widget->Refresh(false);
            widget->Update();
            gdk_display_flush(gdk_display_get_default());
            drawn = true;
        }
        m_InShowNow = false;
    }
    void Misuse(std::string_view code, const std::string& text) override { GetNullBackend().Misuse(code, text); }

    void WindowChanged(HWND window, uint32_t what) override {
        if ((what & WindowChangeDestroyed) != 0) {
            Forget(window);
            return;
        }
        if ((what & WindowChangeCreated) != 0) Make(window);
        SMirror* mirror = Find(window);
        if (mirror == nullptr) return;
        if ((what & WindowChangeControl) != 0 && !WidgetFits(window, mirror->widget)) {
            // Another kind of widget shows it now (a property list took a
            // list over): made anew, in its place.
            Forget(window);
            WindowChanged(window, WindowChangeCreated);
            return;
        }
        if ((what & WindowChangePlacement) != 0 && MovesToAnotherParent(window, *mirror) &&
            GetClassName(window) == TOOLBARCLASSNAME) {
            // GTK shows no tool of a toolbar moved to another parent (a
            // rebar takes its bands' windows): it is made anew there, with
            // the windows on it.
            Forget(window);
            MakeTree(window);
            return;
        }
        if ((what & (WindowChangePlacement | WindowChangeCreated)) != 0) Place(window, *mirror);
        if ((what & (WindowChangeStyle | WindowChangeCreated)) != 0) ApplyStyle(window, *mirror);
        if ((what & (WindowChangePlacement | WindowChangeStyle | WindowChangeCreated)) != 0 &&
            (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) != 0) {
            PlaceViewsBeside(window);
            mirror = Find(window);
            if (mirror == nullptr) return;
        }
        if ((what & (WindowChangeText | WindowChangeCreated)) != 0) {
            if (auto* frame = dynamic_cast<wxTopLevelWindow*>(mirror->widget)) frame->SetTitle(ToWx(GetWindowText(window)));
        }
        if ((what & (WindowChangeIcon | WindowChangeCreated)) != 0) ShowIcons(window, *mirror);
        if ((what & (WindowChangeText | WindowChangeControl | WindowChangeStyle | WindowChangeCreated)) != 0) {
            ShowControlState(window, mirror->widget);
        }
        if ((what & WindowChangeFocus) != 0 && GetFocus() == window) {
            wxWindow* focus = mirror->canvas != nullptr ? static_cast<wxWindow*>(mirror->canvas) : mirror->widget;
            if (wxWindow::FindFocus() != focus) focus->SetFocus();
            // Taking the keyboard may raise the widget's top-level window.
            if (SMirror* top = Find(GetTopLevelParent(window))) RaiseOwned(top->widget);
        }
    }

    // A frame's big and small icons (WM_SETICON), each from its icon
    // resource; none shows the toolkit's default.
    void ShowIcons(HWND window, SMirror& mirror) {
        auto* frame = dynamic_cast<wxTopLevelWindow*>(mirror.widget);
        const SWindow* object = FindWindowObject(window);
        if (frame == nullptr || object == nullptr) return;
        wxIconBundle icons;
        for (HICON handle : {object->iconBig, object->iconSmall}) {
            wxIcon icon;
            const int id = GetIconId(handle);
            if (id != 0 && ResourceIcon(id, &icon)) icons.AddIcon(icon);
        }
        frame->SetIcons(icons);
    }

    // A tree shows its image list's images as they are added.
    void ImageListChanged(HIMAGELIST list, uint32_t what) override {
        if ((what & GdiChangeImages) == 0) return;
        for (auto& [window, mirror] : m_Mirrors) {
            const STreeState* tree = ControlStateOf<STreeState>(window);
            if (tree != nullptr && tree->normalImages == list) ShowControlState(window, mirror.widget);
        }
    }

    // Property-grid cells are shown by their list view's widget.
    void CellChanged(HWND control, intptr_t, int, uint32_t) override {
        if (SMirror* mirror = Find(control)) ShowControlState(control, mirror->widget);
    }

    bool ShownTreeItemRect(HWND tree, HTREEITEM item, bool textOnly, RECT* rect) override {
        SMirror* mirror = Find(tree);
        return mirror != nullptr && rect != nullptr && ShownTreeItemPlace(mirror->widget, item, textOnly, *rect);
    }

    void MenuChanged(HMENU menu, int position, uint32_t what) override {
        for (auto& [window, mirror] : m_Mirrors) {
            if (mirror.menuBar != nullptr && mirror.menuBar->MenuChanged(menu, position, what)) return;
        }
    }

    // The cursor's shape (the system's shapes, and the program's own from
    // their pictures with their hot spots), a hidden cursor while the show
    // count is below 0, and the pointer warped where the program puts it.
    // A clip rectangle is only recorded (X offers none without a grab).
    void CursorChanged(uint32_t what) override {
        if ((what & (CursorChangeShape | CursorChangeShowCount)) != 0) {
            wxSetCursor(GetCursorShowCount() < 0 ? wxCursor(wxCURSOR_BLANK) : CursorOf(GetCursorId(GetCursor())));
        }
        if ((what & CursorChangePosition) != 0) {
            POINT at{};
            GetCursorPos(&at);
            GdkDisplay* display = gdk_display_get_default();
            GdkDevice* pointer = gdk_seat_get_pointer(gdk_display_get_default_seat(display));
            gdk_device_warp(pointer, gdk_display_get_default_screen(display), at.x, at.y);
            gdk_display_flush(display);
        }
    }

    // The shape of a cursor: the system's for its ids, else the program's
    // resource (loaded once).
    wxCursor CursorOf(int id) {
        if (id == 0 || id >= IDC_ARROW) return StockCursor(id);
        auto found = m_Cursors.find(id);
        if (found == m_Cursors.end()) found = m_Cursors.emplace(id, ResourceCursor(id)).first;
        return found->second;
    }

    bool GetScreenSize(int* width, int* height) override {
        wxDisplaySize(width, height);
        return *width > 0 && *height > 0;
    }

    void ActiveWindowChanged(HWND window) override {
        SMirror* mirror = Find(window);
        if (mirror == nullptr || !mirror->widget->IsShown()) return;
        mirror->widget->Raise();
        RaiseOwned(mirror->widget);
    }

    // The shown top-level windows a window owns (a tool's dialog, a balloon
    // tip) stay above it, as the system keeps them, whether or not a window
    // manager keeps them there: restacked only, never activated.
    void RaiseOwned(wxWindow* owner) {
        for (const auto& [window, mirror] : m_Mirrors) {
            if (mirror.widget == nullptr || mirror.widget->GetParent() != owner || !mirror.widget->IsTopLevel() ||
                !mirror.widget->IsShown()) {
                continue;
            }
            if (GdkWindow* shown = gtk_widget_get_window(mirror.widget->m_widget)) gdk_window_raise(shown);
            RaiseOwned(mirror.widget);
        }
    }

    void Shutdown() override {
        Gfx::SetContextProviderSource(nullptr);
        // Windows the program left open go with the backend.
        while (!m_Mirrors.empty()) Forget(m_Mirrors.begin()->first);
        while (PumpNativeEvent()) {
        }
        if (wxTheApp != nullptr) wxTheApp->ProcessIdle();
        m_Cursors.clear();
        m_Gdi.Clear();
        wxEventLoopBase::SetActive(nullptr);
        m_Loop.reset();
        g_Backend = nullptr;
        wxEntryCleanup();
        delete this;
    }

    static HWND GetAncestorOrSelf(HWND window) { return window != nullptr ? GetTopLevelParent(window) : nullptr; }

    SMirror* Find(HWND window) {
        const auto found = m_Mirrors.find(window);
        return found != m_Mirrors.end() ? &found->second : nullptr;
    }

    // A view's context: a GL canvas of the window's client size.
    std::shared_ptr<Gfx::IGLContextProvider> ContextFor(HWND window) {
        SMirror* mirror = Find(window);
        if (mirror == nullptr || mirror->widget == nullptr || dynamic_cast<wxTopLevelWindow*>(mirror->widget) != nullptr) {
            return nullptr;
        }
        if (mirror->context != nullptr) return mirror->context;
        wxGLAttributes display;
        display.PlatformDefaults().RGBA().DoubleBuffer().EndList();
        wxGLContextAttrs attributes;
        attributes.PlatformDefaults().CoreProfile().OGLVersion(3, 3).EndList();
        auto* canvas = new wxGLCanvas(mirror->widget, display, wxID_ANY, wxPoint(0, 0), mirror->widget->GetClientSize(),
                                      wxFULL_REPAINT_ON_RESIZE);
        auto context = std::make_unique<wxGLContext>(canvas, nullptr, &attributes);
        if (!context->IsOK()) {
            canvas->Destroy();
            return nullptr;
        }
        // Realised now, hidden or not: the engine starts on it before the
        // frame is shown.
        gtk_widget_realize(canvas->m_wxwindow);
        canvas->Bind(wxEVT_PAINT, [window](wxPaintEvent&) {
            // GTK draws only here: the window paints synchronously.
            if (g_Backend != nullptr) {
                SMirror* found = g_Backend->Find(window);
                if (found != nullptr && found->canvas != nullptr) wxPaintDC dc(found->canvas);
            }
            InvalidateRect(window, nullptr, FALSE);
            UpdateWindow(window);
        });
        canvas->Bind(wxEVT_ERASE_BACKGROUND, [](wxEraseEvent&) {});
        ForwardInput(canvas, window);
        mirror->canvas = canvas;
        mirror->context = std::make_shared<CCanvasContext>(canvas, std::move(context));
        // Beside the bars that lie over the view.
        const RECT covered = CoveredEdges(window);
        if (covered.left != 0 || covered.right != 0) Place(window, *mirror);
        return mirror->context;
    }

private:
    wxWindow* WidgetOf(HWND window) {
        SMirror* mirror = Find(window);
        return mirror != nullptr ? mirror->widget : nullptr;
    }

    // The window whose widget holds a child's widget: its parent's, but the
    // children of a toolbar (the editor's player box) go beside it, over it:
    // a native toolbar lays out and shows only tools of its own.
    static HWND HostOf(HWND window) {
        const HWND parent = GetParent(window);
        if (parent != nullptr && GetClassName(parent) == TOOLBARCLASSNAME && GetParent(parent) != nullptr &&
            (GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) != 0) {
            return GetParent(parent);
        }
        return parent;
    }

    void Make(HWND window) {
        if (Find(window) != nullptr) return;
        const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
        const bool child = (style & WS_CHILD) != 0;
        wxWindow* parent = WidgetOf(child ? HostOf(window) : GetParent(window));
        if (child && parent == nullptr) return;  // under a window that is not shown
        wxWindow* widget = nullptr;
        bool control = false;
        if (child) {
            widget = MakeControlWidget(window, parent);
            control = widget != nullptr;
            if (widget == nullptr) {
                widget = new wxWindow(parent, wxID_ANY, wxDefaultPosition, wxDefaultSize, wxFULL_REPAINT_ON_RESIZE);
            }
        } else {
            long frameStyle = wxCAPTION | wxCLOSE_BOX | wxSYSTEM_MENU | wxCLIP_CHILDREN;
            if ((style & WS_THICKFRAME) != 0) frameStyle |= wxRESIZE_BORDER | wxMAXIMIZE_BOX | wxMINIMIZE_BOX;
            if ((style & WS_CAPTION) != WS_CAPTION) frameStyle = wxBORDER_NONE | wxCLIP_CHILDREN;
            const SWindow* object = FindWindowObject(window);
            widget = MakeBalloonWidget(window, parent);
            if (widget == nullptr && object != nullptr && object->dialog != nullptr) {
                // Shown and hidden like any window; never wx's modal loop.
                widget = new wxDialog(parent, wxID_ANY, ToWx(GetWindowText(window)), wxDefaultPosition, wxDefaultSize,
                                      frameStyle & ~(wxMAXIMIZE_BOX | wxMINIMIZE_BOX));
            } else if (widget == nullptr) {
                widget = new wxFrame(parent, wxID_ANY, ToWx(GetWindowText(window)), wxDefaultPosition,
                                     wxDefaultSize, frameStyle);
            }
            // Keys released while another window had the keyboard; the
            // keyboard goes back to the model's focus (not to whichever
            // widget the toolkit picks).
            widget->Bind(wxEVT_ACTIVATE, [this, window](wxActivateEvent& event) {
                event.Skip();
                if (!event.GetActive()) return;
                SyncModifierKeys();
                const HWND focus = GetFocus();
                SMirror* shown = focus != nullptr && GetTopLevelParent(focus) == window ? Find(focus) : nullptr;
                if (shown != nullptr) {
                    wxWindow* target = shown->canvas != nullptr ? static_cast<wxWindow*>(shown->canvas) : shown->widget;
                    if (wxWindow::FindFocus() != target) target->SetFocus();
                }
            });
            // Moved by the user or the window manager: into the model.
            widget->Bind(wxEVT_MOVE, [this, window](wxMoveEvent& event) {
                event.Skip();
                Moved(window);
            });
            widget->Bind(wxEVT_CLOSE_WINDOW, [window](wxCloseEvent& event) {
                // The model decides: WM_CLOSE destroys the window unless the
                // program keeps it.
                if (event.CanVeto()) event.Veto();
                SendMessage(window, WM_CLOSE, 0, 0);
            });
        }
        widget->Hide();
        if (control) {
            // Native widgets take their keys and clicks themselves; their
            // mouse moves still reach the loop.
            widget->Bind(wxEVT_MOTION, [window](wxMouseEvent& event) {
                PostMouse(window, event);
                event.Skip();
            });
        } else {
            ForwardInput(widget, window);
            widget->Bind(wxEVT_PAINT, [this, window](wxPaintEvent&) { PaintPicture(window); });
        }
        widget->Bind(wxEVT_SIZE, [this, window, child](wxSizeEvent& event) {
            // A top-level window's own layout would stretch a lone child over
            // it: the model places every child.
            if (child) event.Skip();
            Resized(window);
        });
        m_Mirrors[window].widget = widget;
        m_Mirrors[window].paintsPicture = !control;
    }

    void Forget(HWND window) {
        const auto found = m_Mirrors.find(window);
        if (found == m_Mirrors.end()) return;
        SMirror mirror = found->second;
        m_Mirrors.erase(found);
        // The children's widgets go with their parent's.
        for (auto it = m_Mirrors.begin(); it != m_Mirrors.end();) {
            if (it->second.widget != nullptr && mirror.widget != nullptr &&
                mirror.widget->IsDescendant(it->second.widget)) {
                if (it->second.context != nullptr) it->second.context->LoseWindow();
                Gfx::RegisterContextProvider(reinterpret_cast<NativeWindow>(it->first), nullptr);
                m_Gdi.Forget(it->first);
                m_Fresh.erase(it->first);
                it = m_Mirrors.erase(it);
            } else {
                ++it;
            }
        }
        if (mirror.context != nullptr) mirror.context->LoseWindow();
        Gfx::RegisterContextProvider(reinterpret_cast<NativeWindow>(window), nullptr);
        m_Gdi.Forget(window);
        m_Fresh.erase(window);
        if (mirror.widget != nullptr) mirror.widget->Destroy();
    }

    bool MovesToAnotherParent(HWND window, const SMirror& mirror) {
        if ((GetWindowLongPtr(window, GWL_STYLE) & WS_CHILD) == 0) return false;
        wxWindow* parent = WidgetOf(HostOf(window));
        return parent != nullptr && mirror.widget->GetParent() != parent;
    }

    void MakeTree(HWND window) {
        WindowChanged(window, WindowChangeCreated);
        const SWindow* object = FindWindowObject(window);
        if (object == nullptr) return;
        const std::vector<HWND> children = object->children;
        for (HWND child : children) MakeTree(child);
    }

    // A drop-down combo's rectangle reaches down over its dropped list; the
    // closed box is one line high, and the toolkit's list drops by itself.
    static int ShownHeight(wxWindow* widget, int height) {
        if (dynamic_cast<wxChoice*>(widget) == nullptr && dynamic_cast<wxComboBox*>(widget) == nullptr) return height;
        return std::min(height, widget->GetBestSize().y);
    }

    void Place(HWND window, SMirror& mirror) {
        RECT rect{};
        RECT client{};
        GetWindowRect(window, &rect);
        GetClientRect(window, &client);
        m_Placing = true;
        RECT covered{};
        if (dynamic_cast<wxTopLevelWindow*>(mirror.widget) != nullptr) {
            mirror.widget->SetPosition(wxPoint(rect.left, rect.top));
            mirror.widget->SetClientSize(client.right, client.bottom);
        } else {
            // A child moved to another parent (SetParent) goes under that
            // parent's widget.
            wxWindow* parent = WidgetOf(HostOf(window));
            if (parent != nullptr && mirror.widget->GetParent() != parent) mirror.widget->Reparent(parent);
            POINT at{rect.left, rect.top};
            ScreenToClient(HostOf(window), &at);
            if (mirror.canvas != nullptr) covered = CoveredEdges(window);
            mirror.widget->SetSize(at.x + covered.left, at.y + covered.top,
                                   std::max(0, rect.Width() - covered.left - covered.right),
                                   ShownHeight(mirror.widget, std::max(0, rect.Height() - covered.top - covered.bottom)));
        }
        // The canvas keeps the client's size and place, under the strips
        // the widget gave up.
        if (mirror.canvas != nullptr) mirror.canvas->SetSize(-covered.left, -covered.top, client.right, client.bottom);
        m_Placing = false;
    }

    // Beside bars over the view, the canvas keeps the client's size and
    // place under the strips the widget gave up.
    static void FitCanvas(HWND window, SMirror& mirror) {
        if (mirror.canvas == nullptr || dynamic_cast<wxTopLevelWindow*>(mirror.widget) != nullptr) return;
        const RECT covered = CoveredEdges(window);
        if (covered.left == 0 && covered.right == 0) return;
        RECT client{};
        GetClientRect(window, &client);
        mirror.canvas->SetSize(-covered.left, -covered.top, client.right, client.bottom);
    }

    // A view's GL canvas is a native window: nothing the toolkit draws can
    // lie over it, as the frame's bars lie over the view's edges on the
    // system (the upright tools toolbar over its left edge).  The view's
    // widget gives up the strips along its left and right edges that
    // visible siblings cover from top to bottom (bars above or below a
    // view are the frame's layout's); its canvas keeps the client's size and place, so the
    // covered strips are the hidden part of the picture and the view's
    // points stay where they are.  Answers the strips' widths per edge.
    static RECT CoveredEdges(HWND window) {
        RECT covered{};
        const SWindow* parent = FindWindowObject(GetParent(window));
        RECT view{};
        if (parent == nullptr || !GetWindowRect(window, &view)) return covered;
        for (HWND sibling : parent->children) {
            RECT bar{};
            if (sibling == window || (GetWindowLongPtr(sibling, GWL_STYLE) & WS_VISIBLE) == 0 || !GetWindowRect(sibling, &bar)) {
                continue;
            }
            if (bar.left >= view.right || bar.right <= view.left || bar.top >= view.bottom || bar.bottom <= view.top) {
                continue;
            }
            if (bar.top > view.top || bar.bottom < view.bottom) continue;
            if (bar.left <= view.left) covered.left = std::max(covered.left, bar.right - view.left);
            else if (bar.right >= view.right) covered.right = std::max(covered.right, view.right - bar.left);
        }
        return covered;
    }

    // A sibling of a view moved, showed or hid: the view gives up other
    // strips.
    void PlaceViewsBeside(HWND window) {
        const SWindow* parent = FindWindowObject(GetParent(window));
        if (parent == nullptr) return;
        const std::vector<HWND> siblings = parent->children;
        for (HWND sibling : siblings) {
            if (sibling == window) continue;
            SMirror* mirror = Find(sibling);
            if (mirror != nullptr && mirror->canvas != nullptr) Place(sibling, *mirror);
        }
    }

    void ApplyStyle(HWND window, SMirror& mirror) {
        const DWORD style = static_cast<DWORD>(GetWindowLongPtr(window, GWL_STYLE));
        if (auto* frame = dynamic_cast<wxFrame*>(mirror.widget)) {
            if (mirror.menuBar == nullptr) mirror.menuBar = std::make_shared<CMenuBarMirror>(window, frame);
            if (mirror.menuBar->Bar() != GetFrameMenu(window)) mirror.menuBar->Rebuild();
        }
        mirror.widget->Enable((style & WS_DISABLED) == 0);
        const bool visible = (style & WS_VISIBLE) != 0;
        auto* topLevel = dynamic_cast<wxTopLevelWindow*>(mirror.widget);
        if (visible && topLevel != nullptr && !topLevel->IsShown() && GetClassName(window) == TOOLTIPS_CLASS) {
            topLevel->ShowWithoutActivating();
        } else {
            mirror.widget->Show(visible);
        }
    }

    // The widget of a window of the program's own drawing paints: the
    // model paints the window (unless it just did), and its picture shows.
    void PaintPicture(HWND window) {
        SMirror* mirror = Find(window);
        if (mirror == nullptr) return;
        wxPaintDC dc(mirror->widget);
        if (mirror->canvas != nullptr) return;  // the view's canvas shows it
        if (m_Fresh.erase(window) == 0 && IsWindow(window)) {
            const HWND outer = std::exchange(m_NativePaint, window);
            InvalidateRect(window, nullptr, TRUE);
            UpdateWindow(window);
            m_NativePaint = outer;
        }
        mirror = Find(window);
        if (mirror == nullptr) return;
        if (const wxBitmap* picture = m_Gdi.WindowPicture(window, false)) dc.DrawBitmap(*picture, 0, 0);
    }

    // A place the user (or the window manager) gave a top-level window.
    void Moved(HWND window) {
        if (m_Placing) return;
        SMirror* mirror = Find(window);
        if (mirror == nullptr || dynamic_cast<wxTopLevelWindow*>(mirror->widget) == nullptr) return;
        const wxPoint at = mirror->widget->GetPosition();
        RECT rect{};
        GetWindowRect(window, &rect);
        if (rect.left == at.x && rect.top == at.y) return;
        m_Placing = true;
        SetWindowPos(window, nullptr, at.x, at.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        m_Placing = false;
        WakeLoop(window);
    }

    // A size the user (or the window manager) gave: into the model.
    void Resized(HWND window) {
        if (m_Placing) return;
        SMirror* mirror = Find(window);
        if (mirror == nullptr) return;
        const wxSize size = mirror->widget->GetClientSize();
        if (mirror->canvas != nullptr) mirror->canvas->SetSize(0, 0, size.x, size.y);
        FitCanvas(window, *mirror);
        if (dynamic_cast<wxTopLevelWindow*>(mirror->widget) == nullptr) return;
        RECT rect{};
        RECT client{};
        GetWindowRect(window, &rect);
        GetClientRect(window, &client);
        if (client.right == size.x && client.bottom == size.y) return;
        const int width = (rect.right - rect.left) - client.right + size.x;
        const int height = (rect.bottom - rect.top) - client.bottom + size.y;
        SetWindowPos(window, nullptr, 0, 0, width, height, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
        WakeLoop(window);
    }

    // A move or size given from outside reaches the model as sent messages
    // only, where a user's dragging also posts input: a posted message lets
    // the program's loop run its idle pass after it (the frame's tip follows
    // its view there).
    static void WakeLoop(HWND window) { PostMessage(window, WM_NULL, 0, 0); }

    std::unique_ptr<wxGUIEventLoop> m_Loop;
    std::map<HWND, SMirror> m_Mirrors;
    std::map<int, wxCursor> m_Cursors;
    CGdiPictures m_Gdi;
    std::set<HWND> m_Fresh;         // pictures painted since the widget last showed them
    HWND m_NativePaint = nullptr;   // the window whose widget is painting
    bool m_Placing = false;
    bool m_Woken = false;
    bool m_InShowNow = false;
};

std::shared_ptr<Gfx::IGLContextProvider> ViewContext(NativeWindow window) {
    const HWND handle = FromNativeWindow(window);
    if (g_Backend == nullptr || handle == nullptr) return nullptr;
    return g_Backend->ContextFor(handle);
}

void ReportAssert(const wxString& file, int line, const wxString& function, const wxString& condition,
                  const wxString& message) {
    ReportMisuse("win.wx.assert", std::string(file.utf8_str()) + ":" + std::to_string(line) + " " +
                                      std::string(function.utf8_str()) + ": " + std::string(condition.utf8_str()) +
                                      (message.empty() ? "" : " (" + std::string(message.utf8_str()) + ")"));
}

void SyncModifierKeys() {
    GdkDisplay* gdk = gdk_display_get_default();
    if (gdk == nullptr || !GDK_IS_X11_DISPLAY(gdk)) return;
    Display* display = gdk_x11_display_get_xdisplay(gdk);
    char keys[32] = {};
    XQueryKeymap(display, keys);
    const auto down = [display, &keys](KeySym left, KeySym right) {
        for (const KeySym symbol : {left, right}) {
            const KeyCode code = XKeysymToKeycode(display, symbol);
            if (code != 0 && (keys[code / 8] & (1 << (code % 8))) != 0) return true;
        }
        return false;
    };
    SyncKeyState(VK_SHIFT, down(XK_Shift_L, XK_Shift_R));
    SyncKeyState(VK_CONTROL, down(XK_Control_L, XK_Control_R));
    SyncKeyState(VK_MENU, down(XK_Alt_L, XK_Alt_R));
}

// The widgets' looks where the theme's differ from the system the model
// copies:
// - every command item of a menu can take a check mark (WxMenus.h); an
//   item without one shows an empty column, not an empty box;
// - a trackbar is as tall as its dialog row (14 dialog units, fewer pixels
//   than the theme's padding around a scale's trough): without that
//   padding across the bar the trough and thumb show in the row, where the
//   theme's scale would draw nothing at all.
void LoadStyleRules() {
    GtkCssProvider* provider = gtk_css_provider_new();
    gtk_css_provider_load_from_data(provider,
                                    "menu menuitem check:not(:checked), .menu menuitem check:not(:checked) {"
                                    " background: none; border-color: transparent; box-shadow: none;"
                                    " -gtk-icon-source: none; color: transparent; }"
                                    " scale.horizontal { padding-top: 0; padding-bottom: 0; }"
                                    " scale.vertical { padding-left: 0; padding-right: 0; }",
                                    -1, nullptr);
    if (GdkScreen* screen = gdk_screen_get_default()) {
        gtk_style_context_add_provider_for_screen(screen, GTK_STYLE_PROVIDER(provider),
                                                  GTK_STYLE_PROVIDER_PRIORITY_APPLICATION);
    }
    g_object_unref(provider);
}

IBackend* Start(int argc, char** argv, std::string* error) {
    if (g_Backend != nullptr) return g_Backend;
    wxSetAssertHandler(&ReportAssert);
    wxApp::SetInstance(new CApp);
    static char name[] = "tw";
    static char* defaultArgv[] = {name, nullptr};
    int count = argc > 0 && argv != nullptr ? argc : 1;
    char** values = argc > 0 && argv != nullptr ? argv : defaultArgv;
    // GTK prints why it cannot start; the reason also goes to the caller.
    if (!wxEntryStart(count, values)) {
        *error = "wxWidgets could not start (is DISPLAY set to a running X server?)";
        wxEntryCleanup();
        return nullptr;
    }
    if (!wxTheApp->CallOnInit()) {
        *error = "the wx application did not initialise";
        wxEntryCleanup();
        return nullptr;
    }
    LoadStyleRules();
    g_Backend = new CBackend;
    Gfx::SetContextProviderSource(&ViewContext);
    return g_Backend;
}

[[maybe_unused]] const bool g_Registered = [] {
    RegisterBackend(Backend::Wx, &Start);
    return true;
}();

}  // namespace

unsigned long NativeXWindow(HWND window) {
    if (g_Backend == nullptr) return 0;
    SMirror* mirror = g_Backend->Find(window);
    if (mirror == nullptr) return 0;
    wxWindow* widget = mirror->canvas != nullptr ? static_cast<wxWindow*>(mirror->canvas) : mirror->widget;
    GdkWindow* gdk = gtk_widget_get_window(widget->m_wxwindow != nullptr ? widget->m_wxwindow : widget->m_widget);
    return gdk != nullptr ? gdk_x11_window_get_xid(gdk) : 0;
}

namespace {

// The child of the root window that holds the X window; 0 when unknown.
unsigned long TopLevelXWindow(Display* display, unsigned long xid) {
    while (xid != 0) {
        Window root = 0, parent = 0, *children = nullptr;
        unsigned int count = 0;
        if (XQueryTree(display, xid, &root, &parent, &children, &count) == 0) return 0;
        if (children != nullptr) XFree(children);
        if (parent == root) return xid;
        xid = parent;
    }
    return 0;
}

}  // namespace

bool IsStackedAbove(HWND window, HWND other) {
    Display* display = gdk_x11_get_default_xdisplay();
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const unsigned long upper = TopLevelXWindow(display, NativeXWindow(window));
    const unsigned long lower = TopLevelXWindow(display, NativeXWindow(other));
    Window root = 0, parent = 0, *children = nullptr;
    unsigned int count = 0;
    int upperPlace = -1, lowerPlace = -1;  // the root's children come bottom to top
    if (upper != 0 && lower != 0 && XQueryTree(display, DefaultRootWindow(display), &root, &parent, &children, &count) != 0) {
        for (unsigned int i = 0; i < count; ++i) {
            if (children[i] == upper) upperPlace = static_cast<int>(i);
            if (children[i] == lower) lowerPlace = static_cast<int>(i);
        }
    }
    if (children != nullptr) XFree(children);
    gdk_x11_display_error_trap_pop_ignored(gdk_display_get_default());
    return upperPlace >= 0 && lowerPlace >= 0 && upperPlace > lowerPlace;
}

bool ScreenSize(HWND window, uint32_t* width, uint32_t* height) {
    const unsigned long xid = NativeXWindow(window);
    if (xid == 0) return false;
    Display* display = gdk_x11_get_default_xdisplay();
    XWindowAttributes attributes{};
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    const Status got = XGetWindowAttributes(display, xid, &attributes);
    if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0 || got == 0) return false;
    if (attributes.map_state != IsViewable) return false;
    *width = static_cast<uint32_t>(attributes.width);
    *height = static_cast<uint32_t>(attributes.height);
    return true;
}

namespace {

// The area of the X window, top row first.
bool ReadXWindow(unsigned long xid, int x, int y, uint32_t width, uint32_t height, Gfx::Image* image) {
    Display* display = gdk_x11_get_default_xdisplay();
    XSync(display, False);
    gdk_x11_display_error_trap_push(gdk_display_get_default());
    XImage* shot = XGetImage(display, xid, x, y, width, height, AllPlanes, ZPixmap);
    if (gdk_x11_display_error_trap_pop(gdk_display_get_default()) != 0 || shot == nullptr) {
        if (shot != nullptr) XDestroyImage(shot);
        return false;
    }
    *image = Gfx::Image::Rgba(width, height);
    for (uint32_t row = 0; row < height; ++row) {
        for (uint32_t column = 0; column < width; ++column) {
            const unsigned long p = XGetPixel(shot, static_cast<int>(column), static_cast<int>(row));
            uint8_t* out = &image->pixels[(static_cast<size_t>(row) * width + column) * 4];
            out[0] = static_cast<uint8_t>((p >> 16) & 0xFF);
            out[1] = static_cast<uint8_t>((p >> 8) & 0xFF);
            out[2] = static_cast<uint8_t>(p & 0xFF);
            out[3] = 255;
        }
    }
    XDestroyImage(shot);
    return true;
}

}  // namespace

bool ReadScreen(HWND window, Gfx::Image* image) {
    uint32_t width = 0;
    uint32_t height = 0;
    if (image == nullptr || !ScreenSize(window, &width, &height) || width == 0 || height == 0) return false;
    return ReadXWindow(NativeXWindow(window), 0, 0, width, height, image);
}

bool ReadShownArea(HWND window, Gfx::Image* image) {
    // Asking for the widget's own X window would make it a native one,
    // which GTK then leaves undrawn: the widget's size and place are wx's.
    wxWindow* widget = MirrorWidget(window);
    if (image == nullptr || widget == nullptr || !widget->IsShownOnScreen()) return false;
    const wxSize size = widget->GetClientSize();
    if (size.x <= 0 || size.y <= 0) return false;
    const uint32_t width = static_cast<uint32_t>(size.x);
    const uint32_t height = static_cast<uint32_t>(size.y);
    const wxPoint at = widget->ClientToScreen(wxPoint(0, 0));
    Display* display = gdk_x11_get_default_xdisplay();
    return ReadXWindow(DefaultRootWindow(display), at.x, at.y, width, height, image);
}

wxWindow* MirrorWidget(HWND window) {
    SMirror* mirror = g_Backend != nullptr ? g_Backend->Find(window) : nullptr;
    return mirror != nullptr ? mirror->widget : nullptr;
}

void Link() {}

}  // namespace Platform::Win::Wx
