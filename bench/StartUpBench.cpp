// The editor's start-up on the build's sample data (<build>/Data) as a
// process (MapEditor -data <build>/Data -nosplash, its user folders in a
// temporary home), against its floor: a process that only reads the files
// the start-up reads, in its order, and parses the XML ones with pugixml
// (bench/StartUpFloor).
//
// The files are recorded once from a run of the editor under strace (every
// regular file it opens for reading, outside the system's folders: the
// program, its libraries and /proc are the process's own).  Then both
// processes run once to warm up, and in paired rounds.  The counter
// "over_floor" is the median of the rounds' ratios start-up time / floor
// time (1.3 means 30% slower than the floor).

#include <benchmark/benchmark.h>
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "PairedRounds.h"

extern char** environ;

namespace {

namespace fs = std::filesystem;

// Runs a program to its end with its output thrown away; answers its exit
// code (-1 when it could not be started or did not exit).
int RunProcess(const std::vector<std::string>& arguments, const std::vector<std::string>& environment) {
    std::vector<char*> argv;
    for (const std::string& argument : arguments) argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);
    std::vector<char*> envp;
    for (const std::string& entry : environment) envp.push_back(const_cast<char*>(entry.c_str()));
    envp.push_back(nullptr);
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
    posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
    pid_t pid = 0;
    const int spawned = posix_spawnp(&pid, argv[0], &actions, nullptr, argv.data(), envp.data());
    posix_spawn_file_actions_destroy(&actions);
    if (spawned != 0) return -1;
    int status = 0;
    if (waitpid(pid, &status, 0) != pid || !WIFEXITED(status)) return -1;
    return WEXITSTATUS(status);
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

bool Succeeded(const std::string& line) {
    const size_t equals = line.rfind(") = ");
    return equals != std::string::npos && line.compare(equals + 4, 1, "-") != 0;
}

bool IsSystemFile(const std::string& path) {
    for (const char* prefix : {"/etc/", "/lib", "/usr/", "/proc/", "/sys/", "/dev/"}) {
        if (path.rfind(prefix, 0) == 0) return true;
    }
    return false;
}

// The regular files a trace shows opened for reading, in order, with the
// process's changes of folder followed.
std::vector<std::string> FilesReadInTrace(const fs::path& trace, fs::path cwd) {
    std::vector<std::string> files;
    std::ifstream in(trace);
    std::string line;
    std::string path;
    while (std::getline(in, line)) {
        if (!Succeeded(line)) continue;
        const size_t chdir = line.find("chdir(\"");
        if (chdir != std::string::npos) {
            if (QuotedArgument(line, chdir, path)) cwd = (cwd / path).lexically_normal();
            continue;
        }
        const size_t call = line.find("open");
        if (call == std::string::npos || !QuotedArgument(line, call, path)) continue;
        if (line.find("O_WRONLY") != std::string::npos || line.find("O_RDWR") != std::string::npos ||
            line.find("O_DIRECTORY") != std::string::npos) {
            continue;
        }
        const fs::path full = (cwd / path).lexically_normal();
        std::error_code error;
        if (IsSystemFile(full.string()) || !fs::is_regular_file(full, error)) continue;
        files.push_back(full.string());
    }
    return files;
}

struct SStartUp {
    fs::path home;
    fs::path list;
    std::vector<std::string> editor;
    std::vector<std::string> floor;
    std::vector<std::string> environment;
    std::vector<std::string> files;
    uint64_t bytes = 0;
    std::string error;

    SStartUp() {
        char pattern[] = "/tmp/tw-startup-XXXXXX";
        home = mkdtemp(pattern);
        for (char** entry = environ; *entry != nullptr; ++entry) {
            if (strncmp(*entry, "XDG_", 4) != 0 && strncmp(*entry, "TW_DATA_ROOT=", 13) != 0) {
                environment.emplace_back(*entry);
            }
        }
        environment.push_back("XDG_DOCUMENTS_DIR=" + (home / "Documents").string());
        environment.push_back("XDG_CONFIG_HOME=" + (home / "config").string());
        environment.push_back("XDG_CONFIG_DIRS=" + (home / "machine").string());
        editor = {TW_MAPEDITOR, "-data", TW_DATA_DIR, "-nosplash"};
        list = home / "files.txt";
        floor = {TW_STARTUP_FLOOR, list.string()};

        // One start-up to make the user folders, then the recorded one.
        if (RunProcess(editor, environment) != 0) {
            error = "the editor does not start on " TW_DATA_DIR;
            return;
        }
        const fs::path trace = home / "trace.txt";
        std::vector<std::string> traced = {"strace", "-f", "-qq", "-e", "trace=open,openat,chdir", "-o", trace.string()};
        traced.insert(traced.end(), editor.begin(), editor.end());
        if (RunProcess(traced, environment) != 0) {
            error = "the start-up could not be recorded (is strace installed?)";
            return;
        }
        files = FilesReadInTrace(trace, fs::current_path());
        std::ofstream out(list);
        for (const std::string& file : files) {
            out << file << '\n';
            std::error_code ignored;
            bytes += fs::file_size(file, ignored);
        }
        out.close();
        if (files.empty() || RunProcess(floor, environment) != 0) error = "the floor does not run";
    }
    ~SStartUp() {
        std::error_code ignored;
        fs::remove_all(home, ignored);
    }
};

void BM_EditorStartUp(benchmark::State& state) {
    static SStartUp startUp;
    if (!startUp.error.empty()) {
        state.SkipWithError(startUp.error.c_str());
        return;
    }
    bool failed = false;
    const auto run = [&](size_t side) {
        const int code = RunProcess(side == 0 ? startUp.editor : startUp.floor, startUp.environment);
        if (code != 0) failed = true;
    };
    run(0);  // warm-up: the page cache, the user folders
    run(1);
    TwBench::CPairedRounds rounds(2);
    for (auto _ : state) state.SetIterationTime(rounds.Round(run));
    if (failed) {
        state.SkipWithError("a start-up or floor run failed");
        return;
    }
    state.counters["files"] = static_cast<double>(startUp.files.size());
    state.counters["files_MB"] = static_cast<double>(startUp.bytes) / (1024.0 * 1024.0);
    state.counters["over_floor"] = rounds.TimeOver(1);
    state.counters["floor_ms"] = rounds.MedianTime(1) * 1e3;
}

BENCHMARK(BM_EditorStartUp)->Unit(benchmark::kMillisecond)->UseManualTime()->Iterations(21);

}  // namespace
