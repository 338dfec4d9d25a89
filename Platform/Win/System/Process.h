#pragma once
// Starting programs.  A program gets its arguments as a vector, never
// through a shell or a command line that has to be quoted, so every
// argument reaches it exactly as given.  Headless runs record the launch
// instead of running it (see Drive).

#include <string>
#include <vector>

#include "Platform/Win/Ui/Types.h"

namespace Platform::Win {

struct ProcessSpec {
    std::string exe;                // the program file; "\" counts as "/"
    std::vector<std::string> args;  // the arguments after the program's name
    std::string cwd;                // empty: the caller's current folder
    friend bool operator==(const ProcessSpec&, const ProcessSpec&) = default;
};

struct PROCESS_INFORMATION {
    int processId = 0;
};

constexpr DWORD WAIT_OBJECT_0 = 0;
constexpr DWORD WAIT_TIMEOUT = 258;
constexpr DWORD WAIT_FAILED = 0xFFFFFFFF;
constexpr DWORD INFINITE = 0xFFFFFFFF;

// Starts the program through the current backend: the null backend checks
// that the program exists and records the launch.  Without info the
// process runs on its own and is reaped when it ends; with info the caller
// waits for it with WaitForProcess.  False with GetLastError()
// ERROR_FILE_NOT_FOUND when the program does not exist (or cannot be
// run), ERROR_DIRECTORY for a missing working folder.
bool CreateProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info = nullptr);

// Starts the program for real, whatever the backend.
bool SpawnProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info = nullptr);

// Waits up to timeoutMs (INFINITE: without limit) for a process started
// with info; WAIT_OBJECT_0 with its exit status (or 128 + the signal that
// ended it), WAIT_TIMEOUT, or WAIT_FAILED.
DWORD WaitForProcess(const PROCESS_INFORMATION& info, DWORD timeoutMs, int* exitCode);

// Checks the program and folder as CreateProcess does, without starting
// anything; sets the last error.
bool CheckProcessSpec(const ProcessSpec& spec);

}  // namespace Platform::Win
