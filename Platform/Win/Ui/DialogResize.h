#pragma once
// Resizable dialogs: each control in the table follows the dialog's size
// by its anchors (move or grow in x and y).  The dialog's size at
// DlgResize_Init is its minimum.  Chain the map in the dialog's message map:
//
//   BEGIN_DLGRESIZE_MAP(CMyDialog)
//       DLGRESIZE_CONTROL(1166, DLSZ_SIZE_X | DLSZ_SIZE_Y)
//       DLGRESIZE_CONTROL(IDOK, DLSZ_MOVE_X | DLSZ_MOVE_Y)
//   END_DLGRESIZE_MAP()
//   ... CHAIN_MSG_MAP(CDialogResize<CMyDialog>)

#include <iterator>
#include <span>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

constexpr DWORD DLSZ_SIZE_X = 0x01;
constexpr DWORD DLSZ_SIZE_Y = 0x02;
constexpr DWORD DLSZ_MOVE_X = 0x04;
constexpr DWORD DLSZ_MOVE_Y = 0x08;
constexpr DWORD DLSZ_REPAINT = 0x10;

struct DialogResizeEntry {
    int id;
    DWORD flags;
};

// The size grip's control number.
constexpr int kSizeGripId = 0x2FFF;

class CDialogResizeBase {
public:
    bool IsGripperShown() const { return m_hGripper != nullptr; }
    SIZE GetMinTrackSize() const { return m_minTrackSize; }

protected:
    void InitResize(HWND dialog, std::span<const DialogResizeEntry> map, bool gripper, bool useMinTrackSize,
                    DWORD style);
    void UpdateResizeLayout(int clientWidth, int clientHeight);
    BOOL ProcessResizeMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result);

private:
    struct SControl {
        int id;
        DWORD flags;
        RECT rect;
    };
    HWND m_hDialog = nullptr;
    HWND m_hGripper = nullptr;
    SIZE m_initialClient;
    SIZE m_minTrackSize;
    std::vector<SControl> m_controls;
};

template <class T>
class CDialogResize : public CDialogResizeBase {
public:
    void DlgResize_Init(bool gripper = true, bool useMinTrackSize = true, DWORD style = 0x02000000 /*WS_CLIPCHILDREN*/) {
        InitResize(static_cast<T*>(this)->m_hWnd, T::GetDlgResizeMap(), gripper, useMinTrackSize, style);
    }
    void DlgResize_UpdateLayout(int clientWidth, int clientHeight) { UpdateResizeLayout(clientWidth, clientHeight); }
    BOOL ProcessWindowMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam, LRESULT& result,
                              DWORD /*mapId*/ = 0) {
        return ProcessResizeMessage(window, message, wParam, lParam, result);
    }
};

}  // namespace Platform::Win

#define BEGIN_DLGRESIZE_MAP(theClass)                                                 \
    static std::span<const ::Platform::Win::DialogResizeEntry> GetDlgResizeMap() {   \
        static const ::Platform::Win::DialogResizeEntry entries[] = {
#define DLGRESIZE_CONTROL(id, flags) {(id), (flags)},
#define END_DLGRESIZE_MAP()                                                           \
    {-1, 0}                                                                           \
    }                                                                                 \
    ;                                                                                 \
    return std::span<const ::Platform::Win::DialogResizeEntry>(entries, std::size(entries) - 1); \
    }
