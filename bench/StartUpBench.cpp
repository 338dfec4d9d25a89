// The editor's start-up on the build's sample data (<build>/Data) as a
// process, from its exec to its main frame with the sample map drawn
// (MapEditor -data <build>/Data -nosplash, its user folders in a temporary
// home), against a floor of two processes of ours timed in the same rounds:
//   the reading floor (bench/StartUpFloor/StartUpFloor.cpp): reads the files
//     the start-up reads, in its order, and parses the XML ones with
//     pugixml;
//   the canvas floor (bench/StartUpFloor/StartUpCanvas.cpp): opens a frame
//     with a GL canvas through our window layer, starts the kit's engine on
//     it and draws one frame.
// Every process runs headless (no DISPLAY): without a screen the editor
// closes its main frame as soon as it has drawn the map into it, so the
// process's life is its start-up (and its orderly end); the canvas does the
// same.  Both floors set their heap up as the editor does (large blocks
// kept, large pages), so that all three run under the same memory policy.
//
// The files are recorded once from a run of the editor under strace (every
// regular file it opens for reading, outside the system's folders: the
// program, its libraries and /proc are the process's own).  The reading
// floor's list follows the paths the calls name and the changes of folder;
// the editor's is what the kernel opened (strace -y).  The benchmark fails,
// printing both counts, when the floor's list is the shorter, and when a
// process fails.  Then the processes run once to warm up, and in paired
// rounds.  Counters: "over_floor", the headline, is the median of the
// rounds' ratios start-up time / (reading floor + canvas floor) time (the
// goal is at most 2); "editor_ms", "reading_ms" and "canvas_ms" the median
// times.
// Two benchmarks: BM_EditorStartUp without the GL driver's on-disk shader
// cache (a first start, or a driver without one: every shader program is
// built), BM_EditorStartUpWarmShaderCache with a cache of its own in the
// temporary home that the warm-up run fills (as every later start finds the
// cache the driver keeps in the user's folder).  Each sets its environment
// itself, whatever the caller's.

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PairedRounds.h"
#include "RunBudget.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program to its end with its output thrown away, or its error
// output kept in errorFile when one is named; answers its exit code (-1
// when it could not be started, 128 + the signal when one ended it).
int RunProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment,
               const std::string& errorFile = std::string()) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    if (errorFile.empty()) {
        posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    } else {
        posix_spawn_file_actions_addopen(&actions, 2, errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
    }
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid) return -1;
    if (WIFSIGNALED(status)) return 128 + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

// The last lines of a file (a failed run's error output), for the report.
std::string LastLines(const std::string& file, size_t count) {
    std::ifstream in(file);
    std::vector<std::string> lines;
    std::string line;
    while (std::getline(in, line)) {
        lines.push_back(line);
        if (lines.size() > count) lines.erase(lines.begin());
    }
    std::string text;
    for (const std::string& kept : lines) text += "  " + kept + "\n";
    return text;
}

// The quoted path of an strace line's first argument ("openat(AT_FDCWD,
// "path", ...").
bool QuotedArgument(const std::string& line, size_t from, std::string& text) {
    const size_t open = line.find('"', from);
    if (open == std::string::npos) return false;
    text.clear();
    for (size_t i = open + 1; i < line.size(); ++i) {
        if (line[i] == '\\' && i + 1 < line.size()) {
            text += line[++i];
        } else if (line[i] == '"') {
            return true;
        } else {
            text += line[i];
        }
    }
    return false;
}

// Where a call's result starts: strace pads short calls with spaces before
// the " = ", so the result is the last "=" that follows the call's closing
// parenthesis with only spaces between.  npos when the line has none.
size_t ResultStart(const std::string& line) {
    for (size_t equals = line.rfind('='); equals != std::string::npos && equals > 0;
         equals = line.rfind('=', equals - 1)) {
        size_t before = equals;
        while (before > 0 && line[before - 1] == ' ') --before;
        if (before < equals && before > 0 && line[before - 1] == ')' && equals + 1 < line.size() &&
            line[equals + 1] == ' ') {
            return equals + 2;
        }
    }
    return std::string::npos;
}

bool Succeeded(const std::string& line) {
    const size_t result = ResultStart(line);
    return result != std::string::npos && result < line.size() && line[result] != '-';
}

bool IsSystemFile(const std::string& path) {
    for (const char* prefix : {"/etc/", "/lib", "/usr/", "/proc/", "/sys/", "/dev/"}) {
        if (path.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

bool OpensForReading(const std::string& line) {
    return line.find("O_WRONLY") == std::string::npos && line.find("O_RDWR") == std::string::npos &&
           line.find("O_DIRECTORY") == std::string::npos;
}

// The lines of a trace of several threads (strace -f -o) with the calls the
// other threads interrupted joined again ("... <unfinished ...>" then
// "<... openat resumed>...") and the thread ids (of any width) taken off.
std::vector<std::string> WholeCalls(const fs::path& trace) {
    std::vector<std::string> calls;
    std::vector<std::pair<std::string, std::string>> pending;  // thread id, call so far
    std::ifstream in(trace);
    std::string line;
    while (std::getline(in, line)) {
        const size_t space = line.find(' ');
        if (space == std::string::npos) continue;
        const std::string thread = line.substr(0, space);
        // strace pads the thread id to five columns ("812   openat(...").
        const size_t start = line.find_first_not_of(' ', space);
        if (start == std::string::npos) continue;
        std::string call = line.substr(start);
        const size_t unfinished = call.find(" <unfinished ...>");
        if (unfinished != std::string::npos) {
            pending.emplace_back(thread, call.substr(0, unfinished));
            continue;
        }
        if (call.rfind("<... ", 0) == 0) {
            const size_t resumed = call.find("resumed>");
            for (auto it = pending.begin(); it != pending.end(); ++it) {
                if (it->first != thread || resumed == std::string::npos) continue;
                call = it->second + call.substr(resumed + 8);
                pending.erase(it);
                break;
            }
        }
        calls.push_back(std::move(call));
    }
    return calls;
}

struct SFilesRead {
    // As the floor will read them: the paths the calls name, with the
    // process's changes of folder followed.
    std::vector<std::string> named;
    // As the kernel opened them (strace -y shows the file behind each
    // descriptor a call returns): what the editor read.
    std::vector<std::string> opened;
};

// The regular files a trace (strace -f -y) shows opened for reading, in
// order, outside the system's folders and other than the program: the
// program, its libraries and /proc are the process's own.
SFilesRead FilesReadInTrace(const fs::path& trace, fs::path cwd, const fs::path& program) {
    SFilesRead files;
    std::string path;
    for (const std::string& line : WholeCalls(trace)) {
        if (!Succeeded(line)) continue;
        if (line.rfind("chdir(\"", 0) == 0) {
            if (QuotedArgument(line, 0, path)) cwd = (cwd / path).lexically_normal();
            continue;
        }
        if (line.rfind("fchdir(", 0) == 0) {
            const size_t from = line.find('<');
            const size_t to = line.find(">)");
            if (from != std::string::npos && to != std::string::npos && from < to) {
                cwd = line.substr(from + 1, to - from - 1);
            }
            continue;
        }
        if (line.rfind("open", 0) != 0 || !OpensForReading(line)) continue;
        const size_t result = ResultStart(line);
        const size_t angle = line.find('<', result);
        if (angle != std::string::npos && line.back() == '>') {
            const std::string kernel = line.substr(angle + 1, line.size() - angle - 2);
            std::error_code error;
            if (!IsSystemFile(kernel) && fs::is_regular_file(kernel, error) && !fs::equivalent(kernel, program, error)) {
                files.opened.push_back(kernel);
            }
        }
        if (!QuotedArgument(line, 0, path)) continue;
        // openat from a folder's descriptor: strace -y shows the folder.
        fs::path base = cwd;
        if (line.rfind("openat(", 0) == 0 && isdigit(static_cast<unsigned char>(line[7]))) {
            const size_t from = line.find('<');
            const size_t to = line.find(">, ");
            if (from != std::string::npos && to != std::string::npos && from < to) {
                base = line.substr(from + 1, to - from - 1);
            }
        }
        const fs::path full = (base / path).lexically_normal();
        std::error_code error;
        if (IsSystemFile(full.string()) || !fs::is_regular_file(full, error) || fs::equivalent(full, program, error)) {
            continue;
        }
        files.named.push_back(full.string());
    }
    return files;
}

// The environment with LeakSanitizer off for a sanitized build: it cannot
// work under strace, its stop-the-world tracer sometimes crashes at the exit
// of a GL program (more often with a warm shader cache or on a loaded
// machine), and its scan at exit is not part of a start-up.  The unit tests
// keep the leak checks.
std::vector<std::string> WithoutLeakChecks(std::vector<std::string> environment) {
    const auto asan = std::find_if(environment.begin(), environment.end(),
                                   [](const std::string& entry) { return entry.rfind("ASAN_OPTIONS=", 0) == 0; });
    if (asan != environment.end()) {
        *asan += ":detect_leaks=0";
    } else {
        environment.push_back("ASAN_OPTIONS=detect_leaks=0");
    }
    return environment;
}

struct SStartUp {
    fs::path home;
    fs::path list;
    std::vector<std::string> editor;
    std::vector<std::string> floor;
    std::vector<std::string> canvas;
    // Without the GL driver's on-disk shader cache (a first start), and with
    // one of its own that the warm-up fills (every later start: the driver
    // keeps its cache in the user's folder by default).
    std::vector<std::string> environment;
    std::vector<std::string> warmEnvironment;
    std::vector<std::string> files;
    size_t editorFiles = 0;
    uint64_t bytes = 0;
    std::string error;

    SStartUp() {
        char pattern[] = "/tmp/tw-startup-XXXXXX";
        home = mkdtemp(pattern);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (strncmp(*entry, "XDG_", 4) != 0 && strncmp(*entry, "TW_DATA_ROOT=", 13) != 0 &&
                strncmp(*entry, "DISPLAY=", 8) != 0 && strncmp(*entry, "WAYLAND_DISPLAY=", 16) != 0 &&
                strncmp(*entry, "MESA_SHADER_CACHE", 17) != 0 && strncmp(*entry, "MESA_GLSL_CACHE", 15) != 0) {
                environment.emplace_back(*entry);
            }
        }
        environment.push_back("XDG_DOCUMENTS_DIR=" + (home / "Documents").string());
        environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        environment.push_back("XDG_CONFIG_DIRS=" + (home / "machine").string());
        environment = WithoutLeakChecks(environment);
        warmEnvironment = environment;
        warmEnvironment.push_back("MESA_SHADER_CACHE_DIR=" + (home / "shader-cache").string());
        environment.push_back("MESA_SHADER_CACHE_DISABLE=true");
        editor = {TW_MAPEDITOR, "-data", TW_DATA_DIR, "-nosplash"};
        canvas = {TW_STARTUP_CANVAS};
        list = home / "files.txt";
        floor = {TW_STARTUP_FLOOR, list.string()};

        // One start-up to make the user folders, then the recorded one.
        const std::string errorFile = (home / "errors.txt").string();
        if (const int code = RunProcess(editor, environment, errorFile); code != 0) {
            error = "the editor does not start on " TW_DATA_DIR " (it ended with " + std::to_string(code) + ")";
            fprintf(stderr, "StartUpBench: %s; its last error lines:\n%s", error.c_str(), LastLines(errorFile, 40).c_str());
            return;
        }
        const fs::path trace = home / "trace.txt";
        std::vector<std::string> traced = {"strace", "-f", "-qq", "-y", "-e", "trace=open,openat,chdir,fchdir", "-o", trace.string()};
        traced.insert(traced.end(), editor.begin(), editor.end());
        if (RunProcess(traced, environment) != 0) {
            error = "the start-up could not be recorded (is strace installed?)";
            return;
        }
        const SFilesRead read = FilesReadInTrace(trace, fs::current_path(), TW_MAPEDITOR);
        files = read.named;
        editorFiles = read.opened.size();
        fprintf(stderr, "StartUpBench: the editor reads %zu files, the floor %zu\n", editorFiles, files.size());
        if (files.size() < editorFiles) {
            for (const std::string& file : read.opened) {
                if (std::find(files.begin(), files.end(), file) == files.end()) {
                    fprintf(stderr, "StartUpBench: the floor misses %s\n", file.c_str());
                }
            }
            error = "the floor reads " + std::to_string(files.size()) + " files, the editor " +
                    std::to_string(editorFiles);
            return;
        }
        std::ofstream out(list);
        for (const std::string& file : files) {
            out << file << '\n';
            std::error_code ignored;
            bytes += fs::file_size(file, ignored);
        }
        out.close();
        if (files.empty() || RunProcess(floor, environment) != 0) {
            error = "the reading floor does not run";
        } else if (RunProcess(canvas, environment) != 0) {
            error = "the canvas floor does not draw its frame";
        }
    }
    ~SStartUp() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

enum EStartUpSide : size_t { SideEditor, SideReading, SideCanvas, StartUpSides };

void StartUpRounds(benchmark::State& state, bool warmShaderCache) {
    static SStartUp startUp;
    if (!startUp.error.empty()) {
        state.SkipWithError(startUp.error.c_str());
        return;
    }
    const std::vector<std::string>& environment = warmShaderCache ? startUp.warmEnvironment : startUp.environment;
    static const char* const kSideNames[StartUpSides] = {"the editor", "the reading floor", "the canvas floor"};
    std::string failure;
    const std::string errorFile = (startUp.home / "errors.txt").string();
    const auto run = [&](size_t side) {
        const std::vector<std::string>& arguments =
            side == SideEditor ? startUp.editor : side == SideReading ? startUp.floor : startUp.canvas;
        const int code = RunProcess(arguments, environment, errorFile);
        if (code != 0 && failure.empty()) {
            failure = std::string(kSideNames[side]) + " ended with " + std::to_string(code);
            fprintf(stderr, "StartUpBench: %s; its last error lines:\n%s", failure.c_str(),
                    LastLines(errorFile, 40).c_str());
        }
    };
    // Warm-up: the page cache, the user folders (and the shader cache).
    for (size_t side = 0; side < StartUpSides; ++side) run(side);
    TwBench::CPairedRounds rounds(StartUpSides);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    if (!failure.empty()) {
        failure = "a start-up or floor run failed: " + failure;
        state.SkipWithError(failure.c_str());
        return;
    }
    state.counters["files"] = static_cast<double>(startUp.files.size());
    state.counters["editor_files"] = static_cast<double>(startUp.editorFiles);
    state.counters["files_MB"] = static_cast<double>(startUp.bytes) / (1024.0 * 1024.0);
    state.counters["over_floor"] = rounds.TimeOverSum({SideReading, SideCanvas});
    state.counters["editor_ms"] = rounds.MedianTime(SideEditor) * 1e3;
    state.counters["reading_ms"] = rounds.MedianTime(SideReading) * 1e3;
    state.counters["canvas_ms"] = rounds.MedianTime(SideCanvas) * 1e3;
    TwBench::NameAnchors(state, std::string("over_floor: reading the editor's files + pugixml on the XML ones, plus a "
                                            "frame with a GL canvas drawing one frame (goal at most 2); ") +
                                    (warmShaderCache ? "the GL driver's shader cache filled by an earlier start"
                                                     : "no shader cache (a first start)"));
}

// A first start: every shader program built by the driver.
void BM_EditorStartUp(benchmark::State& state) { StartUpRounds(state, false); }
// Every later start, with the driver's on-disk shader cache as the earlier
// start left it.
void BM_EditorStartUpWarmShaderCache(benchmark::State& state) { StartUpRounds(state, true); }

BENCHMARK(BM_EditorStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(TwBench::Rounds(21));
BENCHMARK(BM_EditorStartUpWarmShaderCache)
    ->Unit(benchmark::kMillisecond)
    ->UseManualTime()
    ->Iterations(TwBench::Rounds(21));

}  // namespace
