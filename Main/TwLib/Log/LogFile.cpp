/*
 * Opens the program's log and writes its header. OpenProgramLog settles the path and installs the
 * crash handler; WriteLogHeader writes the version line and goes through WriteSystemInfo to the C
 * library's version, the loaded modules, the processor and the memory status. The registered
 * version numbers feed both the header's text and the program's own line in the module list. They
 * must be set before the first GetProgramVersion call, which fixes the text for the rest of the
 * run.
 */
#include "TwLib/Log/LogFile.h"

#include <climits>
#include <cstdlib>
#include <cstring>
#include <gnu/libc-version.h>
#include <link.h>
#include <mutex>
#include <sys/stat.h>

#include "TwLib/Log/CrashHandler.h"
#include "TwLib/Log/LocalTime.h"
#include "TwLib/Log/LogWriter.h"
#include "TwLib/Log/MemoryStatus.h"
#include "TwLib/Log/SafeFormat.h"
#include "TwLib/Strings/BoundedString.h"
#include "TwLib/System/Cpu.h"
#include "TwLib/System/ProgramPath.h"

namespace Tw {
namespace {

uint16_t g_ProgramFileVersion[4] = {0, 0, 0, 0};

// The numbers behind ".so." of a library's file name, e.g. 6.0.30 for
// "libstdc++.so.6.0.30".
void VersionFromLibraryName(const char* name, uint16_t version[4]) {
    // Numbers that are not found leave their entries untouched, so the caller clears the array
    // first: "libm.so.6" sets only the first one.
    const char* p = strstr(name, ".so.");
    if (p == nullptr) return;
    p += 4;
    for (int i = 0; i < 4 && *p >= '0' && *p <= '9'; ++i) {
        uint32_t v = 0;
        while (*p >= '0' && *p <= '9') {
            v = v * 10 + static_cast<uint32_t>(*p++ - '0');
            // Clamping inside the loop keeps v from overflowing however many digits follow, while
            // the digits are still consumed.
            if (v > 0xFFFF) v = 0xFFFF;
        }
        version[i] = static_cast<uint16_t>(v);
        if (*p != '.') break;
        ++p;
    }
}

struct SModuleListState {
    const char* programPath;
    int index;
};

// Called by dl_iterate_phdr once per loaded object, the program itself first, which is why index 0
// marks it. Returning 0 keeps the walk going; any other value would end the list early.
int WriteModuleLine(struct dl_phdr_info* info, size_t, void* data) {
    auto& state = *static_cast<SModuleListState*>(data);
    const bool isProgram = state.index++ == 0;
    uintptr_t low = UINTPTR_MAX;
    uintptr_t high = 0;
    for (int i = 0; i < info->dlpi_phnum; ++i) {
        const ElfW(Phdr)& segment = info->dlpi_phdr[i];
        if (segment.p_type != PT_LOAD) continue;
        // Segment addresses are relative to the load address. Segments at 0x1000 (size 0x500) and
        // 0x3000 (size 0x200) give low 0x1000, high 0x3200 and a printed size of 0x2200.
        const uintptr_t start = info->dlpi_addr + segment.p_vaddr;
        if (start < low) low = start;
        if (start + segment.p_memsz > high) high = start + segment.p_memsz;
    }
    if (high == 0) return 0;
    // The C library reports the main program with an empty name, so its path comes from the state
    // instead.
    const char* path = info->dlpi_name != nullptr && info->dlpi_name[0] != '\0' ? info->dlpi_name
                                                                                : (isProgram ? state.programPath : "");
    if (path[0] == '\0') return 0;  // the kernel's virtual library has no file
    uint16_t version[4] = {0, 0, 0, 0};
    GetModuleFileVersion(path, isProgram, version);
    char versionText[64];
    // The comma belongs to the text so that the padding to 18 characters comes after it and the
    // time stamps line up.
    FormatBounded(versionText, sizeof versionText, "%u.%u.%u.%u,", version[0], version[1], version[2], version[3]);
    const uint32_t stamp = GetModuleTimeStamp(path);
    SLocalTime when;
    SecondsToCalendar(static_cast<int64_t>(stamp) + 3600, when);
    LogPrintf("0x%08lx (0x%08lx)  %-20s  (%-18s 0x%08x, %04u/%02u/%02u %02u:%02u)\n",
              static_cast<unsigned long>(low), static_cast<unsigned long>(high - low), SafeBaseName(path), versionText,
              stamp, static_cast<unsigned>(when.year), static_cast<unsigned>(when.month),
              static_cast<unsigned>(when.day), static_cast<unsigned>(when.hour), static_cast<unsigned>(when.minute));
    return 0;
}

}  // namespace

void SetProgramFileVersion(uint16_t major, uint16_t minor, uint16_t build, uint16_t revision) {
    g_ProgramFileVersion[0] = major;
    g_ProgramFileVersion[1] = minor;
    g_ProgramFileVersion[2] = build;
    g_ProgramFileVersion[3] = revision;
}

void GetProgramFileVersion(uint16_t version[4]) { memcpy(version, g_ProgramFileVersion, sizeof g_ProgramFileVersion); }

void FormatProgramVersion(char* buffer, size_t size, const uint16_t version[4]) {
    char letter[2] = {0, 0};
    const char* suffix = "";
    // With a fourth number of 2, version 1.4.7 becomes "1.4.7b".
    if (version[3] >= 1 && version[3] <= 26) {
        letter[0] = static_cast<char>('a' + version[3] - 1);
        suffix = letter;
    } else if (version[3] > 26) {
        suffix = "?";
    }
    FormatBounded(buffer, size, "%u.%u.%u%s", version[0], version[1], version[2], suffix);
}

void GetProgramVersion(char* buffer, size_t size) {
    static char s_Version[16];
    static std::once_flag s_Once;
    // Later SetProgramFileVersion calls still change what GetProgramFileVersion answers, but no
    // longer this text.
    std::call_once(s_Once, [] { FormatProgramVersion(s_Version, sizeof s_Version, g_ProgramFileVersion); });
    CopyStringBounded(buffer, size, s_Version, sizeof s_Version);
}

bool OpenProgramLog(const char* path, uint32_t flags) {
    CStr logPath(path);
    if (logPath.IsEmpty()) {
        logPath = GetProgramPath();
        // Replace the extension of the file name (or append one).
        uint32_t nameStart = 0;
        // The dot is looked for only behind the last separator, so a dot in a folder name is left
        // alone: "/opt/app.d/game" becomes "/opt/app.d/game.log". The last dot wins, so "a.b.c"
        // becomes "a.b.log".
        for (uint32_t i = 0; i < logPath.GetLength(); ++i) {
            if (logPath[i] == '/' || logPath[i] == '\\') nameStart = i + 1;
        }
        uint32_t dot = logPath.GetLength();
        for (uint32_t i = nameStart; i < logPath.GetLength(); ++i) {
            if (logPath[i] == '.') dot = i;
        }
        logPath = logPath.Mid(0, dot);
        logPath.Append(".log");
    }
    const bool opened = OpenLogFile(logPath.c_str(), flags);
    InstallCrashHandler();
    return opened;
}

void WriteLocalTime() {
    SLocalTime now;
    GetLocalTime(now);
    LogPrintf("\n\nLocal time is %02u:%02u:%02u...\n\n", static_cast<unsigned>(now.hour),
              static_cast<unsigned>(now.minute), static_cast<unsigned>(now.second));
}

uint32_t GetModuleTimeStamp(const char* modulePath) {
    if (modulePath == nullptr || modulePath[0] == '\0') return 0;
    struct stat info;
    if (::stat(modulePath, &info) != 0) return 0;
    return static_cast<uint32_t>(info.st_mtime);
}

void GetModuleFileVersion(const char* modulePath, bool isProgram, uint16_t version[4]) {
    version[0] = version[1] = version[2] = version[3] = 0;
    if (isProgram) {
        GetProgramFileVersion(version);
        return;
    }
    if (modulePath == nullptr || modulePath[0] == '\0') return;
    char real[PATH_MAX];
    // Resolving links matters because libraries are usually loaded through a short name:
    // "libstdc++.so.6" may lead to "libstdc++.so.6.0.30", which yields three numbers instead of
    // one. If that fails, the path is used as given.
    VersionFromLibraryName(SafeBaseName(realpath(modulePath, real) != nullptr ? real : modulePath), version);
}

void WriteModuleList() {
    // Must stay alive until the walk is over, as the state only borrows its characters.
    const CStr programPath = GetProgramPath();
    SModuleListState state{programPath.c_str(), 0};
    LogWrite("\n\n");
    dl_iterate_phdr(WriteModuleLine, &state);
    LogWrite("\n\n");
}

void WriteSystemInfo() {
    if (LoadDebugLibrary()) {
        // The C library's stack walker and symbol lookup do the work of the
        // debugging library; its version stands for the library's.
        unsigned major = 0;
        unsigned minor = 0;
        const char* version = gnu_get_libc_version();
        char* end = nullptr;
        // For "2.35" strtoul stops at the dot, giving major 2, and the second call reads 35 from
        // behind it.
        major = static_cast<unsigned>(strtoul(version, &end, 10));
        if (end != nullptr && *end == '.') minor = static_cast<unsigned>(strtoul(end + 1, nullptr, 10));
        LogPrintf("\n\nDbgHelp.dll (file version %u.%u.%u.%u, API version %u.%u, revision %u) loaded.\n\n", major,
                  minor, 0u, 0u, major, minor, 0u);
    } else {
        LogWrite("\n\nDbgHelp.dll not loaded.\n\n");
    }
    WriteModuleList();
    const char* brand = GetCpuString(CpuBrand);
    // A null pointer must not reach %s, so an unknown processor is written as a fixed text.
    LogPrintf("\n\n\"%s\" detected.\n\n", brand != nullptr ? brand : "<NULL>");
    WriteMemoryStatus();
}

void WriteLogHeader(const char* programName, const char* text) {
    // A named local, because name may point into it until the version line is written.
    const CStr fileName = programName == nullptr ? GetProgramFileName() : CStr();
    const char* name = programName != nullptr ? programName : fileName.c_str();
    char version[16];
    GetProgramVersion(version, sizeof version);
    LogWrite("\n\n");
    if (text != nullptr && text[0] != '\0') {
        LogPrintf("%s version %s (%s)", name, version, text);
    } else {
        LogPrintf("%s version %s", name, version);
    }
    // The first line feed ends the version line, the second writes an empty one. The writer
    // collapses the empty lines that WriteSystemInfo starts with into it.
    LogWrite("\n\n");
    WriteSystemInfo();
    LogWrite("\n\n");
}

}  // namespace Tw
