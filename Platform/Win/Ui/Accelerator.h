#pragma once
// Accelerator tables.  TranslateAccelerator fires only on a key-down
// (WM_KEYDOWN, WM_SYSKEYDOWN) whose key and modifiers (Shift, Ctrl, Alt as
// the keyboard state has them) match an entry exactly: it sends
// WM_COMMAND(command, 1) to the window and answers non-zero, so the
// message loop does not dispatch the key.  A command whose item in the
// window's menu is disabled eats the key without a command.

#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct ACCEL {
    BYTE fVirt = 0;
    WORD key = 0;
    WORD cmd = 0;
};

HACCEL LoadAccelerators(int id);
HACCEL CreateAcceleratorTable(const ACCEL* entries, int count);
BOOL DestroyAcceleratorTable(HACCEL table);
std::vector<ACCEL> GetAcceleratorEntries(HACCEL table);
int TranslateAccelerator(HWND window, HACCEL table, MSG* msg);

}  // namespace Platform::Win
