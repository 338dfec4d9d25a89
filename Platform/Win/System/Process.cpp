/*
 * Checks a program and its working folder, then starts it through the backend or directly with
 * posix_spawn, and polls for its end. Failures of the host become last-error codes. Whether the
 * caller passes info decides who reaps the child: the caller through WaitForProcess, or a detached
 * thread.
 */
#include "Platform/Win/System/Process.h"

#include <cerrno>
#include <chrono>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

#include "Platform/Win/Backends/Backend.h"
#include "Platform/Win/System/LastError.h"
#include "Platform/Win/Ui/Messages.h"
#include "TwLib/Log/CrashHandler.h"

extern char** environ;

namespace Platform::Win {
namespace {

std::string ProcessHostPath(const std::string& path) {
    std::string host = path;
    for (char& c : host) {
        if (c == '\\') c = '/';
    }
    return host;
}

DWORD ProcessErrorFromErrno(int error) {
    switch (error) {
        case ENOENT:
        case ENOTDIR:
        case ELOOP:
        case ENAMETOOLONG:
            return ERROR_FILE_NOT_FOUND;
        case EACCES:
        case EPERM:
            return ERROR_ACCESS_DENIED;
        case ENOEXEC:
            return ERROR_BAD_FORMAT;
        case ENOMEM:
        case EAGAIN:
            return ERROR_NOT_ENOUGH_MEMORY;
        default:
            return ERROR_INVALID_PARAMETER;
    }
}

}  // namespace

bool CheckProcessSpec(const ProcessSpec& spec) {
    const std::string exe = ProcessHostPath(spec.exe);
    struct stat info {};
    if (exe.empty() || ::stat(exe.c_str(), &info) != 0) {
        SetLastError(ERROR_FILE_NOT_FOUND);
        return false;
    }
    // The file type is tested too, because a folder can carry the execute permission and would
    // pass access() alone.
    if (!S_ISREG(info.st_mode) || ::access(exe.c_str(), X_OK) != 0) {
        SetLastError(ERROR_ACCESS_DENIED);
        return false;
    }
    if (!spec.cwd.empty()) {
        const std::string cwd = ProcessHostPath(spec.cwd);
        if (::stat(cwd.c_str(), &info) != 0 || !S_ISDIR(info.st_mode)) {
            SetLastError(ERROR_DIRECTORY);
            return false;
        }
    }
    return true;
}

bool CreateProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) {
    if (!CheckProcessSpec(spec)) return false;
    return GetBackend().LaunchProcess(spec, info);
}

bool SpawnProcess(const ProcessSpec& spec, PROCESS_INFORMATION* info) {
    if (!CheckProcessSpec(spec)) return false;
    const std::string exe = ProcessHostPath(spec.exe);
    std::vector<char*> argv;
    // The array borrows its pointers from exe and spec.args, so both must stay alive and unchanged
    // until posix_spawn has returned. The const_cast only serves the signature, which takes char*
    // entries.
    argv.push_back(const_cast<char*>(exe.c_str()));
    for (const std::string& arg : spec.args) argv.push_back(const_cast<char*>(arg.c_str()));
    argv.push_back(nullptr);

    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    const std::string cwd = ProcessHostPath(spec.cwd);
    // Takes effect in the child, so the caller's own current folder does not change.
    if (!cwd.empty()) posix_spawn_file_actions_addchdir_np(&actions, cwd.c_str());
    // The new program inherits no handles but the standard ones.
    posix_spawn_file_actions_addclosefrom_np(&actions, 3);
    pid_t pid = 0;
    // posix_spawn returns the error number instead of setting errno, so the result itself is
    // translated.
    const int error = posix_spawn(&pid, exe.c_str(), &actions, nullptr, argv.data(), environ);
    posix_spawn_file_actions_destroy(&actions);
    if (error != 0) {
        SetLastError(ProcessErrorFromErrno(error));
        return false;
    }
    if (info != nullptr) {
        info->processId = pid;
    } else {
        // Nobody else will wait for this child, so a thread collects its status; otherwise it
        // would stay a zombie after its end.
        std::thread([pid] {
            // Like every thread of the program: a signal stack of its own for the crash handler.
            const Tw::CThreadCrashStack crashStack;
            int status = 0;
            // A signal can interrupt the wait, which is then repeated; any other error ends it.
            while (::waitpid(pid, &status, 0) < 0 && errno == EINTR) {
            }
        }).detach();
    }
    return true;
}

DWORD WaitForProcess(const PROCESS_INFORMATION& info, DWORD timeoutMs, int* exitCode) {
    // waitpid reads 0 and negative ids as groups of children, so it could reap a process that
    // belongs to another waiter.
    if (info.processId <= 0) return WAIT_FAILED;
    const auto start = std::chrono::steady_clock::now();
    for (;;) {
        int status = 0;
        // WNOHANG makes waitpid return 0 while the child still runs, which leaves room for the
        // timeout test below.
        const pid_t done = ::waitpid(info.processId, &status, WNOHANG);
        if (done == info.processId) {
            // An exit with status 3 gives 3; an end by signal 9 gives 137.
            if (exitCode != nullptr) *exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : 128 + WTERMSIG(status);
            return WAIT_OBJECT_0;
        }
        if (done < 0 && errno != EINTR) return WAIT_FAILED;
        const auto waited = std::chrono::steady_clock::now() - start;
        // Tested after the poll, so a timeout of 0 still looks once. INFINITE is excluded first,
        // since as a number it would end the wait after about 49 days.
        if (timeoutMs != INFINITE && waited >= std::chrono::milliseconds(timeoutMs)) return WAIT_TIMEOUT;
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    }
}

}  // namespace Platform::Win
