#pragma once
// Routes the foundation library's message boxes, clipboard texts and
// debugger output (Tw::IUserNotifySink) into the window system, so that
// they reach the backend (and, in tests, the script and the record).

namespace Platform::Win {

void InstallNotifySink();
// Restores the sink that was there before InstallNotifySink.
void UninstallNotifySink();

}  // namespace Platform::Win
